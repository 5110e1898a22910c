// The RIFF writer and the recordings' structure as the encoders see them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "encoding/riff.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ts::test::ReadBytes;

// Each byte goes through unsigned char, or one of 0x80 and above would be sign-extended and spoil
// the bits over it. The top byte is widened to 32 bits unsigned before its shift, since it could
// overflow an int. The caller must make sure that four bytes exist from the given position.
std::uint32_t U32At(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
         static_cast<unsigned char>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// Low byte first, as RIFF stores its sizes: 52 gives 34 00 00 00 in hex. The result has four
// characters whatever the value, zeros included.
std::string U32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

class RiffTest : public ::testing::Test {
 protected:
  ts::test::TempFolder temp{"riff_test_"};
  // Copied from temp, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path dir = temp.path;
};

TEST_F(RiffTest, PadBytesAreCountedByTheEnclosingChunksButNotByTheirOwn) {
  const fs::path out = dir / "a.mp3";
  ts::riff::RiffWriter w(out);
  ASSERT_TRUE(w.Open("RMP3"));
  ASSERT_TRUE(w.WriteChunk("data", "abc"));  // odd: one pad byte
  ASSERT_TRUE(ts::riff::WriteInfoList(w, {{"INAM", "Song"}, {"IART", ""}}));
  ASSERT_TRUE(w.Commit());
  // The LIST holds 28 bytes: 4 for "INFO", 14 for INAM (8 of header, "Song" with its terminating
  // zero, a pad byte) and 10 for IART, whose empty text is still written as a single zero. The
  // RIFF size is 4 for "RMP3", 12 for the padded data chunk and 36 for the whole LIST, 52
  // together.
  const std::string expected = std::string("RIFF") + U32(52) + "RMP3" + "data" + U32(3) + "abc" + '\0' + "LIST" +
                               U32(28) + "INFO" + "INAM" + U32(5) + "Song" + '\0' + '\0' + "IART" + U32(1) + '\0' +
                               '\0';
  EXPECT_EQ(ReadBytes(out), expected);
  // Checks the hand-written sizes against the literal itself: 60 bytes less the 8 of the RIFF
  // header.
  EXPECT_EQ(U32At(expected, 4), expected.size() - 8);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Where the file system has no unnamed files, the writer works under a
// temporary name beside the destination.
struct NamedTemporaries {
  // The switch is static and so affects the whole process. Restoring it in the destructor covers a
  // failed ASSERT too, which returns early from the test; otherwise later tests would run with
  // named files.
  NamedTemporaries() { ts::AtomicFile::AllowUnnamedFiles(false); }
  ~NamedTemporaries() { ts::AtomicFile::AllowUnnamedFiles(true); }
};

TEST_F(RiffTest, AnAbandonedFileLeavesTheExistingDestinationAsItWas) {
  NamedTemporaries named;
  const fs::path out = dir / "keep.mp3";
  std::ofstream(out, std::ios::binary) << "old";
  {
    // The inner block destroys the writer before the checks that follow. Its data chunk is still
    // open at that point, so the file is given up in the middle of a chunk.
    ts::riff::RiffWriter w(out);
    ASSERT_TRUE(w.Open("RMP3"));
    ASSERT_TRUE(w.BeginChunk("data"));
    ASSERT_TRUE(w.Write("partial"));
    EXPECT_TRUE(fs::exists(w.TemporaryPath()));
    EXPECT_EQ(w.TemporaryPath().parent_path(), dir);
  }  // destroyed without Commit
  EXPECT_EQ(ReadBytes(out), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(RiffTest, ANameWithNoRoomForTheTemporarySuffixIsStillWritten) {
  NamedTemporaries named;
  // Linux file systems commonly allow 255 bytes in a name, which leaves one for a suffix. The
  // temporary name therefore cannot simply be this name with a longer ending.
  const fs::path out = dir / (std::string(250, 'x') + ".mp3");  // 254 bytes: the longest name
  ts::riff::RiffWriter w(out);
  ASSERT_TRUE(w.Open("RMP3")) << w.Error();
  EXPECT_EQ(w.TemporaryPath().parent_path(), dir);
  ASSERT_TRUE(w.WriteChunk("data", "ab"));
  ASSERT_TRUE(w.Commit());
  // 8 bytes of RIFF header, 4 of "RMP3", 8 of chunk header and 2 of data, which is even and needs
  // no pad byte.
  EXPECT_EQ(ReadBytes(out).size(), 22u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(RiffTest, AFolderThatCannotBeWrittenFailsToOpen) {
  ts::riff::RiffWriter w(dir / "missing" / "x.mp3");
  // The missing parent folder is not created, and the failure shows at Open, before a caller has
  // written anything.
  EXPECT_FALSE(w.Open("RMP3"));
  EXPECT_FALSE(w.Error().empty());
}

// The RIFF size counts "WAVE" and what follows, so it matches the bytes given even where a test
// lets an inner chunk claim a false size.
std::string Wave(const std::string& afterRiff) {
  return "RIFF" + U32(static_cast<std::uint32_t>(4 + afterRiff.size())) + "WAVE" + afterRiff;
}

std::string Fmt16() {
  std::string f;
  // The explicit length of 4 matters: the literals contain zero bytes, and without it the string
  // would end at the first one. The fields describe 16-bit stereo PCM: 4-byte frames at 44100 Hz
  // make 176400 bytes per second.
  f += std::string("\x01\x00\x02\x00", 4) + U32(44100) + U32(176400) + std::string("\x04\x00\x10\x00", 4);
  return "fmt " + U32(16) + f;
}

TEST(WaveInfo, StructureCases) {
  struct Case {
    const char* name;
    std::string bytes;
    ts::riff::WaveStatus status;
    // The size as the chunk header claims it, reported unchanged even when it is 0 or lies past
    // the end of the file.
    std::uint32_t dataSize;
    // The bytes that can really be used. Where the claimed size fits, it is taken as it is, even 3
    // bytes of a 4-byte frame. Where it is 0 or too large, the rest of the file counts in whole
    // frames: 10 bytes give 8, and 7 give 4.
    std::uint64_t available;
    // False when the bytes after the data do not form a complete chunk. In the case of the size
    // written early, the ten bytes read as a chunk header would claim 0x83048203 bytes with only
    // two left.
    bool isAll = false;  // nothing but whole chunks after the data
  };
  // Fmt16's frames are 4 bytes.
  const Case cases[] = {
      {"pcm, data after an odd LIST", Wave(Fmt16() + "LIST" + U32(3) + "abc" + '\0' + "data" + U32(4) + "wxyz"),
       ts::riff::WaveStatus::Ok, 4, 4, true},
      {"data followed by a LIST", Wave(Fmt16() + "data" + U32(4) + "wxyz" + "LIST" + U32(4) + "INFO"),
       ts::riff::WaveStatus::Ok, 4, 4, true},
      {"odd data whose pad byte the file lacks", Wave(Fmt16() + "data" + U32(3) + "wxy"), ts::riff::WaveStatus::Ok, 3,
       3, true},
      {"data longer than the file: to its end", Wave(Fmt16() + "data" + U32(1000) + "wxyz"), ts::riff::WaveStatus::Ok,
       1000, 4, true},
      {"size 0 from a recorder cut off: to the end in whole frames", Wave(Fmt16() + "data" + U32(0) + "abcdefghij"),
       ts::riff::WaveStatus::Ok, 0, 8, true},
      {"size past the end, torn last frame dropped", Wave(Fmt16() + "data" + U32(0xFFFFFFFFu) + "abcdefg"),
       ts::riff::WaveStatus::Ok, 0xFFFFFFFFu, 4, true},
      {"an empty data chunk at the end", Wave(Fmt16() + "data" + U32(0)), ts::riff::WaveStatus::Ok, 0, 0, true},
      {"a size written early, more audio after it",
       Wave(Fmt16() + "data" + U32(4) + "wxyz" + std::string("\x01\x80\x02\x81\x03\x82\x04\x83\x05\x84", 10)),
       ts::riff::WaveStatus::Ok, 4, 4, false},
      {"a chunk after the data that runs past the end", Wave(Fmt16() + "data" + U32(4) + "wxyz" + "LIST" + U32(40)),
       ts::riff::WaveStatus::Ok, 4, 4, false},
      {"no data", Wave(Fmt16() + "LIST" + U32(2) + "ab"), ts::riff::WaveStatus::NoData, 0, 0},
      {"fmt not first", Wave("junk" + U32(0) + Fmt16()), ts::riff::WaveStatus::NoFmtFirst, 0, 0},
      {"not wave", "RIFF" + U32(4) + "AVI ", ts::riff::WaveStatus::NotRiffWave, 0, 0},
      {"empty", "", ts::riff::WaveStatus::NotRiffWave, 0, 0},
      {"fmt cut short", Wave("fmt " + U32(16) + "\x01\x00"), ts::riff::WaveStatus::NoFmtFirst, 0, 0},
      {"chunk size near 4 GiB before data", Wave(Fmt16() + "junk" + U32(0xFFFFFFF0u) + "data" + U32(0)),
       ts::riff::WaveStatus::NoData, 0, 0},
  };
  for (const Case& c : cases) {
    ts::riff::WaveInfo info;
    // The explicit string_view makes the reader work on the bytes in memory instead of a file. The
    // last case needs positions wider than 32 bits: 44 + 0xFFFFFFF0 would wrap round to 28, back
    // inside the fmt chunk, instead of ending the search with NoData.
    EXPECT_EQ(ts::riff::ReadWaveInfo(std::string_view(c.bytes), info), c.status) << c.name;
    EXPECT_EQ(info.dataSize, c.dataSize) << c.name;
    EXPECT_EQ(info.dataAvailable, c.available) << c.name;
    EXPECT_EQ(info.dataIsAll, c.isAll) << c.name;
  }
}

TEST(WaveInfo, ASixteenByteHeaderIsZeroFilledToEighteen) {
  ts::riff::WaveInfo info;
  ASSERT_EQ(ts::riff::ReadWaveInfo(std::string_view(Wave(Fmt16() + "data" + U32(0))), info), ts::riff::WaveStatus::Ok);
  // The file has the 16 bytes of a plain PCM header. The two added ones are cbSize, which
  // completes a WAVEFORMATEX and has to read as 0.
  EXPECT_EQ(info.header.size(), 18u);
  EXPECT_EQ(info.format.wFormatTag, ts::kWaveFormatPcm);
  EXPECT_EQ(info.format.nChannels, 2);
  EXPECT_EQ(info.format.nSamplesPerSec, 44100u);
  EXPECT_EQ(info.format.wBitsPerSample, 16);
  EXPECT_EQ(info.format.cbSize, 0);
  // Counted in the file, where the header still takes 16 bytes: 12 + 8 + 16 + 8. The filled-up
  // header does not move it.
  EXPECT_EQ(info.dataOffset, 44u);
}

TEST(OutputFormat, StartupRecordAndDescriptions) {
  const ts::MpegLayer3WaveFormat f = ts::StartupOutputFormat();
  EXPECT_EQ(ts::DescribeOutputFormat(f), "128kbit/s 44100Hz Stereo");
  EXPECT_EQ(f.nBlockSize, 417);
  EXPECT_EQ(f.nCodecDelay, 1393);
  // The bytes that MPEGLAYER3WAVEFORMAT adds after the WAVEFORMATEX: one field of four bytes and
  // four of two.
  EXPECT_EQ(f.wfx.cbSize, 12);
  struct Case { std::uint16_t channels; std::uint32_t rate, avg; const char* text; };
  for (const Case& c : {Case{1, 22050, 7000, "56kbit/s 22050Hz Mono"}, Case{6, 48000, 17000, "136kbit/s 48000Hz Mono"},
                        Case{2, 32000, 20000, "160kbit/s 32000Hz Stereo"}}) {
    // Only three fields change in each copy, and the text follows from them: 7000 bytes per second
    // × 8 / 1000 gives 56kbit/s. Six channels are described as Mono, so the word does not mean
    // exactly one channel.
    ts::MpegLayer3WaveFormat g = f;
    g.wfx.nChannels = c.channels;
    g.wfx.nSamplesPerSec = c.rate;
    g.wfx.nAvgBytesPerSec = c.avg;
    EXPECT_EQ(ts::DescribeOutputFormat(g), c.text);
  }
}

TEST(OutputFormat, BlockSize) {
  // Bytes per second × 1152 / sample rate, rounded down: 18432000 / 44100 is 417.96 and gives 417,
  // and 7000 at 22050 Hz is 365.7 and gives 365.
  EXPECT_EQ(ts::BlockSizeFor(16000, 44100), 417);
  EXPECT_EQ(ts::BlockSizeFor(8000, 22050), 417);
  EXPECT_EQ(ts::BlockSizeFor(7000, 22050), 365);
  // A rate of 0 gives no value instead of a division by zero, so a caller has to check the result
  // before using it.
  EXPECT_EQ(ts::BlockSizeFor(16000, 0), std::nullopt);
  EXPECT_EQ(ts::BlockSizeFor(4000000, 44100), std::nullopt);  // × 1152 does not fit in 32 bits
}

}  // namespace

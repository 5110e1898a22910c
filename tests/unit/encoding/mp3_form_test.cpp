// The file form of both encoder paths, on real audio: the plain MP3 file
// (ID3v2 tag, Info frame, frames) read back by mutagen and decoded by mpg123
// to exactly the recording's samples, and the RIFF "RMP3" file unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "version_text.h"
#include "encoding/codec_encode.h"
#include "encoding/mp3_file.h"
#include "encoding/mp3_library.h"
#include "encoding/riff.h"
#include "mp3_check.h"
#include "platform/codec_manager.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace ts;
using ts::test::WavSpec;

namespace {

enum class Path { Codec, Library };

const char* Name(Path p) { return p == Path::Codec ? "codec" : "library"; }

std::shared_ptr<const mp3lib::LameLibrary> Lame() {
  static auto lib = mp3lib::LameLibrary::Load();
  return lib;
}

class Mp3FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Lame()->Loaded()) << Lame()->Error();
  }

  fs::path Recording(const WavSpec& spec, const std::string& name = "rec.wav") {
    const fs::path wav = dir / name;
    EXPECT_TRUE(test::WriteWav(wav, spec));
    return wav;
  }

  // One recording through one path into out. The codec path writes outRate
  // (resampling a recording at another rate) with the recording's channels;
  // the library path takes the recording as it is. Texts are UTF-8 here and
  // Shift-JIS in the tracks.
  bool Encode(Path path, Mp3Form form, const fs::path& wav, const fs::path& out, const std::string& title,
              const std::string& performer, std::uint32_t outRate = 44100,
              const std::atomic<bool>* stop = nullptr) {
    riff::WaveInfo info;
    EXPECT_EQ(riff::ReadWaveInfo(wav, info), riff::WaveStatus::Ok);
    if (path == Path::Codec) {
      codec::EncodeJob job;
      job.recording = wav;
      job.destination = out;
      job.format = acm::Mp3Format(info.format.nChannels, outRate, 128);
      job.title = sjis::FromUtf8(title);
      job.performer = sjis::FromUtf8(performer);
      job.resample = true;
      job.form = form;
      codec::EncodeCallbacks callbacks;
      callbacks.message = [](const std::string& m) { ADD_FAILURE() << "message: " << m; };
      if (stop) callbacks.stop = [stop] { return stop->load(); };
      const codec::EncodeResult r = codec::EncodeRecording(job, callbacks);
      return r.ok();
    }
    mp3lib::LibraryJob job;
    job.source = wav;
    job.destination = out;
    job.bitRate = 128;
    job.form = form;
    job.info = riff::TrackInfo(sjis::FromUtf8(title), sjis::FromUtf8(performer));
    job.frequency = 1;
    mp3lib::LibraryEncoder encoder(Lame());
    if (!encoder.Prepare(job)) return false;
    return encoder.Run({}, stop) == mp3lib::LibraryError::None && !encoder.Stopped();
  }

  std::vector<std::string> Files() const { return test::FileNames(dir); }

  test::TempFolder temp{"mp3_form_test_"};
  fs::path dir = temp.path;
};

WavSpec Tone(std::uint32_t rate, std::uint16_t channels, double seconds) {
  WavSpec spec;
  spec.sampleRate = rate;
  spec.channels = channels;
  spec.seconds = seconds;
  return spec;
}

std::uint64_t SampleFrames(const fs::path& wav) {
  riff::WaveInfo info;
  EXPECT_EQ(riff::ReadWaveInfo(wav, info), riff::WaveStatus::Ok);
  return info.format.nBlockAlign ? info.dataAvailable / info.format.nBlockAlign : 0;
}

// ---- exact length ---------------------------------------------------------------

struct LengthCase {
  Path path;
  std::uint32_t recordingRate;
  std::uint16_t channels;
  std::uint32_t outRate;  // codec path only; the library path keeps the recording's rate
};

TEST_F(Mp3FormTest, Id3FormDecodesToExactlyTheRecordingsSamples) {
  // 0.73 s is no whole number of MPEG frames at either rate: the encoder's
  // padding at the end is real.
  const LengthCase cases[] = {
      {Path::Codec, 44100, 2, 44100},  {Path::Codec, 44100, 1, 44100},  {Path::Codec, 48000, 2, 48000},
      {Path::Codec, 48000, 1, 44100},  {Path::Codec, 48000, 2, 44100},  {Path::Library, 44100, 2, 44100},
      {Path::Library, 44100, 1, 44100}, {Path::Library, 48000, 2, 48000}, {Path::Library, 48000, 1, 48000},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::string(Name(c.path)) + " " + std::to_string(c.recordingRate) + " Hz -> " +
                 std::to_string(c.outRate) + " Hz, " + std::to_string(c.channels) + " channel(s)");
    const fs::path wav = Recording(Tone(c.recordingRate, c.channels, 0.73));
    const fs::path out = dir / "out.mp3";
    ASSERT_TRUE(Encode(c.path, Mp3Form::Id3Mp3, wav, out, "曲", "歌手", c.outRate));

    // The recording's samples, or those of the recording resampled to the
    // output rate (the same resampling the encode runs on its ".tmp.wav").
    std::uint64_t expected = SampleFrames(wav);
    if (c.outRate != c.recordingRate) {
      const fs::path resampled = dir / "resampled.wav";
      ASSERT_TRUE(codec::ResampleRecording(wav, resampled, c.outRate, {}).ok());
      expected = SampleFrames(resampled);
      EXPECT_NEAR(double(expected), 0.73 * c.outRate, 2.0);
      fs::remove(resampled);
    }
    const test::Decoded decoded = test::DecodeFileWithMpg123(out, dir);
    ASSERT_TRUE(decoded.ok) << decoded.problem;
    EXPECT_EQ(decoded.rate, c.outRate);
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.left.size(), expected);
    EXPECT_GT(decoded.ToneShare(440), 0.9);

    // The same recording in the RIFF form plays the encoder's delay and
    // padding as well: it is the Info frame that makes the length exact.
    ASSERT_TRUE(Encode(c.path, Mp3Form::RiffRmp3, wav, out, "曲", "歌手", c.outRate));
    const test::Decoded riff = test::DecodeWithMpg123(test::ReadRmp3(test::ReadBytes(out)).data, dir);
    ASSERT_TRUE(riff.ok) << riff.problem;
    EXPECT_GT(riff.left.size(), expected + 500);
    fs::remove(out);
    fs::remove(wav);
  }
}

// ---- the tags -------------------------------------------------------------------

struct TagCase {
  const char* what;
  std::string title;      // UTF-8
  std::string performer;  // UTF-8
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(Mp3FormTest, TagsReadBackByMutagenOnBothPaths) {
  const TagCase cases[] = {
      {"Japanese title and performer", "夜明けの歌（ライブ）", "山田 花子＆ザ・バンド"},
      {"empty title", "", "歌手"},
      // 127 two-byte characters and one one-byte character: 255 bytes, the
      // most a track's field holds.
      {"title at the field limit", Repeat("曲", 127) + "A", "ＡＢＣ"},
      // Half-width katakana are one byte each in Shift-JIS.
      {"half-width katakana and a tilde", "ｻｸﾗ～春", "ﾊﾞﾝﾄﾞ"},
  };
  ASSERT_EQ(sjis::FromUtf8(cases[2].title).size(), 255u);
  const fs::path wav = Recording(Tone(44100, 2, 0.2));
  for (Path path : {Path::Codec, Path::Library}) {
    for (const TagCase& c : cases) {
      SCOPED_TRACE(std::string(Name(path)) + ": " + c.what);
      const fs::path out = dir / "tagged.mp3";
      ASSERT_TRUE(Encode(path, Mp3Form::Id3Mp3, wav, out, c.title, c.performer));
      EXPECT_EQ(test::ReadBytes(out).substr(0, 3), "ID3");
      auto tags = test::ReadTagsWithMutagen(out);
      EXPECT_EQ(tags["error"], "");
      EXPECT_EQ(tags["version"].substr(0, 3), "2.3");
      // The Shift-JIS texts as Unicode, each frame once (two frames of one
      // kind would read back joined with "/").
      EXPECT_EQ(tags["TIT2"], sjis::ToUtf8(sjis::FromUtf8(c.title)));
      EXPECT_EQ(tags["TPE1"], sjis::ToUtf8(sjis::FromUtf8(c.performer)));
      EXPECT_EQ(tags["TSSE"], std::string(kProgramText));
      EXPECT_EQ(tags["frames"], "3");
      // The first frame after the tag is the encoder's Info frame.
      EXPECT_EQ(tags["encoder"].substr(0, 4), "LAME");
      EXPECT_EQ(tags["rate"], "44100");
      fs::remove(out);
    }
  }
}

// ---- the RIFF form as before ------------------------------------------------------

// The SHA-256 of what both paths wrote before the plain MP3 form existed, for
// half a second of the fixtures' 440 Hz tone tagged "夜明けの歌" / "山田 花子",
// at 128 kbit/s with LAME 3.100: the RIFF form must not change by a byte.
TEST_F(Mp3FormTest, RiffFormIsByteForByteWhatItWasBefore) {
  if (Lame()->Version() != "3.100") GTEST_SKIP() << "digests taken with LAME 3.100, not " << Lame()->Version();
  struct Golden {
    Path path;
    std::uint32_t rate;
    std::uint16_t channels;
    const char* sha256;
  };
  const Golden goldens[] = {
      {Path::Codec, 44100, 2, "a8b9e81ebec1dbd6806d7adfce3350c52d86dca5ea1efef6550a2d63c15945af"},
      {Path::Codec, 44100, 1, "940f07a01a3b1c2a28e45b04cc047a41d577b50b803c11c668d2a3ef2c9e84d4"},
      {Path::Library, 44100, 2, "a8b9e81ebec1dbd6806d7adfce3350c52d86dca5ea1efef6550a2d63c15945af"},
      {Path::Library, 48000, 1, "20353a2995a27854722cb9d2373de2b6fafd6599c1a94e08f37a89252450f429"},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(std::string(Name(g.path)) + " " + std::to_string(g.rate) + " " + std::to_string(g.channels));
    const fs::path wav = Recording(Tone(g.rate, g.channels, 0.5));
    const fs::path out = dir / "riff.mp3";
    ASSERT_TRUE(Encode(g.path, Mp3Form::RiffRmp3, wav, out, "夜明けの歌", "山田 花子", g.rate));
    const test::CommandResult sum = test::RunProgram("sha256sum", {out.string()});
    ASSERT_EQ(sum.exitCode, 0) << sum.err;
    EXPECT_EQ(sum.out.substr(0, 64), g.sha256);
  }
}

// ---- whole or not at all -------------------------------------------------------------

TEST_F(Mp3FormTest, Id3FormStoppedHalfWayLeavesAnExistingFileAsItWas) {
  const fs::path wav = Recording(Tone(44100, 2, 3.0));
  const fs::path out = dir / "out.mp3";
  for (Path path : {Path::Codec, Path::Library}) {
    SCOPED_TRACE(Name(path));
    ASSERT_TRUE(test::WriteBytes(out, "an earlier file"));
    std::atomic<bool> stop{true};
    EXPECT_FALSE(Encode(path, Mp3Form::Id3Mp3, wav, out, "曲", "歌手", 44100, &stop));
    EXPECT_EQ(test::ReadBytes(out), "an earlier file");
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));
  }
}

TEST(Mp3FileWriter, AnInfoFrameLongerThanTheStreamIsRefusedAndNothingIsLeft) {
  const test::TempFolder temp("mp3_file_writer_");
  const fs::path& dir = temp.path;
  Mp3FileWriter writer(dir / "x.mp3", Mp3Form::Id3Mp3);
  ASSERT_TRUE(writer.Open("ID3-tag"));
  ASSERT_TRUE(writer.Write("abc", 3));
  EXPECT_FALSE(writer.Commit({}, "four"));
  EXPECT_FALSE(writer.Error().empty());
  EXPECT_TRUE(fs::is_empty(dir));

  // The frame goes over the stream's first bytes, right after the tag.
  Mp3FileWriter ok(dir / "y.mp3", Mp3Form::Id3Mp3);
  ASSERT_TRUE(ok.Open("TAG|"));
  ASSERT_TRUE(ok.Write("0000rest", 8));
  ASSERT_TRUE(ok.Commit({}, "INFO"));
  EXPECT_EQ(test::ReadBytes(dir / "y.mp3"), "TAG|INFOrest");
}

// ---- titlesmith-cli ----------------------------------------------------------------------

TEST_F(Mp3FormTest, CliEncodeWritesTheId3FormWithId3) {
  const fs::path wav = Recording(Tone(48000, 1, 0.5));
  const fs::path out = dir / "cli.mp3";
  const test::CommandResult r =
      test::RunProgram(TITLESMITH_CLI, {"encode", wav.string(), out.string(), "--title", "朝の歌", "--performer",
                                        "歌手", "--rate", "44100", "--resample", "--mono", "--id3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto tags = test::ReadTagsWithMutagen(out);
  EXPECT_EQ(tags["TIT2"], "朝の歌");
  EXPECT_EQ(tags["TPE1"], "歌手");
  EXPECT_EQ(tags["rate"], "44100");
  EXPECT_EQ(tags["channels"], "1");
  const test::CommandResult help = test::RunProgram(TITLESMITH_CLI, {"--help"});
  EXPECT_NE(help.out.find("--id3"), std::string::npos);
  // No ".tmp.wav" or temporary file stays behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"cli.mp3", "rec.wav"}));
}

}  // namespace

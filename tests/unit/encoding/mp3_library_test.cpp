// The MP3 library core on the real LAME, loaded at run time: the RMP3 files
// it writes (decoded again with mpg123), its progress, a stop, the
// recordings it refuses, and a library that is absent or incomplete.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "encoding/mp3_library.h"
#include "encoding/riff.h"
#include "mp3_check.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using ts::mp3lib::LameLibrary;
using ts::mp3lib::LibraryEncoder;
using ts::mp3lib::LibraryError;
using ts::mp3lib::LibraryJob;
using ts::test::WavSpec;

namespace {

// The recording and the output share one folder, so comparing its listing with a literal list also
// shows a temporary file left behind.
struct TempDir : ts::test::TempFolder {
  TempDir() : TempFolder("ts_mp3lib_") {}
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    // directory_iterator gives entries in no fixed order. Without the sort, comparisons such as
    // {"out.mp3", "rec.wav"} would pass or fail by chance.
    std::sort(out.begin(), out.end());
    return out;
  }
};

using ts::test::ReadBytes;

// The function-local static loads the library on the first call and hands the same object to each
// later test. A failed load is reported through Loaded() and Error() rather than by a null
// pointer, so a test can print the reason.
std::shared_ptr<const LameLibrary> Lame() {
  static auto lib = LameLibrary::Load();
  return lib;
}

// A tone of the given shape (integer PCM, or 32-bit float).
WavSpec Tone(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, double seconds, bool isFloat = false,
             double hz = 440.0) {
  WavSpec spec;
  // WAVE format tag 3 is IEEE float and 1 is integer PCM. The bit depth alone cannot tell 32-bit
  // float from 32-bit integer samples.
  spec.formatTag = isFloat ? 3 : 1;
  spec.sampleRate = rate;
  spec.channels = channels;
  spec.bitsPerSample = bits;
  spec.seconds = seconds;
  spec.frequency = hz;
  return spec;
}

// 32-bit integer PCM: the 16-bit tone with every sample widened.
std::string Pcm32Bytes(const WavSpec& spec16) {
  const std::string samples = ts::test::WavSamples(spec16);
  std::string data;
  // Samples are little-endian, so the two zero bytes in front form the low half and the 16-bit
  // sample becomes the high half: 0x1234, stored as 34 12, turns into 00 00 34 12, which is
  // 0x12340000. The pitch and relative loudness stay the same. The braces build the string from
  // single characters, so the zeros are kept.
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) data += std::string{'\0', '\0', samples[i], samples[i + 1]};
  const std::uint16_t align = static_cast<std::uint16_t>(4 * spec16.channels);
  // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // of the data header make the 36 added to the samples. For mono at 32000 Hz the frame is 4 bytes
  // and the byte rate 128000.
  std::string out = "RIFF" + ts::test::U32Le(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " +
                    ts::test::U32Le(16) + std::string{1, 0} + std::string{static_cast<char>(spec16.channels), 0} +
                    ts::test::U32Le(spec16.sampleRate) + ts::test::U32Le(spec16.sampleRate * align) +
                    std::string{static_cast<char>(align), 0, 32, 0} + "data" +
                    ts::test::U32Le(static_cast<std::uint32_t>(data.size())) + data;
  return out;
}

// Sets the paths and short tags and leaves the other fields at LibraryJob's defaults, the bit rate
// among them. A test that needs another value changes the returned job before Prepare.
LibraryJob JobFor(const fs::path& source, const fs::path& destination) {
  LibraryJob job;
  job.source = source;
  job.destination = destination;
  job.info = ts::riff::TrackInfo("Title", "Perf");
  return job;
}

TEST(Mp3Library, TheInstalledLibraryLoadsWithEveryFunction) {
  ASSERT_TRUE(Lame()->Loaded()) << Lame()->Error();
  EXPECT_FALSE(Lame()->Version().empty());
}

TEST(Mp3Library, AnAbsentOrIncompleteLibraryDoesNotCountAsLoaded) {
  // The name must match no installed library, and the folder given as second argument must not
  // hold it either, or the load would find something.
  const auto absent = LameLibrary::Load("libno-such-mp3-library.so.0", fs::temp_directory_path());
  EXPECT_FALSE(absent->Loaded());
  EXPECT_FALSE(absent->Error().empty());

  const auto partial = LameLibrary::Load(PARTIAL_LAME);
  EXPECT_FALSE(partial->Loaded());
  // The partial library opens, but has only lame_init, lame_close and get_lame_version. The error
  // has to name a function it lacks; if that source ever gains lame_set_in_samplerate, this
  // expectation needs another name.
  EXPECT_NE(partial->Error().find("lame_set_in_samplerate"), std::string::npos) << partial->Error();

  TempDir dir;
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", Tone(44100, 2, 16, 1.0)));
  LibraryEncoder encoder(partial);
  // The recording is an ordinary 16-bit stereo one that other tests encode, so the refusal can
  // come only from the library. The listing below shows that Prepare created no output before
  // giving up.
  EXPECT_FALSE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3")));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"rec.wav"});
}

TEST(Mp3Library, ALibraryBesideTheProgramIsFoundWhenTheSearchPathHasNone) {
  TempDir dir;
  // The copy gets a name that the system's search path should not know. That leaves the folder
  // passed to Load as the place where it can be found.
  fs::copy_file(PARTIAL_LAME, dir.path / "libbeside-test.so");
  const auto beside = LameLibrary::Load("libbeside-test.so", dir.path);
  // Found (it is the incomplete one, so the error names a function, not the file).
  EXPECT_NE(beside->Error().find("has no function"), std::string::npos) << beside->Error();
}

struct FormatCase {
  // Becomes the last part of the generated test's name, so it must be unique in the list and use
  // only letters, digits and underscores, as GoogleTest requires.
  const char* name;
  WavSpec spec;
  int expectedChannels;
};

// The fixture holds no state. Each parameter runs the test body below once, with its own folder
// and encoder.
class Mp3LibraryFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(Mp3LibraryFormats, WriteAnRmp3FileThatDecodesToTheRecordingsLengthAndRate) {
  const FormatCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", c.spec));
  LibraryJob job = JobFor(dir.path / "rec.wav", dir.path / "out.mp3");
  job.info = ts::riff::TrackInfo("Tit", "Performer");  // odd and even sizes: pad bytes

  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(job)) << encoder.Error();
  ASSERT_EQ(encoder.Run({}), LibraryError::None) << encoder.Error();
  EXPECT_FALSE(encoder.Stopped());

  const ts::test::Rmp3File file = ts::test::ReadRmp3(ReadBytes(dir.path / "out.mp3"));
  ASSERT_TRUE(file.wellFormed) << file.problem;
  EXPECT_EQ(file.info, (std::vector<std::pair<std::string, std::string>>{
                           {"INAM", "Tit"}, {"IART", "Performer"}, {"ISFT", "Kirivox Renamer v1.2 Preview Release"}}));
  // mpg123 gets just the contents of the data chunk, so the RIFF wrapping is checked by ReadRmp3
  // and the MP3 stream separately.
  const ts::test::Decoded decoded = ts::test::DecodeWithMpg123(file.data, dir.path);
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  EXPECT_EQ(decoded.rate, c.spec.sampleRate);
  EXPECT_EQ(decoded.channels, c.expectedChannels);
  // LAME adds its delay and pads the last frame: a little more, never less.
  EXPECT_GE(decoded.seconds, c.spec.seconds - 0.01);
  // The 0.2 s are room for delay and padding, counted in frames: 8820 samples at 44100 Hz, over
  // seven frames of 1152, but only 2205 at 11025 Hz, not quite four of the 576-sample frames used
  // at that rate.
  EXPECT_LE(decoded.seconds, c.spec.seconds + 0.2);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Mp3LibraryFormats,
    testing::Values(FormatCase{"pcm16_stereo_44100", Tone(44100, 2, 16, 1.0), 2},
                    FormatCase{"pcm16_mono_22050", Tone(22050, 1, 16, 1.0), 1},
                    FormatCase{"pcm16_stereo_48000_as_it_is", Tone(48000, 2, 16, 1.0), 2},
                    FormatCase{"pcm8_mono_11025", Tone(11025, 1, 8, 1.0), 1},
                    FormatCase{"pcm24_stereo_44100", Tone(44100, 2, 24, 0.5), 2},
                    FormatCase{"float_stereo_44100", Tone(44100, 2, 32, 0.5, true), 2}),
    [](const testing::TestParamInfo<FormatCase>& tc) { return std::string(tc.param.name); });

TEST(Mp3Library, ThirtyTwoBitRecordingsAreTakenToo) {
  TempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Prepare opens it.
  std::ofstream(dir.path / "rec.wav", std::ios::binary) << Pcm32Bytes(Tone(32000, 1, 16, 0.5, false, 1000.0));
  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3"))) << encoder.Error();
  ASSERT_EQ(encoder.Run({}), LibraryError::None);
  const ts::test::Decoded decoded =
      ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ReadBytes(dir.path / "out.mp3")).data, dir.path);
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  EXPECT_EQ(decoded.rate, 32000u);
  // Rate and length would look right even if the samples were taken as float or from the wrong
  // half of each 32-bit word. The tone is what shows they were read properly.
  EXPECT_GT(decoded.ToneShare(1000.0), 0.9);
}

TEST(Mp3Library, AnEncodedToneStaysATone) {
  // The encoder hears what the recording holds: a 1 kHz tone comes back as
  // one (its energy at 1 kHz, little anywhere else), so samples are read in
  // the right order and width.
  TempDir dir;
  // At 24 bits a stereo frame is 6 bytes and a sample fills no native integer type, so a slip in
  // width or byte order turns the tone into noise while the file still decodes.
  const WavSpec spec = Tone(44100, 2, 24, 1.0, false, 1000.0);
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", spec));
  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3")));
  ASSERT_EQ(encoder.Run({}), LibraryError::None);
  const ts::test::Decoded decoded =
      ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ReadBytes(dir.path / "out.mp3")).data, dir.path);
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  EXPECT_GT(decoded.ToneShare(1000.0), 0.9);
}

TEST(Mp3Library, ProgressStartsAtZeroRisesEveryHundredFramesAndEndsWithAllFrames) {
  TempDir dir;
  // 6 s are 264600 samples, or 229.7 frames of 1152. That passes 100 and 200 but stays well short
  // of 300, which gives the four reports expected at the end.
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", Tone(44100, 1, 16, 6.0)));
  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3")));
  std::vector<std::pair<int, int>> seen;
  ASSERT_EQ(encoder.Run([&](int now, int all) { seen.emplace_back(now, all); }), LibraryError::None);

  const int all = encoder.AllFrames();
  // 6 s at 44100 Hz are about 230 frames of 1152 samples.
  EXPECT_GE(all, 229);
  EXPECT_LE(all, 236);
  // Must stop the test here if it fails, because front() and back() on an empty vector are
  // undefined.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), std::make_pair(0, all));
  EXPECT_EQ(seen.back(), std::make_pair(all, all));
  // Leaves out the first and last reports, which have fixed values. Those between need only fall
  // in their own hundred: report 1 in 100 to 199, report 2 in 200 to 299, so a count slightly past
  // the round number is accepted.
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_GE(seen[i].first, 100 * static_cast<int>(i)) << i;
    EXPECT_LT(seen[i].first, 100 * static_cast<int>(i) + 100) << i;
    EXPECT_EQ(seen[i].second, all);
  }
  EXPECT_EQ(seen.size(), 4u);  // 0, ~100, ~200, all
}

TEST(Mp3Library, AStopLeavesNothingAtTheDestinationAndAnOlderFileAsItWas) {
  TempDir dir;
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", Tone(44100, 2, 16, 6.0)));
  std::ofstream(dir.path / "out.mp3") << "an older file";
  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3")));
  std::atomic<bool> stop{false};
  int reports = 0;
  // The flag is raised from inside the progress callback, at the first report above zero, so the
  // encode is under way when it is asked to stop. A stop is no error: Run returns None, and a
  // caller must ask Stopped() to tell it from a finished encode.
  EXPECT_EQ(encoder.Run(
                [&](int now, int) {
                  ++reports;
                  if (now > 0) stop = true;
                },
                &stop),
            LibraryError::None);
  EXPECT_TRUE(encoder.Stopped());
  // An uninterrupted 6 s recording gives four reports. Two mean that the flag was noticed before
  // the next hundred frames and that no closing report claimed all frames.
  EXPECT_EQ(reports, 2);  // 0, then the one that asked to stop
  EXPECT_EQ(ReadBytes(dir.path / "out.mp3"), "an older file");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));
}

TEST(Mp3Library, ACompleteEncodeReplacesAnOlderFile) {
  TempDir dir;
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", Tone(44100, 2, 16, 0.3)));
  std::ofstream(dir.path / "out.mp3") << "an older file";
  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3")));
  ASSERT_EQ(encoder.Run({}), LibraryError::None);
  EXPECT_EQ(ReadBytes(dir.path / "out.mp3").substr(0, 4), "RIFF");
}

TEST(Mp3Library, ADestinationThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  TempDir dir;
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", Tone(44100, 2, 16, 0.3)));
  LibraryEncoder encoder(Lame());
  // Prepare succeeds although the folder does not exist: it does not test the destination. The
  // failure comes from Run, as WriteFailed.
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "no folder" / "out.mp3")));
  EXPECT_EQ(encoder.Run({}), LibraryError::WriteFailed);
  EXPECT_FALSE(encoder.Error().empty());
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"rec.wav"});
}

TEST(Mp3Library, ARecordingCutShortIsEncodedAsFarAsItGoes) {
  TempDir dir;
  std::string bytes = ts::test::WavBytes(Tone(44100, 2, 16, 1.0));
  // With a 44-byte header, 176444 bytes become 88222, leaving 88178 of audio: 22044 whole 4-byte
  // frames and half of another. The torn frame must not make the encode fail.
  bytes.resize(bytes.size() / 2);  // the "data" size still claims a second
  std::ofstream(dir.path / "rec.wav", std::ios::binary) << bytes;
  LibraryEncoder encoder(Lame());
  ASSERT_TRUE(encoder.Prepare(JobFor(dir.path / "rec.wav", dir.path / "out.mp3")));
  ASSERT_EQ(encoder.Run({}), LibraryError::None);
  const ts::test::Decoded decoded =
      ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ReadBytes(dir.path / "out.mp3")).data, dir.path);
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  // The tolerance covers the encoder's delay and padding. A result near 1 s would mean that the
  // missing half had been filled in from the claimed size.
  EXPECT_NEAR(decoded.seconds, 0.5, 0.1);
}

TEST(Mp3Library, RecordingsItCannotTakeAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  // The fmt contents start at byte 20, after the 12-byte RIFF header and the 8-byte chunk header,
  // which puts nChannels at 22 and nBlockAlign at 32. Changing the low byte is enough, as these
  // fields are little-endian and their high bytes are zero. Six channels of 2 bytes make the 12,
  // so the frame size agrees with the channel count.
  std::string sixChannels = ts::test::WavBytes(Tone(44100, 2, 16, 0.1));
  sixChannels[22] = 6;  // nChannels
  sixChannels[32] = 12;  // nBlockAlign
  std::string adpcm = ts::test::WavBytes(Tone(44100, 2, 16, 0.1));
  adpcm[20] = 2;  // wFormatTag: MS ADPCM
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"six.wav", sixChannels}, {"adpcm.wav", adpcm}, {"text.wav", "not a recording at all"}, {"empty.wav", ""}};
  for (const auto& [name, bytes] : cases) {
    std::ofstream(dir.path / name, std::ios::binary) << bytes;
    // A new encoder for each case, so nothing from an earlier Prepare can carry over into the Run
    // below.
    LibraryEncoder encoder(Lame());
    EXPECT_FALSE(encoder.Prepare(JobFor(dir.path / name, dir.path / "out.mp3"))) << name;
    EXPECT_FALSE(encoder.Error().empty()) << name;
    EXPECT_EQ(encoder.Run({}), LibraryError::EncodeFailed) << name;  // nothing prepared
    EXPECT_FALSE(fs::exists(dir.path / "out.mp3")) << name;
  }
  LibraryEncoder missing(Lame());
  EXPECT_FALSE(missing.Prepare(JobFor(dir.path / "gone.wav", dir.path / "out.mp3")));
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "rec.wav", Tone(44100, 2, 16, 0.1)));
  LibraryEncoder noRate(Lame());
  LibraryJob job = JobFor(dir.path / "rec.wav", dir.path / "out.mp3");
  // The recording is acceptable here, so the bit rate of 0 is the one reason left for the refusal.
  job.bitRate = 0;
  EXPECT_FALSE(noRate.Prepare(job));
  EXPECT_FALSE(fs::exists(dir.path / "out.mp3"));
}

}  // namespace

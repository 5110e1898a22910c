// The codec path on small recordings written by the tests: the "RMP3" layout
// walked chunk by chunk, the tags, the audio as a player decodes it, the rate
// rule and the resampling, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "encoding/codec_encode.h"
#include "platform/codec_manager.h"
#include "mp3_check.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "test_files.h"
#include "unprivileged.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace ts;
using ts::test::WavSpec;

namespace {

const std::string kRateMessage = "サンプリングレートが入力と出力で異なるため変換できません";

class CodecEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callbacks.progress = [this](int p) { percents.push_back(p); };
    callbacks.message = [this](const std::string& m) { messages.push_back(m); };
  }

  codec::EncodeJob Job(const WavSpec& spec, const std::string& name = "rec.wav") {
    codec::EncodeJob job;
    job.recording = dir / name;
    EXPECT_TRUE(test::WriteWav(job.recording, spec));
    job.destination = dir / "out.mp3";
    job.title = "Ttle";
    job.performer = sjis::FromUtf8("歌手");
    return job;
  }

  std::vector<std::string> Files() const { return test::FileNames(dir); }

  test::TempFolder temp{"codec_encode_test_"};
  fs::path dir = temp.path;
  codec::EncodeCallbacks callbacks;
  std::vector<int> percents;
  std::vector<std::string> messages;
};

// The file through the shared "RMP3" reader, which checks every size and pad
// byte ("data", then "LIST"/"INFO" with zero-ended items).
test::Rmp3File ReadRmp3(const fs::path& file) {
  test::Rmp3File r = test::ReadRmp3(test::ReadBytes(file));
  EXPECT_TRUE(r.wellFormed) << r.problem;
  return r;
}

// Samples per channel of the MP3 stream as mpg123 decodes it (mixed to mono).
long DecodedSamples(const std::string& mp3, const fs::path& dir) {
  const fs::path file = dir / "decode.mp3";
  test::WriteBytes(file, mp3);
  const auto r = test::RunShellCommand("mpg123 -q -s -m " + test::ShellQuote(file.string()));
  fs::remove(file);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return static_cast<long>(r.out.size() / 2);
}

// Channel mode of the first frame: true for mono.
bool FirstFrameMono(const std::string& mp3) {
  EXPECT_GE(mp3.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(mp3[0]), 0xFF);  // frames from the first byte: no tag in front
  EXPECT_EQ(static_cast<unsigned char>(mp3[1]) & 0xE0, 0xE0);
  return mp3.size() >= 4 && (static_cast<unsigned char>(mp3[3]) >> 6) == 3;
}

TEST_F(CodecEncodeTest, StereoRecordingBecomesTaggedRmp3WithTheWholeRecording) {
  WavSpec spec;  // 16-bit stereo 44100 Hz, one second
  auto job = Job(spec);
  const auto result = codec::EncodeRecording(job, callbacks);
  ASSERT_TRUE(result.ok()) << result.detail;
  EXPECT_TRUE(messages.empty());

  const test::Rmp3File r = ReadRmp3(job.destination);
  ASSERT_TRUE(r.wellFormed);
  ASSERT_EQ(r.info.size(), 3u);
  // Each item is its text and a zero byte (INAM: size 5, then one pad byte).
  EXPECT_EQ(r.info[0], (std::pair<std::string, std::string>{"INAM", "Ttle"}));
  EXPECT_EQ(r.info[1], (std::pair<std::string, std::string>{"IART", sjis::FromUtf8("歌手")}));  // Shift-JIS as stored
  EXPECT_EQ(r.info[2], (std::pair<std::string, std::string>{"ISFT", "Kirivox Renamer v1.2 Preview Release"}));
  const std::string b = test::ReadBytes(job.destination);
  const std::size_t inam = b.find("INAM");
  EXPECT_EQ(b.substr(inam + 4, 10), test::U32Le(5) + std::string("Ttle\0\0", 6));

  // The encoder's last frames reach the file: a player gets at least every sample.
  EXPECT_FALSE(FirstFrameMono(r.data));
  EXPECT_GE(DecodedSamples(r.data, dir), 44100);

  // Progress: from 0 up, never past 100, one step per block of 1024 frames.
  ASSERT_EQ(percents.size(), (44100u + 1023) / 1024);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LE(percents.back(), 100);
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));  // no temporary file
}

TEST_F(CodecEncodeTest, RecordingShapesAndOutputChannels) {
  struct Case {
    const char* name;
    std::uint16_t channels, bits;
    std::uint32_t rate;
    std::uint16_t outChannels;
    unsigned kbps;
  };
  const Case cases[] = {
      {"stereo to mono", 2, 16, 44100, 1, 128},  {"mono to stereo", 1, 16, 44100, 2, 128},
      {"8-bit mono", 1, 8, 44100, 1, 64},        {"24-bit stereo", 2, 24, 48000, 2, 192},
      {"22050 Hz mono", 1, 16, 22050, 1, 56},    {"8000 Hz stereo", 2, 16, 8000, 2, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavSpec spec;
    spec.channels = c.channels;
    spec.bitsPerSample = c.bits;
    spec.sampleRate = c.rate;
    spec.fmt18 = c.bits == 24;
    auto job = Job(spec);
    job.format = acm::Mp3Format(c.outChannels, c.rate, c.kbps);
    ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
    const test::Rmp3File r = ReadRmp3(job.destination);
    ASSERT_TRUE(r.wellFormed);
    EXPECT_EQ(FirstFrameMono(r.data), c.outChannels == 1);
    EXPECT_GE(DecodedSamples(r.data, dir), static_cast<long>(c.rate));
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(CodecEncodeTest, OtherRateWithoutResamplingIsRefusedOnceAndLeavesNothing) {
  WavSpec spec;
  spec.sampleRate = 48000;
  auto job = Job(spec);
  const auto result = codec::EncodeRecording(job, callbacks);
  EXPECT_EQ(result.status, codec::EncodeStatus::CodecRefused);
  EXPECT_EQ(result.code, 512u);
  EXPECT_EQ(messages, std::vector<std::string>{kRateMessage});
  EXPECT_TRUE(percents.empty());
  EXPECT_EQ(Files(), std::vector<std::string>{"rec.wav"});
}

TEST_F(CodecEncodeTest, TheResampledCopyHasTheRecordingsHeaderAtTheNewRateAndAllOfItsAudio) {
  WavSpec spec;
  spec.sampleRate = 48000;
  spec.fmt18 = false;  // 16-byte "fmt ": the copy's header gets cbSize 0
  auto job = Job(spec);
  const fs::path copy = dir / "copy.wav";
  ASSERT_TRUE(codec::ResampleRecording(job.recording, copy, 44100, callbacks).ok());
  {
    const std::string b = test::ReadBytes(copy);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(test::U32At(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 4), "WAVE");
    EXPECT_EQ(b.substr(12, 4), "fmt ");
    EXPECT_EQ(test::U32At(b, 16), 18u);
    EXPECT_EQ(test::U16At(b, 20), 1);            // PCM
    EXPECT_EQ(test::U16At(b, 22), 2);            // channels
    EXPECT_EQ(test::U32At(b, 24), 44100u);       // the output rate
    EXPECT_EQ(test::U32At(b, 28), 44100u * 4);   // its byte rate
    EXPECT_EQ(test::U16At(b, 32), 4);
    EXPECT_EQ(test::U16At(b, 34), 16);
    EXPECT_EQ(test::U16At(b, 36), 0);            // cbSize
    EXPECT_EQ(b.substr(38, 4), "data");
    // The resampler's last samples are there too: one second stays one second.
    const double frames = static_cast<double>(test::U32At(b, 42) / 4);
    EXPECT_NEAR(frames, 44100, 2);
  }
  EXPECT_TRUE(percents.empty());  // the resampling pass shows no progress
}

// The copy the encode reads is never named: a run killed while it encodes
// leaves nothing beside the recording.
TEST_F(CodecEncodeTest, ResamplingGoesThroughACopyThatIsNeverNamed) {
  WavSpec spec;
  spec.sampleRate = 48000;
  auto job = Job(spec);
  job.resample = true;
  int seen = 0;
  callbacks.progress = [&](int) {
    if (seen++) return;
    EXPECT_EQ(Files(), std::vector<std::string>{"rec.wav"});
  };
  const auto result = codec::EncodeRecording(job, callbacks);
  ASSERT_TRUE(result.ok()) << result.detail;
  EXPECT_GT(seen, 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));
  const test::Rmp3File r = ReadRmp3(job.destination);
  ASSERT_TRUE(r.wellFormed);
  EXPECT_GE(DecodedSamples(r.data, dir), 44100);
}

TEST_F(CodecEncodeTest, FailedEncodeOfTheResampledRecordingRemovesTheTemporaryFileToo) {
  WavSpec spec;
  spec.sampleRate = 44100;
  auto job = Job(spec);
  job.format = acm::Mp3Format(2, 32000, 128);
  // Resampled to a rate the encoder does not take for this format: the
  // temporary recording is written, the encode refuses, nothing stays.
  const auto result = codec::ResampleAndEncode(job, 30000, callbacks);
  EXPECT_EQ(result.status, codec::EncodeStatus::CodecRefused);
  EXPECT_EQ(messages, std::vector<std::string>{kRateMessage});
  EXPECT_EQ(Files(), std::vector<std::string>{"rec.wav"});
}

TEST_F(CodecEncodeTest, NonPcmRecordingGoesToTheCodecWhichRefusesIt) {
  WavSpec spec;
  spec.formatTag = 3;  // IEEE float
  spec.bitsPerSample = 32;
  spec.fmt18 = true;
  spec.sampleRate = 48000;  // no rate check for it: the codec decides
  auto job = Job(spec);
  job.resample = true;
  const auto result = codec::EncodeRecording(job, callbacks);
  EXPECT_EQ(result.status, codec::EncodeStatus::CodecRefused);
  EXPECT_EQ(result.code, 512u);
  EXPECT_EQ(messages, std::vector<std::string>{kRateMessage});
  EXPECT_EQ(Files(), std::vector<std::string>{"rec.wav"});
}

TEST_F(CodecEncodeTest, EmptyDataGivesEmptyDataChunkAndTheTags) {
  WavSpec spec;
  spec.seconds = 0;
  auto job = Job(spec);
  job.title.clear();
  ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
  EXPECT_TRUE(percents.empty());
  const test::Rmp3File r = ReadRmp3(job.destination);
  ASSERT_TRUE(r.wellFormed);
  EXPECT_TRUE(r.data.empty());
  ASSERT_EQ(r.info.size(), 3u);
  EXPECT_EQ(r.info[0], (std::pair<std::string, std::string>{"INAM", ""}));  // size 1: the zero byte, then a pad byte
  const std::string b = test::ReadBytes(job.destination);
  EXPECT_EQ(b.substr(12, 8), "data" + test::U32Le(0));
  EXPECT_EQ(b.substr(20, 4), "LIST");
}

TEST_F(CodecEncodeTest, DataChunkLongerThanTheFileEncodesWhatIsThere) {
  WavSpec spec;
  spec.declaredDataSize = 10'000'000;
  auto job = Job(spec);
  ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
  const test::Rmp3File r = ReadRmp3(job.destination);
  ASSERT_TRUE(r.wellFormed);
  EXPECT_GE(DecodedSamples(r.data, dir), 44100);
  EXPECT_LE(DecodedSamples(r.data, dir), 44100 + 3 * 1152);
  EXPECT_LE(percents.back(), 100);
}

TEST_F(CodecEncodeTest, ChunksBeforeDataAreSkipped) {
  WavSpec spec;
  spec.chunksBeforeData = {{"LIST", std::string("INFOabc", 7)}, {"fact", std::string(4, '\1')}};
  auto job = Job(spec);
  ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
  EXPECT_GE(DecodedSamples(ReadRmp3(job.destination).data, dir), 44100);
}

TEST_F(CodecEncodeTest, BrokenRecordingsGiveFalseWithoutMessageAndKeepAnExistingFile) {
  const std::string good = test::WavBytes(WavSpec{});
  std::string riffAvi = good;
  riffAvi.replace(8, 4, "AVI ");
  std::string noFmtFirst = good;
  noFmtFirst.replace(12, 4, "junk");
  std::string noData = good;
  noData.replace(good.find("data"), 4, "daTa");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"not RIFF", "RIFX" + good.substr(4)},
      {"not WAVE", riffAvi},
      {"fmt not first", noFmtFirst},
      {"no data", noData},
      {"cut inside fmt", good.substr(0, 30)},
  };
  const std::string existing = "an earlier file of that name";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    codec::EncodeJob job;
    job.recording = dir / "rec.wav";
    job.destination = dir / "out.mp3";
    test::WriteBytes(job.recording, c.bytes);
    test::WriteBytes(job.destination, existing);
    const auto result = codec::EncodeRecording(job, callbacks);
    EXPECT_EQ(result.status, codec::EncodeStatus::BadSource);
    EXPECT_EQ(test::ReadBytes(job.destination), existing);
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));
  }
  codec::EncodeJob missing;
  missing.recording = dir / "missing.wav";
  missing.destination = dir / "out2.mp3";
  EXPECT_EQ(codec::EncodeRecording(missing, callbacks).status, codec::EncodeStatus::BadSource);
  EXPECT_FALSE(fs::exists(missing.destination));
  EXPECT_TRUE(messages.empty());
}

TEST_F(CodecEncodeTest, ExistingDestinationIsReplacedOnSuccessAndKeptOnFailure) {
  WavSpec spec;
  auto job = Job(spec);
  test::WriteBytes(job.destination, "old");
  ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
  EXPECT_TRUE(ReadRmp3(job.destination).wellFormed);

  test::WriteBytes(job.destination, "old");
  WavSpec other;
  other.sampleRate = 48000;
  auto refused = Job(other, "rec48.wav");
  EXPECT_FALSE(codec::EncodeRecording(refused, callbacks).ok());
  EXPECT_EQ(test::ReadBytes(job.destination), "old");
}

TEST_F(CodecEncodeTest, AStopAfterABlockLeavesNothingAndKeepsAnExistingFile) {
  struct Case {
    const char* name;
    std::uint32_t rate;  // 48000: through the resampled temporary recording
  };
  for (const Case c : {Case{"direct", 44100}, Case{"resampled", 48000}}) {
    SCOPED_TRACE(c.name);
    WavSpec spec;
    spec.sampleRate = c.rate;
    spec.seconds = 1.0;
    auto job = Job(spec);
    job.resample = true;
    test::WriteBytes(job.destination, "old");
    int blocks = 0;
    callbacks.blockDone = [&blocks] { ++blocks; };
    callbacks.stop = [&blocks] { return blocks == 2; };
    const codec::EncodeResult result = codec::EncodeRecording(job, callbacks);
    EXPECT_EQ(result.status, codec::EncodeStatus::Stopped);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(test::ReadBytes(job.destination), "old");
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.wav"}));
    fs::remove(job.recording);
  }
}

TEST_F(CodecEncodeTest, DestinationThatCannotBeWrittenGivesFalse) {
  auto job = Job(WavSpec{});
  job.destination = dir / "no such folder" / "out.mp3";
  const auto result = codec::EncodeRecording(job, callbacks);
  EXPECT_EQ(result.status, codec::EncodeStatus::CannotWrite);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Files(), std::vector<std::string>{"rec.wav"});
}

TEST_F(CodecEncodeTest, OddLengthStreamGetsItsPadByte) {
  // Short recordings at 112 kbit/s give frames of both parities; find one
  // whose stream has an odd length and check the pad byte and the sizes.
  bool found = false;
  for (int ms = 30; ms <= 300 && !found; ms += 9) {
    WavSpec spec;
    spec.seconds = ms / 1000.0;
    auto job = Job(spec);
    job.format = acm::Mp3Format(2, 44100, 112);
    ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
    const std::string b = test::ReadBytes(job.destination);
    const std::uint32_t n = test::U32At(b, 16);
    if (n % 2 == 0) continue;
    found = true;
    EXPECT_EQ(b[20 + n], '\0');
    EXPECT_EQ(b.substr(21 + n, 4), "LIST");
    EXPECT_EQ(test::U32At(b, 4), b.size() - 8);
    EXPECT_TRUE(ReadRmp3(job.destination).wellFormed);
  }
  EXPECT_TRUE(found);
}

TEST_F(CodecEncodeTest, RecordingNamedLikeItsDestinationIsNeverReplaced) {
  // A recording whose composed name is its own name with ".mp3".
  auto job = Job(WavSpec{}, "out.mp3");
  const std::string recording = test::ReadBytes(job.recording);
  EXPECT_EQ(codec::EncodeRecording(job, callbacks).status, codec::EncodeStatus::CannotWrite);
  job.resample = true;
  EXPECT_EQ(codec::ResampleAndEncode(job, 22050, callbacks).status, codec::EncodeStatus::CannotWrite);
  EXPECT_EQ(test::ReadBytes(job.recording), recording);
  EXPECT_EQ(Files(), std::vector<std::string>{"out.mp3"});
}

TEST_F(CodecEncodeTest, LeftoverTemporaryRecordingIsNeitherEncodedNorDeleted) {
  WavSpec spec;  // one second
  auto job = Job(spec);
  WavSpec leftover;
  leftover.seconds = 2;
  leftover.frequency = 1000;
  const std::string leftoverBytes = test::WavBytes(leftover);
  test::WriteBytes(dir / "rec.tmp.wav", leftoverBytes);
  ASSERT_TRUE(codec::EncodeRecording(job, callbacks).ok());
  // One second of audio, not the two of the leftover.
  EXPECT_LT(DecodedSamples(ReadRmp3(job.destination).data, dir), 44100 + 3 * 1152);
  EXPECT_EQ(test::ReadBytes(dir / "rec.tmp.wav"), leftoverBytes);
}

// The user's own file under the temporary's usual name: the resampled copy
// takes a fresh name beside it, and the user's file is neither read, replaced
// nor deleted.
TEST_F(CodecEncodeTest, AUsersFileUnderTheTemporarysNameIsKeptByteForByte) {
  WavSpec spec;
  spec.sampleRate = 48000;
  auto job = Job(spec);
  job.resample = true;
  WavSpec users;
  users.seconds = 3;
  const std::string usersBytes = test::WavBytes(users);
  test::WriteBytes(dir / "rec.tmp.wav", usersBytes);
  std::vector<std::string> during;
  callbacks.progress = [&](int) {
    if (during.empty()) during = Files();
  };
  const auto result = codec::EncodeRecording(job, callbacks);
  ASSERT_TRUE(result.ok()) << result.detail;
  // While encoding: the user's file, and no name of ours beside it.
  EXPECT_EQ(during, (std::vector<std::string>{"rec.tmp.wav", "rec.wav"}));
  EXPECT_EQ(test::ReadBytes(dir / "rec.tmp.wav"), usersBytes);
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.tmp.wav", "rec.wav"}));
  // One second, the recording's, not the three of the user's file.
  const long samples = DecodedSamples(ReadRmp3(job.destination).data, dir);
  EXPECT_GE(samples, 44100);
  EXPECT_LT(samples, 44100 + 3 * 1152);
}

// A read-only file of the user's (another user's for the superuser) under
// the temporary's name: the resampling goes on beside it, and the file keeps
// its bytes and its mode.
TEST_F(CodecEncodeTest, AUsersReadOnlyFileUnderTheTemporarysNameDoesNotStopTheResampling) {
  WavSpec spec;
  spec.sampleRate = 48000;
  auto job = Job(spec);
  job.resample = true;
  test::WriteBytes(dir / "rec.tmp.wav", "the user's own");
  fs::permissions(dir / "rec.tmp.wav", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::all);
  fs::permissions(job.recording, fs::perms::all);
  codec::EncodeResult result;
  {
    test::ScopedUnprivileged unprivileged;
    ASSERT_TRUE(unprivileged.Ok());
    result = codec::EncodeRecording(job, callbacks);
  }
  ASSERT_TRUE(result.ok()) << result.detail;
  EXPECT_EQ(test::ReadBytes(dir / "rec.tmp.wav"), "the user's own");
  EXPECT_EQ(fs::status(dir / "rec.tmp.wav").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.mp3", "rec.tmp.wav", "rec.wav"}));
}

TEST(CodecProgress, PercentOfAHundredMillionBytesRisesFromZeroAndNeverPassesHundred) {
  const std::uint32_t total = 100'000'000;
  const std::uint32_t block = 4 * 1024;
  int last = -1, calls = 0;
  std::uint64_t counted = 0;
  bool rising = true, inRange = true;
  std::vector<int> first;
  ASSERT_TRUE(codec::WalkBlocks(total, block, [&](int p, std::uint32_t count) {
    if (calls++ < 2) first.push_back(p);
    rising = rising && p >= last;
    inRange = inRange && p >= 0 && p <= 100;
    last = p;
    counted += count;
    return true;
  }));
  EXPECT_EQ(first.front(), 0);
  EXPECT_TRUE(rising);
  EXPECT_TRUE(inRange);
  EXPECT_EQ(last, 100);  // shown for blocks read with less than a hundredth left
  EXPECT_EQ(calls, static_cast<int>((total + block - 1) / block));
  EXPECT_EQ(counted, total);

  std::vector<int> one;
  codec::WalkBlocks(4096, 4096, [&](int p, std::uint32_t) {
    one.push_back(p);
    return true;
  });
  EXPECT_EQ(one, std::vector<int>{0});
  EXPECT_TRUE(codec::WalkBlocks(0, 4096, [](int, std::uint32_t) {
    ADD_FAILURE() << "no block for an empty chunk";
    return true;
  }));
  // The largest 32-bit size does not overflow the arithmetic.
  EXPECT_EQ(codec::EncodePercent(0xFFFFFFFFu, 0xFFFFFFFFu), 0);
  EXPECT_EQ(codec::EncodePercent(1, 0xFFFFFFFFu), 100);
}

TEST(CodecResults, MessagesOfTheCodes) {
  const struct {
    unsigned code;
    std::string text;
  } cases[] = {{5, "MMSYSERR_INVALHANDLE"}, {7, "MMSYSERR_NOMEM"}, {10, "MMSYSERR_INVALFLAG"},
               {11, "MMSYSERR_INVALPARAM"}, {512, kRateMessage}};
  for (const auto& c : cases) {
    std::vector<std::string> shown;
    EXPECT_FALSE(codec::CheckCodecResult(c.code, [&](const std::string& m) { shown.push_back(m); }));
    EXPECT_EQ(shown, std::vector<std::string>{c.text});
  }
  std::vector<std::string> shown;
  EXPECT_TRUE(codec::CheckCodecResult(0, [&](const std::string& m) { shown.push_back(m); }));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(codec::CheckCodecResult(513, [&](const std::string& m) { shown.push_back(m); }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("513"), std::string::npos);
}

TEST(CodecNames, DestinationAndTemporaryNames) {
  TrackEntry t;
  t.Title = "Song";
  t.Performer = "Mr.X";
  t.SourcePath = "/rec/001.wav";
  NameRule rule;
  EXPECT_EQ(codec::EncodeDestination("/rec/", t, rule), fs::path("/rec/Mr.X - Song.mp3"));
  // No extension field and auto-detect off: the "." in the performer starts the extension.
  rule.autoExt = false;
  rule.extension = "";
  rule.separatorPad = "";
  EXPECT_EQ(codec::EncodeDestination("/rec/", t, rule), fs::path("/rec/Mr.mp3"));
  t.Performer = sjis::FromUtf8("歌手");
  rule.extension = ".wav";
  EXPECT_EQ(codec::EncodeDestination("/rec/", t, rule), fs::path("/rec/歌手-Song.mp3"));

  EXPECT_EQ(codec::TemporaryWavPath("/rec/001.wav"), fs::path("/rec/001.tmp.wav"));
  EXPECT_EQ(codec::TemporaryWavPath("/rec/take"), fs::path("/rec/take.tmp.wav"));
  EXPECT_EQ(codec::TemporaryWavPath("/rec.d/take"), fs::path("/rec.d/take.tmp.wav"));
  EXPECT_EQ(codec::TemporaryWavPath("/rec/録音.WAV"), fs::path("/rec/録音.tmp.wav"));
}

}  // namespace

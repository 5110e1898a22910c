// The run on real audio where names meet: a guide hour that repeats a song,
// a recording named like another item's output, a recording named like its
// own output. With the recordings deleted after encoding, on both encoder
// paths and on one to three workers, every recording's audio must still be
// there afterwards (as its WAV, or as an MP3 that decodes to its length and
// tone), and the run must report the failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "encoding/mp3_library.h"
#include "encoding/output_format.h"
#include "mp3_check.h"
#include "platform/sjis.h"
#include "recordings/conversion_run.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/slot_assignment.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("ts_claims_" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// One hour of four tracks; the third plays the first one's song again.
ts::TrackTable RepeatingHour() {
  ts::TrackTable table;
  const char* songs[][2] = {{"Sign", "Mr.Children"}, {"木", "歌手B"}, {"Sign", "Mr.Children"}, {"月", "歌手C"}};
  for (const auto& song : songs) {
    ts::TrackEntry e;
    e.Title = S(song[0]);
    e.Performer = S(song[1]);
    table.Entries.push_back(e);
  }
  table.TrackCount = 4;
  return table;
}

struct Recording {
  std::string name;  // file name in the folder
  double seconds;
  double tone;
};

// Where a recording's audio is after the run, or why it is gone.
std::string FindAudio(const fs::path& dir, const Recording& r, const std::string& originalBytes) {
  if (fs::exists(dir / r.name) && ts::test::ReadBytes(dir / r.name) == originalBytes) return "kept";
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".mp3") continue;
    const ts::test::Decoded d = ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ts::test::ReadBytes(e.path())).data, dir.parent_path());
    if (d.ok && std::abs(d.seconds - r.seconds) < 0.1 && d.ToneShare(r.tone) > 0.8) return "encoded";
  }
  return "lost";
}

struct ClaimCase {
  const char* name;
  std::vector<std::string> recordings;  // dropped on rows 0, 1 ... in this order
  std::vector<std::string> otherFiles;  // there before the run, not recordings
  std::vector<int> refusedRows;         // rows that must not be encoded
};

class RunClaims : public testing::TestWithParam<std::tuple<ClaimCase, ts::EncodePath, unsigned>> {};

TEST_P(RunClaims, NoOutputReplacesAnotherOutputOrARecordingOfTheRun) {
  const auto& [c, path, workers] = GetParam();
  TempDir tmp;
  const fs::path dir = tmp.path / "録音";
  fs::create_directories(dir);
  ts::TrackTable table = RepeatingHour();
  ts::NameRule rule;
  ts::RecordingRowVector rows;
  ts::RebuildRecordingList(table, 0, rule, rows);

  std::vector<Recording> recordings;
  std::vector<std::string> bytes;
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < c.recordings.size(); ++i) {
    ts::test::WavSpec spec;
    spec.seconds = 0.4 + 0.2 * static_cast<double>(i);
    spec.frequency = 300.0 + 150.0 * static_cast<double>(i);
    recordings.push_back({c.recordings[i], spec.seconds, spec.frequency});
    bytes.push_back(ts::test::WavBytes(spec));
    ASSERT_TRUE(ts::test::WriteBytes(dir / c.recordings[i], bytes.back()));
    files.push_back(dir / c.recordings[i]);
  }
  for (const std::string& other : c.otherFiles) ASSERT_TRUE(ts::test::WriteBytes(dir / other, "an old file"));
  ASSERT_EQ(ts::AssignDroppedFiles(table, 0, rows, files, rule), static_cast<int>(files.size()));
  for (int r = static_cast<int>(files.size()); r < rows.Count(); ++r) rows.SetChecked(r, false);

  const ts::RunSettings settings{true, path, true, rule};
  ts::PlainRunEncoder encoder(table, rule, ts::StartupOutputFormat(), false, ts::mp3lib::LameLibrary::Load());
  const ts::RunResult result =
      ts::RunConversion(table, 0, rows, settings, encoder, ts::RunExecutor::Workers(workers));

  for (std::size_t i = 0; i < recordings.size(); ++i)
    EXPECT_NE(FindAudio(dir, recordings[i], bytes[i]), "lost") << recordings[i].name;
  for (const int row : c.refusedRows) {
    // The refused item was not encoded: its recording is there as it was.
    EXPECT_EQ(ts::test::ReadBytes(dir / recordings[row].name), bytes[row]) << row;
    // One log line names it.
    int naming = 0;
    for (const std::string& line : result.log)
      naming += line.find((dir / recordings[row].name).native()) != std::string::npos;
    EXPECT_EQ(naming, 1) << row;
  }
  EXPECT_EQ(result.ok, c.refusedRows.empty());
  if (c.refusedRows.empty()) {
    EXPECT_EQ(result.log, std::vector<std::string>{ts::RunSucceededLine()});
    for (const std::string& other : c.otherFiles) EXPECT_NE(ts::test::ReadBytes(dir / other), "an old file");
  }
}

const ClaimCase kCases[] = {
    // Rows 0 and 2 compose «Mr.Children - Sign»: the second is not encoded.
    {"a_repeated_song", {"rec1.wav", "rec2.wav", "rec3.wav", "rec4.wav"}, {}, {2}},
    // Row 1's recording has the name row 0's output would take.
    {"a_recording_named_like_an_earlier_output", {"rec1.wav", "Mr.Children - Sign.mp3"}, {}, {0}},
    // Row 1's output would take row 0's recording's name.
    {"an_output_named_like_an_earlier_recording", {"歌手B - 木.mp3", "rec2.wav"}, {}, {1}},
    // The recording is named like its own output: encoding it would write
    // over it and then delete it.
    {"a_recording_named_like_its_own_output", {"Mr.Children - Sign.mp3"}, {}, {0}},
    // An output from an earlier run is replaced as ever.
    {"an_old_output_is_encoded_again", {"rec1.wav", "rec2.wav"}, {"Mr.Children - Sign.mp3"}, {}},
};

INSTANTIATE_TEST_SUITE_P(
    Run, RunClaims,
    testing::Combine(testing::ValuesIn(kCases), testing::Values(ts::EncodePath::Codec, ts::EncodePath::Library),
                     testing::Values(1u, 2u, 3u)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == ts::EncodePath::Codec ? "_codec_" : "_library_") +
             std::to_string(std::get<2>(info.param)) + "_workers";
    });

TEST(RunClaims, ARepeatedSongIsClaimedInRowOrderBeforeAnythingRuns) {
  ts::TrackTable table = RepeatingHour();
  ts::NameRule rule;
  ts::RecordingRowVector rows;
  ts::RebuildRecordingList(table, 0, rule, rows);
  for (int t = 0; t < 4; ++t) table.Entries[t].SourcePath = "/rec/take" + std::to_string(t) + ".wav";

  for (const ts::EncodePath path : {ts::EncodePath::Codec, ts::EncodePath::Library}) {
    const std::vector<ts::RunItem> items = ts::PlanRun(table, 0, rows, ts::RunSettings{true, path, true, rule});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].target.native(), "/rec/Mr.Children - Sign.mp3");
    EXPECT_EQ(items[2].target.native(), "/rec/Mr.Children - Sign.mp3");
    EXPECT_EQ(items[0].refusal, "");
    EXPECT_EQ(items[2].refusal,
              "/rec/take2.wav -> /rec/Mr.Children - Sign.mp3 に失敗 (この変換で先に書き出すファイルと同じ名前です)");
  }
  // Renames claim nothing: the no-replace rename refuses the second itself.
  for (const ts::RunItem& item : ts::PlanRun(table, 0, rows, ts::RunSettings{false, ts::EncodePath::Codec, false, rule}))
    EXPECT_EQ(item.refusal, "");
}

}  // namespace

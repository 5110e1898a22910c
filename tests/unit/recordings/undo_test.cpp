// Undoing a run: over a scripted file system (what happens to each kind of
// action, and to a run killed half-way), and over real files in a temporary
// runs folder (the newest run first, never twice, never one still going).
// Last, the rows that keep their recordings after an undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <stdexcept>
#include <thread>

#include "encoding/codec_encode.h"
#include "encoding/output_format.h"
#include "platform/atomic_file.h"
#include "platform/codec_manager.h"
#include "platform/no_replace_rename.h"
#include "platform/path_text.h"
#include "recordings/conversion_run.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using ts::ActionState;
using ts::JournalActionKind;
using Outcome = ts::UndoReport::Outcome;

namespace {

// Files as paths with a stamp; a stamp's size tells the files apart.
class ScriptedFiles : public ts::UndoFileSystem {
 public:
  // The whole state of the pretended disk: a path exists while it has an entry. The cases compare
  // this map after the undo to see which file ended up under which name.
  std::map<fs::path, ts::FileStamp> files;
  std::set<fs::path> undeletable;
  // Renames and removals in the order they were asked for, refused ones included, since both
  // methods log before they check anything.
  std::vector<std::string> calls;

  bool Exists(const fs::path& p) override { return files.count(p) > 0; }
  std::optional<ts::FileStamp> Stamp(const fs::path& p) override {
    const auto it = files.find(p);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
  // A taken target is refused before the source is looked for, and either refusal leaves the map
  // as it was. An undo that counted a refused rename as done would therefore disagree with the
  // files.
  bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string& error) override {
    calls.push_back("rename " + from.string() + " " + to.string());
    if (files.count(to)) {
      error = "File exists";
      return false;
    }
    if (!files.count(from)) {
      error = "No such file or directory";
      return false;
    }
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  // Only an undeletable path gives a reason; a path that is not there returns false with the error
  // text untouched.
  bool Remove(const fs::path& p, std::string& error) override {
    calls.push_back("remove " + p.string());
    if (undeletable.count(p)) {
      error = "Permission denied";
      return false;
    }
    return files.erase(p) > 0;
  }
};

// The second value is the file's time. Its default lets a case that cares only about size write
// one number, while St(10, 5) and St(10, 7) are files of one size with different times.
ts::FileStamp St(std::uint64_t size, std::int64_t ns = 1000) { return {size, ns}; }

// Without a stamp the undo has only the names to go by. With one, the file now at the new name has
// to match it before it is renamed back.
ts::JournalAction Rename(int item, const char* from, const char* to, ActionState s = ActionState::Done,
                         std::optional<ts::FileStamp> stamp = std::nullopt, bool reverted = false) {
  ts::JournalAction a;
  a.item = item;
  a.kind = JournalActionKind::Rename;
  a.file = from;
  a.to = to;
  a.state = s;
  a.stamp = stamp;
  a.reverted = reverted;
  return a;
}
// The stamp is the one noted when the file was finished; nullopt stands for a run killed before
// that. With replaced set, the file is kept even if its stamp still matches.
ts::JournalAction Mp3(int item, const char* file, std::optional<ts::FileStamp> stamp, ActionState s = ActionState::Done,
                      bool replaced = false) {
  ts::JournalAction a;
  a.item = item;
  a.kind = JournalActionKind::Mp3;
  a.file = file;
  a.stamp = stamp;
  a.state = s;
  a.replaced = replaced;
  return a;
}
// Takes no stamp, because a deleted recording cannot be brought back. The action matters for the
// MP3 of the same item, which is kept once its recording is gone.
ts::JournalAction Delete(int item, const char* file, ActionState s = ActionState::Done) {
  ts::JournalAction a;
  a.item = item;
  a.kind = JournalActionKind::Delete;
  a.file = file;
  a.state = s;
  return a;
}

// One journal with the files before and after its undo. The expected outcome and closing text are
// worked out from notUndone and items, so a case does not state them.
struct UndoCase {
  // Becomes the test's name unchanged, so it may hold only letters, digits and underscores, and no
  // two cases may share one.
  const char* name;
  std::vector<ts::JournalAction> actions;
  std::map<fs::path, ts::FileStamp> before;  // the files when the undo begins
  std::map<fs::path, ts::FileStamp> after;
  // Lines in the order of the run's actions, although the renames are carried out last first.
  std::vector<std::string> undone;
  std::vector<std::string> notUndone;
  // Counts items, not actions, and takes in those with an action done or begun. Three renames of
  // which one failed give 2; two MP3s with a delete each also give 2; three renames with two only
  // begun give 3.
  int items;
  // Kept last with a default, so that a case without such files can leave it out.
  std::set<fs::path> undeletable = {};
};

class UndoActions : public testing::TestWithParam<UndoCase> {};

TEST_P(UndoActions, PutBackWhatCanBeAndNameTheRest) {
  const UndoCase& c = GetParam();
  ts::JournalRun run;
  run.actions = c.actions;
  // The cases leave the numbers out. They count from 1, so the first action is 1 and not 0.
  for (std::size_t i = 0; i < run.actions.size(); ++i) run.actions[i].number = int(i) + 1;
  ScriptedFiles files;
  files.files = c.before;
  files.undeletable = c.undeletable;

  const ts::UndoReport report = ts::UndoRun(run, files);

  // The whole map is compared, so a file touched by mistake fails the case just as one not put
  // back does.
  EXPECT_EQ(files.files, c.after);
  EXPECT_EQ(report.undone, c.undone);
  EXPECT_EQ(report.notUndone, c.notUndone);
  EXPECT_EQ(report.items, c.items);
  EXPECT_EQ(report.outcome, c.notUndone.empty() ? Outcome::AllUndone : Outcome::SomeNotUndone);
  const std::string n = std::to_string(c.items);
  // With everything undone the closing gives the items alone. Otherwise it gives the items and
  // then the number of notUndone lines: two renames with one refused read 2 件中 1 件.
  EXPECT_EQ(report.closing, c.notUndone.empty() ? "元に戻しました (" + n + " 件)"
                                                : "元に戻せなかった項目があります (" + n + " 件中 " +
                                                      std::to_string(c.notUndone.size()) + " 件)");
}

// In the freed-name case the run moved a to t and then b to a, so a must go back to b first; taken
// forwards, t would find a in use. An MP3 already gone gets no line in either list but still
// counts: the cut-off undo has 4 items and three lines. A delete only begun is judged by the
// recording: /r/a.wav is missing, so its MP3 stays, while /r/b.wav is there, so its MP3 goes.
INSTANTIATE_TEST_SUITE_P(
    Undo, UndoActions,
    testing::Values(
        UndoCase{"rename_run_every_recording_gets_its_old_name_and_a_failed_rename_is_left",
                 {Rename(0, "/r/a", "/r/A"), Rename(1, "/r/b", "/r/B"), Rename(2, "/r/c", "/r/C", ActionState::Failed)},
                 {{"/r/A", St(1)}, {"/r/B", St(2)}, {"/r/c", St(3)}, {"/r/C", St(4)}},
                 {{"/r/a", St(1)}, {"/r/b", St(2)}, {"/r/c", St(3)}, {"/r/C", St(4)}},
                 {"/r/A -> /r/a", "/r/B -> /r/b"},
                 {},
                 2},
        UndoCase{"a_name_the_run_freed_and_gave_again_comes_back_right",
                 {Rename(0, "/r/a", "/r/t"), Rename(1, "/r/b", "/r/a")},
                 {{"/r/t", St(1)}, {"/r/a", St(2)}},
                 {{"/r/a", St(1)}, {"/r/b", St(2)}},
                 {"/r/t -> /r/a", "/r/a -> /r/b"},
                 {},
                 2},
        UndoCase{"a_file_that_took_an_old_name_meanwhile_is_kept_and_the_rest_undone",
                 {Rename(0, "/r/a", "/r/A"), Rename(1, "/r/b", "/r/B")},
                 {{"/r/A", St(1)}, {"/r/B", St(2)}, {"/r/a", St(9)}},
                 {{"/r/A", St(1)}, {"/r/a", St(9)}, {"/r/b", St(2)}},
                 {"/r/B -> /r/b"},
                 {"/r/a は別のファイルが使っているため /r/A を戻せません"},
                 2},
        UndoCase{"a_renamed_recording_gone_since_is_named",
                 {Rename(0, "/r/a", "/r/A")},
                 {},
                 {},
                 {},
                 {"/r/A が見つからないため /r/a に戻せません"},
                 1},
        UndoCase{"encode_run_the_mp3s_go_while_they_are_as_written",
                 {Mp3(0, "/r/A.mp3", St(10, 5)), Mp3(1, "/r/B.mp3", St(20, 6))},
                 {{"/r/a.wav", St(1)}, {"/r/b.wav", St(2)}, {"/r/A.mp3", St(10, 5)}, {"/r/B.mp3", St(20, 6)}},
                 {{"/r/a.wav", St(1)}, {"/r/b.wav", St(2)}},
                 {"/r/A.mp3 を削除しました", "/r/B.mp3 を削除しました"},
                 {},
                 2},
        UndoCase{"an_mp3_changed_since_is_kept",
                 {Mp3(0, "/r/A.mp3", St(10, 5)), Mp3(1, "/r/B.mp3", St(20, 6))},
                 {{"/r/A.mp3", St(10, 7)}, {"/r/B.mp3", St(21, 6)}},
                 {{"/r/A.mp3", St(10, 7)}, {"/r/B.mp3", St(21, 6)}},
                 {},
                 {"/r/A.mp3 は実行の後で変更されたため残しました", "/r/B.mp3 は実行の後で変更されたため残しました"},
                 2},
        UndoCase{"an_mp3_that_replaced_an_earlier_file_is_kept",
                 {Mp3(0, "/r/A.mp3", St(10, 5), ActionState::Done, true)},
                 {{"/r/A.mp3", St(10, 5)}},
                 {{"/r/A.mp3", St(10, 5)}},
                 {},
                 {"/r/A.mp3 は同じ名前の前のファイルを置き換えたため残しました"},
                 1},
        UndoCase{"encode_with_delete_source_names_the_recording_lost_and_keeps_its_mp3",
                 {Mp3(0, "/r/A.mp3", St(10, 5)), Delete(0, "/r/a.wav"), Mp3(1, "/r/B.mp3", St(20, 6)),
                  Delete(1, "/r/b.wav", ActionState::Failed)},
                 {{"/r/A.mp3", St(10, 5)}, {"/r/B.mp3", St(20, 6)}, {"/r/b.wav", St(2)}},
                 {{"/r/A.mp3", St(10, 5)}, {"/r/b.wav", St(2)}},
                 {"/r/B.mp3 を削除しました"},
                 {"/r/a.wav は変換時に削除されたため、元に戻せません (/r/A.mp3 は残しました)"},
                 2},
        UndoCase{"killed_half_way_a_rename_without_its_done_line_is_undone_if_it_happened",
                 {Rename(0, "/r/a", "/r/A"), Rename(1, "/r/b", "/r/B", ActionState::Begun),
                  Rename(2, "/r/c", "/r/C", ActionState::Begun)},
                 {{"/r/A", St(1)}, {"/r/B", St(2)}, {"/r/c", St(3)}},
                 {{"/r/a", St(1)}, {"/r/b", St(2)}, {"/r/c", St(3)}},
                 {"/r/A -> /r/a", "/r/B -> /r/b"},
                 {},
                 3},
        UndoCase{"killed_during_an_encode_an_mp3_without_its_done_line_is_kept",
                 {Mp3(0, "/r/A.mp3", std::nullopt, ActionState::Begun),
                  Mp3(1, "/r/B.mp3", std::nullopt, ActionState::Begun)},
                 {{"/r/A.mp3", St(10)}},
                 {{"/r/A.mp3", St(10)}},
                 {},
                 {"/r/A.mp3 は書き終わりが記録されていないため残しました"},
                 2},
        UndoCase{"killed_before_a_delete_was_noted_a_missing_recording_counts_as_deleted",
                 {Mp3(0, "/r/A.mp3", St(10, 5)), Delete(0, "/r/a.wav", ActionState::Begun),
                  Mp3(1, "/r/B.mp3", St(20, 6)), Delete(1, "/r/b.wav", ActionState::Begun)},
                 {{"/r/A.mp3", St(10, 5)}, {"/r/B.mp3", St(20, 6)}, {"/r/b.wav", St(2)}},
                 {{"/r/A.mp3", St(10, 5)}, {"/r/b.wav", St(2)}},
                 {"/r/B.mp3 を削除しました"},
                 {"/r/a.wav は変換時に削除されたため、元に戻せません (/r/A.mp3 は残しました)"},
                 2},
        // Renames are stamped with the recording's size and time: a file that
        // took the new name since is not the run's and is not renamed back.
        UndoCase{"a_file_that_took_the_new_name_since_stays_and_a_stamped_rename_goes_back",
                 {Rename(0, "/r/a", "/r/A", ActionState::Done, St(1)), Rename(1, "/r/b", "/r/B", ActionState::Done, St(2)),
                  Rename(2, "/r/c", "/r/C", ActionState::Begun, St(3))},
                 {{"/r/A", St(1, 2000)}, {"/r/B", St(2)}, {"/r/C", St(9)}},
                 {{"/r/A", St(1, 2000)}, {"/r/b", St(2)}, {"/r/C", St(9)}},
                 {"/r/B -> /r/b"},
                 {"/r/A は実行で名前を変えたファイルと違うため /r/a に戻せません",
                  "/r/C は実行で名前を変えたファイルと違うため /r/c に戻せません"},
                 3},
        // An undo cut off half-way: what it put back (noted, or found at the
        // old name with the run's stamp) is not tried again, and counts.
        UndoCase{"an_undo_cut_off_half_way_is_finished",
                 {Rename(0, "/r/a", "/r/A", ActionState::Done, St(1), true),
                  Rename(1, "/r/b", "/r/B", ActionState::Done, St(2)), Rename(2, "/r/c", "/r/C", ActionState::Done, St(3)),
                  Mp3(3, "/r/D.mp3", St(10, 5))},
                 {{"/r/a", St(1)}, {"/r/b", St(2)}, {"/r/C", St(3)}},
                 {{"/r/a", St(1)}, {"/r/b", St(2)}, {"/r/c", St(3)}},
                 {"/r/A -> /r/a (前回の元に戻すで済み)", "/r/B -> /r/b (前回の元に戻すで済み)", "/r/C -> /r/c"},
                 {},
                 4},
        UndoCase{"an_mp3_that_cannot_be_removed_is_named_with_the_reason",
                 {Mp3(0, "/r/A.mp3", St(10, 5))},
                 {{"/r/A.mp3", St(10, 5)}},
                 {{"/r/A.mp3", St(10, 5)}},
                 {},
                 {"/r/A.mp3 を削除できません (Permission denied)"},
                 1,
                 {"/r/A.mp3"}}),
    [](const testing::TestParamInfo<UndoCase>& tc) { return std::string(tc.param.name); });

// These renames do not depend on each other, so the files would end the same in any order. Only
// the call log and the callback show which order was taken.
TEST(UndoActions, RenamesGoBackInTheReverseOfTheirOrder) {
  ts::JournalRun run;
  run.actions = {Rename(0, "/r/a", "/r/A"), Rename(1, "/r/b", "/r/B"), Rename(2, "/r/c", "/r/C")};
  for (int i = 0; i < 3; ++i) run.actions[i].number = i + 1;
  ScriptedFiles files;
  files.files = {{"/r/A", St(1)}, {"/r/B", St(2)}, {"/r/C", St(3)}};
  std::vector<int> putBack;
  // The callback is given the action's number, not its index: the last rename, at index 2, arrives
  // as 3.
  ts::UndoRun(run, files, [&](int action) { putBack.push_back(action); });
  EXPECT_EQ(files.calls, (std::vector<std::string>{"rename /r/C /r/c", "rename /r/B /r/b", "rename /r/A /r/a"}));
  // Each is told as soon as it is back, so the journal can note it.
  EXPECT_EQ(putBack, (std::vector<int>{3, 2, 1}));
}

// The question the window asks before an undo: the run, the files it
// changed, what will be done and what cannot be.
TEST(UndoQuestion, NamesTheRunAndWhatTheUndoWillDo) {
  struct Case {
    const char* what;
    std::vector<ts::JournalAction> actions;
    std::string text;
  };
  // Failed actions are left out of the counts: three renames with one failed give 2 files, and two
  // deletes with one failed give 1 recording that cannot come back.
  const Case cases[] = {
      {"renames", {Rename(0, "/r/a", "/r/A"), Rename(1, "/r/b", "/r/B"), Rename(2, "/r/c", "/r/C", ActionState::Failed)},
       "2026-12-15 23:05:12 の変換（ファイル 2 件）を元に戻しますか？\n\n名前を変えた録音 2 件を元の名前に戻します。"},
      {"encodes, one recording deleted",
       {Mp3(0, "/r/A.mp3", St(1)), Delete(0, "/r/a.wav"), Mp3(1, "/r/B.mp3", St(2)),
        Delete(1, "/r/b.wav", ActionState::Failed)},
       "2026-12-15 23:05:12 の変換（ファイル 2 件）を元に戻しますか？\n\n書き出したMP3ファイル 2 件を削除します。"
       "\n削除された録音 1 件は戻せません（そのMP3ファイルは残します）。"},
  };
  for (const Case& c : cases) {
    ts::JournalRun run;
    // The question quotes this text as it stands, so a fixed one keeps the expected strings
    // independent of the clock.
    run.startedText = "2026-12-15 23:05:12";
    run.actions = c.actions;
    EXPECT_EQ(ts::UndoQuestionText(run), c.text) << c.what;
  }
}

// ---- real files in a runs folder ----------------------------------------------

using TempDir = ts::test::TempFolder;
using ts::test::ReadBytes;

class UndoRealFiles : public testing::Test {
 protected:
  // Declared before the two paths because they are built from it as the members are initialised.
  // Its destructor removes both folders at the end of each test.
  TempDir dir_;
  fs::path runs_ = dir_.path / ts::Utf8ToPath("実行の記録");  // the journals, under a wide name on Windows
  // Beside the runs folder and not above it, so that Files() never lists a journal's folder among
  // the recordings.
  fs::path rec_ = dir_.path / ts::Utf8ToPath("録音");
  // Only the recordings' folder is made here. A test may therefore ask for the newest run before
  // the runs folder exists, and is told there is none.
  void SetUp() override { fs::create_directories(rec_); }
  // Names and texts are UTF-8 (a narrow string given to a path is read in
  // the ANSI code page on Windows).
  fs::path R(const std::string& name) const { return rec_ / ts::Utf8ToPath(name); }
  // The full path as the reports spell it, used to build the expected report lines.
  std::string T(const std::string& name) const { return ts::PathToUtf8(R(name)); }
  // Overwrites a file already there, which is how the tests play another program taking or
  // changing a name. The stream is a temporary, so the file is closed by the end of the statement
  // and the next step sees all its bytes.
  void Put(const std::string& name, const std::string& text) { std::ofstream(R(name), std::ios::binary) << text; }
  // A directory iterator gives no set order, hence the sort. It goes by bytes, so expected lists
  // put capitals before small letters and Japanese names after both: B.mp3, a.wav, and second.wav
  // before 歌手E - 昼.wav.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(rec_)) out.push_back(ts::PathToUtf8(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }
  // A rename as the run core makes it (which, unlike fs::rename under Wine,
  // changes a name's case on Windows).
  void Rename(const std::string& from, const std::string& to) {
    std::string error;
    // ASSERT_TRUE leaves only this helper. The calling test carries on with the failure recorded,
    // so its later checks may fail as well.
    ASSERT_TRUE(ts::RenameNoReplace(R(from), R(to), &error)) << from << " -> " << to << ": " << error;
  }
  // A rename run as the run core takes it: noted, done, noted done.
  void RenameRun(const std::vector<std::pair<std::string, std::string>>& renames) {
    // Closed when the helper returns, and from then on the run no longer counts as going. A
    // journal still open here would make UndoNewestRun answer RunGoing.
    ts::RunJournalFile journal(runs_, "titlesmith-cli");
    int item = 0;
    for (const auto& [from, to] : renames) {
      // Before returns the action's number, which After needs to note the result on the same
      // action. Each rename is an item of its own, so the report's items equal the number of
      // pairs.
      const int n = journal.Before(item++, JournalActionKind::Rename, R(from), R(to));
      Rename(from, to);
      journal.After(n, true);
    }
  }
};

TEST_F(UndoRealFiles, TheNewestRunIsUndoneFirstAndNoRunTwice) {
  Put("rec001.wav", "one");
  Put("rec002.wav", "two");
  RenameRun({{"rec001.wav", "歌手D - 朝.wav"}, {"rec002.wav", "歌手E - 昼.wav"}});
  // Renames a file that the first run had named. Undoing the older run first would look for 歌手D -
  // 朝.wav and not find it, so the order of the two undos is really put to the test.
  RenameRun({{"歌手D - 朝.wav", "second.wav"}});
  ASSERT_EQ(Files(), (std::vector<std::string>{"second.wav", "歌手E - 昼.wav"}));

  const ts::UndoReport second = ts::UndoNewestRun(runs_);
  EXPECT_EQ(second.outcome, Outcome::AllUndone);
  EXPECT_EQ(second.undone, std::vector<std::string>{T("second.wav") + " -> " + T("歌手D - 朝.wav")});
  EXPECT_EQ(Files(), (std::vector<std::string>{"歌手D - 朝.wav", "歌手E - 昼.wav"}));

  const ts::UndoReport first = ts::UndoNewestRun(runs_);
  EXPECT_EQ(first.outcome, Outcome::AllUndone);
  EXPECT_EQ(first.items, 2);
  EXPECT_EQ(first.closing, "元に戻しました (2 件)");
  EXPECT_EQ(Files(), (std::vector<std::string>{"rec001.wav", "rec002.wav"}));
  EXPECT_EQ(ReadBytes(R("rec001.wav")), "one");

  // Both are marked: nothing is undone twice.
  EXPECT_FALSE(ts::HasRunToUndo(runs_));
  EXPECT_EQ(ts::UndoNewestRun(runs_).outcome, Outcome::NothingToUndo);
  EXPECT_EQ(Files(), (std::vector<std::string>{"rec001.wav", "rec002.wav"}));
  // An undone run stays in the list with its mark and the time of the undo; it is only passed over
  // when a run to undo is looked for.
  const std::vector<ts::JournalRun> listed = ts::ListRuns(runs_);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].undone && listed[1].undone);
  EXPECT_FALSE(listed[0].undoneText.empty());
}

// The run the window asks about is the one the undo then takes.
TEST_F(UndoRealFiles, TheRunToUndoIsTheOneUndoNewestRunTakes) {
  EXPECT_FALSE(ts::NewestRunToUndo(runs_));
  Put("rec001.wav", "one");
  Put("rec002.wav", "two");
  RenameRun({{"rec001.wav", "A.wav"}, {"rec002.wav", "B.wav"}});
  RenameRun({{"A.wav", "C.wav"}});
  // The newest run renamed one file and the older one two. Each undo marks its run, so the second
  // turn is asked about the older run.
  for (int items : {1, 2}) {
    const std::optional<ts::JournalRun> asked = ts::NewestRunToUndo(runs_);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->ItemCount(), items);
    const ts::UndoReport report = ts::UndoNewestRun(runs_);
    EXPECT_EQ(report.items, items);
    EXPECT_EQ(report.startedText, asked->startedText);
  }
  EXPECT_FALSE(ts::NewestRunToUndo(runs_));
  EXPECT_EQ(Files(), (std::vector<std::string>{"rec001.wav", "rec002.wav"}));
}

TEST_F(UndoRealFiles, AFileThatTookAnOldNameStaysAndTheRestIsUndone) {
  Put("rec001.wav", "one");
  Put("rec002.wav", "two");
  RenameRun({{"rec001.wav", "A.wav"}, {"rec002.wav", "B.wav"}});
  // Takes the old name after the run, which leaves A.wav with nowhere to go back to; the other
  // rename does not depend on it and is still undone.
  Put("rec001.wav", "someone else's");

  const ts::UndoReport report = ts::UndoNewestRun(runs_);

  EXPECT_EQ(report.outcome, Outcome::SomeNotUndone);
  EXPECT_EQ(report.notUndone, std::vector<std::string>{T("rec001.wav") + " は別のファイルが使っているため " +
                                                       T("A.wav") + " を戻せません"});
  EXPECT_EQ(Files(), (std::vector<std::string>{"A.wav", "rec001.wav", "rec002.wav"}));
  EXPECT_EQ(ReadBytes(R("rec001.wav")), "someone else's");
  EXPECT_EQ(ReadBytes(R("A.wav")), "one");
  EXPECT_FALSE(ts::HasRunToUndo(runs_));  // marked all the same
}

TEST_F(UndoRealFiles, AnEncodeRunsMp3IsRemovedOnlyWhileItIsAsWritten) {
  Put("a.wav", "recording a");
  Put("b.wav", "recording b");
  {
    ts::RunJournalFile journal(runs_, "window");
    int item = 0;
    for (const std::string name : {"A.mp3", "B.mp3"}) {
      const int n = journal.Before(item++, JournalActionKind::Mp3, R(name));
      // Written between Before and After. The journal is handed no stamp, so it has to take one
      // from the finished file when After is called.
      Put(name, "mp3 " + name);
      journal.After(n, true);
    }
  }
  // Changes the size as well as the time, from 9 bytes to 25, so the result does not depend on how
  // finely the file system keeps times.
  Put("B.mp3", "tagged by hand afterwards");

  const ts::UndoReport report = ts::UndoNewestRun(runs_);

  EXPECT_EQ(report.undone, std::vector<std::string>{T("A.mp3") + " を削除しました"});
  EXPECT_EQ(report.notUndone, std::vector<std::string>{T("B.mp3") + " は実行の後で変更されたため残しました"});
  EXPECT_EQ(Files(), (std::vector<std::string>{"B.mp3", "a.wav", "b.wav"}));
}

TEST_F(UndoRealFiles, ARunStillGoingIsNotUndone) {
  Put("a.wav", "a");
  // Stays open through the first half of the test: until Finish is called the run counts as going.
  ts::RunJournalFile journal(runs_, "titlesmith-cli");
  journal.After(journal.Before(0, JournalActionKind::Rename, R("a.wav"), R("A.wav")), true);
  Rename("a.wav", "A.wav");

  // HasRunToUndo says no for a run still going just as for an empty folder; the outcome of
  // UndoNewestRun is what tells the two apart, RunGoing against NothingToUndo.
  EXPECT_FALSE(ts::HasRunToUndo(runs_));
  EXPECT_EQ(ts::UndoNewestRun(runs_).outcome, Outcome::RunGoing);
  EXPECT_EQ(Files(), std::vector<std::string>{"A.wav"});

  journal.Finish();
  EXPECT_TRUE(ts::HasRunToUndo(runs_));
  EXPECT_EQ(ts::UndoNewestRun(runs_).outcome, Outcome::AllUndone);
  EXPECT_EQ(Files(), std::vector<std::string>{"a.wav"});
}

TEST_F(UndoRealFiles, ARunKilledHalfWayIsUndone) {
  Put("a.wav", "a");
  Put("b.wav", "b");
  {
    ts::RunJournalFile journal(runs_, "titlesmith-cli");
    journal.After(journal.Before(0, JournalActionKind::Rename, R("a.wav"), R("A.wav")), true);
    Rename("a.wav", "A.wav");
    // No After follows, so the journal knows this rename only as begun. The file already has its
    // new name, and the undo has to learn that from the folder.
    journal.Before(1, JournalActionKind::Rename, R("b.wav"), R("B.wav"));
    Rename("b.wav", "B.wav");
    // Killed here, before the "done" line: the journal as a kill leaves it
    // (copied by hand: libstdc++'s copy_file over an existing file fails on
    // Windows, where its files have no inode numbers).
    const std::string cutText = ReadBytes(journal.Path());
    const fs::path path = journal.Path();
    // Comes after the text was copied and before the file is written again: the copy lacks
    // whatever Finish adds, and the journal object is done with the file by the time it is
    // truncated.
    journal.Finish();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << cutText << "don";  // and half a line, cut by the kill
  }
  // The run has no end on record, yet the undo below takes it. A missing end alone does not make a
  // run count as going, unlike the journal held open in the test above.
  ASSERT_FALSE(ts::ListRuns(runs_).at(0).ended);

  const ts::UndoReport report = ts::UndoNewestRun(runs_);

  EXPECT_EQ(report.outcome, Outcome::AllUndone);
  EXPECT_EQ(report.items, 2);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav"}));
  // Marked on a line of its own: not undone twice.
  EXPECT_TRUE(ts::ListRuns(runs_).at(0).undone);
  EXPECT_EQ(ts::UndoNewestRun(runs_).outcome, Outcome::NothingToUndo);
}

TEST_F(UndoRealFiles, AFileThatTookTheRenamedRecordingsNameIsNotRenamedBack) {
  Put("rec001.wav", "one");
  Put("rec002.wav", "two");
  RenameRun({{"rec001.wav", "A.wav"}, {"rec002.wav", "B.wav"}});
  // The user moved the renamed recording away; another file took its name.
  fs::create_directories(dir_.path / "elsewhere");
  // The folder lies outside rec_, so the moved recording does not show in Files() and the undo is
  // not expected to find it there.
  fs::rename(R("A.wav"), dir_.path / "elsewhere" / "A.wav");
  // At 12 bytes against the 3 of "one", this file cannot match the rename's stamp whatever its
  // time is.
  Put("A.wav", "another take");

  const ts::UndoReport report = ts::UndoNewestRun(runs_);

  EXPECT_EQ(report.outcome, Outcome::SomeNotUndone);
  EXPECT_EQ(report.notUndone, std::vector<std::string>{T("A.wav") + " は実行で名前を変えたファイルと違うため " +
                                                       T("rec001.wav") + " に戻せません"});
  EXPECT_EQ(Files(), (std::vector<std::string>{"A.wav", "rec002.wav"}));
  EXPECT_EQ(ReadBytes(R("A.wav")), "another take");
}

// A file system that stops the undo after a number of renames, as a kill
// would: the exception leaves the undo where it stood.
class CutOffFiles : public ts::UndoFileSystem {
 public:
  int renamesLeft;
  explicit CutOffFiles(int renames) : renamesLeft(renames) {}
  // Everything apart from the count goes to the real files, so the folder is left as a true
  // half-done undo would leave it.
  bool Exists(const fs::path& p) override { return ts::RealUndoFileSystem().Exists(p); }
  std::optional<ts::FileStamp> Stamp(const fs::path& p) override { return ts::RealUndoFileSystem().Stamp(p); }
  bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string& error) override {
    // Compared before it is lowered: with 2 the first two renames go through and the third throws
    // before it touches a file.
    if (renamesLeft-- == 0) throw std::runtime_error("killed");
    return ts::RealUndoFileSystem().RenameNoReplace(from, to, error);
  }
  bool Remove(const fs::path& p, std::string& error) override { return ts::RealUndoFileSystem().Remove(p, error); }
};

TEST_F(UndoRealFiles, AnUndoCutOffHalfWayIsFinishedByTheNextWhichReportsTheTruth) {
  Put("a.wav", "a");
  Put("b.wav", "b");
  Put("c.wav", "c");
  RenameRun({{"a.wav", "A.wav"}, {"b.wav", "B.wav"}, {"c.wav", "C.wav"}});
  // Renames go back last first, so the two let through restore c.wav and b.wav, and A.wav is the
  // one left over.
  CutOffFiles cut(2);
  EXPECT_THROW(ts::UndoNewestRun(runs_, cut), std::runtime_error);
  ASSERT_EQ(Files(), (std::vector<std::string>{"A.wav", "b.wav", "c.wav"}));
  // The mark is set only once an undo has run to its end. The cut-off run is therefore still the
  // newest one to undo, and the next call takes it up again.
  EXPECT_FALSE(ts::ListRuns(runs_).at(0).undone);

  const ts::UndoReport report = ts::UndoNewestRun(runs_);

  EXPECT_EQ(report.outcome, Outcome::AllUndone);
  EXPECT_EQ(report.closing, "元に戻しました (3 件)");
  // The lines follow the order of the run: a.wav was put back just now, and the other two carry
  // the note that an earlier undo had done it. All three count in the closing.
  EXPECT_EQ(report.undone, (std::vector<std::string>{T("A.wav") + " -> " + T("a.wav"),
                                                     T("B.wav") + " -> " + T("b.wav") +
                                                         " (前回の元に戻すで済み)",
                                                     T("C.wav") + " -> " + T("c.wav") +
                                                         " (前回の元に戻すで済み)"}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  EXPECT_TRUE(ts::ListRuns(runs_).at(0).undone);
}

TEST_F(UndoRealFiles, WhatAnUndoKeptIsOnRecordBeforeTheRunIsMarkedUndone) {
  Put("a.wav", "recording a");
  {
    ts::RunJournalFile journal(runs_, "titlesmith-cli");
    const int n = journal.Before(0, JournalActionKind::Mp3, R("A.mp3"));
    Put("A.mp3", "mp3 of a");
    journal.After(n, true);
    const int d = journal.Before(0, JournalActionKind::Delete, R("a.wav"));
    // The second argument tells whether the action succeeded, here the result of the removal
    // itself. With the recording gone, the undo has to keep A.mp3, which gives the single
    // notUndone line.
    journal.After(d, fs::remove(R("a.wav")));
  }
  const ts::UndoReport report = ts::UndoNewestRun(runs_);
  ASSERT_EQ(report.notUndone.size(), 1u);

  const ts::JournalRun run = ts::ListRuns(runs_).at(0);
  EXPECT_TRUE(run.undone);
  // The lines the user was shown can be read back from the journal later, word for word.
  EXPECT_EQ(run.undoNotes, report.notUndone);
  // Kept before the mark: an undo killed between the two is not marked.
  const std::string text = ReadBytes(run.file);
  // The line break before and the tab after make each word match only as the start of a journal
  // line, not inside a file name. If there is no kept line, find gives npos, which is not less
  // than anything, and the check fails.
  EXPECT_LT(text.find("\nkept\t"), text.find("\nundone\t")) << text;
}

#ifndef _WIN32  // a child process killed at any moment: fork and SIGKILL
// Killed at any moment, a codec-path encode that resamples its recording
// (on a file system without unnamed files: every file has a temporary name)
// leaves nothing beside the recording once its run is undone.
TEST_F(UndoRealFiles, AnEncodeKilledAtAnyMomentLeavesNothingAnUndoDoesNotClear) {
  if (!ts::acm::Mp3EncoderInstalled()) GTEST_SKIP() << "no MP3 encoder";
  ts::test::WavSpec spec;
  spec.sampleRate = 48000;
  spec.seconds = 6;
  const std::string take = ts::test::WavBytes(spec);
  ts::TrackTable table;
  table.TrackCount = 1;
  table.HourStart = {0};
  table.HourLabel = {"1"};
  table.Entries.resize(1);
  table.Entries[0].Title = "Title";
  table.Entries[0].Performer = "Singer";
  table.Entries[0].SourcePath = R("take.wav");
  ts::RecordingRowVector rows;
  rows.Add("Singer - Title.wav", true);
  // The first true asks for an encode and the second for deleting the recording afterwards, so a
  // run that reaches its end leaves the MP3 alone in the folder.
  ts::RunSettings settings{true, ts::EncodePath::Codec, true, {}};
  settings.resample = true;
  // Asked of the encoder's own naming instead of being written out here, so the checks below
  // follow the name the run will really use. Joining an empty name gives the folder a trailing
  // separator.
  const std::string mp3 = ts::codec::EncodeDestination(rec_ / "", table.Entries[0], {}).filename().string();

  // One run to the end tells how long a run takes here.
  auto runInChild = [&](const fs::path& runs) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Set after the fork, so it holds in the child alone and the test process keeps its own
      // setting.
      ts::AtomicFile::AllowUnnamedFiles(false);
      ts::RunJournalFile journal(runs, "titlesmith-cli");
      ts::PlainRunEncoder encoder;
      ts::RunCallbacks callbacks;
      callbacks.journal = &journal;
      const ts::RunResult result =
          ts::RunConversion(table, 0, rows, settings, encoder, ts::RunExecutor::OneWorker(), callbacks);
      // Has to be called by hand, because _exit runs no destructors. That matters for the child's
      // copy of the fixture too: its destructor would remove the temporary folder the parent is
      // still using.
      journal.Finish();
      ::_exit(result.ok ? 0 : 1);
    }
    return pid;
  };
  ASSERT_TRUE(ts::test::WriteBytes(R("take.wav"), take));
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  // Gives -1 unless the wait worked and the child ended by itself, so a crash in the child cannot
  // pass for exit code 0.
  ASSERT_EQ(::waitpid(runInChild(dir_.path / "whole"), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  // Includes starting the child, so the moments drawn from 0 up to this span reach from before the
  // first journal line to about the end of the run.
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(Files(), std::vector<std::string>{mp3});

  // The seed is fixed so that the draws repeat from one test run to the next, but the moments
  // still shift with the measured length of a whole run.
  std::mt19937 random(27);
  for (int round = 0; round < 12; ++round) {
    fs::remove_all(rec_);
    fs::create_directories(rec_);
    ASSERT_TRUE(ts::test::WriteBytes(R("take.wav"), take));
    // Each round has a runs folder of its own; otherwise a round killed before its journal began
    // would undo the run of an earlier round.
    const fs::path runs = dir_.path / ("runs" + std::to_string(round));
    const auto at = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, whole.count())(random));
    const pid_t pid = runInChild(runs);
    // A child that finishes before this is over stays a zombie until the waitpid below, so its pid
    // cannot have gone to another process when the signal is sent.
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The report is not looked at, because it differs with the moment: a very early kill leaves no
    // run to undo, a late one a deleted recording and a kept MP3. The test judges the folder
    // alone.
    ts::UndoNewestRun(runs);

    const std::vector<std::string> left = Files();
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " µs: " + ::testing::PrintToString(left));
    for (const std::string& name : left) EXPECT_TRUE(name == "take.wav" || name == mp3) << name;
    // The recording is there as it was, or the run deleted it and its MP3
    // file is kept.
    if (fs::exists(R("take.wav")))
      EXPECT_EQ(ReadBytes(R("take.wav")), take);
    else
      EXPECT_TRUE(fs::exists(R(mp3)));
  }
}
#endif  // _WIN32

// The run core itself writes the journal: a rename run and encode runs with
// and without deleting the recordings, on two workers, then undone.
class WritingEncoder : public ts::RunEncoder {
 public:
  ts::Encoded EncodeCodec(const ts::RunItem& item, const ts::RunSettings& s, ts::ItemMessages& m) override {
    return EncodeLibrary(item, s, m);
  }
  // Names its source in the file's bytes, so a test can tell afterwards which recording an MP3
  // came from. The class has no fields, so calls from two workers at once share nothing in it.
  ts::Encoded EncodeLibrary(const ts::RunItem& item, const ts::RunSettings&, ts::ItemMessages&) override {
    std::ofstream(item.target, std::ios::binary) << "mp3 of " << item.source.filename().string();
    return {true, true};  // the whole recording read
  }
};

struct RunCase {
  const char* name;
  bool encode;
  bool deleteSource;
  // In the order Files() gives, so the capitals of new names come before the small letters of the
  // recordings.
  std::vector<std::string> afterRun;
  // Must not be empty: the test also reads the bytes of the last file named here.
  std::vector<std::string> afterUndo;
  std::vector<std::string> notUndone;  // "%/" stands for the recordings' folder and its separator
};

// UndoRealFiles already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class UndoAfterTheRunCore : public UndoRealFiles, public testing::WithParamInterface<RunCase> {};

TEST_P(UndoAfterTheRunCore, TakesBackWhatTheRunNoted) {
  const RunCase& c = GetParam();
  ts::TrackTable table;
  table.TrackCount = 2;
  table.HourStart = {0};
  table.HourLabel = {"1"};
  table.Entries.resize(2);
  ts::RecordingRowVector rows;
  for (const std::string name : {"a", "b"}) {
    Put(name + ".wav", "take " + name);
    table.Entries[name == "a" ? 0 : 1].SourcePath = R(name + ".wav");
  }
  // Row 0 belongs to a.wav and row 1 to b.wav. A rename run gives them these names, and an encode
  // run writes X.mp3 and Y.mp3.
  rows.Add("X.wav", true);
  rows.Add("Y.wav", true);
  const ts::RunSettings settings{c.encode, ts::EncodePath::Library, c.deleteSource, {}};
  WritingEncoder encoder;
  ts::RunJournalFile journal(runs_, "titlesmith-cli");
  ts::RunCallbacks callbacks;
  callbacks.journal = &journal;

  const ts::RunResult result =
      ts::RunConversion(table, 0, rows, settings, encoder, ts::RunExecutor::Workers(2), callbacks);
  // The journal object outlives the undo below, so without this call the run would still count as
  // going and nothing would be taken back.
  journal.Finish();

  ASSERT_TRUE(result.ok);
  EXPECT_EQ(Files(), c.afterRun);
  const ts::UndoReport report = ts::UndoNewestRun(runs_);
  EXPECT_EQ(report.items, 2);
  std::vector<std::string> notUndone;
  for (std::string line : c.notUndone) {
    // T("") is the folder with its separator at the end, so both characters of "%/" are replaced.
    // The loop is needed because a line can name two files.
    for (std::size_t at; (at = line.find('%')) != std::string::npos;) line.replace(at, 2, T(""));
    notUndone.push_back(line);
  }
  // The report follows the order the run took its items, which two
  // workers decide between them: compared in either order.
  std::vector<std::string> reported = report.notUndone;
  std::sort(reported.begin(), reported.end());
  std::sort(notUndone.begin(), notUndone.end());
  EXPECT_EQ(reported, notUndone);
  EXPECT_EQ(Files(), c.afterUndo);
  // The last name is b.wav where the recordings came back and Y.mp3 where they were deleted. Its
  // bytes show that the file under that name is really b's, however the two workers shared the
  // items.
  EXPECT_EQ(ReadBytes(R(c.afterUndo.back())), c.afterUndo.back() == "b.wav" ? "take b" : "mp3 of b.wav");
}

// Where the recordings were deleted, the folder is the same before and after the undo: the MP3s
// are all that is left of them, so each stays and is named in the report.
INSTANTIATE_TEST_SUITE_P(
    Undo, UndoAfterTheRunCore,
    testing::Values(
        RunCase{"rename_run", false, false, {"X.wav", "Y.wav"}, {"a.wav", "b.wav"}, {}},
        RunCase{"encode_run_keeping_the_recordings",
                true,
                false,
                {"X.mp3", "Y.mp3", "a.wav", "b.wav"},
                {"a.wav", "b.wav"},
                {}},
        RunCase{"encode_run_deleting_the_recordings",
                true,
                true,
                {"X.mp3", "Y.mp3"},
                {"X.mp3", "Y.mp3"},
                {"%/a.wav は変換時に削除されたため、元に戻せません (%/X.mp3 は残しました)",
                 "%/b.wav は変換時に削除されたため、元に戻せません (%/Y.mp3 は残しました)"}}),
    [](const testing::TestParamInfo<RunCase>& c) { return std::string(c.param.name); });

// ---- the rows after an undo -----------------------------------------------------

TEST(UndoRows, RecordingsFollowTheirRowsToTheNewHour) {
  // Six tracks in three hours of two; hour 2 (index 1) starts at track 2.
  ts::TrackTable table;
  table.TrackCount = 6;
  table.HourStart = {0, 2, 4};
  table.HourLabel = {"1", "2", "3"};
  table.Entries.resize(6);
  ts::RecordingRowVector rows;
  for (int r = 0; r < 6; ++r) rows.Add("row" + std::to_string(r), true);
  // Recordings dropped from hour 2: rows 0 to 3 show tracks 2, 3, 4, 5.
  for (int r = 0; r < 4; ++r) table.Entries[2 + r].SourcePath = "/r/rec00" + std::to_string(r + 1) + ".wav";
  // Rows 4 and 5 have no recording in the list from hour index 1. Clearing their marks gives the
  // restoring of marks something to show.
  rows.SetChecked(4, false);
  rows.SetChecked(5, false);

  // Taken before the move, while the table and the rows still agree; it keeps which recording and
  // which check mark belong to each row.
  ts::RowPlacement placement = ts::PlacementOfRows(table, 1, rows);
  ASSERT_TRUE(ts::PlacementHolds(placement, table));
  // Going from hour index 1 to 0 shifts each recording two tracks back: row 0 from track 2 to
  // track 0, row 3 from track 5 to track 3. Tracks 4 and 5 have to be emptied, or their recordings
  // would appear twice.
  ts::MoveRecordingsWithRows(placement, table, 0);

  // From hour 1, rows 0 to 3 show tracks 0 to 3 with the same recordings.
  std::vector<fs::path> sources;
  for (const ts::TrackEntry& e : table.Entries) sources.push_back(e.SourcePath);
  EXPECT_EQ(sources, (std::vector<fs::path>{"/r/rec001.wav", "/r/rec002.wav", "/r/rec003.wav", "/r/rec004.wav", "", ""}));
  // The move updates the placement along with the table, so it describes the new hour and still
  // holds.
  EXPECT_EQ(placement.hour, 0);
  EXPECT_TRUE(ts::PlacementHolds(placement, table));

  ts::RecordingRowVector rebuilt;
  // Every row starts checked, so the cleared marks on rows 4 and 5 can only have come from
  // RestoreCheckMarks.
  for (int r = 0; r < 6; ++r) rebuilt.Add("x", true);
  ts::RestoreCheckMarks(placement, rebuilt);
  EXPECT_EQ(rebuilt.Checked(3), true);
  EXPECT_EQ(rebuilt.Checked(4), false);
  EXPECT_EQ(rebuilt.Checked(5), false);

  // A drop since (another recording on a track) ends it.
  table.Entries[5].SourcePath = "/r/new.wav";
  // Track 5 was left empty by the move, so a recording there counts as a change although rows 0 to
  // 3 still match.
  EXPECT_FALSE(ts::PlacementHolds(placement, table));
}

}  // namespace

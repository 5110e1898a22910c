// titlesmith-cli undo as a recorder's script uses it: a run with the wrong
// hour taken back, the runs listed, an item that cannot be undone, nothing
// left to undo. The journals live in a temporary XDG_STATE_HOME.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "cli_guide_folder.h"
#include "guide_pdf_writer.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

using ts::test::S;

// A closing newline adds no empty last element and empty text gives an empty vector, so the size
// of the result is the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every command of a test goes through Cli with the same state folder under dir_, which is how an
// undo finds the run that an earlier call made.
class UndoCommand : public ts::test::CliGuideFolder {
 protected:
  void Put(const std::string& name, const std::string& text) { std::ofstream(rec_ / name, std::ios::binary) << text; }
  ts::test::CommandResult Cli(const std::vector<std::string>& args) {
    // The assignment in front sets the variable for this one shell command, so the environment of
    // the test process stays as it was. Paths and arguments are quoted one by one because the
    // names hold spaces, as in "歌手D - 朝.wav".
    std::string line = "XDG_STATE_HOME=" + ts::test::ShellQuote((dir_ / "state").string()) + " " +
                       ts::test::ShellQuote(TITLESMITH_CLI);
    for (const std::string& a : args) line += " " + ts::test::ShellQuote(a);
    return ts::test::RunShellCommand(line);
  }
  ts::test::CommandResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"run", guide_.string()});
    return Cli(args);
  }
};

TEST_F(UndoCommand, TakesBackTheWrongHourAndListsTheRuns) {
  Put("a.wav", "take a");
  Put("b.wav", "take b");
  ASSERT_EQ(Run({"--hour", "2", Rec("a.wav"), Rec("b.wav")}).exitCode, 0);
  ASSERT_EQ(Files(), (std::vector<std::string>{"歌手D - 朝.wav", "歌手E - 昼.wav"}));

  const auto listed = Cli({"undo", "--list"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  const std::vector<std::string> before = Lines(listed.out);
  ASSERT_EQ(before.size(), 1u) << listed.out;
  // Searched for rather than compared whole, because the line starts with the time of the run,
  // which differs each time.
  EXPECT_NE(before[0].find("  2 items  not undone  (titlesmith-cli)"), std::string::npos) << before[0];

  const auto undo = Cli({"undo"});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  // Standard output is compared in full: one line per item, from the name the run gave back to the
  // old one, then the count.
  EXPECT_EQ(undo.out, Rec("歌手D - 朝.wav") + " -> " + Rec("a.wav") + "\n" + Rec("歌手E - 昼.wav") + " -> " +
                          Rec("b.wav") + "\n元に戻しました (2 件)\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav"}));
  // The names alone would also match if the two recordings had been swapped, so the bytes are
  // checked too.
  EXPECT_EQ(ts::test::ReadBytes(rec_ / "a.wav"), "take a");

  // The right hour, then the list: newest first, the first run undone.
  ASSERT_EQ(Run({"--hour", "1", Rec("a.wav"), Rec("b.wav")}).exitCode, 0);
  const std::vector<std::string> after = Lines(Cli({"undo", "--list"}).out);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[0].find("  2 items  not undone"), std::string::npos) << after[0];
  // The two spaces right before "undone" matter: "  2 items  not undone" does not contain this
  // text, so the two states cannot be confused.
  EXPECT_NE(after[1].find("  2 items  undone"), std::string::npos) << after[1];
  EXPECT_EQ(after[1].substr(0, 19), before[0].substr(0, 19));  // the same run, by its time
  EXPECT_EQ(Files(), (std::vector<std::string>{"歌手A - 夜空.wav", "歌手B - 海へ.wav"}));
}

TEST_F(UndoCommand, NothingToUndoHasItsOwnExitCodeAndADryRunLeavesNoRun) {
  Put("a.wav", "take a");
  ASSERT_EQ(Run({"--hour", "1", "--dry-run", Rec("a.wav")}).exitCode, 0);
  EXPECT_EQ(Cli({"undo", "--list"}).out, "");

  const auto undo = Cli({"undo"});
  // 5 means there was no run to undo, which a script can tell from 4, where a run was found but an
  // item could not be put back. The message goes to standard error and standard output stays
  // empty.
  EXPECT_EQ(undo.exitCode, 5);
  EXPECT_EQ(undo.out, "");
  EXPECT_NE(undo.err.find("there is no run to undo"), std::string::npos) << undo.err;

  // Undone once, not twice.
  ASSERT_EQ(Run({"--hour", "1", Rec("a.wav")}).exitCode, 0);
  EXPECT_EQ(Cli({"undo"}).exitCode, 0);
  EXPECT_EQ(Cli({"undo"}).exitCode, 5);
  EXPECT_EQ(Files(), std::vector<std::string>{"a.wav"});
}

TEST_F(UndoCommand, ItemsThatCannotBeUndoneAreNamedAndExitFour) {
  ts::test::WavSpec spec;
  // This must be a real WAV file because the run encodes it; the plain text that Put writes is
  // enough only for renames.
  spec.seconds = 0.3;
  ASSERT_TRUE(ts::test::WriteWav(rec_ / "a.wav", spec));
  Put("b.wav", "take b");
  ASSERT_EQ(Run({"--hour", "1", "--encode", "library", "--delete-source", Rec("a.wav")}).exitCode, 0);
  ASSERT_EQ(Files(), (std::vector<std::string>{"b.wav", "歌手A - 夜空.mp3"}));
  const auto encodeUndo = Cli({"undo"});
  EXPECT_EQ(encodeUndo.exitCode, 4);
  // The recording is gone: its MP3 file is all that is left of it, and stays.
  EXPECT_EQ(encodeUndo.out, Rec("a.wav") + " は変換時に削除されたため、元に戻せません (" + Rec("歌手A - 夜空.mp3") +
                                " は残しました)\n元に戻せなかった項目があります (1 件中 1 件)\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"b.wav", "歌手A - 夜空.mp3"}));
  // What it kept stays on record with the run, for whoever missed the report.
  const std::vector<std::string> listed = Lines(Cli({"undo", "--list"}).out);
  // One line for the run and one indented line for the item that was kept.
  ASSERT_EQ(listed.size(), 2u);
  // The run counts as undone although its only item could not be restored.
  EXPECT_NE(listed[0].find("  1 item  undone"), std::string::npos) << listed[0];
  EXPECT_EQ(listed[1], "    " + Rec("a.wav") + " は変換時に削除されたため、元に戻せません (" + Rec("歌手A - 夜空.mp3") +
                           " は残しました)");

  ASSERT_EQ(Run({"--hour", "2", Rec("b.wav")}).exitCode, 0);
  // A new file now holds the old name, so putting the renamed take back would overwrite it. The
  // undo has to refuse and leave the take under its new name.
  Put("b.wav", "a new take");
  const auto undo = Cli({"undo"});
  EXPECT_EQ(undo.exitCode, 4);
  EXPECT_EQ(undo.out, Rec("b.wav") + " は別のファイルが使っているため " + Rec("歌手D - 朝.wav") +
                          " を戻せません\n元に戻せなかった項目があります (1 件中 1 件)\n");
  EXPECT_EQ(ts::test::ReadBytes(rec_ / "歌手D - 朝.wav"), "take b");
}

// titlesmith-cli run killed at random moments while it resamples and
// encodes a recording it is to delete, then undone: nothing is left beside
// the recording but the recording as it was, or (once the run had deleted
// it) its MP3 file.
TEST_F(UndoCommand, ARunKilledAtAnyMomentLeavesNothingTheUndoDoesNotClear) {
  ts::test::WavSpec spec;
  // 48000 Hz together with --resample gives the run a resampling step, and eight seconds of sound
  // make it long enough for a kill to land inside the work.
  spec.sampleRate = 48000;
  spec.seconds = 8;
  // Kept in memory so each round can write the same recording again and compare what is left with
  // it byte for byte.
  const std::string take = ts::test::WavBytes(spec);
  const std::vector<std::string> args = {TITLESMITH_CLI, "run", guide_.string(), "--hour", "1", "--encode", "acm",
                                         "--resample", "--delete-source", Rec("take.wav")};
  const std::string state = (dir_ / "state").string();
  // Forks and executes the program directly instead of going through Cli, so the pid returned is
  // that of titlesmith-cli itself and SIGKILL hits it, not a shell around it.
  auto start = [&] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      // execv takes pointers to non-const char but does not change the strings. They belong to
      // args, which outlives the call.
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  };

  // One whole run tells how long a run takes here; its undo keeps the MP3.
  ASSERT_TRUE(ts::test::WriteBytes(rec_ / "take.wav", take));
  const auto began = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_GT(::waitpid(start(), &status, 0), 0);
  // Also catches a failed execv, which ends the child with 127.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
  ASSERT_EQ(Files(), std::vector<std::string>{"歌手A - 夜空.mp3"});
  // Exit code 4 because the source was deleted. This also marks the run as undone, so the rounds
  // below do not meet it again.
  ASSERT_EQ(Cli({"undo"}).exitCode, 4);

  // The fixed seed repeats the same draws, but the moments still scale with the duration measured
  // above.
  std::mt19937 random(10);
  for (int round = 0; round < 12; ++round) {
    // Only the recordings folder is emptied; the state folder carries over from round to round.
    fs::remove_all(rec_);
    fs::create_directories(rec_);
    ASSERT_TRUE(ts::test::WriteBytes(rec_ / "take.wav", take));
    // Both ends are included: a delay of 0 can kill the child before it has done anything, and the
    // full duration can come after it has finished.
    const auto at = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, whole.count())(random));
    const pid_t pid = start();
    // A child that finishes during the sleep keeps its pid until waitpid collects it, so the kill
    // cannot hit an unrelated process.
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The exit code is not checked because it depends on how far the run got; the files left
    // behind are what counts.
    const auto undo = Cli({"undo"});

    const std::vector<std::string> left = Files();
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " µs of " + std::to_string(whole.count()) + ": " +
                 ::testing::PrintToString(left) + "\n" + undo.out + undo.err);
    // Any other name, such as a half-written temporary file, fails here.
    for (const std::string& name : left) EXPECT_TRUE(name == "take.wav" || name == "歌手A - 夜空.mp3") << name;
    if (fs::exists(rec_ / "take.wav"))
      EXPECT_EQ(ts::test::ReadBytes(rec_ / "take.wav"), take);
    else
      EXPECT_TRUE(fs::exists(rec_ / "歌手A - 夜空.mp3"));
  }
}

TEST_F(UndoCommand, WrongUsageAndTheHelp) {
  const auto wrong = Cli({"undo", "--all"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("unknown argument --all"), std::string::npos) << wrong.err;
  const auto help = Cli({"--help"});
  EXPECT_NE(help.out.find("undo [--list]"), std::string::npos);
  EXPECT_NE(help.out.find("5 no run to undo"), std::string::npos);
}

}  // namespace

// titlesmith-cli undo: takes back the newest run that changed files, the
// window's convert button or titlesmith-cli run alike, from the journal it
// left; undo --list shows the runs there are.
#include <optional>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "platform/path_text.h"
#include "platform/state_folder.h"
#include "recordings/night.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"

namespace ts::cli {

namespace {

// Where the journals are, said as this system's user reads it.
std::string JournalsText() {
  const UserStateFolderNames names = UserStateFolderHelpNames();
  const std::string indent = "                  ";
  std::string text = indent + "The journals are in " + PathToUtf8(RunsFolderIn(Utf8ToPath(names.variable))) + "\n";
  const std::string kept = std::to_string(kJournalsKept) + " are kept).\n";
  if (names.fallback.empty()) return text + indent + "(the newest " + kept;
  return text + indent + "(" + PathToUtf8(RunsFolderIn(Utf8ToPath(names.fallback))) + " by default; the newest\n" +
         indent + kept;
}

const std::string kUsage =
    "undo [--list] [--help]\n"
    "                  undo the newest run (of the convert button or of run) that is\n"
    "                  not undone yet: renamed recordings get their old names back,\n"
    "                  never over another file; MP3 files the run wrote are removed\n"
    "                  while they are still as it left them; recordings it deleted\n"
    "                  are named as lost. One line per item put back, one per item\n"
    "                  that could not be with its reason, then the summary. An undo\n"
    "                  that was cut off is finished by the next one. --list shows\n"
    "                  the runs, newest first: when, how many items, undone or not,\n"
    "                  and under an undone run what its undo could not put back.\n" +
    JournalsText() +
    "                  --help (-h) prints this text. Exit 0 all undone, 1 wrong\n"
    "                  usage, 4 some items not undone, 5 no run to undo, 6 the\n"
    "                  newest run is still going.";

constexpr int kNothingToUndo = 5;
constexpr int kRunGoing = 6;

void PrintList(const std::vector<JournalRun>& runs, std::ostream& out) {
  for (const JournalRun& run : runs) {
    const int items = run.ItemCount();
    std::string state;
    if (run.undone) {
      state = "undone";
    } else if (!run.Trusted()) {
      state = "cannot be undone: line " + std::to_string(run.faultLine) + " of its journal cannot be read (" +
              run.fault + ")";
    } else if (RunIsGoing(run)) {
      state = "still going";
    } else {
      state = items == 0 ? "nothing to undo" : "not undone";
      if (!run.ended) state += " (cut off)";
    }
    out << run.startedText << "  " << items << (items == 1 ? " item" : " items") << "  " << state << "  ("
        << run.runner << ")\n";
    // What its undo kept, kept with the journal: said here too, in case the
    // undo's own report never reached anyone.
    if (run.undone)
      for (const std::string& note : run.undoNotes) out << "    " << note << '\n';
  }
}

int RunUndo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (IsHelpOption(a)) {
      out << "usage: titlesmith-cli " << kUsage << '\n';
      return 0;
    }
  }
  bool list = false;
  for (const std::string& a : args) {
    if (a == "--list") {
      list = true;
    } else {
      err << "titlesmith-cli undo: unknown argument " << a << "\nusage: titlesmith-cli " << kUsage << '\n';
      return 1;
    }
  }
  const std::filesystem::path folder = RunsFolder();
  if (folder.empty()) {
    err << "titlesmith-cli undo: " << NoUserStateFolderText() << ", so there are no journals to read\n";
    return list ? 1 : kNothingToUndo;
  }
  if (list) {
    PrintList(ListRuns(folder), out);
    return 0;
  }

  // The run looked at is the run undone, as the window undoes the run it
  // asked about: one that starts meanwhile is left for the next undo.
  Night night;
  const std::optional<JournalRun> run = night.RunToUndo(folder);
  const UndoReport report = run ? night.Undo(*run) : UndoReport{};
  switch (report.outcome) {
    case UndoReport::Outcome::NothingToUndo:
      err << "titlesmith-cli undo: there is no run to undo (the journals are in '" << PathToUtf8(folder) << "')\n";
      return kNothingToUndo;
    case UndoReport::Outcome::RunGoing:
      err << "titlesmith-cli undo: the run of " << report.startedText
          << " is still going (or being undone); try again when it has ended\n";
      return kRunGoing;
    case UndoReport::Outcome::AllUndone:
    case UndoReport::Outcome::SomeNotUndone:
      break;
  }
  for (const std::string& line : report.undone) out << line << '\n';
  for (const std::string& line : report.notUndone) out << line << '\n';
  out << report.closing << '\n';
  return report.outcome == UndoReport::Outcome::AllUndone ? 0 : 4;
}

[[maybe_unused]] const bool registered = RegisterCliCommand({"undo", kUsage, RunUndo});

}  // namespace

}  // namespace ts::cli

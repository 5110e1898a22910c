// Any bytes as a run's journal, read as the undo reads it, then undone over
// a file system in memory where every path the journal names holds a file
// (some with the size and time the journal gives them, some with others,
// some absent). What must hold whatever the bytes:
//   - a journal that cannot be trusted names its line, and its undo touches
//     nothing at all;
//   - every action read is one the run writes: numbered 1, 2, 3 ..., with
//     absolute paths, an MP3 file named ".mp3", a resampled copy ".tmp.wav";
//   - the undo removes only an MP3 file the journal says the run wrote
//     whole, as it is now (its size and time), in an item whose recording
//     is still there; renames back only a file the journal says the run
//     renamed (with its stamp, where the journal's renames carry stamps),
//     to the name it had (the no-replace rename refuses a taken name); and
//     clears only the leftovers
//     of the run's own MP3 files and copies.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "recordings/run_journal.h"
#include "recordings/undo.h"

namespace fs = std::filesystem;

namespace {

// A property that does not hold: said with its line, then the crash the
// fuzzer keeps the input for.
#define Check(ok)                                                          \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "journal_fuzzer: %s does not hold (line %d)\n", \
                   #ok, __LINE__);                                         \
      std::abort();                                                        \
    }                                                                      \
  } while (false)

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The files of the world, and every call the undo makes.
class World final : public ts::UndoFileSystem {
 public:
  std::map<fs::path, ts::FileStamp> files;
  struct Call {
    std::string what;  // "rename", "remove", "clear"
    fs::path a, b;
    bool toExisted = false;  // rename: a file was at b when asked
    std::optional<ts::FileStamp> stamp;  // the file at a when asked
  };
  std::vector<Call> calls;

  bool Exists(const fs::path& p) override { return files.count(p) > 0; }
  std::optional<ts::FileStamp> Stamp(const fs::path& p) override {
    const auto it = files.find(p);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
  bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string& error) override {
    calls.push_back({"rename", from, to, files.count(to) > 0, Stamp(from)});
    if (files.count(to) || !files.count(from)) {
      error = "refused";
      return false;
    }
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool Remove(const fs::path& p, std::string& error) override {
    calls.push_back({"remove", p, {}, false, Stamp(p)});
    if (!files.erase(p)) {
      error = "not there";
      return false;
    }
    return true;
  }
  void ClearLeftovers(const fs::path& destination) override {
    calls.push_back({"clear", destination, {}, false, std::nullopt});
  }
};

// Whether a file is put at a path, and with which stamp: decided by the
// path's bytes, so the fuzzer reaches every branch of the undo.
void Populate(World& world, const fs::path& p, const std::optional<ts::FileStamp>& journalStamp) {
  const std::size_t h = std::hash<std::string>{}(p.native());
  switch (h % 4) {
    case 0: return;  // not there
    case 1: world.files[p] = journalStamp.value_or(ts::FileStamp{1, 1}); return;
    case 2: world.files[p] = ts::FileStamp{journalStamp ? journalStamp->size + 1 : 2, 7}; return;
    default: world.files.emplace(p, journalStamp.value_or(ts::FileStamp{3, 3})); return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<ts::JournalRun> read = ts::ReadJournalBytes(bytes, "/runs/fuzz.journal");
  if (!read) {
    // Nothing whole to read: not one line break in the bytes.
    Check(bytes.find('\n') == std::string_view::npos);
    return 0;
  }
  const ts::JournalRun& run = *read;
  const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  if (!run.Trusted()) {
    Check(run.faultLine >= 1 && run.faultLine <= lines);
    Check(!run.fault.empty());
  }

  // Every action read is one the run writes.
  std::set<fs::path> ownFiles;  // the run's MP3 files and copies: the only leftovers cleared
  for (std::size_t i = 0; i < run.actions.size(); ++i) {
    const ts::JournalAction& a = run.actions[i];
    Check(a.number == static_cast<int>(i) + 1);
    Check(a.item >= 0);
    Check(a.file.is_absolute());
    switch (a.kind) {
      case ts::JournalActionKind::Rename: Check(a.to.is_absolute()); break;
      case ts::JournalActionKind::Mp3:
        Check(EndsWith(a.file.filename().native(), ".mp3"));
        ownFiles.insert(a.file);
        break;
      case ts::JournalActionKind::Delete: break;
    }
    if (a.stamp && a.kind == ts::JournalActionKind::Rename) Check(run.stampedRenames);
  }
  for (const fs::path& t : run.temporaries) {
    Check(t.is_absolute() && EndsWith(t.filename().native(), ".tmp.wav"));
    ownFiles.insert(t);
  }
  static_cast<void>(run.ItemCount());
  static_cast<void>(ts::UndoQuestionText(run));

  // The world: a file, or none, at every path the journal names.
  World world;
  for (const ts::JournalAction& a : run.actions) {
    Populate(world, a.file, a.kind == ts::JournalActionKind::Mp3 ? a.stamp : std::nullopt);
    if (a.kind == ts::JournalActionKind::Rename) Populate(world, a.to, a.stamp);
  }
  for (const fs::path& t : run.temporaries) Populate(world, t, std::nullopt);
  const std::map<fs::path, ts::FileStamp> before = world.files;

  const ts::UndoReport report = ts::UndoRun(run, world);
  static_cast<void>(ts::UndoStatusText(report));

  if (!run.Trusted()) {
    Check(world.calls.empty());
    Check(world.files == before);
    return 0;
  }
  // Items whose recording the run deleted keep their MP3 files.
  std::set<int> lost;
  for (const ts::JournalAction& a : run.actions)
    if (a.kind == ts::JournalActionKind::Delete && a.state != ts::ActionState::Failed &&
        (a.state == ts::ActionState::Done || !before.count(a.file)))
      lost.insert(a.item);

  for (const World::Call& call : world.calls) {
    // A remove or rename of a name where no file is changes nothing (the
    // undo may ask, and hear that it is not there).
    if (call.what != "clear" && !call.stamp) continue;
    if (call.what == "clear") {
      Check(ownFiles.count(call.a) > 0);
    } else if (call.what == "remove") {
      bool allowed = false;
      for (const ts::JournalAction& a : run.actions)
        allowed = allowed || (a.kind == ts::JournalActionKind::Mp3 && a.file == call.a &&
                              a.state == ts::ActionState::Done && !a.reverted && !a.replaced && a.stamp &&
                              call.stamp == a.stamp && !lost.count(a.item));
      Check(allowed);
    } else {
      // Asked while a file is at the old name, the rename is refused (the
      // no-replace rename, which the world plays): nothing is replaced.
      Check(!call.toExisted || world.files.count(call.b) > 0);
      bool allowed = false;
      for (const ts::JournalAction& a : run.actions)
        allowed = allowed || (a.kind == ts::JournalActionKind::Rename && a.to == call.a && a.file == call.b &&
                              a.state != ts::ActionState::Failed && !a.reverted &&
                              (a.stamp ? call.stamp == a.stamp : !run.stampedRenames));
      Check(allowed);
    }
  }
  return 0;
}

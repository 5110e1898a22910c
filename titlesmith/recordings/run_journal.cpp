#include "recordings/run_journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/file_open.h"
#include "platform/local_time.h"
#include "platform/path_text.h"
#include "platform/state_folder.h"

namespace ts {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstLine = "Kirivox Renamer run journal 1";
constexpr const char* kExtension = ".journal";

// The length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

// Text as one field of a line: readable UTF-8, every byte kept.
std::string EscapeText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    if (const std::size_t n = Utf8SequenceAt(s, i)) {
      out.append(s, i, n);
      i += n;
      continue;
    }
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
    ++i;
  }
  return out;
}

// A path's bytes as one field of a line.
std::string Escape(const fs::path& p) { return EscapeText(PathToUtf8(p)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> UnescapeText(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i >= field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        if (i + 2 >= field.size()) return std::nullopt;
        const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

std::optional<fs::path> Unescape(const std::string& field) {
  const std::optional<std::string> text = UnescapeText(field);
  if (!text) return std::nullopt;
  return Utf8ToPath(*text);
}

std::string StampFields(const FileStamp& stamp) {
  return "\t" + std::to_string(stamp.size) + "\t" + std::to_string(stamp.modifiedNs);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}


const char* KindWord(JournalActionKind kind) {
  switch (kind) {
    case JournalActionKind::Rename: return "rename";
    case JournalActionKind::Mp3: return "mp3";
    case JournalActionKind::Delete: return "delete";
  }
  return "";
}

// A name that sorts by time: the UTC time to the nanosecond, then a few
// random letters against two runs started at one moment.
std::string JournalName() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> time{duration_cast<nanoseconds>(now - day)};
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02lld%02lld%02lld.%09lld-", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
  std::string name = text;
  static thread_local std::mt19937 random{std::random_device{}()};
  for (int i = 0; i < 4; ++i) name += static_cast<char>('a' + random() % 26);
  return name + kExtension;
}

// The journal files of a folder, oldest first (their names sort by time).
std::vector<fs::path> JournalFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == kExtension && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void KeepNewest(const fs::path& folder, std::size_t kept) {
  std::vector<fs::path> files = JournalFiles(folder);
  if (files.size() <= kept) return;
  for (std::size_t i = 0; i + kept < files.size(); ++i) {
    std::error_code ignored;  // a journal that cannot go stays; the next run tries again
    fs::remove(files[i], ignored);
  }
}

}  // namespace

std::optional<FileStamp> StampOf(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  FileStamp stamp;
  stamp.size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const fs::file_time_type modified = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(modified);
  stamp.modifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
  return stamp;
}

fs::path RunsFolder() {
  const fs::path base = UserStateFolder();
  if (base.empty()) return {};
  return RunsFolderIn(base);
}

fs::path RunsFolderIn(const fs::path& stateFolder) { return stateFolder / "Kirivox Renamer" / "runs" / ""; }

// ---- writing -------------------------------------------------------------------

RunJournalFile::RunJournalFile(fs::path folder, std::string runner)
    : folder_(std::move(folder)), runner_(std::move(runner)), started_(std::time(nullptr)) {}

RunJournalFile::~RunJournalFile() { Finish(); }

bool RunJournalFile::Open() {
  if (file_) return true;
  if (!problem_.empty()) return false;  // tried once already
  if (folder_.empty()) {
    problem_ = "no folder for the journals (" + NoUserStateFolderText() + ")";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    problem_ = PathToUtf8(folder_) + ": " + ec.message();
    return false;
  }
  for (int attempt = 0; attempt < 10 && !file_; ++attempt) {
    path_ = folder_ / JournalName();
    file_ = CreateNewFile(path_);  // never an existing file
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    problem_ = PathToUtf8(path_) + ": " + std::strerror(errno);
    path_.clear();
    return false;
  }
  TryLockFile(file_);  // a new file: nobody else holds it
  const bool written = WriteLine(kFirstLine) &&
                       WriteLine("started\t" + std::to_string(static_cast<long long>(started_)) + "\t" +
                                 LocalTimeText(started_) + "\t" + runner_);
  return written;
}

bool RunJournalFile::WriteLine(const std::string& line) {
  if (!file_ || !problem_.empty()) return false;
  // Flushed at once: the line is in the file before the action it notes.
  if (std::fputs((line + "\n").c_str(), file_) < 0 || std::fflush(file_) != 0) {
    problem_ = PathToUtf8(path_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int RunJournalFile::Before(int item, JournalActionKind kind, const fs::path& file, const fs::path& to) {
  std::lock_guard lock(mutex_);
  const int number = nextAction_++;
  if (!Open()) return number;
  std::string line = "action\t" + std::to_string(number) + "\t" + std::to_string(item) + "\t" + KindWord(kind) +
                     "\t" + Escape(file);
  if (kind == JournalActionKind::Rename) {
    line += "\t" + Escape(to);
    // The recording as it is renamed: an undo renames back only this file.
    if (const auto stamp = StampOf(file)) line += StampFields(*stamp);
  }
  if (kind == JournalActionKind::Mp3) {
    std::error_code ec;
    line += fs::exists(file, ec) ? "\treplaces" : "\tnew";
    mp3Files_.emplace_back(number, file);
  }
  WriteLine(line);
  return number;
}

void RunJournalFile::After(int action, bool done) {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  if (!done) {
    WriteLine("failed\t" + std::to_string(action));
    return;
  }
  ++actionsDone_;
  std::string line = "done\t" + std::to_string(action);
  const auto mp3 = std::find_if(mp3Files_.begin(), mp3Files_.end(), [action](const auto& a) { return a.first == action; });
  if (mp3 != mp3Files_.end()) {
    if (const auto stamp = StampOf(mp3->second)) line += StampFields(*stamp);
    mp3Files_.erase(mp3);
  }
  WriteLine(line);
}

void RunJournalFile::NoteTemporary(int item, const fs::path& destination) {
  std::lock_guard lock(mutex_);
  if (!Open()) return;
  WriteLine("temporary\t" + std::to_string(item) + "\t" + Escape(destination));
}

void RunJournalFile::Finish() {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  if (!file_) return;
  if (actionsDone_ == 0) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    fs::remove(path_, ignored);
    path_.clear();
    return;
  }
  WriteLine("end");
  std::fclose(file_);  // lets go of the lock
  file_ = nullptr;
  // Only a journal that is kept makes room: a run that changed nothing
  // costs no older run its undo.
  KeepNewest(folder_, kJournalsKept);
}

std::string RunJournalFile::Problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

// ---- reading -------------------------------------------------------------------

int JournalRun::ItemCount() const {
  std::set<int> items;
  for (const JournalAction& a : actions)
    if (a.state != ActionState::Failed) items.insert(a.item);
  return static_cast<int>(items.size());
}

namespace {

// The whole file, or nullopt when it cannot be opened or read to its end.
std::optional<std::string> FileBytes(const fs::path& file) {
  std::FILE* in = OpenFile(file, "rb");
  if (!in) return std::nullopt;
  std::string text;
  char block[1 << 14];
  // A file larger than any journal is read only so far as to know it.
  for (std::size_t n; text.size() <= kMaxJournalBytes && (n = std::fread(block, 1, sizeof block, in)) > 0;)
    text.append(block, n);
  const bool whole = std::ferror(in) == 0;
  std::fclose(in);
  if (!whole) return std::nullopt;
  return text;
}

}  // namespace

namespace {

// What an undo appends to a line it finds cut short before it writes on:
// the line then ends in a field of its own that no line of ours has, and
// is read as what it is, half a note.
constexpr std::string_view kCutMark = "\t#cut";

// A number as the journal writes it: decimal digits, nothing else (no sign,
// no space, no "+"), and one that fits T.
template <typename T>
bool Digits(const std::string& text, T& into) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');  // 19 digits fit in 64 bits
  }
  if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
  into = static_cast<T>(value);
  return true;
}

// A file's modification time: digits, after a "-" for one before 1970.
bool TimeDigits(const std::string& text, std::int64_t& into) {
  const bool negative = !text.empty() && text[0] == '-';
  std::int64_t value = 0;
  if (!Digits(negative ? text.substr(1) : text, value)) return false;
  into = negative ? -value : value;
  return true;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads the lines of one journal, each checked against what the writer
// writes; the first that does not hold stops the reading with its reason.
class JournalReader {
 public:
  explicit JournalReader(JournalRun& run) : run_(run) {}

  // False with why when the line cannot be trusted.
  bool Line(const std::string& line, std::string& why) {
    if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos) {
      why = "行の中に改行や NUL の文字があります";
      return false;
    }
    const std::vector<std::string> f = Fields(line);
    const std::string& what = f[0];
    if (what == "started") return Started(f, why);
    if (!started_) return Bad(why, "「started」の行がありません");
    if (what == "action" || what == "done" || what == "failed" || what == "temporary" || what == "end") {
      if (ended_ || undoSeen_) return Bad(why, "変換の終わりの後に変換の行があります");
      if (what == "action") return Action(f, why);
      if (what == "done" || what == "failed") return Outcome(f, what == "done", why);
      if (what == "temporary") return Temporary(f, why);
      if (f.size() != 1) return Bad(why, "「end」の行の形が違います");
      ended_ = true;
      run_.ended = true;
      return true;
    }
    if (run_.undone) return Bad(why, "元に戻した印の後に行があります");
    if (what == "undoing") {
      if (f.size() != 3 || !Digits(f[1], seconds_)) return Bad(why, "「undoing」の行の形が違います");
      undoSeen_ = true;
      run_.undoNotes.clear();  // an undo cut off before its end: its notes no longer count
      return true;
    }
    if (what == "reverted") {
      JournalAction* a = nullptr;
      if (f.size() != 2 || !(a = Find(f[1]))) return Bad(why, "「reverted」の行が記録にない処理を指しています");
      if (!undoSeen_) return Bad(why, "「undoing」の前に「reverted」の行があります");
      if (a->state == ActionState::Failed) return Bad(why, "失敗した処理に「reverted」の行があります");
      a->reverted = true;
      return true;
    }
    if (what == "kept") {
      const std::optional<std::string> note = f.size() == 2 ? UnescapeText(f[1]) : std::nullopt;
      if (!note || !undoSeen_) return Bad(why, "「kept」の行の形が違います");
      run_.undoNotes.push_back(*note);
      return true;
    }
    if (what == "undone") {
      if (f.size() != 3 || !Digits(f[1], seconds_) || !undoSeen_) return Bad(why, "「undone」の行の形が違います");
      run_.undone = true;
      run_.undoneText = f[2];
      return true;
    }
    return Bad(why, "知らない種類の行です");
  }

 private:
  static bool Bad(std::string& why, std::string text) {
    why = std::move(text);
    return false;
  }

  // An absolute path, whole: a relative one names another file wherever the
  // undo runs.
  static std::optional<fs::path> PathField(const std::string& field) {
    const std::optional<fs::path> p = Unescape(field);
    if (!p || p->empty() || !p->is_absolute()) return std::nullopt;
    return p;
  }

  JournalAction* Find(const std::string& number) {
    int n = 0;
    if (!Digits(number, n) || n < 1 || n > static_cast<int>(run_.actions.size())) return nullptr;
    return &run_.actions[static_cast<std::size_t>(n - 1)];  // numbered from 1 in order
  }

  bool Started(const std::vector<std::string>& f, std::string& why) {
    long long seconds = 0;
    if (started_ || f.size() != 4 || !Digits(f[1], seconds)) return Bad(why, "「started」の行の形が違います");
    started_ = true;
    run_.started = static_cast<std::time_t>(seconds);
    run_.startedText = f[2];
    run_.runner = f[3];
    return true;
  }

  bool Action(const std::vector<std::string>& f, std::string& why) {
    JournalAction a;
    if (f.size() < 5 || !Digits(f[1], a.number) || !Digits(f[2], a.item))
      return Bad(why, "「action」の行の形が違います");
    // The writer numbers its actions 1, 2, 3 ... in the order it notes them.
    if (a.number != static_cast<int>(run_.actions.size()) + 1) return Bad(why, "処理の番号が順に続いていません");
    const std::optional<fs::path> file = PathField(f[4]);
    if (!file) return Bad(why, "ファイルのパスが読めないか、絶対パスではありません");
    a.file = *file;
    if (f[3] == "rename" && (f.size() == 6 || f.size() == 8)) {
      const std::optional<fs::path> to = PathField(f[5]);
      if (!to) return Bad(why, "ファイルのパスが読めないか、絶対パスではありません");
      a.kind = JournalActionKind::Rename;
      a.to = *to;
      if (f.size() == 8) {
        FileStamp stamp;
        if (!Digits(f[6], stamp.size) || !TimeDigits(f[7], stamp.modifiedNs))
          return Bad(why, "録音の大きさと時刻が読めません");
        a.stamp = stamp;
        run_.stampedRenames = true;
      }
    } else if (f[3] == "mp3" && f.size() == 6) {
      if (f[5] != "new" && f[5] != "replaces") return Bad(why, "「mp3」の行の形が違います");
      // The run writes MP3 files only under names ending in ".mp3".
      if (!EndsWith(PathToUtf8(a.file.filename()), ".mp3")) return Bad(why, "MP3ファイルの名前ではありません");
      a.kind = JournalActionKind::Mp3;
      a.replaced = f[5] == "replaces";
    } else if (f[3] == "delete" && f.size() == 5) {
      a.kind = JournalActionKind::Delete;
    } else {
      return Bad(why, "「action」の行の形が違います");
    }
    run_.actions.push_back(std::move(a));
    return true;
  }

  bool Outcome(const std::vector<std::string>& f, bool done, std::string& why) {
    JournalAction* a = f.size() >= 2 ? Find(f[1]) : nullptr;
    if (!a) return Bad(why, "記録にない処理の結果です");
    if (a->state != ActionState::Begun) return Bad(why, "処理の結果が二度書かれています");
    if (!done) {
      if (f.size() != 2) return Bad(why, "「failed」の行の形が違います");
      a->state = ActionState::Failed;
      return true;
    }
    // Only an MP3 file's "done" carries the file as the run left it.
    if (f.size() == 4 && a->kind == JournalActionKind::Mp3) {
      FileStamp stamp;
      if (!Digits(f[2], stamp.size) || !TimeDigits(f[3], stamp.modifiedNs))
        return Bad(why, "MP3ファイルの大きさと時刻が読めません");
      a->stamp = stamp;
    } else if (f.size() != 2) {
      return Bad(why, "「done」の行の形が違います");
    }
    a->state = ActionState::Done;
    return true;
  }

  bool Temporary(const std::vector<std::string>& f, std::string& why) {
    int item = 0;
    const std::optional<fs::path> path = f.size() == 3 && Digits(f[1], item) ? PathField(f[2]) : std::nullopt;
    // The resampled copy of a recording: its name with ".tmp.wav".
    if (!path || !EndsWith(PathToUtf8(path->filename()), ".tmp.wav")) return Bad(why, "「temporary」の行の形が違います");
    run_.temporaries.push_back(*path);
    return true;
  }

  JournalRun& run_;
  bool started_ = false;
  bool ended_ = false;
  bool undoSeen_ = false;
  long long seconds_ = 0;
};

}  // namespace

std::optional<JournalRun> ReadJournalBytes(std::string_view text, const fs::path& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a kill: not noted
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Nothing whole: a run stopped (by a full disk) before its first line.
  if (lines.empty()) return std::nullopt;

  JournalRun run;
  run.file = file;
  auto fault = [&run](std::size_t line, std::string why) {
    run.faultLine = line;
    run.fault = std::move(why);
    return run;
  };
  if (text.size() > kMaxJournalBytes) return fault(1, "実行の記録としては大きすぎます");
  if (lines[0] != kFirstLine) return fault(1, "実行の記録の最初の行ではありません");
  JournalReader reader(run);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A line cut short that an undo then closed: half a note, not noted.
    if (EndsWith(lines[i], kCutMark)) continue;
    std::string why;
    if (!reader.Line(lines[i], why)) return fault(i + 1, why);
  }
  return run;
}

std::optional<JournalRun> ReadJournal(const fs::path& file) {
  const std::optional<std::string> bytes = FileBytes(file);
  if (!bytes) return std::nullopt;
  return ReadJournalBytes(*bytes, file);
}

std::vector<JournalRun> ListRuns(const fs::path& folder) {
  std::vector<JournalRun> runs;
  std::vector<fs::path> files = JournalFiles(folder);
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (auto run = ReadJournal(*it)) runs.push_back(std::move(*run));
  return runs;
}

namespace {

bool AppendLine(std::FILE* file, std::string line) {
  line += "\n";
  // A killed run (or undo), or a full disk, may have left half a line at the
  // end: it is closed as half a line (the reader passes over it), and the
  // line starts a line of its own, or it would be lost in that half line.
  if (std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n') line.insert(0, std::string(kCutMark) + "\n");
  std::fseek(file, 0, SEEK_END);
  return std::fputs(line.c_str(), file) >= 0 && std::fflush(file) == 0;
}

std::string TimeFields(std::time_t when) {
  return "\t" + std::to_string(static_cast<long long>(when)) + "\t" + LocalTimeText(when);
}

}  // namespace

bool WriteUndoBegun(std::FILE* file, std::time_t when) { return AppendLine(file, "undoing" + TimeFields(when)); }

bool WriteRevertedMark(std::FILE* file, int action) { return AppendLine(file, "reverted\t" + std::to_string(action)); }

bool WriteUndoNote(std::FILE* file, const std::string& utf8Line) {
  return AppendLine(file, "kept\t" + EscapeText(utf8Line));
}

bool WriteUndoneMark(std::FILE* file, std::time_t when) { return AppendLine(file, "undone" + TimeFields(when)); }

}  // namespace ts

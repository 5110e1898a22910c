#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/sjis.h"

namespace ts {

namespace profile {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineBreak = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file: its text without the line break, and where the next
// line starts. Offsets are into the whole file.
struct Line {
  std::size_t contentStart = 0;
  std::size_t contentEnd = 0;
  std::size_t end = 0;  // after the line break; contentEnd when the file ends without one
};

// What a line is, as far as the reader cares.
struct Parsed {
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
  std::size_t valueStart = 0;  // file offset just after the '=' of a key
};

class Lines {
 public:
  explicit Lines(std::string_view file) : file_(file) {
    // A byte order mark belongs to no name: the first line starts after it.
    if (file_.substr(0, kUtf8Bom.size()) == kUtf8Bom) pos_ = kUtf8Bom.size();
  }
  bool Next(Line& line) {
    if (pos_ >= file_.size()) return false;
    // LF and CR are never the second byte of a two-byte character, so the
    // lines can be split on the bytes alone.
    const std::size_t lf = file_.find('\n', pos_);
    line.contentStart = pos_;
    if (lf == std::string_view::npos) {
      line.contentEnd = line.end = file_.size();
    } else {
      line.contentEnd = (lf > pos_ && file_[lf - 1] == '\r') ? lf - 1 : lf;
      line.end = lf + 1;
    }
    pos_ = line.end;
    return true;
  }

 private:
  std::string_view file_;
  std::size_t pos_ = 0;
};

Parsed Parse(std::string_view file, const Line& line) {
  Parsed p;
  std::string_view text = file.substr(line.contentStart, line.contentEnd - line.contentStart);
  std::size_t lead = 0;
  while (lead < text.size() && IsBlank(text[lead])) ++lead;
  text.remove_prefix(lead);
  if (text.empty() || text.front() == ';') return p;
  if (text.front() == '[') {
    const std::size_t close = sjis::FindChar(text, ']', 1);
    if (close != std::string_view::npos) {
      p.kind = Parsed::Kind::Section;
      p.name = Trim(text.substr(1, close - 1));
      return p;
    }
  }
  const std::size_t eq = sjis::FindChar(text, '=');
  if (eq == std::string_view::npos) return p;
  p.kind = Parsed::Kind::Key;
  p.name = Trim(text.substr(0, eq));
  p.value = Trim(text.substr(eq + 1));
  p.valueStart = line.contentStart + lead + eq + 1;
  return p;
}

bool SameName(std::string_view a, std::string_view b) { return sjis::EqualsIgnoringAsciiCase(a, b); }

// The first 2047 bytes, ending at a character boundary.
std::string CutValue(std::string_view value) {
  if (value.size() <= kMaxValueBytes) return std::string(value);
  std::size_t i = 0;
  for (;;) {
    const std::size_t next = sjis::NextChar(value, i);
    if (next > kMaxValueBytes) break;
    i = next;
  }
  return std::string(value.substr(0, i));
}

// Where the key of the first section of a name is, or where a new key of
// that section goes.
struct Place {
  bool sectionFound = false;
  bool keyFound = false;
  Parsed key;          // the key's line, when found
  Line keyLine;
  std::size_t appendAt = 0;  // after the last key line of the section (or its heading)
  bool appendNeedsBreak = false;  // that line ends the file without a line break
};

Place Locate(std::string_view file, std::string_view section, std::string_view key) {
  Place place;
  Lines lines(file);
  Line line;
  bool inSection = false;
  while (lines.Next(line)) {
    const Parsed p = Parse(file, line);
    if (p.kind == Parsed::Kind::Section) {
      if (inSection) break;  // only the first section of the name counts
      if (SameName(p.name, section)) {
        inSection = true;
        place.sectionFound = true;
        place.appendAt = line.end;
        place.appendNeedsBreak = line.end == line.contentEnd;
      }
      continue;
    }
    if (!inSection || p.kind != Parsed::Kind::Key) continue;
    if (SameName(p.name, key)) {
      place.keyFound = true;
      place.key = p;
      place.keyLine = line;
      return place;
    }
    place.appendAt = line.end;
    place.appendNeedsBreak = line.end == line.contentEnd;
  }
  return place;
}

}  // namespace

std::optional<std::string> FindValue(std::string_view file, std::string_view section, std::string_view key) {
  const Place place = Locate(file, section, key);
  if (!place.keyFound) return std::nullopt;
  return CutValue(place.key.value);
}

std::string SetValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
  // A line break inside a value would end its line and start another.
  value = value.substr(0, value.find_first_of("\r\n"));
  const Place place = Locate(file, section, key);
  std::string out;
  out.reserve(file.size() + section.size() + key.size() + value.size() + 8);
  if (place.keyFound) {
    out.append(file.substr(0, place.key.valueStart));
    out.append(value);
    out.append(kLineBreak);
    out.append(file.substr(place.keyLine.end));
  } else if (place.sectionFound) {
    out.append(file.substr(0, place.appendAt));
    if (place.appendNeedsBreak) out.append(kLineBreak);
    out.append(key).append("=").append(value).append(kLineBreak);
    out.append(file.substr(place.appendAt));
  } else {
    out.append(file);
    if (!file.empty() && file.back() != '\n' && file != kUtf8Bom) out.append(kLineBreak);
    out.append("[").append(section).append("]").append(kLineBreak);
    out.append(key).append("=").append(value).append(kLineBreak);
  }
  return out;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint64_t v = 0;
    for (const char c : text.substr(2)) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      v = v * 16 + static_cast<unsigned>(digit);
      if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    // Eight hex digits are a 32-bit pattern: 0xFFFFFFFF is -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    if (v > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -v : v);
}

}  // namespace profile

namespace {

enum class FileRead { Ok, Missing, Failed };

// The whole file. A missing file (or a missing folder on its way) is no
// error: it reads as empty.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
    error = std::strerror(errno);
    return FileRead::Failed;
  }
  char buffer[16384];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    out.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int saved = errno;
  std::fclose(f);
  if (failed) {
    error = std::strerror(saved);
    return FileRead::Failed;
  }
  return FileRead::Ok;
}

}  // namespace

std::string ProfileFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  std::string text, error;
  if (ReadWholeFile(path_, text, error) != FileRead::Ok) return std::string(fallback);
  if (auto value = profile::FindValue(text, section, key)) return *value;
  return std::string(fallback);
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  std::string text, error;
  if (ReadWholeFile(path_, text, error) != FileRead::Ok) return fallback;
  const auto value = profile::FindValue(text, section, key);
  if (!value) return fallback;
  return profile::ParseInteger(*value).value_or(fallback);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  error_.clear();
  std::string text;
  // A file that is there but cannot be read is not replaced by one that
  // holds only this key.
  if (ReadWholeFile(path_, text, error_) == FileRead::Failed) return false;
  const std::string updated = profile::SetValue(text, section, key, value);
  AtomicFile file(path_);
  if (!file.Open() || !file.Write(updated.data(), updated.size()) || !file.Commit()) {
    error_ = file.Error();
    return false;
  }
  return true;
}

bool ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

}  // namespace ts

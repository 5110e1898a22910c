#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_open.h"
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

// One pair of matching quotes around a value is not part of it.
std::string_view WithoutQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A name as the index holds it: one-byte letters in small case; the second
// byte of a two-byte character as it is.
std::string Fold(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t next = sjis::NextChar(out, i);
    if (next == i + 1) out[i] = sjis::FoldAsciiLetter(out[i]);
    i = next;
  }
  return out;
}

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
  return CutValue(WithoutQuotes(place.key.value));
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

Document::Document(std::string text) : original_(std::move(text)) {
  const std::string_view file = original_;
  if (file.substr(0, kUtf8Bom.size()) == kUtf8Bom) prefix_ = file.substr(0, kUtf8Bom.size());
  Lines lines(file);
  Line line;
  Section* current = nullptr;  // the section whose keys the lines are, while it is the first of its name
  while (lines.Next(line)) {
    const Parsed p = Parse(file, line);
    const std::size_t index = nodes_.size();
    nodes_.push_back(Node{file.substr(line.contentStart, line.end - line.contentStart),
                          p.kind == Parsed::Kind::Key ? p.valueStart - line.contentStart : 0, {}});
    if (p.kind == Parsed::Kind::Section) {
      const auto [it, added] = sections_.try_emplace(Fold(p.name));
      current = added ? &it->second : nullptr;
      if (current) current->anchor = index;
    } else if (p.kind == Parsed::Kind::Key && current) {
      current->keys.try_emplace(Fold(p.name), index);
      current->anchor = index;
    }
  }
  originalCount_ = nodes_.size();
}

std::size_t Document::AddNode(std::string text, std::size_t valueStart) {
  owned_.push_back(std::move(text));
  nodes_.push_back(Node{owned_.back(), valueStart, {}});
  return nodes_.size() - 1;
}

void Document::EndWithLineBreak(std::size_t node) {
  Node& n = nodes_[node];
  if (!n.text.empty() && n.text.back() == '\n') return;
  owned_.push_back(std::string(n.text).append(kLineBreak));
  n.text = owned_.back();
}

bool Document::TextEndsWithLineBreak() const {
  if (!tail_.empty()) return true;  // added sections end with their key lines
  if (originalCount_ == 0) return true;  // empty, or a byte order mark alone: nothing to end
  const Node& last = nodes_[originalCount_ - 1];
  return !last.after.empty() || (!last.text.empty() && last.text.back() == '\n');
}

std::optional<std::string> Document::Find(std::string_view section, std::string_view key) const {
  const auto s = sections_.find(Fold(section));
  if (s == sections_.end()) return std::nullopt;
  const auto k = s->second.keys.find(Fold(key));
  if (k == s->second.keys.end()) return std::nullopt;
  std::string_view value = nodes_[k->second].text.substr(nodes_[k->second].valueStart);
  if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
  return CutValue(WithoutQuotes(Trim(value)));
}

void Document::Set(std::string_view section, std::string_view key, std::string_view value) {
  // The same rules as SetValue, on the lines instead of the whole text.
  value = value.substr(0, value.find_first_of("\r\n"));
  std::string foldedSection = Fold(section);
  auto s = sections_.find(foldedSection);
  if (s != sections_.end()) {
    Section& sec = s->second;
    std::string foldedKey = Fold(key);
    if (const auto k = sec.keys.find(foldedKey); k != sec.keys.end()) {
      Node& n = nodes_[k->second];
      owned_.push_back(std::string(n.text.substr(0, n.valueStart)).append(value).append(kLineBreak));
      n.text = owned_.back();
      return;
    }
    // A new key goes after the last key of its section: right after the
    // keys added there before it.
    const std::size_t anchor = sec.anchor;
    if (nodes_[anchor].after.empty()) EndWithLineBreak(anchor);
    const std::size_t added = AddNode(std::string(key).append("=").append(value).append(kLineBreak), key.size() + 1);
    nodes_[anchor].after.push_back(added);
    sec.keys.emplace(std::move(foldedKey), added);
    return;
  }
  if (!TextEndsWithLineBreak()) EndWithLineBreak(originalCount_ - 1);
  const std::size_t heading = AddNode(std::string("[").append(section).append("]").append(kLineBreak), 0);
  tail_.push_back(heading);
  const std::size_t added = AddNode(std::string(key).append("=").append(value).append(kLineBreak), key.size() + 1);
  nodes_[heading].after.push_back(added);
  Section sec;
  sec.anchor = heading;
  sec.keys.emplace(Fold(key), added);
  sections_.emplace(std::move(foldedSection), std::move(sec));
}

std::string Document::Text() const {
  std::size_t size = prefix_.size();
  for (const Node& n : nodes_) size += n.text.size();
  std::string out;
  out.reserve(size);
  out.append(prefix_);
  auto put = [&](std::size_t i) {
    out.append(nodes_[i].text);
    for (const std::size_t a : nodes_[i].after) out.append(nodes_[a].text);
  };
  for (std::size_t i = 0; i < originalCount_; ++i) put(i);
  for (const std::size_t heading : tail_) put(heading);
  return out;
}

std::string EncodeText(std::string_view utf8) {
  std::string sjis = sjis::FromUtf8(utf8);
  if (sjis::ToUtf8(sjis) == utf8) return sjis;
  return std::string(kUtf8Bom).append(utf8);
}

std::string DecodeText(std::string_view stored) {
  if (stored.substr(0, kUtf8Bom.size()) == kUtf8Bom) return std::string(stored.substr(kUtf8Bom.size()));
  return sjis::ToUtf8(stored);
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
  std::FILE* f = OpenFile(path, "rb");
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

namespace {

std::int32_t IntegerOf(const std::optional<std::string>& value, std::int32_t fallback) {
  if (!value) return fallback;
  return profile::ParseInteger(*value).value_or(fallback);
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
  return IntegerOf(profile::FindValue(text, section, key), fallback);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

namespace {

bool WriteWholeFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
  AtomicFile file(path);
  if (!file.Open() || !file.Write(text.data(), text.size()) || !file.Commit()) {
    error = file.Error();
    return false;
  }
  return true;
}

}  // namespace

bool ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  error_.clear();
  std::string text;
  // A file that is there but cannot be read is not replaced by one that
  // holds only this key.
  if (ReadWholeFile(path_, text, error_) == FileRead::Failed) return false;
  return WriteWholeFile(path_, profile::SetValue(text, section, key, value), error_);
}

bool ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

namespace {

std::string ReadForLoad(const std::filesystem::path& path) {
  std::string text, error;
  if (ReadWholeFile(path, text, error) != FileRead::Ok) text.clear();
  return text;
}

}  // namespace

ProfileReader::ProfileReader(const std::filesystem::path& path) : document_(ReadForLoad(path)) {}

std::string ProfileReader::ReadString(std::string_view section, std::string_view key,
                                      std::string_view fallback) const {
  if (auto value = document_.Find(section, key)) return *value;
  return std::string(fallback);
}

std::int32_t ProfileReader::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  return IntegerOf(document_.Find(section, key), fallback);
}

std::optional<std::int32_t> ProfileReader::FindInteger(std::string_view section, std::string_view key) const {
  const auto value = document_.Find(section, key);
  if (!value) return std::nullopt;
  return profile::ParseInteger(*value);
}

bool ProfileReader::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileWriter::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  entries_.push_back(Entry{std::string(section), std::string(key), std::string(value)});
}

void ProfileWriter::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileWriter::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool ProfileWriter::Commit() {
  error_.clear();
  std::string text;
  if (ReadWholeFile(path_, text, error_) == FileRead::Failed) return false;
  profile::Document document(std::move(text));
  for (const Entry& e : entries_) document.Set(e.section, e.key, e.value);
  return WriteWholeFile(path_, document.Text(), error_);
}

}  // namespace ts

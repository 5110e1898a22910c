#pragma once
// The settings file: Windows INI text read and written the way the
// private-profile functions do it, on Shift-JIS bytes. Plain C++, no Qt.
//
// The file is opened by name for every single read or write; nothing is
// cached between calls, so a value written is what the next read sees.
//
// Reading:
//  - "[name]" lines open a section, "key=value" lines are keys; a line whose
//    first visible character is ';' is a comment. Section and key names
//    match without regard to ASCII case (the second byte of a two-byte
//    character is compared as it is); spaces and tabs around names and
//    values are ignored.
//  - Only the first section of a name is looked in, and in it the first of
//    two equal keys wins.
//  - Lines may end in LF or CR LF; a UTF-8 byte order mark at the start of
//    the file is skipped.
//  - One pair of matching double or single quotes around a value is
//    removed: Separator="x" reads as x.
//  - A value is cut to its first 2047 bytes (never in the middle of a
//    two-byte character).
// Writing:
//  - An existing key gets its new value in its own line; a new key goes
//    after the last key of its section, a new section at the end of the
//    file. Every other line stays byte for byte as it was.
//  - Lines written end in CR LF. A value is written up to its first line
//    break, so that it can never make lines of its own.
//  - The whole new file is written under a temporary name beside the old
//    one and then replaces it: the old file stays complete until the new one
//    is. A file that exists but cannot be read is never replaced.
//
// ProfileFile opens the file for each key, as the private-profile functions
// do. The settings load and save use ProfileReader and ProfileWriter
// instead: one read and one parse for a whole load, one new text built in
// memory and put in place in one step for a whole save, with exactly the
// bytes the same writes made key by key would leave.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ts {

namespace profile {

inline constexpr std::size_t kMaxValueBytes = 2047;

// The value of key in section as it is read from the text of a whole file;
// nullopt when the section or the key is not there.
std::optional<std::string> FindValue(std::string_view file, std::string_view section, std::string_view key);

// The text of the whole file after key in section was set to value.
std::string SetValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value);

// The text of a file parsed once: values are found through an index, and
// keys are set in memory with the same result SetValue would give one key
// after the other, in time that does not grow with the file for each key.
class Document {
 public:
  explicit Document(std::string text);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // The whole text as it stands after the Set calls so far.
  std::string Text() const;

 private:
  struct Node {
    std::string_view text;       // the line with its line break, as it stands now
    std::size_t valueStart = 0;  // key lines: offset just after the '='
    std::vector<std::size_t> after;  // lines added after this one, in order
  };
  struct Section {
    std::size_t anchor = 0;  // the node new keys go after: the last key line, or the heading
    std::unordered_map<std::string, std::size_t> keys;  // folded name -> node of its first key line
  };
  std::size_t AddNode(std::string text, std::size_t valueStart);
  void EndWithLineBreak(std::size_t node);
  bool TextEndsWithLineBreak() const;

  std::string original_;
  std::string_view prefix_;  // a byte order mark, or nothing
  std::vector<Node> nodes_;
  std::size_t originalCount_ = 0;  // nodes_[0, originalCount_) are the file's own lines, in order
  std::vector<std::size_t> tail_;  // headings of sections added at the end, in order
  std::deque<std::string> owned_;  // the text of lines changed or added
  std::unordered_map<std::string, Section> sections_;  // folded name -> first section of that name
};

// Texts that Shift-JIS cannot hold are stored as a UTF-8 byte order mark
// followed by the UTF-8 text. Text converted to Shift-JIS never begins with
// those bytes (0xEF is a lead byte with no characters in code page 932), so
// the mark cannot be taken for a Shift-JIS value, and peers that read the
// file as Shift-JIS find every other value as before.
// The stored bytes of a UTF-8 text: Shift-JIS when it holds the text exactly.
std::string EncodeText(std::string_view utf8);
// The UTF-8 text of stored bytes, of either form.
std::string DecodeText(std::string_view stored);

// An integer as the settings file holds it: decimal with an optional sign,
// or hexadecimal after "0x" / "0X" with at least one more character (up to
// 32 bits, taken as a signed number). nullopt for anything else, also for a
// number that does not fit in 32 bits.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace profile

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& Path() const { return path_; }

  // Missing file, section or key, or an unreadable file: the default.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Not a number: the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  // An integer; any number but 0 is true. Not a number: the default.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // False when the file could not be written (Error() says why); the file
  // is then as it was before the call.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::string error_;
};

// A whole load: the file is read and parsed once; every read is answered
// from that text. A missing or unreadable file answers with the defaults.
class ProfileReader {
 public:
  explicit ProfileReader(const std::filesystem::path& path);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  // The integer, or nullopt when the key is missing or holds no number.
  std::optional<std::int32_t> FindInteger(std::string_view section, std::string_view key) const;

 private:
  profile::Document document_;
};

// A whole save: the writes are collected, then Commit reads the file once,
// applies them all and puts the new text in place in one step (through a
// link to the file it points to, with the file's mode kept). Nothing is
// written when any part fails.
class ProfileWriter {
 public:
  explicit ProfileWriter(std::filesystem::path path) : path_(std::move(path)) {}

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // False when the file could not be read or written (Error() says why);
  // the file is then as it was.
  bool Commit();
  const std::string& Error() const { return error_; }

 private:
  struct Entry {
    std::string section, key, value;
  };
  std::filesystem::path path_;
  std::vector<Entry> entries_;
  std::string error_;
};

}  // namespace ts

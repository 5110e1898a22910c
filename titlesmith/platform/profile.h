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
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ts {

namespace profile {

inline constexpr std::size_t kMaxValueBytes = 2047;

// The value of key in section as it is read from the text of a whole file;
// nullopt when the section or the key is not there.
std::optional<std::string> FindValue(std::string_view file, std::string_view section, std::string_view key);

// The text of the whole file after key in section was set to value.
std::string SetValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value);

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

}  // namespace ts

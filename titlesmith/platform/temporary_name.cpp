/*
 * Makes and recognises the names of temporary files written beside a destination. A token joins
 * the writer's process id, a random word and a hash over both and the destination's name;
 * TemporaryName wraps it, and WriterOf unwraps a folder entry and recomputes the hash before it
 * gives the process id back. Separate helpers build names for variants of a file and find the
 * folder and real target of a path.
 */
#include "platform/temporary_name.h"

#include <cstdio>
#include <random>
#include <system_error>

namespace ts::temporary_name {

namespace {

std::string Hex8(std::uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// Takes exactly what Hex8 writes: eight digits, small letters only. Eight digits of four bits fill
// the word, so the shift loses nothing.
std::optional<std::uint32_t> ParseHex8(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
    else return std::nullopt;
  }
  return v;
}

// Ties a temporary's name to its destination's name: a file of the user's
// that merely looks like ours does not carry it.
std::uint32_t NameCheck(std::string_view destinationName, long pid, std::uint32_t random) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  auto mix = [&h](std::string_view bytes) {
    for (const unsigned char c : bytes) {
      h ^= c;
      h *= 16777619u;
    }
  };
  mix(std::string_view("titlesmith temporary", 21));  // with its zero byte
  mix(destinationName);
  // The zero byte keeps name and pid apart: without it, name "a1" with pid 2 would hash the same
  // bytes as "a" with pid 12.
  mix(std::string_view("", 1));
  mix(std::to_string(pid) + "-" + Hex8(random));
  return h;
}

struct ParsedToken {
  long pid = 0;
  std::uint32_t random = 0;
  std::uint32_t check = 0;
};

std::optional<ParsedToken> ParseToken(std::string_view token) {
  const std::size_t dash1 = token.find('-');
  if (dash1 == std::string_view::npos || dash1 == 0 || dash1 > 10) return std::nullopt;
  // After the pid come a dash, eight digits, a dash and eight digits: with a four-digit pid the
  // token has 22 characters and its second dash at index 13. This also keeps the substr calls
  // below in range.
  if (token.size() != dash1 + 1 + 8 + 1 + 8 || token[dash1 + 9] != '-') return std::nullopt;
  ParsedToken p;
  for (std::size_t i = 0; i < dash1; ++i) {
    if (token[i] < '0' || token[i] > '9') return std::nullopt;
    p.pid = p.pid * 10 + (token[i] - '0');
  }
  const auto random = ParseHex8(token.substr(dash1 + 1, 8));
  const auto check = ParseHex8(token.substr(dash1 + 10, 8));
  if (!random || !check) return std::nullopt;
  p.random = *random;
  p.check = *check;
  return p;
}

constexpr std::string_view kPart = ".part";

}  // namespace

// One generator per thread, so callers need no lock.
std::uint32_t RandomWord() {
  static thread_local std::mt19937 random(std::random_device{}());
  return static_cast<std::uint32_t>(random());
}

std::string Token(std::string_view destinationName, long pid, std::uint32_t random) {
  return std::to_string(pid) + "-" + Hex8(random) + "-" + Hex8(NameCheck(destinationName, pid, random));
}

// The short form leaves the destination's name out, but the token's hash still covers it, so
// WriterOf can match either form.
std::string TemporaryName(const std::string& destinationName, const std::string& token, bool shortForm) {
  if (shortForm) return "." + token + std::string(kPart);
  return destinationName + "." + token + std::string(kPart);
}

bool FitsBeside(std::size_t nameLength, const std::string& token) {
  return nameLength + 1 + token.size() + kPart.size() <= kNameMax;
}

std::optional<long> WriterOf(std::string_view entry, const std::string& destinationName) {
  if (entry.size() <= kPart.size() || entry.substr(entry.size() - kPart.size()) != kPart) return std::nullopt;
  std::string_view body = entry.substr(0, entry.size() - kPart.size());
  // The long form is tried first; an entry with a leading dot is otherwise read as the short form.
  if (body.size() > destinationName.size() + 1 && body.substr(0, destinationName.size()) == destinationName &&
      body[destinationName.size()] == '.') {
    body.remove_prefix(destinationName.size() + 1);
  } else if (!body.empty() && body[0] == '.') {
    body.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  const auto token = ParseToken(body);
  if (!token || token->check != NameCheck(destinationName, token->pid, token->random)) return std::nullopt;
  return token->pid;
}

// "a.wav" with 0x2a becomes "a.0000002a.wav"; a name with no dot, or only a leading one, gets the
// word at its end.
std::string FreshVariant(const std::string& name, std::uint32_t random) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + "." + Hex8(random);
  return name.substr(0, dot) + "." + Hex8(random) + name.substr(dot);
}

bool IsFreshVariant(std::string_view entry, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  // 9 is the dot and eight digits. IsFreshVariant must split the name just as FreshVariant does.
  if (entry.size() != stem.size() + 9 + ext.size()) return false;
  return entry.substr(0, stem.size()) == stem && entry[stem.size()] == '.' &&
         ParseHex8(entry.substr(stem.size() + 1, 8)) && entry.substr(stem.size() + 9) == ext;
}

std::filesystem::path FolderOf(const std::filesystem::path& destination) {
  const std::filesystem::path folder = destination.parent_path();
  // A bare file name has no parent path; "." stands for the current folder.
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::filesystem::path FollowLinks(std::filesystem::path path) {
  // The limit ends a loop of links. A link whose target does not exist yields the target's path,
  // as is_symlink is false there.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    // A relative target counts from the link's own folder, not the current one.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace ts::temporary_name

#pragma once
// The names of AtomicFile's temporaries, the same on every system (both
// halves of atomic_file.h use them):
//   DESTINATION.<pid>-<random>-<check>.part
// or .<pid>-<random>-<check>.part where the destination's name leaves no
// room, whose check ties it to the destination's name; and the fresh name
// beside a taken one, STEM.<random>.EXT. Names here are UTF-8 on Windows,
// the file system's bytes on POSIX. Plain C++, no system header.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ts::temporary_name {

// Large writes: the encoders hand over a few kilobytes at a time.
inline constexpr std::size_t kBufferSize = 1 << 20;
// The longest file name the usual file systems take (bytes on POSIX,
// UTF-16 units on Windows).
inline constexpr std::size_t kNameMax = 255;
// Fresh names tried while the ones drawn are taken.
inline constexpr int kAttempts = 16;

std::uint32_t RandomWord();

// <pid>-<random>-<check>, the check made from the destination's name.
std::string Token(std::string_view destinationName, long pid, std::uint32_t random);

// DESTINATION.<token>.part, or .<token>.part with shortForm.
std::string TemporaryName(const std::string& destinationName, const std::string& token, bool shortForm);

// Whether DESTINATION.<token>.part stays within kNameMax, for a destination
// name of nameLength units.
bool FitsBeside(std::size_t nameLength, const std::string& token);

// The writer of a temporary of ours for destinationName, if entry is one
// (its check matches the name).
std::optional<long> WriterOf(std::string_view entry, const std::string& destinationName);

// STEM.<random>.EXT: the fresh name beside a taken one; and whether entry is
// such a name for name.
std::string FreshVariant(const std::string& name, std::uint32_t random);
bool IsFreshVariant(std::string_view entry, const std::string& name);

// The folder a destination lies in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& destination);

// The file a chain of symbolic links ends at (a link to a link, a relative
// target read from the link's own folder). A path that is no link comes back
// as it is; so does a chain that loops or runs too long, and the write then
// fails or replaces the name as it would without links.
std::filesystem::path FollowLinks(std::filesystem::path path);

}  // namespace ts::temporary_name

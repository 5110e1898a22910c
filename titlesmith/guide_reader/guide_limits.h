#pragma once
// The budget of one guide load. The service's guides are a few dozen
// kilobytes with under fifty objects, at most ten content streams of a few
// kilobytes each, under a hundred tracks and ten hours; every bound below is
// far above that, so a real guide never meets one, and a broken or hostile
// guide ends cleanly, with its reason, in about a second and a few hundred
// megabytes at worst instead of freezing the window or exhausting memory.
#include <cstddef>
#include <cstdint>

namespace ts {

struct GuideLimits {
  // A larger guide file is not read at all.
  std::uintmax_t FileBytes = std::uintmax_t{64} << 20;
  // Tokens waiting on the token stack (container scan and page text): the
  // guides stack a handful between two keywords or operators.
  std::size_t StackEntries = 16384;
  std::size_t StackBytes = std::size_t{4} << 20;
  // Objects recorded by the container scan and the bytes of their texts
  // (value, /Length, /Filter).
  std::size_t Records = 10000;
  std::size_t RecordBytes = std::size_t{1} << 20;
  // Objects with a stream.
  std::size_t Streams = 100;
  // What one content stream, and all streams of the load together, may
  // inflate to. Inflating is the dearest work of a load (about 0.3 s per
  // 64 MiB on this project's machines), so the load's bound keeps the worst
  // guide within about a second.
  std::size_t StreamInflatedBytes = std::size_t{64} << 20;
  std::size_t LoadInflatedBytes = std::size_t{128} << 20;
  // The track table: tracks, hours (and headings), and the bytes of one
  // title, performer or hour heading.
  int Tracks = 10000;
  int Hours = 1000;
  std::size_t TextBytes = 4096;
};

}  // namespace ts

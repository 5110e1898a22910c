#include "shift_jis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace pm::sjis {
namespace {

// One iconv descriptor per conversion, closed when the conversion ends.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no character conversion from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; on a character it cannot convert it calls
  // onBad(in, left), which appends a stand-in and returns how many input
  // bytes to skip (at least one).
  template <typename OnBad>
  std::string Run(std::string_view input, OnBad onBad) {
    std::string out;
    out.reserve(input.size() * 2 + 16);
    const char* in = input.data();
    std::size_t left = input.size();
    std::string chunk(input.size() * 2 + 16, '\0');
    while (left > 0) {
      char* inPtr = const_cast<char*>(in);
      char* outPtr = chunk.data();
      std::size_t outLeft = chunk.size();
      const std::size_t rc = iconv(cd_, &inPtr, &left, &outPtr, &outLeft);
      const int err = errno;
      out.append(chunk.data(), chunk.size() - outLeft);
      in = inPtr;
      if (rc != static_cast<std::size_t>(-1)) break;
      if (err == E2BIG) continue;  // the chunk was full: drain it and go on
      // EILSEQ (cannot convert) or EINVAL (cut short at the end).
      const std::size_t skip = std::min(left, std::max<std::size_t>(1, onBad(out, std::string_view(in, left))));
      in += skip;
      left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that begins rest; 1 for a byte that cannot
// begin one, so a stray byte is skipped on its own.
std::size_t Utf8SequenceLength(std::string_view rest) {
  const auto b = static_cast<unsigned char>(rest[0]);
  std::size_t n = 1;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3;
  else if (b >= 0xF0 && b <= 0xF4) n = 4;
  // A sequence cut short counts as one character: its lead byte and the
  // continuation bytes it has.
  std::size_t i = 1;
  while (i < n && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

std::string FromUtf8(std::string_view utf8) {
  Converter conv("CP932", "UTF-8");
  return conv.Run(utf8, [](std::string& out, std::string_view rest) {
    out.push_back('?');
    return Utf8SequenceLength(rest);
  });
}

std::string ToUtf8(std::string_view sjis) {
  Converter conv("UTF-8", "CP932");
  return conv.Run(sjis, [](std::string& out, std::string_view rest) {
    out.append("\xEF\xBF\xBD");
    // A lead byte takes its second byte with it only when that byte can
    // trail one, so a line break after a stray lead byte survives.
    const auto trail = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
    const bool pair = IsLeadByte(static_cast<unsigned char>(rest[0])) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    return std::size_t{pair ? 2u : 1u};
  });
}

}  // namespace pm::sjis

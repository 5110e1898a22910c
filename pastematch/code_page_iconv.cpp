/*
 * Converts one character at a time between code page 932 and UTF-32 with iconv. Decode and Encode
 * each keep a static Converter for their direction and accept a result only if the whole input was
 * consumed and output came out. Calls share these descriptors, so calls in one direction must not
 * overlap.
 */
#include <iconv.h>

#include <stdexcept>

#include "code_page.h"

namespace pm::codepage {
namespace {

// One descriptor each way, opened at the first use and kept: a text is
// converted a character at a time.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // Throwing here skips the destructor, so iconv_close never gets the failed descriptor.
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no character conversion from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The whole of input converted, or false (the descriptor is reset either way).
  bool Run(std::string_view input, char* out, std::size_t& outSize) {
    char* inPtr = const_cast<char*>(input.data());
    std::size_t left = input.size();
    char* outPtr = out;
    std::size_t outLeft = outSize;
    const std::size_t rc = iconv(cd_, &inPtr, &left, &outPtr, &outLeft);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // outSize comes in as the buffer's capacity and leaves as the bytes written.
    outSize -= outLeft;
    return rc != static_cast<std::size_t>(-1) && left == 0;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool Decode(std::string_view bytes, char32_t& codePoint) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would break the size
  // test below.
  static Converter toUtf32("UTF-32LE", "CP932");
  if (bytes.empty() || bytes.size() > 2) return false;
  unsigned char units[8];
  std::size_t size = sizeof units;
  // Four bytes are exactly one code point; "AB" gives eight and is refused.
  if (!toUtf32.Run(bytes, reinterpret_cast<char*>(units), size) || size != 4) return false;
  // Bytes 82 A0 arrive as 42 30 00 00 and give 0x3042.
  codePoint = static_cast<char32_t>(units[0] | units[1] << 8 | units[2] << 16 | units[3] << 24);
  return true;
}

bool Encode(char32_t codePoint, std::string& out) {
  static Converter fromUtf32("CP932", "UTF-32LE");
  const char unit[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>(codePoint >> 8 & 0xFF),
                        static_cast<char>(codePoint >> 16 & 0xFF), static_cast<char>(codePoint >> 24 & 0xFF)};
  char bytes[8];
  std::size_t size = sizeof bytes;
  if (!fromUtf32.Run(std::string_view(unit, 4), bytes, size) || size == 0) return false;
  out.append(bytes, size);
  return true;
}

}  // namespace pm::codepage

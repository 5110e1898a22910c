#include <iconv.h>

#include "platform/sjis_codepage.h"

namespace ts::sjis::codepage {

namespace {

// iconv descriptors are not thread-safe; one pair per thread keeps the
// conversions usable from the encoder's worker thread too.
struct Converters {
  iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
  iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
  ~Converters() {
    if (toUtf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf16);
    if (fromUtf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf16);
  }
};

Converters& ThreadConverters() {
  thread_local Converters c;
  return c;
}

// Runs one character (in bytes) through cd and appends the result to out;
// false when iconv refuses it.
bool ConvertOne(iconv_t cd, const char* in, std::size_t inLen, std::string& out) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char buf[16];
  char* inPtr = const_cast<char*>(in);
  std::size_t inLeft = inLen;
  char* outPtr = buf;
  std::size_t outLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return false;
  out.append(buf, static_cast<std::size_t>(outPtr - buf));
  return true;
}

}  // namespace

bool Decode(std::string_view bytes, std::u16string& out) {
  std::string le;
  if (!ConvertOne(ThreadConverters().toUtf16, bytes.data(), bytes.size(), le)) return false;
  for (std::size_t i = 0; i + 1 < le.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(le[i]) |
                                        (static_cast<unsigned char>(le[i + 1]) << 8)));
  return true;
}

bool Encode(char16_t unit, std::string& out) {
  const char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return ConvertOne(ThreadConverters().fromUtf16, in, 2, out);
}

}  // namespace ts::sjis::codepage

#include "guide_reader/guide_container.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <set>

#include "platform/sjis.h"

namespace ts {

namespace {

bool IsDelimiterToken(std::string_view t) {
  return (!t.empty() && t[0] == '/') || t == ">>" || t == "<<" || t == "[" || t == "]";
}

// Joins the whole stack bottom to top with single spaces and empties it:
// every token pushed since the stack was last emptied, including any pushed
// before /Length was met (so "/N 3 /Length 734" gathers "3 734").
std::string GatherStack(TokenStack& stack) {
  std::string gathered;
  for (std::size_t i = 0; i < stack.Size(); ++i) {
    if (i > 0) gathered += ' ';
    gathered += stack.At(i);
  }
  stack.Clear();
  return gathered;
}

// Cuts a quoted text for a message so a huge token cannot flood it.
std::string ShortForMessage(std::string_view text) {
  constexpr std::size_t kMax = 60;
  if (text.size() <= kMax) return std::string(text);
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = sjis::NextChar(text, end);
    if (next > kMax) break;
    end = next;
  }
  return std::string(text.substr(0, end)) + "...";
}

}  // namespace

std::optional<std::int32_t> ParseDecimalInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string NotAnIntegerMessage(std::string_view text) {
  return "'" + ShortForMessage(text) + "' is not a valid integer value";
}

GuideContainer ScanGuideContainer(std::string_view guide, TokenStack& stack, const GuideLimits& limits) {
  GuideContainer c;
  stack.Clear();
  // The bytes of the records' texts, kept within limits.RecordBytes.
  std::size_t recordBytes = 0;
  auto store = [&](std::string& field, std::string text) {
    recordBytes = recordBytes - field.size() + text.size();
    field = std::move(text);
    if (recordBytes > limits.RecordBytes)
      c.EndReason = "the objects' entries hold more than " + std::to_string(limits.RecordBytes) + " bytes";
    return !c.EndReason;
  };
  auto push = [&](std::string_view token) {
    if (!stack.Push(token)) c.EndReason = stack.FullReason();
    return !c.EndReason;
  };
  bool inXref = false, inObject = false, inStream = false;
  bool afterLength = false, afterFilter = false;
  std::int32_t current = 0;
  PdfObjectRecord* record = nullptr;  // the record of `current` while inObject
  std::set<std::int32_t> listed;      // object numbers already in the StreamList

  TokenCutter cutter(guide);
  std::string_view t;
  std::size_t separator = 0;
  while (cutter.Next(t, separator)) {
    if (!inObject && !inXref) {
      if (t == "xref") {
        inXref = true;
      } else if (t == "obj") {
        stack.Pop();  // the generation number
        // With fewer than two tokens stacked the missing ones read as empty
        // texts, which are not object numbers: the load ends like for any
        // other unreadable object number.
        std::string_view numberText = stack.Pop();
        std::optional<std::int32_t> number = ParseDecimalInteger(numberText);
        if (!number) {
          c.EndReason = NotAnIntegerMessage(numberText);
          return c;
        }
        current = *number;
        record = &c.Records[current];
        if (c.Records.size() > limits.Records) {
          c.EndReason = "more than " + std::to_string(limits.Records) + " objects";
          return c;
        }
        inObject = true;
      } else if (t[0] == '%') {
        // a comment such as the header line
      } else if (!push(t)) {
        return c;
      }
    } else if (!inObject) {
      // Cross-reference table and trailer; objects after "%%EOF" (an
      // incremental update) are scanned again.
      if (t == "%%EOF") inXref = false;
    } else if (t == "/Alternate") {
      // The dictionary of an ICC colour profile: the object is given up and
      // the rest of it is scanned as if outside any object, so its stream is
      // never recorded.
      afterLength = afterFilter = inObject = false;
    } else if (afterFilter) {
      if (!store(record->Filter, std::string(t))) return c;
      afterFilter = false;
    } else if (t == "/Length") {
      afterLength = true;
      store(record->Length, std::string());
    } else if (inStream) {
      if (t == "endstream") {
        inStream = false;
        stack.Clear();
      }
    } else {
      const bool delimiter = IsDelimiterToken(t);
      if (afterLength && delimiter) {
        if (!store(record->Length, GatherStack(stack))) return c;
        afterLength = false;
      }
      if (t == "/Filter") afterFilter = true;
      if (delimiter) {
        stack.Clear();
      } else if (t == "endobj") {
        if (!stack.Empty() && !store(record->Value, std::string(stack.Pop()))) return c;
        inObject = false;
        stack.Clear();
      } else if (t == "stream") {
        if (listed.insert(current).second) c.StreamList.push_back(current);
        if (c.StreamList.size() > limits.Streams) {
          c.EndReason = "more than " + std::to_string(limits.Streams) + " streams";
          return c;
        }
        // The guides end the `stream` line with CR LF, so the data starts two
        // bytes after the byte that ended the keyword.
        record->StreamOffset = separator + 2;
        inStream = true;
      } else if (!push(t)) {
        return c;
      }
    }
  }
  return c;
}

std::optional<std::int64_t> StreamByteCount(const GuideContainer& container,
                                            const PdfObjectRecord& record,
                                            std::string& reason) {
  const std::string& length = record.Length;
  if (length.find('R') != std::string::npos) {
    // An indirect length "12 0 R": the value of object 12, used as it is.
    std::string_view objectText = std::string_view(length).substr(0, length.find(' '));
    std::optional<std::int32_t> k = ParseDecimalInteger(objectText);
    if (!k) {
      reason = "length " + NotAnIntegerMessage(objectText);
      return std::nullopt;
    }
    auto it = container.Records.find(*k);
    std::string_view value = it == container.Records.end() ? std::string_view() : it->second.Value;
    std::optional<std::int32_t> n = ParseDecimalInteger(value);
    if (!n) {
      reason = "length object " + std::to_string(*k) + ": " + NotAnIntegerMessage(value);
      return std::nullopt;
    }
    return *n;
  }
  std::optional<std::int32_t> n = ParseDecimalInteger(length);
  if (!n) {
    reason = "length " + NotAnIntegerMessage(length);
    return std::nullopt;
  }
  return std::int64_t{*n} - 1;
}

bool StreamQualifies(std::int64_t byteCount, std::string_view filter) {
  return byteCount >= 100 && filter == "/FlateDecode";
}

bool ExtractStream(std::string_view guide, std::size_t offset, std::int64_t byteCount,
                   std::string& content, std::string& reason, std::size_t maxBytes, bool* beyondMax,
                   std::size_t* inflatedBytes) {
  content.clear();
  if (beyondMax) *beyondMax = false;
  if (inflatedBytes) *inflatedBytes = 0;
  // Copy what the file holds of the n bytes; a stream that runs past the end
  // of the file then ends early below.
  std::string_view data;
  if (offset < guide.size() && byteCount > 0) {
    std::size_t available = guide.size() - offset;
    data = guide.substr(offset, static_cast<std::uint64_t>(byteCount) < available
                                    ? static_cast<std::size_t>(byteCount)
                                    : available);
  }

  // The zlib wrapper is read here and the deflate data inflated raw, so that
  // a checksum missing in whole or in part is told apart from deflate data
  // cut short: the direct lengths of the guides always drop the checksum's
  // last byte.
  if (data.size() < 2) {
    reason = "compressed data ends early (no zlib header)";
    return false;
  }
  const unsigned cmf = static_cast<unsigned char>(data[0]);
  const unsigned flg = static_cast<unsigned char>(data[1]);
  if ((cmf * 256 + flg) % 31 != 0) {
    reason = "corrupt compressed data (incorrect header check)";
    return false;
  }
  if ((cmf & 0x0F) != Z_DEFLATED) {
    reason = "corrupt compressed data (unknown compression method)";
    return false;
  }
  if ((cmf >> 4) > 7) {
    reason = "corrupt compressed data (invalid window size)";
    return false;
  }
  if (flg & 0x20) {
    reason = "corrupt compressed data (preset dictionary required)";
    return false;
  }

  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    reason = "the decompressor could not be started";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + 2));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size() - 2, std::numeric_limits<uInt>::max()));
  std::size_t inputLeft = data.size() - 2 - z.avail_in;  // beyond what one call can take

  unsigned char buffer[16384];
  int ret = Z_OK;
  bool ok = true;
  for (;;) {
    if (z.avail_in == 0 && inputLeft > 0) {
      std::size_t chunk = std::min<std::size_t>(inputLeft, std::numeric_limits<uInt>::max());
      z.avail_in = static_cast<uInt>(chunk);
      inputLeft -= chunk;
    }
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    ret = inflate(&z, Z_NO_FLUSH);
    std::size_t produced = sizeof buffer - z.avail_out;
    if (produced > maxBytes - content.size()) {
      // A page of a guide inflates to a few kilobytes; this much is a broken
      // or hostile file, and reading on would only exhaust memory.
      reason = "compressed data inflates beyond " + std::to_string(maxBytes) + " bytes";
      if (beyondMax) *beyondMax = true;
      ok = false;
      break;
    }
    if (produced > 0) content.append(reinterpret_cast<const char*>(buffer), produced);
    if (ret == Z_STREAM_END) break;
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
      reason = std::string("corrupt compressed data (") + (z.msg ? z.msg : "inflate failed") + ")";
      ok = false;
      break;
    }
    if (z.avail_in == 0 && inputLeft == 0 && produced == 0) {
      reason = "compressed data ends early";
      ok = false;
      break;
    }
  }
  if (ok) {
    // The Adler-32 checksum follows the deflate data; it is checked only when
    // all four bytes were copied.
    std::size_t after = z.avail_in + inputLeft;
    if (after >= 4) {
      const unsigned char* p = z.next_in;
      uLong stored = (uLong{p[0]} << 24) | (uLong{p[1]} << 16) | (uLong{p[2]} << 8) | uLong{p[3]};
      uLong adler = adler32_z(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(content.data()), content.size());
      if (stored != adler) {
        reason = "corrupt compressed data (incorrect data check)";
        ok = false;
      }
    }
  }
  inflateEnd(&z);
  if (inflatedBytes) *inflatedBytes = static_cast<std::size_t>(z.total_out);
  if (!ok) content.clear();
  return ok;
}

}  // namespace ts

#pragma once
// The guide PDF read as a flat token stream: which objects have streams, and
// what their /Length and /Filter entries say. This is not a PDF parser; it
// relies on what the service's guides look like (tokens separated by space,
// CR or LF, the `stream` keyword ended by CR LF).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guide_reader/guide_limits.h"
#include "guide_reader/tokens.h"

namespace ts {

struct PdfObjectRecord {
  std::string Value;   // last token before `endobj` ("734" for 12 0 obj 734 endobj)
  std::string Length;  // the /Length entry, gathered tokens joined by spaces ("734", "12 0 R")
  std::string Filter;  // the token after /Filter ("/FlateDecode")
  std::size_t StreamOffset = 0;  // where the stream data begins in the file
};

struct GuideContainer {
  // Object number -> record. Any object number is kept, up to the bound of
  // records of GuideLimits.
  std::map<std::int32_t, PdfObjectRecord> Records;
  // Object numbers of the objects with a `stream` keyword, in file order.
  // An object number appears once: an incremental update that writes an
  // object again updates its record but does not read its content twice.
  std::vector<std::int32_t> StreamList;
  // Set when the scan stopped: at an "obj" whose object number is not a
  // decimal integer, or at a bound of GuideLimits (token stack, records,
  // their texts, streams). The whole file is at fault; the load ends there.
  std::optional<std::string> EndReason;
};

// Reads the whole guide as tokens and records its objects and streams.
// `stack` is the token stack of the load; it is emptied first.
GuideContainer ScanGuideContainer(std::string_view guide, TokenStack& stack, const GuideLimits& limits = {});

// A whole-token decimal integer in the 32-bit range, with an optional sign
// (what the guides' object numbers and lengths are written as).
std::optional<std::int32_t> ParseDecimalInteger(std::string_view text);

// The message for a text that is not a decimal integer. Long texts are cut.
std::string NotAnIntegerMessage(std::string_view text);

// The number of bytes to copy for the stream of `record`: the indirect
// /Length's object value, or the direct /Length minus one (the guides' direct
// lengths count one byte more than the copy needs; the byte lost is the last
// of the checksum). nullopt with `reason` set when a length is not a number.
std::optional<std::int64_t> StreamByteCount(const GuideContainer& container,
                                            const PdfObjectRecord& record,
                                            std::string& reason);

// Whether a stream with that byte count and filter is read: Flate streams of
// at least 100 bytes.
bool StreamQualifies(std::int64_t byteCount, std::string_view filter);

// The most one content stream may inflate to. A guide's page is a few
// kilobytes of text operators; anything near this is not a guide.
inline constexpr std::size_t kMaxInflatedStreamBytes = GuideLimits{}.StreamInflatedBytes;

// Inflates the zlib-format data of `byteCount` bytes from `offset` of the
// guide into `content` (replaced). A checksum cut short at the end is
// tolerated, bytes after the compressed data are ignored. False with `reason`
// set for corrupt data or data that ends before the compressed stream does,
// and for data that inflates to more than maxBytes (then *beyondMax is set
// too, when given). *inflatedBytes, when given, is set to the bytes inflated,
// also when the stream failed (the work a load has spent on it).
bool ExtractStream(std::string_view guide, std::size_t offset, std::int64_t byteCount,
                   std::string& content, std::string& reason,
                   std::size_t maxBytes = kMaxInflatedStreamBytes, bool* beyondMax = nullptr,
                   std::size_t* inflatedBytes = nullptr);

}  // namespace ts

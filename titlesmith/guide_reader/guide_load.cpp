#include "guide_reader/guide_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "guide_reader/guide_container.h"
#include "guide_reader/tokens.h"
#include "guide_reader/track_rules.h"
#include "platform/file_open.h"

namespace ts {

namespace {

GuideLoadResult EndedEarly(std::string reason) {
  GuideLoadResult result;
  result.status = GuideLoadResult::Status::EndedEarly;
  result.endReason = std::move(reason);
  return result;
}

GuideLoadResult CannotOpen(GuideLoadResult::OpenFailure why, std::string reason) {
  GuideLoadResult result;
  result.status = GuideLoadResult::Status::CannotOpen;
  result.openFailure = why;
  result.endReason = std::move(reason);
  return result;
}

GuideLoadResult TooLarge(const GuideLimits& limits) {
  GuideLoadResult result = EndedEarly("the guide file is larger than " + std::to_string(limits.FileBytes) + " bytes");
  result.openFailure = GuideLoadResult::OpenFailure::TooLarge;
  return result;
}

GuideLoadResult FromErrno(int error) {
  using F = GuideLoadResult::OpenFailure;
  const F why = error == ENOENT ? F::Missing
                : error == EISDIR ? F::Folder
                : error == EACCES || error == EPERM ? F::NoPermission
                                                    : F::ReadError;
  return CannotOpen(why, std::strerror(error));
}

// Why a file that gave no track is no guide. PDF readers look for the
// header within the first kilobyte and for the end marker within the last,
// and so does this.
GuideLoadResult::NotAGuide WhyNoGuide(std::string_view bytes, const TrackTableBuilder& builder,
                                      const GuideLoadResult& result) {
  using W = GuideLoadResult::NotAGuide;
  constexpr std::size_t kNear = 1024;
  if (bytes.empty()) return W::Empty;
  if (bytes.substr(0, kNear).find("%PDF-") == std::string_view::npos) return W::NotPdf;
  if (bytes.substr(bytes.size() - std::min(bytes.size(), kNear)).find("%%EOF") == std::string_view::npos)
    return W::CutOff;
  if (!result.failures.empty()) return W::Damaged;
  const bool headers = builder.TitleColumnX >= 0 && builder.PerformerColumnX >= 0;
  return headers ? W::NoTracks : W::NoTrackList;
}

}  // namespace

GuideLoadResult LoadGuideBytes(std::string_view guide, TrackTable& table, const GuideLimits& limits) {
  GuideLoadResult result;
  if (guide.size() > limits.FileBytes) return TooLarge(limits);

  // The guide is read into a table of its own: the caller's table keeps the
  // previous guide until this read has finished.
  TrackTable read;
  TrackTableBuilder builder(read, limits);
  builder.StartLoad();

  TokenStack stack(limits.StackEntries, limits.StackBytes);
  GuideContainer container = ScanGuideContainer(guide, stack, limits);
  if (container.EndReason) return EndedEarly(*container.EndReason);

  PageTextState text;
  std::string content;
  std::size_t inflatedInAll = 0;  // by every stream taken up, failed ones too
  for (std::int32_t m : container.StreamList) {
    const PdfObjectRecord& record = container.Records[m];
    std::string reason;
    std::optional<std::int64_t> n = StreamByteCount(container, record, reason);
    if (n && !StreamQualifies(*n, record.Filter)) continue;  // passed over silently
    bool ok = n.has_value();
    if (ok) {
      const std::size_t room = limits.LoadInflatedBytes - inflatedInAll;
      const bool loadBound = room < limits.StreamInflatedBytes;
      bool beyond = false;
      std::size_t inflated = 0;
      ok = ExtractStream(guide, record.StreamOffset, *n, content, reason,
                         loadBound ? room : limits.StreamInflatedBytes, &beyond, &inflated);
      inflatedInAll += inflated < room ? inflated : room;
      if (beyond && loadBound) {
        // The streams together inflate to far more than any guide: the whole
        // file is at fault, not this stream.
        GuideLoadResult ended = EndedEarly("the guide's streams inflate to more than " +
                                           std::to_string(limits.LoadInflatedBytes) + " bytes in all");
        ended.failures = std::move(result.failures);
        return ended;
      }
    }
    if (ok) {
      TextPassResult pass = RunTextPass(content, result.decodedStreams, text, stack, builder);
      ok = pass.ok;
      if (!ok) reason = pass.reason;
    }
    if (!builder.OverLimit().empty()) {
      GuideLoadResult ended = EndedEarly("the guide holds " + builder.OverLimit());
      ended.failures = std::move(result.failures);
      return ended;
    }
    if (!ok) result.failures.push_back({m, reason});
    // Failed streams count too: the array layout reads rows at once on every
    // stream after the first one taken up.
    ++result.decodedStreams;
  }

  builder.Finish();
  result.layout = text.layout;
  if (read.TrackCount < 1) {
    // Nothing to pair a recording with: the table loaded before stays.
    result.status = GuideLoadResult::Status::NotAGuide;
    result.notAGuide = WhyNoGuide(guide, builder, result);
    return result;
  }
  table = std::move(read);
  return result;
}

GuideLoadResult LoadGuideFile(const std::filesystem::path& guide, TrackTable& table, const GuideLimits& limits) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(guide, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return FromErrno(ec.value());
  if (!fs::exists(status)) return FromErrno(ENOENT);
  if (fs::is_directory(status)) return FromErrno(EISDIR);
  // A regular file's size is known before reading; anything else (a device
  // such as /dev/zero, a pipe) is read up to the bound and no further.
  std::string bytes;
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(guide, ec);
    if (!ec && size > limits.FileBytes) return TooLarge(limits);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(guide, "rb"), &std::fclose);
  if (!file) return FromErrno(errno);
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (got > limits.FileBytes - bytes.size()) return TooLarge(limits);
    bytes.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return FromErrno(errno != 0 ? errno : EIO);
  file.reset();
  return LoadGuideBytes(bytes, table, limits);
}

}  // namespace ts

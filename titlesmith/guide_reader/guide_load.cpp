#include "guide_reader/guide_load.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "guide_reader/guide_container.h"
#include "guide_reader/tokens.h"
#include "guide_reader/track_rules.h"

namespace ts {

namespace {

void PrepareHours(TrackTable& table) {
  table.HourStart.assign(1, 0);
  table.HourLabel.assign(1, std::string());
}

}  // namespace

void StartGuideLoad(TrackTable& table) {
  if (table.Entries.empty()) table.Entries.resize(1);
  TrackEntry& e = table.Entries[0];
  e.Title.clear();
  e.Performer.clear();
  e.DefaultChecked = true;
}

GuideLoadResult LoadGuideBytes(std::string_view guide, TrackTable& table) {
  GuideLoadResult result;
  TrackTableBuilder builder(table);
  builder.StartLoad();
  PrepareHours(table);

  TokenStack stack;
  GuideContainer container = ScanGuideContainer(guide, stack);
  if (container.EndReason) {
    result.status = GuideLoadResult::Status::EndedEarly;
    result.endReason = *container.EndReason;
    return result;
  }

  PageTextState text;
  std::string content;
  for (std::int32_t m : container.StreamList) {
    const PdfObjectRecord& record = container.Records[m];
    std::string reason;
    std::optional<std::int64_t> n = StreamByteCount(container, record, reason);
    if (n && !StreamQualifies(*n, record.Filter)) continue;  // passed over silently
    bool ok = n.has_value();
    if (ok) ok = ExtractStream(guide, record.StreamOffset, *n, content, reason);
    if (ok) {
      TextPassResult pass = RunTextPass(content, result.decodedStreams, text, stack, builder);
      ok = pass.ok;
      if (!ok) reason = pass.reason;
    }
    if (!ok) result.failures.push_back({m, reason});
    // Failed streams count too: the array layout reads rows at once on every
    // stream after the first one taken up.
    ++result.decodedStreams;
  }

  builder.Finish();
  result.layout = text.layout;
  return result;
}

GuideLoadResult LoadGuideFile(const std::filesystem::path& guide, TrackTable& table) {
  std::error_code ec;
  std::string bytes;
  bool readable = !std::filesystem::is_directory(guide, ec);
  if (readable) {
    std::ifstream in(guide, std::ios::binary);
    readable = static_cast<bool>(in);
    if (readable) {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      readable = !in.bad();
    }
  }
  if (!readable) {
    StartGuideLoad(table);
    PrepareHours(table);
    GuideLoadResult result;
    result.status = GuideLoadResult::Status::CannotOpen;
    return result;
  }
  return LoadGuideBytes(bytes, table);
}

}  // namespace ts

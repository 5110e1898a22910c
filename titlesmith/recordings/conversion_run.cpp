#include "recordings/conversion_run.h"

#include <system_error>

#include "platform/no_replace_rename.h"
#include "platform/sjis.h"
#include "recordings/file_names.h"

namespace ts {

const std::string& RunSucceededLine() {
  static const std::string line = sjis::FromUtf8("変換は全て正常に終了しました");
  return line;
}

namespace {

std::string Sjis(const std::filesystem::path& p) { return sjis::FromUtf8(p.native()); }

std::filesystem::path Join(const std::filesystem::path& folder, const std::filesystem::path& name) {
  return std::filesystem::path(folder.native() + name.native());
}

}  // namespace

std::optional<int> FirstCheckedRowWithoutRecording(const TrackTable& table, int hour, const RecordingRows& rows) {
  for (int r = 0; r < rows.Count(); ++r) {
    if (!rows.Checked(r)) continue;
    const int t = TrackOfRow(table, hour, r);
    if (t < 0 || table.Entries[t].SourcePath.empty()) return r;
  }
  return std::nullopt;
}

std::filesystem::path RecordingFolder(const std::filesystem::path& source) {
  const std::filesystem::path parent = source.parent_path();
  if (parent.empty()) return parent;
  return parent / "";  // adds the separator unless it already ends with one (a root)
}

std::filesystem::path NativeName(const std::string& sjisName) { return std::filesystem::path(sjis::ToUtf8(sjisName)); }

std::vector<RunItem> RunItems(const TrackTable& table, int hour, const RecordingRows& rows) {
  std::vector<RunItem> items;
  for (int r = 0; r < rows.Count(); ++r) {
    const int t = TrackOfRow(table, hour, r);
    if (t < 0 || table.Entries[t].SourcePath.empty() || !rows.Checked(r)) continue;
    RunItem item;
    item.row = r;
    item.track = t;
    item.source = table.Entries[t].SourcePath;
    item.folder = RecordingFolder(item.source);
    item.rowText = rows.Text(r);
    items.push_back(std::move(item));
  }
  return items;
}

std::filesystem::path RenameTarget(const RunItem& item) { return Join(item.folder, NativeName(item.rowText)); }

std::filesystem::path LibraryTarget(const RunItem& item) {
  return Join(item.folder, NativeName(ReplaceExtension(item.rowText, ".mp3")));
}

std::string RenameFailedLine(const RunItem& item) {
  static const std::string failed = sjis::FromUtf8(" に失敗");
  return Sjis(item.source) + " -> " + Sjis(item.folder) + item.rowText + failed;
}

std::string EncodeFailedLine(const RunItem& item) {
  static const std::string failed = sjis::FromUtf8(" のエンコードに失敗");
  return Sjis(item.folder) + item.rowText + failed;
}

ItemOutcome RenameItem(const RunItem& item) {
  if (RenameNoReplace(item.source, RenameTarget(item))) return {true, {}};
  return {false, RenameFailedLine(item)};
}

ItemOutcome EncodeItem(const RunItem& item, const RunSettings& settings, RunEncoder& encoder) {
  ItemOutcome outcome;
  Encoded encoded;
  if (settings.path == EncodePath::Codec) {
    encoded = encoder.EncodeCodec(item);
    if (!encoded.ok) outcome.logLine = EncodeFailedLine(item);
  } else {
    encoded = encoder.EncodeLibrary(item);
  }
  outcome.ok = encoded.ok;
  // A recording that holds audio its encode did not read is kept.
  if (encoded.ok && encoded.readAll && settings.deleteSource) {
    std::error_code ignored;  // a recording that cannot be deleted stays; the encode still counts
    std::filesystem::remove(item.source, ignored);
  }
  return outcome;
}

RunResult RunConversion(const TrackTable& table, int hour, const RecordingRows& rows, const RunSettings& settings,
                        RunEncoder& encoder, const std::function<bool()>& shouldStop) {
  RunResult result;
  for (const RunItem& item : RunItems(table, hour, rows)) {
    if (shouldStop && shouldStop()) {
      result.stopped = true;
      break;
    }
    const ItemOutcome outcome = settings.encode ? EncodeItem(item, settings, encoder) : RenameItem(item);
    if (!outcome.ok) result.ok = false;
    if (!outcome.logLine.empty()) result.log.push_back(outcome.logLine);
  }
  if (result.ok && !result.stopped) result.log.push_back(RunSucceededLine());
  return result;
}

}  // namespace ts

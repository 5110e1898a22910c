/*
 * Turns a list of dropped files into a plan, then applies that plan to the track table and the
 * rows. The planning half reads only its arguments, so a caller can check or refuse the plan
 * before anything changes. The applying half hands the planned recordings to the slot assignment
 * functions and gives back Shift-JIS text for the status bar; a guide plan passes through it
 * without effect.
 */
#include "recordings/dropped_files.h"

#include <algorithm>
#include <utility>

#include "platform/sjis.h"
#include "platform/path_text.h"
#include "recordings/slot_assignment.h"

namespace ts {

namespace {

std::filesystem::path FolderWithSeparator(const std::filesystem::path& file) {
  std::error_code ec;  // a drop names absolute paths; a relative one stays relative
  std::filesystem::path full = std::filesystem::absolute(file, ec);
  if (ec) full = file;
  // A folder that names a last component lacks its separator; a root has it.
  std::filesystem::path folder = full.parent_path();
  if (folder.empty() || folder.has_filename()) folder += std::filesystem::path::preferred_separator;
  return folder;
}

DropPlan GuidePlan(const std::filesystem::path& pdf, const std::vector<std::string>& channelItems) {
  DropPlan plan;
  plan.action = DropAction::LoadGuide;
  plan.guidePdf = pdf;
  plan.guideFolder = FolderWithSeparator(pdf);
  // The channel items are Shift-JIS, so the name is converted before the byte comparison. The
  // first matching item wins.
  const std::string fileName = sjis::FromUtf8(PathToUtf8(pdf.filename()));
  for (std::size_t i = 0; i < channelItems.size(); ++i) {
    if (sjis::EqualsIgnoringAsciiCase(channelItems[i] + ".pdf", fileName)) {
      plan.channelIndex = static_cast<int>(i);
      break;
    }
  }
  return plan;
}

}  // namespace

bool PathLessIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::string x = PathToUtf8(a);
  const std::string y = PathToUtf8(b);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    // Without the unsigned casts, UTF-8 bytes from 0x80 up would sort before ASCII wherever char
    // is signed.
    return static_cast<unsigned char>(sjis::FoldAsciiLetter(p)) < static_cast<unsigned char>(sjis::FoldAsciiLetter(q));
  });
}

bool IsGuidePdf(const std::filesystem::path& path) {
  return sjis::EqualsIgnoringAsciiCase(NativeExtensionOf(path), ".pdf");
}

DropPlan PlanDrop(const std::vector<std::filesystem::path>& files, bool autoImport, bool guideLoaded,
                  bool sortOnDrop, const std::vector<std::string>& channelItems, const PathLess& less) {
  DropPlan plan;
  if (files.empty()) return plan;
  if (autoImport || !guideLoaded) {
    if (IsGuidePdf(files.front())) return GuidePlan(files.front(), channelItems);
    if (!autoImport) return plan;
    plan.action = DropAction::AutoImport;
    plan.recordings = {files.front()};
    plan.droppedCount = static_cast<int>(files.size());
    return plan;
  }
  for (const std::filesystem::path& file : files) {
    if (IsGuidePdf(file)) return GuidePlan(file, channelItems);
    plan.recordings.push_back(file);
  }
  // Paths that differ only in ASCII case compare equal under the default order; the stable sort
  // keeps them as dropped.
  if (sortOnDrop) std::stable_sort(plan.recordings.begin(), plan.recordings.end(), less);
  plan.action = DropAction::Place;
  return plan;
}

std::string CarryOutDrop(const DropPlan& plan, TrackTable& table, int hour, RecordingRows& rows,
                         const NameRule& rule) {
  switch (plan.action) {
    // Needs at least one recording, which PlanDrop ensures. The import runs inside the condition;
    // the second test only picks the message, so with no usable track or no row the dropped count
    // is shown even when nothing was imported.
    case DropAction::AutoImport:
      // An import that finds nothing leaves the rows as they were, and the
      // status says why nothing was found.
      if (ImportNumberedSeries(table, hour, rows, plan.recordings.front(), rule) < 1 &&
          std::min(UsableTrackCount(table), rows.Count()) >= 1)
        return sjis::FromUtf8(NoSeriesFoundText(plan.recordings.front()));
      return DropStatusText(plan.droppedCount);
    case DropAction::Place:
      // Shows the count the assignment returns, not the number of files dropped.
      return DropStatusText(AssignDroppedFiles(table, hour, rows, plan.recordings, rule));
    case DropAction::None:
    case DropAction::LoadGuide:
      break;
  }
  return std::string();
}

std::string DropStatusText(int count) {
  if (count < 1) return std::string();
  return std::to_string(count) + sjis::FromUtf8("個のファイル名を取得しました。");
}

}  // namespace ts

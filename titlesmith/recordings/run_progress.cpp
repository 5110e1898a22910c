/*
 * Merges the reports of several workers into one percentage for the run. Items are weighed once,
 * at construction, and an item's row later finds its slot in the parallel vectors and atomic
 * arrays. Workers change only atomics, so no lock is taken, and Now adds the slots up afresh on
 * each call. Reached uses Now to decide whether rose_ is due.
 */
#include "recordings/run_progress.h"

#include <algorithm>

#include "encoding/riff.h"

namespace ts {

std::uint64_t RecordingSampleFrames(const std::filesystem::path& recording) {
  riff::WaveInfo info;
  if (riff::ReadWaveInfo(recording, info) != riff::WaveStatus::Ok) return 0;
  // A block align of 0 would divide by zero, so it counts as 1. With 4-byte frames, 1000 bytes
  // give 250.
  const std::uint64_t frameBytes = std::max<std::uint16_t>(info.format.nBlockAlign, 1);
  return info.dataAvailable / frameBytes;
}

namespace {

std::vector<std::uint64_t> FramesOf(const std::vector<RunItem>& items) {
  std::vector<std::uint64_t> frames;
  frames.reserve(items.size());
  // A refused item encodes nothing: it weighs nothing either.
  for (const RunItem& item : items) frames.push_back(item.refusal.empty() ? RecordingSampleFrames(item.source) : 0);
  return frames;
}

}  // namespace

RunProgress::RunProgress(const std::vector<RunItem>& items) : RunProgress(items, FramesOf(items)) {}

RunProgress::RunProgress(const std::vector<RunItem>& items, const std::vector<std::uint64_t>& frames)
    : frames_(frames),
      reached_(new std::atomic<std::uint64_t>[items.size()]),
      finished_(new std::atomic<bool>[items.size()]) {
  // A list shorter than the items is padded with weight 0, which keeps frames_[i] below in range.
  frames_.resize(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    rows_.push_back(items[i].row);
    allFrames_ += frames_[i];
    reached_[i].store(0);
    finished_[i].store(false);
  }
}

std::size_t RunProgress::IndexOf(const RunItem& item) const {
  // The items are in row order, one per row.
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), item.row);
  return at != rows_.end() && *at == item.row ? static_cast<std::size_t>(at - rows_.begin()) : rows_.size();
}

void RunProgress::Reached(const RunItem& item, std::uint64_t done, std::uint64_t total) {
  const std::size_t i = IndexOf(item);
  if (i >= rows_.size() || total == 0) return;
  done = std::min(done, total);
  // Long double, because the product could overflow 64 bits. For 12000 frames, 30 of 120 gives
  // 3000.
  const auto frames = static_cast<std::uint64_t>(static_cast<long double>(frames_[i]) * done / total);
  std::uint64_t now = reached_[i].load();
  bool raised = false;
  // A failed exchange reloads now, so the loop ends with this value stored or an equal or higher
  // one already there.
  while (frames > now && !(raised = reached_[i].compare_exchange_weak(now, frames))) {
  }
  if (!raised || !rose_) return;
  // Told once per percent: a run of 12,000 blocks wakes its caller about a
  // hundred times.
  const int percent = Now().percent;
  int told = percentTold_.load();
  while (percent > told) {
    // Of several threads that see the same new percentage, one wins the exchange and makes the
    // call.
    if (percentTold_.compare_exchange_weak(told, percent)) {
      rose_();
      return;
    }
  }
}

void RunProgress::Finished(const RunItem& item) {
  const std::size_t i = IndexOf(item);
  if (i < rows_.size()) finished_[i].store(true);
}

RunProgress::Snapshot RunProgress::Now() const {
  Snapshot s;
  s.items = rows_.size();
  std::uint64_t frames = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (finished_[i].load()) {
      ++s.itemsDone;
      frames += frames_[i];
    } else {
      frames += std::min(reached_[i].load(), frames_[i]);
    }
  }
  // A run of no items also ends here, before the division by s.items.
  if (s.itemsDone == s.items) {
    s.percent = 100;
  } else if (allFrames_ == 0) {
    s.percent = static_cast<int>(s.itemsDone * 100 / s.items);
  } else {
    // Whole only when every item is over: an encoder that has read all of
    // its audio may still be finishing its file.
    s.percent = std::min(99, static_cast<int>(static_cast<long double>(frames) * 100 / allFrames_));
  }
  return s;
}

std::string RunProgressText(const RunProgress::Snapshot& s) {
  return "エンコード中（" + std::to_string(s.itemsDone) + "/" + std::to_string(s.items) + " 件、" +
         std::to_string(s.percent) + "%）";
}

}  // namespace ts

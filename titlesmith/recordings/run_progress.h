#pragma once
// One progress for a whole run worked by several workers: how many items are
// done and how much of the run's audio has been encoded, each item weighed
// by its recording's sample frames. The workers report how far their item
// has got (any thread, any time); the calling thread reads a snapshot. Plain
// C++, no Qt: the window shows it as "エンコード中（3/12 件、41%）".
//
// Nothing here goes backwards: an item's share only grows, an item counted
// done stays done with its whole share, so snapshots read one after the
// other on one thread never fall; the percentage reaches 100 only when
// every item is done.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recordings/conversion_run.h"

namespace ts {

// The sample frames of a recording's audio as the encoders read it (the
// "data" chunk, or the audio to the end of the file of a recorder that was
// cut off); 0 for a file that is no readable RIFF WAVE.
std::uint64_t RecordingSampleFrames(const std::filesystem::path& recording);

class RunProgress {
 public:
  // The run's items in row order; each recording's frames are read here
  // (RecordingSampleFrames), before any encode starts.
  explicit RunProgress(const std::vector<RunItem>& items);
  // The same with the frames given (tests), one entry per item.
  RunProgress(const std::vector<RunItem>& items, const std::vector<std::uint64_t>& frames);
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // From any thread: the item's encode has got through done of total
  // (frames, blocks or percent: only the ratio counts). An item unknown to
  // the run is ignored, and so is a report below one made before.
  void Reached(const RunItem& item, std::uint64_t done, std::uint64_t total);
  // From any thread: the item is over (encoded, failed, refused or stopped);
  // its whole share counts.
  void Finished(const RunItem& item);

  // Called (from the reporting thread) whenever a Reached makes the run's
  // percentage rise, so that a caller waiting for news can show it. Set
  // before the run starts.
  void OnRise(std::function<void()> rose) { rose_ = std::move(rose); }

  struct Snapshot {
    std::size_t itemsDone = 0;
    std::size_t items = 0;
    int percent = 0;  // of the run's audio, 0 to 100; 100 only when every item is done
  };
  Snapshot Now() const;

 private:
  std::size_t IndexOf(const RunItem& item) const;

  std::vector<int> rows_;                 // the items' rows, in order (to find an item)
  std::vector<std::uint64_t> frames_;     // each item's weight
  std::uint64_t allFrames_ = 0;
  // Per item: the frames reached so far (never lowered), and whether it is over.
  std::unique_ptr<std::atomic<std::uint64_t>[]> reached_;
  std::unique_ptr<std::atomic<bool>[]> finished_;
  std::function<void()> rose_;
  std::atomic<int> percentTold_{0};  // the percentage rose_ was last called for
};

// "エンコード中（3/12 件、41%）", UTF-8.
std::string RunProgressText(const RunProgress::Snapshot& s);

}  // namespace ts

#pragma once
// The run's two encoders without a window: the codec path's core and the MP3
// library's core called directly, each item on the thread that runs it, the
// messages handed back with the item. titlesmith-cli and the window run on
// these, on the night's workers; so do the tests of the run on real audio.
// Plain C++, no Qt. Everything of how an item is encoded comes with the item
// and the run's settings.
#include <atomic>
#include <memory>

#include "encoding/mp3_library.h"
#include "recordings/conversion_run.h"

namespace ts {

class RunProgress;

class PlainRunEncoder final : public RunEncoder {
 public:
  // lame may be null when the library path is not used.
  explicit PlainRunEncoder(std::shared_ptr<const mp3lib::LameLibrary> lame = nullptr);

  // Where each item's encode reports how far it has got (from the worker
  // that runs it); unset, nowhere.
  void ReportTo(RunProgress* progress) override { progress_ = progress; }
  // Looked at between blocks: once it is true, every encode under way stops
  // and leaves nothing at its destination (the item fails without a
  // message). Unset, encodes run to their end.
  void StopWhen(const std::atomic<bool>* stop) override { stop_ = stop; }
  // The texts the window shows for the library path's failures, without the
  // library's reason, and no codec detail beyond the codec's own messages:
  // what its encoders on the window's thread say. Off, each text carries the
  // reason (the command line's).
  void UseWindowTexts(bool on) { windowTexts_ = on; }

  Encoded EncodeCodec(const RunItem& item, const RunSettings& settings, ItemMessages& messages) override;
  Encoded EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages& messages) override;

 private:
  std::shared_ptr<const mp3lib::LameLibrary> lame_;
  RunProgress* progress_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  bool windowTexts_ = false;
};

}  // namespace ts

#pragma once
// The run's two encoders without a window: the codec path's core and the MP3
// library's core called directly, each item on the thread that runs it, the
// messages handed back with the item. titlesmith-cli runs on these; so do
// the tests of the run on real audio. Plain C++, no Qt. Everything of how
// an item is encoded comes with the item and the run's settings.
#include <memory>

#include "encoding/mp3_library.h"
#include "recordings/conversion_run.h"

namespace ts {

class PlainRunEncoder final : public RunEncoder {
 public:
  // lame may be null when the library path is not used.
  explicit PlainRunEncoder(std::shared_ptr<const mp3lib::LameLibrary> lame = nullptr);

  Encoded EncodeCodec(const RunItem& item, const RunSettings& settings, ItemMessages& messages) override;
  Encoded EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages& messages) override;

 private:
  std::shared_ptr<const mp3lib::LameLibrary> lame_;
};

}  // namespace ts

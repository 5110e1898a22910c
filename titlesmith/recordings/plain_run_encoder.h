#pragma once
// The run's two encoders without a window: the codec path's core and the MP3
// library's core called directly, each item on the thread that runs it, the
// messages handed back with the item. titlesmith-cli runs on these; so do
// the tests of the run on real audio. Plain C++, no Qt.
#include <memory>

#include "encoding/mp3_library.h"
#include "encoding/output_format.h"
#include "guide_reader/track_table.h"
#include "recordings/conversion_run.h"
#include "recordings/file_names.h"

namespace ts {

class PlainRunEncoder final : public RunEncoder {
 public:
  // table holds the items' tracks and must outlive the run. format is the
  // output format as the settings hold it (the library path takes its byte
  // rate); resample is the codec path's resample setting. lame may be null
  // when the library path is not used. form is the file form of both paths.
  PlainRunEncoder(const TrackTable& table, const NameRule& rule, const MpegLayer3WaveFormat& format, bool resample,
                  std::shared_ptr<const mp3lib::LameLibrary> lame, Mp3Form form = Mp3Form::RiffRmp3);

  bool EncodeCodec(const RunItem& item, ItemMessages& messages) override;
  bool EncodeLibrary(const RunItem& item, ItemMessages& messages) override;

 private:
  const TrackTable& table_;
  NameRule rule_;
  MpegLayer3WaveFormat format_;
  bool resample_;
  std::shared_ptr<const mp3lib::LameLibrary> lame_;
  Mp3Form form_;
};

}  // namespace ts

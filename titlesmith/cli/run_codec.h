#pragma once
// The codec path for titlesmith-cli run: one item encoded as the window's
// AcmEncode does, its messages handed to a callback.
#include <filesystem>
#include <functional>
#include <string>

#include "encoding/output_format.h"
#include "guide_reader/track_table.h"
#include "recordings/conversion_run.h"
#include "recordings/file_names.h"

namespace ts::cli {

// ok once the MP3 file is complete; readAll when the encode read all of the
// recording's audio.
Encoded EncodeTrackWithCodec(const RunItem& item, const TrackEntry& entry, const NameRule& rule,
                          const MpegLayer3WaveFormat& format, bool resample,
                          const std::function<void(const std::string& utf8)>& message);

}  // namespace ts::cli

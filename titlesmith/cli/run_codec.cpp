// The codec path for titlesmith-cli run, on the codec path's core.
#include "cli/run_codec.h"

#include "encoding/codec_encode.h"

namespace ts::cli {

Encoded EncodeTrackWithCodec(const RunItem& item, const TrackEntry& entry, const NameRule& rule,
                          const MpegLayer3WaveFormat& format, bool resample,
                          const std::function<void(const std::string&)>& message) {
  codec::EncodeJob job = codec::TrackJob(item.folder, entry, rule, format, resample);
  codec::EncodeCallbacks callbacks;
  // The other callbacks stay empty, which the block loop tests for, so no stop request can end
  // this encode.
  callbacks.message = message;
  const codec::EncodeResult result = codec::EncodeRecording(job, callbacks);
  // A codec refusal has already sent its own text through message; the detail follows as a second
  // one.
  if (!result.ok() && !result.detail.empty()) message(result.detail);
  return {result.ok(), result.readAll};
}

}  // namespace ts::cli

// The codec path for titlesmith-cli run, on the codec path's core.
#include "cli/run_codec.h"

#include "encoding/codec_encode.h"

namespace ts::cli {

std::filesystem::path CodecTarget(const std::filesystem::path& folder, const TrackEntry& entry, const NameRule& rule) {
  return codec::EncodeDestination(folder, entry, rule);
}

bool EncodeTrackWithCodec(const RunItem& item, const TrackEntry& entry, const NameRule& rule,
                          const MpegLayer3WaveFormat& format, bool resample,
                          const std::function<void(const std::string&)>& message) {
  codec::EncodeJob job;
  job.recording = item.source;
  job.destination = CodecTarget(item.folder, entry, rule);
  job.format = format;
  job.title = entry.Title;
  job.performer = entry.Performer;
  job.resample = resample;
  codec::EncodeCallbacks callbacks;
  callbacks.message = message;
  const codec::EncodeResult result = codec::EncodeRecording(job, callbacks);
  if (!result.ok() && !result.detail.empty()) message(result.detail);
  return result.ok();
}

}  // namespace ts::cli

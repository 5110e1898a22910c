// Placeholder until the codec path's core lands from its own branch.
#include "cli/run_codec.h"

namespace ts::cli {

std::filesystem::path CodecTarget(const std::filesystem::path& folder, const TrackEntry& entry, const NameRule& rule) {
  return std::filesystem::path(folder.native() + NativeName(ReplaceExtension(ComposeTargetName(entry, rule), ".mp3")).native());
}

bool EncodeTrackWithCodec(const RunItem&, const TrackEntry&, const NameRule&, const MpegLayer3WaveFormat&, bool,
                          const std::function<void(const std::string&)>& message) {
  message("the codec path is not built yet");
  return false;
}

}  // namespace ts::cli

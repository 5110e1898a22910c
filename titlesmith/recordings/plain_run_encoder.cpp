#include "recordings/plain_run_encoder.h"

#include "encoding/codec_encode.h"

namespace ts {

PlainRunEncoder::PlainRunEncoder(const TrackTable& table, const NameRule& rule, const MpegLayer3WaveFormat& format,
                                 bool resample, std::shared_ptr<const mp3lib::LameLibrary> lame, Mp3Form form)
    : table_(table), rule_(rule), format_(format), resample_(resample), lame_(std::move(lame)), form_(form) {}

bool PlainRunEncoder::EncodeCodec(const RunItem& item, ItemMessages& messages) {
  const codec::EncodeJob job =
      codec::TrackJob(item.folder, table_.Entries.at(static_cast<std::size_t>(item.track)), rule_, format_, resample_,
                      form_);
  codec::EncodeCallbacks callbacks;
  callbacks.message = [&messages](const std::string& m) { messages.push_back(m); };
  const codec::EncodeResult result = codec::EncodeRecording(job, callbacks);
  if (!result.ok() && !result.detail.empty()) messages.push_back(result.detail);
  return result.ok();
}

bool PlainRunEncoder::EncodeLibrary(const RunItem& item, ItemMessages& messages) {
  const mp3lib::LibraryJob job =
      mp3lib::LibraryJobFor(item.folder, item.rowText, table_.Entries.at(static_cast<std::size_t>(item.track)), format_,
                            form_);
  mp3lib::LibraryEncoder encoder(lame_);
  // The window's two texts, with the reason the window does not show.
  if (!encoder.Prepare(job)) {
    messages.push_back("午後DLLを初期化できません (" + encoder.Error() + ")");
    return false;
  }
  if (encoder.Run({}) != mp3lib::LibraryError::None) {
    messages.push_back("エンコード中にエラーが発生しました。 (" + encoder.Error() + ")");
    return false;
  }
  return true;
}

}  // namespace ts

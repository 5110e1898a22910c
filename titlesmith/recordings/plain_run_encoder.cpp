#include "recordings/plain_run_encoder.h"

#include "encoding/codec_encode.h"

namespace ts {

PlainRunEncoder::PlainRunEncoder(std::shared_ptr<const mp3lib::LameLibrary> lame) : lame_(std::move(lame)) {}

Encoded PlainRunEncoder::EncodeCodec(const RunItem& item, const RunSettings& settings, ItemMessages& messages) {
  codec::EncodeCallbacks callbacks;
  callbacks.message = [&messages](const std::string& m) { messages.push_back(m); };
  const codec::EncodeResult result = codec::EncodeRecording(CodecJobOf(item, settings), callbacks);
  if (!result.ok() && !result.detail.empty()) messages.push_back(result.detail);
  return {result.ok(), result.readAll};
}

Encoded PlainRunEncoder::EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages& messages) {
  mp3lib::LibraryEncoder encoder(lame_);
  // The window's two texts, with the reason the window does not show.
  if (!encoder.Prepare(LibraryJobOf(item, settings))) {
    messages.push_back("午後DLLを初期化できません (" + encoder.Error() + ")");
    return {};
  }
  if (encoder.Run({}) != mp3lib::LibraryError::None) {
    messages.push_back("エンコード中にエラーが発生しました。 (" + encoder.Error() + ")");
    return {};
  }
  return {true, encoder.ReadAll()};
}

}  // namespace ts

#include "recordings/plain_run_encoder.h"

#include "encoding/codec_encode.h"
#include "recordings/run_progress.h"

namespace ts {

PlainRunEncoder::PlainRunEncoder(std::shared_ptr<const mp3lib::LameLibrary> lame) : lame_(std::move(lame)) {}

Encoded PlainRunEncoder::EncodeCodec(const RunItem& item, const RunSettings& settings, ItemMessages& messages) {
  codec::EncodeCallbacks callbacks;
  // The window names the recording in its message box; the command line
  // names it at the start of the line.
  callbacks.message = [this, &messages, &item](const std::string& m) {
    messages.push_back(windowTexts_ ? MessageAboutRecording(item, m) : m);
  };
  if (progress_)
    callbacks.progress = [this, &item](int percent) { progress_->Reached(item, static_cast<std::uint64_t>(percent), 100); };
  if (stop_) callbacks.stop = [this] { return stop_->load(); };
  const codec::EncodeResult result = codec::EncodeRecording(CodecJobOf(item, settings), callbacks);
  // The codec reports before each block: the last block's share comes here.
  if (progress_ && result.ok()) progress_->Reached(item, 1, 1);
  if (!result.ok() && result.status != codec::EncodeStatus::Stopped && !windowTexts_ && !result.detail.empty())
    messages.push_back(result.detail);
  return {result.ok(), result.readAll, result.reason};
}

Encoded PlainRunEncoder::EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages& messages) {
  mp3lib::LibraryEncoder encoder(lame_);
  // The window's two texts, with the recording and the reason; the command
  // line adds the library's own words (it names the recording itself).
  auto text = [this, &encoder, &item](const char* windowText) {
    return windowTexts_ ? MessageAboutRecording(item, std::string(windowText) + "\n" + encoder.Reason())
                        : std::string(windowText) + " (" + encoder.Error() + ")";
  };
  if (!encoder.Prepare(LibraryJobOf(item, settings))) {
    messages.push_back(text("午後DLLを初期化できません"));
    return {false, false, encoder.Reason()};
  }
  mp3lib::ProgressFn progress;
  if (progress_)
    progress = [this, &item](int now, int all) {
      if (now >= 0 && all > 0) progress_->Reached(item, static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(all));
    };
  if (const mp3lib::LibraryError error = encoder.Run(progress, stop_); error != mp3lib::LibraryError::None) {
    // What the window's error event says, whatever the worker.
    const std::string why = mp3lib::LibraryErrorText(error);
    messages.push_back(windowTexts_ ? MessageAboutRecording(item, "エンコード中にエラーが発生しました。\n" + why)
                                    : "エンコード中にエラーが発生しました。 (" + encoder.Error() + ")");
    return {false, false, why};
  }
  // A stopped encode wrote nothing: the item failed, and says nothing.
  if (encoder.Stopped()) return {};
  return {true, encoder.ReadAll()};
}

}  // namespace ts

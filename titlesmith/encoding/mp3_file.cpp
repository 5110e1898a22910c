/*
 * Passes each call on to one of two writers held side by side for the same destination, a RIFF
 * writer or a plain atomic file, chosen by form_; Open comes first, then Write, then Commit or
 * Abandon.
 */
#include "encoding/mp3_file.h"

namespace ts {

Mp3FileWriter::Mp3FileWriter(std::filesystem::path destination, Mp3Form form)
    : form_(form), riff_(destination), plain_(destination) {}

bool Mp3FileWriter::Open(std::string_view id3Tag) {
  error_.clear();
  if (form_ == Mp3Form::RiffRmp3) return riff_.Open("RMP3") && riff_.BeginChunk("data");
  if (form_ == Mp3Form::Stream) id3Tag = {};
  if (!plain_.Open() || !plain_.Write(id3Tag.data(), id3Tag.size())) return false;
  // Taken after the tag is written, because Commit puts the Info frame at exactly this offset.
  streamStart_ = plain_.Size();
  return true;
}

bool Mp3FileWriter::Write(const void* data, std::size_t size) {
  return form_ == Mp3Form::RiffRmp3 ? riff_.Write(data, size) : plain_.Write(data, size);
}

bool Mp3FileWriter::Commit(const std::vector<riff::InfoItem>& info, std::string_view infoFrame) {
  if (form_ == Mp3Form::RiffRmp3) return riff_.EndChunk() && riff::WriteInfoList(riff_, info) && riff_.Commit();
  if (!plain_.IsOpen()) return false;
  if (form_ == Mp3Form::Stream) infoFrame = {};
  // An empty infoFrame passes this check and overwrites nothing.
  if (plain_.Size() - streamStart_ < infoFrame.size()) return Failed("the stream is shorter than its Info frame");
  return plain_.WriteAt(streamStart_, infoFrame.data(), infoFrame.size()) && plain_.Commit();
}

void Mp3FileWriter::Abandon() {
  riff_.Abandon();
  plain_.Abandon();
}

// Error prefers the reason stored here over the underlying writer's text.
bool Mp3FileWriter::Failed(std::string why) {
  error_ = std::move(why);
  Abandon();
  return false;
}

const std::string& Mp3FileWriter::Error() const {
  if (!error_.empty()) return error_;
  return form_ == Mp3Form::RiffRmp3 ? riff_.Error() : plain_.Error();
}

}  // namespace ts

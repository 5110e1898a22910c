#pragma once
// The codec path's window side: AcmEncode, AcmResample and CheckAcmResult of
// the main window. They read the controls (name rule, resample switch), show
// the progress in the status bar, keep the window live after every block and
// show the codec's messages; the byte work is codec_encode's.
#include <QString>
#include <cstdint>
#include <filesystem>

#include "encoding/codec_encode.h"
#include "encoding/output_format.h"

class TForm1;

namespace ts {

// "エンコード中(37%)".
QString EncodingStatusText(int percent);

// The job for the track as the controls hold it now: the recording, the
// destination composed from the track's stored fields in folder, the output
// format, the tags, and the resample switch and file form of the encode
// settings.
codec::EncodeJob AcmJobFromForm(const TForm1& form, const std::filesystem::path& folder, int track);

// The callbacks of an encode from the main window: the status bar and its
// hint before every block, a repaint and the pending events after it, the
// messages in a modal message box.
codec::EncodeCallbacks AcmCallbacks(TForm1& form);

bool AcmEncode(TForm1& form, const std::filesystem::path& folder, int track);
bool AcmResample(TForm1& form, const WaveFormatEx& header, std::uint32_t rate, const std::filesystem::path& folder,
                 int track);
bool CheckAcmResult(TForm1& form, unsigned code);

}  // namespace ts

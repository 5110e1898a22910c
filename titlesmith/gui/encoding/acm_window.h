#pragma once
// The codec path's window side: the status bar and its hint before every
// block, the window kept live after every block, the codec's messages in a
// message box. What is encoded and where it goes is the planned item's; the
// byte work is codec_encode's.
#include <QString>

#include "encoding/codec_encode.h"
#include "recordings/conversion_run.h"

namespace ts {

struct MainView;

// "エンコード中(37%)".
QString EncodingStatusText(int percent);

// The callbacks of an encode from the main window: the status bar and its
// hint before every block, a repaint and the pending events after it, the
// messages in a modal message box.
codec::EncodeCallbacks AcmCallbacks(MainView& form);

// The item's recording to item.target with the run's settings (format,
// resampling, file form); the codec's message boxes name the recording.
// readAll (when given) tells whether the encode read all of the audio the
// recording's file holds; why (when given) a failure's reason.
bool AcmEncodeItem(MainView& form, const RunItem& item, const RunSettings& settings, bool* readAll = nullptr,
                   std::string* why = nullptr);

}  // namespace ts

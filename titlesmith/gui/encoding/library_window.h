#pragma once
// The MP3 library path as the main window runs it: the encoder component
// GogoTea1 with the window's fixed settings, the encode of one planned item
// and the three event handlers' bodies.
#include <QObject>

#include "recordings/conversion_run.h"

namespace ts {

class TGogoTea;
struct MainView;

// What the component's handlers saw of the encode LibraryEncodeOnForm waits
// for; the main window's view holds one.
struct LibraryEncodeWatch {
  bool errorFired = false;
  bool aborted = false;
  int errorCode = 0;
  std::filesystem::path recording;  // the item's recording, named by the error message
};


// The main window's encoder component, set up once: idle priority, progress
// every 100 frames, joint stereo. The window connects its events to its
// handlers.
TGogoTea* MakeGogoTea1(QObject* owner);

// The item's recording to item.target (the row's text with ".mp3"), tagged
// with the track's title and performer and the program text, in the run's
// format and file form. Waits in an event loop until the component has
// stopped. False after an error event, a stop, or when the library cannot
// be used ("午後DLLを初期化できません" shown, with the recording and the
// reason). readAll (when given) tells whether the encode read all of the
// audio the recording's file holds; why (when given) a failure's reason.
bool LibraryEncodeOnForm(MainView& form, const RunItem& item, const RunSettings& settings, bool* readAll = nullptr,
                         std::string* why = nullptr);

// The handlers: "エンコード中(N%)", the error message, "完了".
void ShowLibraryProgress(MainView& form, int nowFrames, int allFrames);
void ReportLibraryError(MainView& form, int errorCode);
void ReportLibraryFinish(MainView& form, bool aborted);

}  // namespace ts

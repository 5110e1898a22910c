#pragma once
// The main window's encoder component GogoTea1 with the window's fixed
// settings, and the three event handlers' bodies. The convert button's run
// encodes on the run's workers with the LAME the component loaded
// (PlainRunEncoder); the component itself starts no encode of the window's.
#include <QObject>

#include "recordings/conversion_run.h"

namespace ts {

class TGogoTea;
struct MainView;

// The main window's encoder component, set up once: idle priority, progress
// every 100 frames, joint stereo. The window connects its events to its
// handlers.
TGogoTea* MakeGogoTea1(QObject* owner);

// The handlers: "エンコード中(N%)", the error message, "完了".
void ShowLibraryProgress(MainView& form, int nowFrames, int allFrames);
void ReportLibraryError(MainView& form, int errorCode);
void ReportLibraryFinish(MainView& form, bool aborted);

}  // namespace ts

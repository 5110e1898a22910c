#pragma once
// The convert button's run as the main window does it: the error log, the
// check for checked rows without a recording, the night's plan run by the
// night with the plain encoders on as many workers as the encode settings
// say (one included) while the window runs its events and shows the run's
// one progress; the panel and the controls locked while it encodes, the
// summary in the status bar and the log shown at the end.
#include "recordings/conversion_run.h"

class TForm3;

namespace ts {

class Night;
struct MainView;

// How the run converts, read from the controls now: the encode check box,
// the encode settings dialog's switches and output format, the name rule.
RunSettings RunSettingsNow(const MainView& form);

// errorLog: the error log window the run's lines go to.
void RunConversionOnForm(Night& night, MainView& form, TForm3& errorLog);

}  // namespace ts

#pragma once
// The convert button's run as the main window does it: the error log, the
// check for checked rows without a recording, the run over the rows with the
// window's two encoders, the panel and the controls locked while an item
// encodes, the summary in the status bar and the log shown at the end.
class TForm1;
class TForm3;

namespace ts {

// errorLog: the error log window the run's lines go to.
void RunConversionOnForm(TForm1& form, TForm3& errorLog);

}  // namespace ts

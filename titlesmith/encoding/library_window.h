#pragma once
// The MP3 library path as the main window runs it: the encoder component
// GogoTea1 with the window's fixed settings, LibraryEncode and the three
// event handlers' bodies.
#include <QObject>
#include <filesystem>
#include <string>

class TForm1;

namespace ts {

class TGogoTea;

// What the component's handlers saw of the encode LibraryEncode waits for;
// the main window owns one.
struct LibraryEncodeWatch {
  bool errorFired = false;
  bool aborted = false;
};

// The main window's encoder component, set up once: idle priority, progress
// every 100 frames, joint stereo, its events on the window's handlers.
TGogoTea* MakeGogoTea1(TForm1& form);

// One track's recording to folder + row text (extension ".mp3"), tagged with
// the track's title and performer and the program text. Waits in an event
// loop until the component has stopped. False after an error event, a stop,
// or when the library cannot be used ("午後DLLを初期化できません" shown).
// readAll (when given) tells whether the encode read all of the audio the
// recording's file holds.
bool LibraryEncodeOnForm(TForm1& form, const std::filesystem::path& folder, const std::string& rowText, int track,
                         bool* readAll = nullptr);

// The handlers: "エンコード中(N%)", the error message, "完了".
void ShowLibraryProgress(TForm1& form, int nowFrames, int allFrames);
void ReportLibraryError(TForm1& form, int errorCode);
void ReportLibraryFinish(TForm1& form, bool aborted);

}  // namespace ts

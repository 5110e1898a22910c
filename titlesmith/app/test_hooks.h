#pragma once
// Two hooks for the tests that run the real program as a child process (a
// drop made with the real mouse under a virtual display, a failed start).
// Each does nothing unless its environment variable is set:
//   TITLESMITH_TEST_TRACE          every status bar text and every message box
//                                  is also written to standard error, one line
//                                  each: "status: TEXT", "message: CAPTION: TEXT"
//   TITLESMITH_TEST_START_FAILURE  the start fails with this text as its error,
//                                  after the windows are created and before the
//                                  main window is shown
namespace ts {

// Run by the start between creating the windows and showing the main window.
void ApplyTestHooks();

}  // namespace ts

#pragma once
// How the program starts: the application's title and font, the seven
// windows created once in order, the main window shown.
#include <QString>
#include <QStringList>
#include <filesystem>

class QApplication;

namespace ts {

inline const QString kApplicationTitle = QStringLiteral("Kirivox Renamer");

// The running program file, and its folder with a trailing separator.
std::filesystem::path ProgramFile();
std::filesystem::path ProgramFolder();
// Tests: the program file as if the program had been started from it (its
// folder then is ProgramFolder()); an empty path restores the real one.
void SetProgramFileForTesting(const std::filesystem::path& file);

// Whether the program is an installed copy: it lies where the install rules
// put it, with the desktop entry they install at
// InstalledEntryFromProgramFolder() beside it (/usr/bin/titlesmith and
// /usr/share/applications/titlesmith.desktop, or the same under another
// prefix). An installed copy keeps its settings and guides in the
// user's folders whoever runs it, root too; only another copy (a build
// folder after make run, an unpacked archive) keeps them beside itself.
bool IsInstalledCopy();
// Where the install rules put the desktop entry, relative to the program's folder.
std::filesystem::path InstalledEntryFromProgramFolder();

// Title, fonts and Qt's own texts in Japanese of the application object.
void SetUpApplication(QApplication& app);

// Creates Form1 … Form7 and shows the main window.
void StartProgram();

// What the start did so far, in order: the class of each window as it is
// created ("TForm1" … "TForm7"), then "FormShow" when the main window is
// first shown.
QStringList& StartLog();

// The whole program: set-up, start, message loop. An error during start-up is
// shown in a message box and the program ends with exit code 0.
int RunProgram(int argc, char** argv);

}  // namespace ts

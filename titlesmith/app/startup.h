#pragma once
// How the program starts: the application's title and font, the seven
// windows created once in order, the main window shown. Where the program
// lives (its file, its folder, whether it is an installed copy) is
// app/program_location.h.
#include <QString>
#include <QStringList>

class QApplication;

namespace ts {

inline const QString kApplicationTitle = QStringLiteral("Kirivox Renamer");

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

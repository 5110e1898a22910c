#include "app/startup.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "app/form_base.h"
#include "app/main_form.h"
#include "app/test_hooks.h"
#include "platform_qt/guard.h"

namespace ts {

QStringList& StartLog() {
  static QStringList log;
  return log;
}

void SetUpApplication(QApplication& app) {
  // The application name is the title that captions the simple message boxes
  // (the display name would be appended to every window title on X11).
  app.setApplicationName(kApplicationTitle);
  // The menu bar stays in the window, as in the window's design (its height
  // is part of the fixed window): no desktop-wide menu bar is looked for.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  InstallFontSubstitutes();
  app.setFont(ProgramFont());
  // Every window shows the program's icon (the task bar, the window
  // manager's frame), the picture its desktop entry shows.
  app.setWindowIcon(QIcon(QStringLiteral(":/icons/titlesmith.svg")));
}

void StartProgram() {
  StartLog().clear();
  CreateForms();
  ApplyTestHooks();
  Form1->show();
}

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication(app);
  int code = 0;
  const bool started = Guarded([&] { StartProgram(); });
  if (started) code = app.exec();
  DestroyForms();
  return started ? code : 0;
}

}  // namespace ts

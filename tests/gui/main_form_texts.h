#pragma once
// What the main window shows, read the same way by every window test.
#include <QComboBox>
#include <QListWidget>
#include <QStatusBar>
#include <QStringList>
#include <QTest>

#include "app/main_form.h"
#include "app/program_location.h"
#include "app/startup.h"
#include "platform_qt/qt_text.h"

namespace ts::test {

// The program as a user starts it: the seven windows, the main window shown.
// False when the window did not come up.
inline bool StartProgramShown() {
  ts::StartProgram();
  return QTest::qWaitForWindowExposed(Form1);
}

// The program started from a folder of the test's own (its settings file and
// the guides beside the program live there), the main window shown. False
// when the window did not come up.
inline bool StartProgramIn(const QString& folder) {
  ts::SetProgramFileForTesting(ts::QStringToPath(folder) / "titlesmith");
  ts::SetUpApplication(*qApp);
  return StartProgramShown();
}

// The windows gone and the program's folder its own again.
inline void EndProgram() {
  DestroyForms();
  ts::SetProgramFileForTesting({});
}

// The title-bar close (the close request), then the windows go. False when
// the close was refused.
inline bool CloseAndEnd() {
  const bool closed = Form1->close();
  DestroyForms();
  return closed;
}

// The guides are looked for in folder (ending with the separator): the
// night's guide source for the current week with that guide path.
inline void UseGuideFolder(const std::filesystem::path& folder) {
  ts::GuideSettings settings;
  settings.PdfPath = folder;
  Form1->night().ChooseGuideSource(settings, ts::GuideWeek{}, folder);
}

// The rows of the recording list, in order.
inline QStringList ListTexts() {
  QStringList out;
  for (int i = 0; i < Form1->View().CheckListBox1->count(); ++i) out << Form1->View().CheckListBox1->item(i)->text();
  return out;
}

// A row's name as the name edit dialog leaves it, its recording kept (the
// night's EditRow; the list only shows it). False when the row shows no track.
inline bool RenameRow(int row, const QString& name) {
  const int t = Form1->night().TrackOfExistingRow(row);
  return t >= 0 &&
         Form1->night().EditRow(row, Form1->night().Table().Entries[static_cast<std::size_t>(t)].SourcePath,
                                ts::TypedNameToSjis(name));
}

// The items of a drop-down list, in order.
inline QStringList ComboItems(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// The texts the main window's status bar shows while the object lives, in
// order (a cleared status bar is not counted).
struct StatusLog {
  QStringList texts;
  QMetaObject::Connection c;
  StatusLog() {
    c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [this](const QString& t) {
      if (!t.isEmpty()) texts << t;
    });
  }
  ~StatusLog() { QObject::disconnect(c); }
  StatusLog(const StatusLog&) = delete;
  StatusLog& operator=(const StatusLog&) = delete;
};

}  // namespace ts::test

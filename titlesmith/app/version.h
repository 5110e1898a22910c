#pragma once
// The about box: name and version, the contact and support addresses (both
// open when clicked), and the check for a newer version when the box is
// shown.
#include <QPoint>
#include <QString>

#include "app/form_base.h"

class QFrame;
class QLabel;

namespace ts {
class HttpClient;
enum class HttpCmd;

// Where the latest version's text is asked for, and the two addresses the
// box shows.
inline const QString kVersionAddress = QStringLiteral("http://www.kirivox.example/getver.cgi");
inline const QString kContactAddress = QStringLiteral("renamer@kirivox.example");
inline const QString kSupportAddress = QStringLiteral("http://www.kirivox.example/");
}  // namespace ts

class TForm4 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* Label1;  // name and version, set by the settings load
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;  // contact mail address
  QLabel* Label6;
  QLabel* Label7;  // support site
  QLabel* Label5;
  ts::HttpClient* NMHTTP1;  // the version check; the answer is kept in memory

  // Where a newer-version prompt is placed; set by the main window's menu
  // each time the box is opened from it.
  QPoint PromptPosition;
  // Whether showing the box asks for the latest version (the guide settings'
  // automatic download of past guides); set by the main window's menu.
  bool CheckForNewerVersion = false;
  // The address the version check asks (tests point it at their own server).
  QString VersionAddress = ts::kVersionAddress;

  // Starts the version check; runs each time the box is shown.
  void FormShow();
  void NMHTTP1Success(ts::HttpCmd cmd);
  void Label4Click();
  void Label7Click();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace ts {
// The main window's "バージョン情報(&A)": the prompt goes to the main window's
// left + 120, top + 150; then the box is shown modally, asking for the latest
// version when checkForNewerVersion is on.
void ShowAboutBox(QWidget& mainWindow, TForm4& box, bool checkForNewerVersion);
}  // namespace ts

#pragma once
// The main window as the code of its handlers in the subsystem folders sees
// it: the controls under their designer names, the window they sit in, and
// the state of the window's own work (the bulk download, the encoder
// component's events). The night's state is not here: it is the Night's
// (recordings/night.h), which the window holds beside its view; so is what
// the window is busy with (Night::Busy: a load waiting for its guide, a run).
//
// TForm1 builds its view as the designer's setup would, keeps it private and
// hands it, with the night, to the subsystems' window code; tests reach the
// controls through TForm1::View(). Nothing here includes a window class, so
// the subsystems depend on the view and the window on them, never both ways.
#include <QString>
#include <filesystem>
#include <string>

#include "gui/encoding/library_window.h"
#include "guide_source/bulk_download.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

namespace ts {

class HttpClient;
class TGogoTea;

struct MainView {
  // The window itself (cursor, repaint, the parent of what it opens).
  QMainWindow* Window = nullptr;

  // Controls, in the order of the window description.
  QLabel* Label1 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button6 = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button8 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button9 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button3 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QComboBox* ComboBox5 = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QLabel* Label8 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLabel* Label3 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QLabel* Label6 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QLabel* Label7 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QLabel* Panel1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

  QMenuBar* MainMenu1 = nullptr;
  QAction* O1 = nullptr;
  QAction* About1 = nullptr;
  QAction* U1 = nullptr;  // "元に戻す(&U)": undo the newest run
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  HttpClient* NMHTTP1 = nullptr;  // the bulk download
  HttpClient* NMHTTP2 = nullptr;  // the single-guide download of the load
  TGogoTea* GogoTea1 = nullptr;   // the MP3 encoder component of the library path

  // The window's own work.
  bool CloseRequested = false;  // the window was asked to close (and is ending); an encode stops
  BulkDownload Bulk;  // where the bulk download's loop has got to (Bulk.Index); its plan is the night's
  int HoverRow = 0;       // the list row last found under the mouse pointer

  // The status bar's one line of text.
  void SetStatus(const QString& text) const;
  QString StatusText() const;
};

}  // namespace ts

#pragma once
// The main window. Controls keep their designer names and are public, as the
// subsystems' handlers read and write them directly; the control is where its
// option lives.
#include <QMainWindow>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

#include "encoding/output_format.h"
#include "guide_reader/track_table.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

namespace ts {
class HttpClient;
enum class HttpCmd;
class TGogoTea;
}

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, in the order of the window description.
  QLabel* Label1;
  QCheckBox* CheckBox4;
  QComboBox* ComboBox4;
  QPushButton* Button7;
  QPushButton* Button2;
  QPushButton* Button6;
  QListWidget* CheckListBox1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QPushButton* Button8;
  QCheckBox* CheckBox1;
  QPushButton* Button9;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button3;
  QGroupBox* GroupBox1;
  QComboBox* ComboBox5;
  QLabel* Label4;
  QComboBox* ComboBox1;
  QLabel* Label8;
  QComboBox* ComboBox2;
  QLabel* Label3;
  QCheckBox* CheckBox5;
  QGroupBox* GroupBox2;
  QLabel* Label5;
  QLineEdit* Edit3;
  QCheckBox* CheckBox3;
  QLabel* Label6;
  QLineEdit* Edit2;
  QCheckBox* CheckBox2;
  QLabel* Label7;
  QComboBox* ComboBox3;
  QLabel* Panel1;
  QStatusBar* StatusBar1;

  QMenuBar* MainMenu1;
  QAction* O1;
  QAction* About1;
  QAction* U1;  // "元に戻す(&U)": undo the newest run
  QMenu* PopupMenu1;
  QAction* N1;
  ts::HttpClient* NMHTTP1;  // the bulk download
  ts::HttpClient* NMHTTP2;  // the single-guide download of the load
  ts::TGogoTea* GogoTea1;   // the MP3 encoder component of the library path

  // Program-wide state that lives with the main window.
  ts::TrackTable TrackTable;
  std::filesystem::path GuideFolder;  // folder the guides are looked for in; ends with the separator
  std::string GuideBaseUrl;           // address the single-guide download fetches from
  bool DownloadBusy = false;
  bool CloseRequested = false;  // the window was asked to close (and is ending); an encode stops
  int BulkIndex = 0;  // the channel (item of ComboBox1) the bulk download fetches; 0 outside it
  QString SeparatorPad = QStringLiteral(" ");
  int PastDateCount = 0;
  int HoverRow = 0;  // the list row last found under the mouse pointer
  // The MPEG Layer-3 output format of both encoders.
  ts::MpegLayer3WaveFormat OutputFormat = ts::StartupOutputFormat();

  // The codec path (encoding/acm_window): the track's recording to an MP3
  // file in folder, named after the track. True once the file is complete.
  bool AcmEncode(const std::filesystem::path& folder, int track);
  // The recording resampled to rate into its ".tmp.wav", then encoded.
  bool AcmResample(const ts::WaveFormatEx& header, std::uint32_t rate, const std::filesystem::path& folder,
                   int track);
  // True for 0; otherwise shows the code's message and returns false.
  bool CheckAcmResult(unsigned code);
  // The library path (encoding/library_window): the track's recording to
  // folder + row text with ".mp3". True when no error event came.
  bool LibraryEncode(const std::filesystem::path& folder, const std::string& rowText, int track);

  // The status bar's one line of text.
  void SetStatus(const QString& text);
  QString StatusText() const;

  // Handlers, named after control and event. Those of a subsystem delegate
  // to that subsystem's code.
  void FormCreate();
  void FormShow();
  void FormCloseQuery();
  void HandleDroppedFiles(const QStringList& paths);

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void ComboBox1Change();
  void ComboBox2Change();
  void ComboBox3Change();
  void ComboBox5Change();
  void CheckBox2Click();
  void Edit1Exit();
  void CheckListBox1DblClick();
  void CheckListBox1MouseMove(int y);
  void N1Click();
  void O1Click();
  void About1Click();
  void U1Click();
  void NMHTTP1Success(ts::HttpCmd cmd);
  void NMHTTP1Failure(ts::HttpCmd cmd);
  void NMHTTP1AuthenticationNeeded();
  void NMHTTP2Success(ts::HttpCmd cmd);
  void NMHTTP2Failure(ts::HttpCmd cmd);
  void GogoTea1Progress(QObject* Sender, int nowFrames, int AllFrames);
  void GogoTea1Error(QObject* Sender, int ErrorCode);
  void GogoTea1Finish(QObject* Sender, bool IsAborted);

 signals:
  // Every drop on the window, just before HandleDroppedFiles gets its paths.
  void FilesDropped(const QStringList& paths);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void AcceptDropsEverywhere();
  bool shownOnce_ = false;
};

// The program-wide windows, created once at start in this order.
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
extern TForm4* Form4;
extern TForm5* Form5;
extern TForm6* Form6;
extern TForm7* Form7;

// Creates the seven windows in order into Form1 … Form7 (program start, and
// tests that need the whole program). DestroyForms() deletes them again.
void CreateForms();
void DestroyForms();

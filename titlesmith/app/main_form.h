#pragma once
// The main window, the view of one night's work. It holds the night (the
// application object, recordings/night.h) and its own view: the controls
// under their designer names with the state of the window's own work
// (app/main_view.h), both private. Its handlers, named after control and
// event, read the controls into the night's choices, call the night or a
// subsystem's window code with the night and the view, and show the result.
// Tests reach the controls through View() and the night through night().
#include <QMainWindow>
#include <QStringList>
#include <QString>
#include <filesystem>
#include <memory>

#include "app/forms.h"
#include "app/main_view.h"
#include "recordings/night.h"

namespace ts {
enum class HttpCmd;
}

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls and the window's own state, as the designer's setup built them.
  ts::MainView& View() { return view_; }
  const ts::MainView& View() const { return view_; }
  // The night the window shows.
  ts::Night& night() { return *night_; }
  const ts::Night& night() const { return *night_; }

  // A load waits for its guide's download.
  bool DownloadBusy() const { return night_->Busy() == ts::NightWork::GuideLoad; }

  // The codec path on one track's recording into folder, named and tagged as
  // the run plans it with the settings as they are now. True once the file is
  // complete.
  bool AcmEncode(const std::filesystem::path& folder, int track, bool* readAll = nullptr);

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
  ts::MainView view_;
  std::unique_ptr<ts::Night> night_;  // made once the list its rows are exists
  bool shownOnce_ = false;
};

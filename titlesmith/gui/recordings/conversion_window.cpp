#include "gui/recordings/conversion_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "app/errlog.h"
#include "app/main_view.h"
#include "gui/encoding/option.h"
#include "platform_qt/gogo_tea.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "recordings/conversion_run.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/run_progress.h"
#include "recordings/run_journal.h"
#include "gui/recordings/undo_window.h"

namespace ts {

namespace {

// "…を処理中": the panel's text for an item.
QString ProcessingText(const RunItem& item) {
  return PathToQString(item.folder) + FromSjis(item.rowText) + QStringLiteral("を処理中");
}

// While one item encodes (on several workers: while the run lasts): the
// panel names it, the controls that could start another run or change its
// inputs are off, the cursor is the hourglass. Everything returns to how it
// was when the item (the run) is done.
class BusyScope {
 public:
  BusyScope(MainView& form, const RunItem& item) : form_(form) {
    // A long path wraps inside the panel rather than being cut at both ends.
    form.Panel1->setWordWrap(true);
    Name(item);
    form.Panel1->show();
    form.Panel1->raise();
    form.Panel1->repaint();
    for (QWidget* w : std::initializer_list<QWidget*>{form.Button1, form.Button2, form.Button3, form.Button4,
                                                     form.Button5, form.Button6, form.Button8, form.GroupBox1,
                                                     form.GroupBox2, form.CheckBox1, form.Edit1,
                                                     form.CheckListBox1}) {
      widgets_.push_back({w, w->isEnabled()});
      w->setEnabled(false);
    }
    for (QAction* a : {form.O1, form.About1}) {
      actions_.push_back({a, a->isEnabled()});
      a->setEnabled(false);
    }
    form.Window->setCursor(Qt::WaitCursor);
  }
  ~BusyScope() {
    form_.Window->unsetCursor();
    for (const auto& [w, enabled] : widgets_) w->setEnabled(enabled);
    for (const auto& [a, enabled] : actions_) a->setEnabled(enabled);
    form_.Panel1->hide();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  // The panel names another item.
  void Name(const RunItem& item) { form_.Panel1->setText(ProcessingText(item)); }

 private:
  MainView& form_;
  std::vector<std::pair<QWidget*, bool>> widgets_;
  std::vector<std::pair<QAction*, bool>> actions_;
};

// The window's wait while the workers encode: it runs the window's events
// (so the window repaints, moves and answers) until a worker wakes it (an
// item done, the run's progress risen), or the window is asked to close.
// Nothing wakes it at fixed times. A worker only sets a flag and wakes the
// window's thread from its sleep (the event dispatcher's wakeUp, made to be
// called from any thread); the window's thread looks at the flag each time
// it is about to sleep. No object crosses from a worker to the window's
// thread, so nothing is made on one thread and freed on the other.
class RunWait final : public QObject {
 public:
  explicit RunWait(MainView& form) : form_(form), dispatcher_(QAbstractEventDispatcher::instance()) {
    form.Window->installEventFilter(this);
    connect(dispatcher_, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (loop_ && woken_.exchange(false)) EndWait();
    });
  }
  ~RunWait() override { form_.Window->removeEventFilter(this); }
  RunWait(const RunWait&) = delete;
  RunWait& operator=(const RunWait&) = delete;

  // From any thread. A wake that comes while no wait is under way is kept
  // for the next one; several before it are one.
  void Wake() {
    if (!woken_.exchange(true)) dispatcher_->wakeUp();
  }

  // On the window's thread: returns once woken since the last wait ended.
  void Wait() {
    if (woken_.exchange(false) || quitting_) return;
    QEventLoop loop;
    loop_ = &loop;
    endedByUs_ = false;
    // A wake between the look above and the loop's start is seen when the
    // loop first goes to sleep.
    loop.exec();
    loop_ = nullptr;
    // The application quitting ends every event loop at once and no loop
    // runs again: the run then ends as a close ends it.
    if (!endedByUs_) quitting_ = true;
  }
  bool Quitting() const { return quitting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The close handler runs after this and marks the close before the wait
    // returns.
    if (watched == form_.Window && event->type() == QEvent::Close) EndWait();
    return false;
  }

 private:
  void EndWait() {
    if (!loop_) return;
    endedByUs_ = true;
    loop_->quit();
  }

  MainView& form_;
  QAbstractEventDispatcher* dispatcher_;
  std::atomic<bool> woken_{false};
  QEventLoop* loop_ = nullptr;
  bool endedByUs_ = false;
  bool quitting_ = false;
};

// How the run converts: the encode check box and the name rule of the main
// window, the rest as the encode settings dialog gave it.
RunSettings RunSettingsFrom(const MainView& form, const EncodeSettingsValue& chosen) {
  RunSettings s;
  s.encode = form.CheckBox1->isChecked();
  s.path = chosen.library ? EncodePath::Library : EncodePath::Codec;
  s.deleteSource = chosen.deleteSource;
  s.rule = NameRuleFromForm(form);
  s.format = chosen.format;
  s.resample = chosen.resample;
  s.form = chosen.form;
  return s;
}

}  // namespace

RunSettings RunSettingsNow(const MainView& form) { return RunSettingsFrom(form, EncodeSettingsOfDialog()); }

void RunConversionOnForm(Night& night, MainView& form, TForm3& errorLog) {
  errorLog.Clear();
  if (const auto missing = night.RowWithoutRecording()) {
    CurrentPrompts().Message(FromSjis(night.Rows().Text(*missing)) +
                             QStringLiteral(" の変換元ファイルが指定されていません。"));
    return;
  }

  const EncodeSettingsValue chosen = EncodeSettingsOfDialog();
  const RunSettings settings = RunSettingsFrom(form, chosen);
  const std::vector<RunItem> items = night.Plan(settings);

  // The undo menu item stays off while the run lasts.
  const UndoMenuOffDuringRun undoOff(night, form);
  // Encodes go to as many workers as the encode settings say (one is a
  // worker too), with the encoders that touch no widget (the command line's,
  // in the window's texts), while this thread runs the window's events.
  PlainRunEncoder encoder(form.GogoTea1->Library());
  encoder.UseWindowTexts(true);
  RunWait wait(form);
  std::optional<BusyScope> busy;
  if (settings.encode && !items.empty()) busy.emplace(form, items.front());

  RunRequest request;
  request.jobs = chosen.jobs;
  request.runsFolder = RunsFolder();
  request.runner = "window";
  // A close of the main window stops the encodes under way (each leaves
  // nothing at its destination) and takes no further item.
  request.callbacks.shouldStop = [&] { return form.CloseRequested || wait.Quitting(); };
  request.callbacks.waiting = [&] { wait.Wait(); };
  request.callbacks.wake = [&] { wait.Wake(); };
  // What an item's encoder said is shown once it and those before it are
  // done, on this thread; the panel names the first item not yet reported.
  std::size_t reported = 0;
  request.callbacks.itemDone = [&](const RunItem&, const ItemOutcome& outcome) {
    if (busy && ++reported < items.size()) busy->Name(items[reported]);
    for (const std::string& m : outcome.messages) CurrentPrompts().Message(QString::fromStdString(m));
  };
  request.progress = [&](const RunProgress::Snapshot& now) {
    form.SetStatus(QString::fromStdString(RunProgressText(now)));
  };
  const NightRunResult result = night.Run(items, settings, encoder, request);
  busy.reset();
  // A close during an encode ends the program: no summary, no log window.
  if (form.CloseRequested || result.stopped) return;

  for (const std::string& line : result.log) errorLog.AppendLine(QString::fromStdString(line));
  if (!result.journalProblem.empty())
    errorLog.AppendLine(QStringLiteral("この実行は元に戻せません (記録を書けません: ") +
                        QString::fromStdString(result.journalProblem) + QStringLiteral(")"));
  form.SetStatus(result.ok ? QStringLiteral("完了") : QString::fromStdString(RunFailedText()));
  errorLog.ShowLog();
}

}  // namespace ts

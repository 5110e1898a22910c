#include "gui/recordings/conversion_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <vector>

#include "app/errlog.h"
#include "app/forms.h"
#include "app/main_view.h"
#include "gui/encoding/acm_window.h"
#include "gui/encoding/library_window.h"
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

// The window's encoders: each writes the item's planned target with the
// run's settings, showing its progress in the window.
class WindowEncoder final : public RunEncoder {
 public:
  explicit WindowEncoder(MainView& form) : form_(form) {}
  // Both encoders show their own message boxes: nothing goes to messages.
  Encoded EncodeCodec(const RunItem& item, const RunSettings& settings, ItemMessages&) override {
    BusyScope busy(form_, item);
    Encoded e;
    e.ok = AcmEncodeItem(form_, item, settings, &e.readAll, &e.why);
    return e;
  }
  Encoded EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages&) override {
    BusyScope busy(form_, item);
    Encoded e;
    e.ok = LibraryEncodeOnForm(form_, item, settings, &e.readAll, &e.why);
    return e;
  }

 private:
  MainView& form_;
};

// The run's items on several workers, with the encoders that touch no
// widget (the command line's, in the window's texts), while this thread
// keeps the window alive: it runs the window's events in slices of 50 ms,
// shows the run's one progress after each, and shows what each item said
// once it and those before it are done. A close of the window stops the
// encodes under way (each leaves nothing at its destination) and starts no
// other; the run returns once every worker has ended.
RunResult RunOnWorkers(Night& night, MainView& form, const std::vector<RunItem>& items, const RunSettings& settings,
                       unsigned workers, RunCallbacks callbacks) {
  RunProgress progress(items);
  // Set on this thread when the run is to end; the workers' encoders look at
  // it between blocks.
  std::atomic<bool> stop{false};
  PlainRunEncoder encoder(form.GogoTea1->Library());
  encoder.ReportTo(&progress);
  encoder.StopWhen(&stop);
  encoder.UseWindowTexts(true);

  BusyScope busy(form, items.front());
  auto showProgress = [&] { form.SetStatus(QString::fromStdString(RunProgressText(progress.Now()))); };
  showProgress();

  // The application quitting ends every event loop at once and no loop runs
  // again: the run then ends as a close ends it.
  bool quitting = false;
  callbacks.shouldStop = [&] {
    if (form.CloseRequested || quitting) stop = true;
    return stop.load();
  };
  callbacks.waiting = [&] {
    QEventLoop slice;
    bool sliceEnded = false;
    QTimer::singleShot(50, &slice, [&] {
      sliceEnded = true;
      slice.quit();
    });
    slice.exec();
    if (!sliceEnded) quitting = true;
    showProgress();
  };
  std::size_t reported = 0;
  const auto showMessages = callbacks.itemDone;
  callbacks.itemDone = [&](const RunItem& item, const ItemOutcome& outcome) {
    progress.Finished(item);
    showProgress();
    if (++reported < items.size()) busy.Name(items[reported]);
    if (showMessages) showMessages(item, outcome);
  };
  const RunResult result = night.Run(items, settings, encoder, RunExecutor::Workers(workers), callbacks);
  showProgress();
  return result;
}

}  // namespace

RunSettings RunSettingsNow(const MainView& form) {
  RunSettings s;
  s.encode = form.CheckBox1->isChecked();
  s.path = Form5 != nullptr && Form5->EncodesWithLibrary() ? EncodePath::Library : EncodePath::Codec;
  s.deleteSource = Form5 != nullptr && Form5->DeletesRecordingAfterEncode();
  s.rule = NameRuleFromForm(form);
  if (Form5 != nullptr) s.format = Form5->OutputFormat;
  s.resample = Form5 != nullptr && Form5->ResamplesOtherRates();
  s.form = ChosenMp3Form(Form5);
  return s;
}

void RunConversionOnForm(Night& night, MainView& form, TForm3& errorLog) {
  errorLog.Clear();
  NightAsShown(night, form);
  if (const auto missing = night.RowWithoutRecording()) {
    CurrentPrompts().Message(FromSjis(night.Rows().Text(*missing)) +
                             QStringLiteral(" の変換元ファイルが指定されていません。"));
    return;
  }

  const RunSettings settings = RunSettingsNow(form);

  // The undo menu item stays off while the run lasts; the journal lets
  // the run be undone (a run that cannot write it goes on all the same).
  const UndoMenuOffDuringRun undoOff(form);
  RunJournalFile journal(RunsFolder(), "window");
  WindowEncoder encoder(form);
  RunCallbacks callbacks;
  callbacks.journal = &journal;
  // A close of the main window while an item encodes stops that encode (the
  // window does it) and takes no further item.
  callbacks.shouldStop = [&form] { return form.CloseRequested; };
  // What an item said beyond its own message boxes (an error that escaped
  // its encoder) is shown once it is done.
  callbacks.itemDone = [](const RunItem&, const ItemOutcome& outcome) {
    for (const std::string& m : outcome.messages) CurrentPrompts().Message(QString::fromStdString(m));
  };
  const std::vector<RunItem> items = night.Plan(settings);
  // Encodes go to as many workers as the encode settings say (and there are
  // items); renames are done one after the other. One worker is the run on
  // the window's own thread: its encoders wait there, processing the
  // window's events, and show their progress item by item.
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(ChosenWorkers(Form5), items.size()));
  const RunResult result =
      settings.encode && workers > 1
          ? RunOnWorkers(night, form, items, settings, workers, callbacks)
          : night.Run(items, settings, encoder, RunExecutor::OneWorker(), callbacks);
  journal.Finish();
  // A close during an encode ends the program: no summary, no log window.
  if (form.CloseRequested || result.stopped) return;

  for (const std::string& line : result.log) errorLog.AppendLine(QString::fromStdString(line));
  if (!journal.Problem().empty())
    errorLog.AppendLine(QStringLiteral("この実行は元に戻せません (記録を書けません: ") +
                        QString::fromStdString(journal.Problem()) + QStringLiteral(")"));
  form.SetStatus(result.ok ? QStringLiteral("完了") : QString::fromStdString(RunFailedText()));
  errorLog.ShowLog();
}

}  // namespace ts

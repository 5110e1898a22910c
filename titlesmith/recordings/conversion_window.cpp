#include "recordings/conversion_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <vector>

#include "app/errlog.h"
#include "app/forms.h"
#include "app/main_view.h"
#include "encoding/acm_window.h"
#include "encoding/library_window.h"
#include "encoding/option.h"
#include "platform_qt/gogo_tea.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "recordings/conversion_run.h"
#include "recordings/list_rows.h"
#include "recordings/night.h"
#include "recordings/run_journal.h"
#include "recordings/undo_window.h"

namespace ts {

namespace {

// While one item encodes: the panel names it, the controls that could start
// another run or change its inputs are off, the cursor is the hourglass.
// Everything returns to how it was when the item is done.
class BusyScope {
 public:
  BusyScope(MainView& form, const RunItem& item) : form_(form) {
    // A long path wraps inside the panel rather than being cut at both ends.
    form.Panel1->setWordWrap(true);
    form.Panel1->setText(PathToQString(item.folder) + FromSjis(item.rowText) + QStringLiteral("を処理中"));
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
    e.ok = AcmEncodeItem(form_, item, settings, &e.readAll);
    return e;
  }
  Encoded EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages&) override {
    BusyScope busy(form_, item);
    Encoded e;
    e.ok = LibraryEncodeOnForm(form_, item, settings, &e.readAll);
    return e;
  }

 private:
  MainView& form_;
};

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
  // One worker: the encoders wait on the window's own thread, processing its
  // events.
  const RunResult result = night.Run(night.Plan(settings), settings, encoder, RunExecutor::OneWorker(), callbacks);
  journal.Finish();
  // A close during an encode ends the program: no summary, no log window.
  if (form.CloseRequested) return;

  for (const std::string& line : result.log) errorLog.AppendLine(QString::fromStdString(line));
  if (!journal.Problem().empty())
    errorLog.AppendLine(QStringLiteral("この実行は元に戻せません (記録を書けません: ") +
                        QString::fromStdString(journal.Problem()) + QStringLiteral(")"));
  form.SetStatus(result.ok ? QStringLiteral("完了") : QString::fromStdString(RunFailedText()));
  errorLog.ShowLog();
}

}  // namespace ts

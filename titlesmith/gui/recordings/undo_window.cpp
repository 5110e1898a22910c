#include "gui/recordings/undo_window.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QMainWindow>
#include <optional>

#include "app/errlog.h"
#include "app/main_view.h"
#include "platform_qt/prompts.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"

namespace ts {

namespace {

// Lives with the main window: the upkeep of the menu item. Whether a run
// is going is the night's to say.
class UndoMenuUpkeep final : public QObject {
 public:
  UndoMenuUpkeep(const Night& night, MainView& form) : QObject(form.Window), night_(night), form_(form) {
    form.Window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A run of titlesmith-cli, or an undo there, may have changed the
    // journals while the window was in the background.
    if (watched == form_.Window && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
      UpdateUndoMenu(night_, form_);
    return false;
  }

 private:
  const Night& night_;
  MainView& form_;
};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Asks before anything is undone, naming the run; true when the user said
// yes (or there is nothing to ask about: the undo then says why it did
// nothing).
bool UserAgreesToUndo(const std::optional<JournalRun>& run) {
  if (!run || RunIsGoing(*run)) return true;
  return CurrentPrompts().Confirm(Text(UndoQuestionText(*run)), QStringLiteral("元に戻す"));
}

}  // namespace

void SetUpUndoMenu(const Night& night, MainView& form) {
  new UndoMenuUpkeep(night, form);
  form.U1->setEnabled(false);  // looked at when the window is first shown
}

void UpdateUndoMenu(const Night& night, MainView& form) {
  form.U1->setEnabled(!night.RunGoing() && HasRunToUndo(RunsFolder()));
}

void UndoLastRunOnForm(Night& night, MainView& form, TForm3& errorLog) {
  if (night.RunGoing()) return;
  // The run asked about is the run undone: one that came meanwhile
  // (titlesmith-cli) is left for the next undo.
  const std::optional<JournalRun> run = night.RunToUndo(RunsFolder());
  if (!UserAgreesToUndo(run)) return;
  const UndoReport report = run ? night.Undo(*run) : UndoReport{};
  form.SetStatus(Text(UndoStatusText(report)));
  UpdateUndoMenu(night, form);
  if (report.outcome == UndoReport::Outcome::NothingToUndo || report.outcome == UndoReport::Outcome::RunGoing)
    return;

  // Each file as titlesmith-cli undo names it: what was put back, then what
  // could not be and why, then the summary.
  errorLog.Clear();
  for (const std::string& line : report.undone) errorLog.AppendLine(Text(line));
  for (const std::string& line : report.notUndone) errorLog.AppendLine(Text(line));
  errorLog.AppendLine(Text(report.closing));
  errorLog.ShowLog();
}

void ChangeHourOnForm(Night& night, MainView& form) {
  // While a run goes the night keeps its hour, and the list shows it.
  if (!night.ChangeHour(ChosenHour(form), NameRuleFromForm(form))) form.ComboBox2->setCurrentIndex(night.Hour());
}

UndoMenuOffDuringRun::UndoMenuOffDuringRun(const Night& night, MainView& form) : night_(night), form_(form) {
  form.U1->setEnabled(false);
}

UndoMenuOffDuringRun::~UndoMenuOffDuringRun() { UpdateUndoMenu(night_, form_); }

}  // namespace ts

#include "gui/recordings/undo_window.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>

#include "app/errlog.h"
#include "app/main_view.h"
#include "platform_qt/prompts.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"

namespace ts {

namespace {

// Lives with the main window: whether a run is going, and the upkeep of the
// menu item.
class UndoState final : public QObject {
 public:
  explicit UndoState(MainView& form) : QObject(form.Window), form_(form) {
    setObjectName(QStringLiteral("UndoState"));
    form.Window->installEventFilter(this);
  }
  bool runGoing = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A run of titlesmith-cli, or an undo there, may have changed the
    // journals while the window was in the background.
    if (watched == form_.Window && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
      UpdateUndoMenu(form_);
    return false;
  }

 private:
  MainView& form_;
};

UndoState& StateOf(MainView& form) {
  auto* state = form.Window->findChild<UndoState*>(QStringLiteral("UndoState"), Qt::FindDirectChildrenOnly);
  return state ? *state : *new UndoState(form);
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Asks before anything is undone, naming the run; true when the user said
// yes (or there is nothing to ask about: the undo then says why it did
// nothing). A run that came in the meantime (titlesmith-cli) is asked about
// in its turn: the undo takes only the run the user agreed to.
bool UserAgreesToUndo(const std::filesystem::path& folder) {
  std::optional<JournalRun> agreed;
  for (;;) {
    const std::optional<JournalRun> newest = NewestRunToUndo(folder);
    if (!newest || RunIsGoing(*newest)) return true;
    if (agreed && agreed->file == newest->file) return true;
    if (!CurrentPrompts().Confirm(Text(UndoQuestionText(*newest)), QStringLiteral("元に戻す"))) return false;
    agreed = newest;
  }
}

}  // namespace

void SetUpUndoMenu(MainView& form) {
  StateOf(form);
  form.U1->setEnabled(false);  // looked at when the window is first shown
}

void UpdateUndoMenu(MainView& form) {
  form.U1->setEnabled(!StateOf(form).runGoing && HasRunToUndo(RunsFolder()));
}

void UndoLastRunOnForm(Night& night, MainView& form, TForm3& errorLog) {
  if (StateOf(form).runGoing) return;
  if (!UserAgreesToUndo(RunsFolder())) return;
  const UndoReport report = NightAsShown(night, form).Undo(RunsFolder());
  form.SetStatus(Text(UndoStatusText(report)));
  UpdateUndoMenu(form);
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

void ChangeHourOnForm(Night& night, MainView& form) { NightAsShown(night, form).ChangeHour(ChosenHour(form)); }

UndoMenuOffDuringRun::UndoMenuOffDuringRun(MainView& form) : form_(form) {
  StateOf(form).runGoing = true;
  form.U1->setEnabled(false);
}

UndoMenuOffDuringRun::~UndoMenuOffDuringRun() {
  StateOf(form_).runGoing = false;
  UpdateUndoMenu(form_);
}

}  // namespace ts

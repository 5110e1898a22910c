#include "recordings/undo_window.h"

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <optional>

#include "app/errlog.h"
#include "app/main_form.h"
#include "platform/prompts.h"
#include "recordings/list_rows.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"

namespace ts {

namespace {

// Lives with the main window: whether a run is going, the rows' recordings
// after an undo, and the upkeep of the menu item.
class UndoState final : public QObject {
 public:
  explicit UndoState(TForm1& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("UndoState"));
    form.installEventFilter(this);
  }
  bool runGoing = false;
  std::optional<RowPlacement> placement;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A run of titlesmith-cli, or an undo there, may have changed the
    // journals while the window was in the background.
    if (watched == &form_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
      UpdateUndoMenu(form_);
    return false;
  }

 private:
  TForm1& form_;
};

UndoState& StateOf(TForm1& form) {
  auto* state = form.findChild<UndoState*>(QStringLiteral("UndoState"), Qt::FindDirectChildrenOnly);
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

void SetUpUndoMenu(TForm1& form) {
  StateOf(form);
  form.U1->setEnabled(false);  // looked at when the window is first shown
}

void UpdateUndoMenu(TForm1& form) {
  form.U1->setEnabled(!StateOf(form).runGoing && HasRunToUndo(RunsFolder()));
}

void UndoLastRunOnForm(TForm1& form, TForm3& errorLog) {
  UndoState& state = StateOf(form);
  if (state.runGoing) return;
  if (!UserAgreesToUndo(RunsFolder())) return;
  const UndoReport report = UndoNewestRun(RunsFolder());
  const QString status = Text(UndoStatusText(report));
  form.SetStatus(status);
  UpdateUndoMenu(form);
  if (report.outcome == UndoReport::Outcome::NothingToUndo || report.outcome == UndoReport::Outcome::RunGoing)
    return;

  // The recordings are back under the names the rows know them by: the rows
  // keep them, whichever hour is picked next.
  const CheckListRows rows(form.CheckListBox1);
  if (rows.Count() > 0) state.placement = PlacementOfRows(form.TrackTable, ChosenHour(form), rows);

  // Each file as titlesmith-cli undo names it: what was put back, then what
  // could not be and why, then the summary.
  errorLog.Clear();
  for (const std::string& line : report.undone) errorLog.AppendLine(Text(line));
  for (const std::string& line : report.notUndone) errorLog.AppendLine(Text(line));
  errorLog.AppendLine(Text(report.closing));
  errorLog.ShowLog();
}

void ChangeHourOnForm(TForm1& form) {
  UndoState& state = StateOf(form);
  const bool follow = state.placement && PlacementHolds(*state.placement, form.TrackTable);
  if (!follow) state.placement.reset();
  if (follow) MoveRecordingsWithRows(*state.placement, form.TrackTable, ChosenHour(form));
  RefillRecordingList(form);
  if (follow) {
    CheckListRows rows(form.CheckListBox1);
    RestoreCheckMarks(*state.placement, rows);
  }
}

UndoMenuOffDuringRun::UndoMenuOffDuringRun(TForm1& form) : form_(form) {
  UndoState& state = StateOf(form);
  state.runGoing = true;
  state.placement.reset();
  form.U1->setEnabled(false);
}

UndoMenuOffDuringRun::~UndoMenuOffDuringRun() {
  StateOf(form_).runGoing = false;
  UpdateUndoMenu(form_);
}

}  // namespace ts

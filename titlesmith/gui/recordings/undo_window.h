#pragma once
// The main window's "元に戻す(&U)": the newest run that changed files, asked
// about and then undone from its journal (Night::RunToUndo, Night::Undo) once
// the user agrees, the result in the
// error log window and the status bar. The menu item is on while there is a
// run to undo and the night runs none (Night::RunGoing). After an undo the rows keep their recordings, so picking the hour
// the recording really began and pressing 変換 gives them that hour's names.
class TForm3;

namespace ts {

class Night;
struct MainView;

// Sets up the menu item's upkeep (it is looked at again whenever the window
// is shown or becomes active) once the window's controls exist.
void SetUpUndoMenu(const Night& night, MainView& form);

// U1Click: asks first (Prompts), naming the run by its start and the files
// it changed; then every file put back, every one that could not be with its
// reason, and the closing line go to errorLog, as titlesmith-cli undo prints
// them.
void UndoLastRunOnForm(Night& night, MainView& form, TForm3& errorLog);

// Turns the menu item on or off as things stand now.
void UpdateUndoMenu(const Night& night, MainView& form);

// ComboBox2Change: the list rebuilt from the chosen hour; after an undo the
// recordings go with their rows rather than stay on their tracks.
void ChangeHourOnForm(Night& night, MainView& form);

// Held by the convert button's run while it lasts: the menu item is off from
// before the night starts the run until it has ended, then looked at again.
class UndoMenuOffDuringRun {
 public:
  UndoMenuOffDuringRun(const Night& night, MainView& form);
  ~UndoMenuOffDuringRun();
  UndoMenuOffDuringRun(const UndoMenuOffDuringRun&) = delete;
  UndoMenuOffDuringRun& operator=(const UndoMenuOffDuringRun&) = delete;

 private:
  const Night& night_;
  MainView& form_;
};

}  // namespace ts

#pragma once
// Every modal question the program asks goes through Prompts, so that tests
// can script the answers and read what was shown. The program installs
// QtPrompts (real dialogs); tests install ScriptedPrompts.
#include <QPoint>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace ts {

class Prompts {
 public:
  enum class Icon { None, Information, Warning, Error, Question };
  virtual ~Prompts() = default;

  // A message box with only an OK button. An empty caption means the
  // application title.
  virtual void Message(const QString& text, const QString& caption = QString(), Icon icon = Icon::None) = 0;
  // Yes/No confirmation; true for Yes.
  virtual bool Confirm(const QString& text, const QString& caption = QString()) = 0;
  // OK/キャンセル confirmation with the question icon, its top-left corner at
  // topLeft (screen coordinates); true for OK.
  virtual bool ConfirmAt(const QString& text, const QString& caption, QPoint topLeft) = 0;
  // Input box: nullopt when cancelled. masked hides what is typed.
  virtual std::optional<QString> Input(const QString& caption, const QString& label, const QString& initial,
                                       bool masked = false) = 0;
  // Folder chooser: nullopt when cancelled.
  virtual std::optional<QString> ChooseFolder(const QString& title, const QString& start) = 0;
  // Shows a dialog modally and returns its result (QDialog::Accepted / Rejected).
  virtual int ShowModal(QWidget* dialog) = 0;
};

// The prompts the program uses now; never null once the application has started.
Prompts& CurrentPrompts();

// The window that owns every prompt no dialog asks (a prompt is centred on
// its owner): the main window, whichever window is active at that moment
// (often none, after a drop from another program). A modal dialog that is
// open owns the prompts asked while it is. Not owned; forgotten when it is
// destroyed.
void SetPromptOwner(QWidget* mainWindow);
// The owner the next prompt gets.
QWidget* PromptOwner();
// Installs p (not owned) and returns the one it replaces. nullptr restores the
// real dialogs.
Prompts* SetPrompts(Prompts* p);

// Real dialogs on Qt. Tests derive from it to trace or script one kind.
class QtPrompts : public Prompts {
 public:
  void Message(const QString& text, const QString& caption, Icon icon) override;
  bool Confirm(const QString& text, const QString& caption) override;
  bool ConfirmAt(const QString& text, const QString& caption, QPoint topLeft) override;
  std::optional<QString> Input(const QString& caption, const QString& label, const QString& initial,
                               bool masked) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& start) override;
  int ShowModal(QWidget* dialog) override;
};

// For tests: records everything shown and answers from queues (defaults when
// a queue is empty: Confirm false, Input/ChooseFolder cancelled, ShowModal
// runs the dialog's scripted hook if any, else Rejected).
class ScriptedPrompts final : public Prompts {
 public:
  struct Shown {
    QString kind;  // "message", "confirm", "confirm-at", "input", "folder", "modal"
    QString caption;
    QString text;
    QPoint position{};  // where a "confirm-at" was placed
  };
  std::vector<Shown> shown;
  std::deque<bool> confirmAnswers;
  std::deque<std::optional<QString>> inputAnswers;
  std::deque<std::optional<QString>> folderAnswers;
  // Called with the dialog when it would be shown modally; returns the result.
  std::deque<std::function<int(QWidget*)>> modalAnswers;

  void Message(const QString& text, const QString& caption, Icon icon) override;
  bool Confirm(const QString& text, const QString& caption) override;
  // Answers from confirmAnswers too (true for OK).
  bool ConfirmAt(const QString& text, const QString& caption, QPoint topLeft) override;
  std::optional<QString> Input(const QString& caption, const QString& label, const QString& initial,
                               bool masked) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& start) override;
  int ShowModal(QWidget* dialog) override;

  QStringList Messages() const;  // texts of the message boxes, in order
};

// Installs a ScriptedPrompts for the lifetime of the object.
class ScopedPrompts {
 public:
  ScopedPrompts() : previous_(SetPrompts(&prompts)) {}
  ~ScopedPrompts() { SetPrompts(previous_); }
  ScriptedPrompts prompts;
  ScriptedPrompts* operator->() { return &prompts; }

 private:
  Prompts* previous_;
};

}  // namespace ts

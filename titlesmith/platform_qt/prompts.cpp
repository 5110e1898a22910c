/*
 * Asks the user modal questions through Qt dialogs, or records them and answers from queues when a
 * scripted object is installed. Callers reach either one through a single global pointer, where
 * null selects the built-in Qt object. The Qt dialogs take their parent from a shared owner
 * lookup, which prefers an open modal dialog over the registered window. Scripted calls append to
 * shown first, and those that need an answer then take the front of their queue, so answers must
 * be queued in the order of the questions.
 */
#include "platform_qt/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform_qt/screen_place.h"

namespace ts {
namespace {

QtPrompts g_qtPrompts;
// Not owned: an installed object must stay alive until another one, or null, takes its place.
Prompts* g_current = nullptr;

// The scripted prompts use this too, so they record the caption a real box would carry.
QString CaptionOr(const QString& caption) {
  if (!caption.isEmpty()) return caption;
  const QString title = QGuiApplication::applicationDisplayName();
  return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// Becomes null when the window is destroyed, so PromptOwner falls back to the active window
// instead of returning a dangling pointer.
QPointer<QWidget> g_owner;

QWidget* Owner() { return PromptOwner(); }

// The next scripted answer, or a cancel when none is left. The answer is
// moved out whole, so no half-built optional is ever copied.
std::optional<QString> TakeFront(std::deque<std::optional<QString>>& answers) {
  std::optional<QString> answer;
  // A queued nullopt gives the same result as an empty queue, but uses up one entry.
  if (answers.empty()) return answer;
  answer.swap(answers.front());
  answers.pop_front();
  return answer;
}

// Texts shown in a box often carry what came from outside (a server's reply,
// a file's name, a guide's text): they are shown as their characters, never
// as markup, so no image is drawn and no link can be followed.
void ShowAsPlainText(QMessageBox& box, const QString& text) {
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
}

}  // namespace

void SetPromptOwner(QWidget* mainWindow) { g_owner = mainWindow; }

QWidget* PromptOwner() {
  if (QWidget* asking = QApplication::activeModalWidget()) return asking;
  return g_owner ? g_owner.data() : QApplication::activeWindow();
}

Prompts& CurrentPrompts() { return g_current ? *g_current : g_qtPrompts; }

// A null result means the Qt dialogs were in use; passing the result back later restores that
// state, so nested replacements must be undone in reverse order.
Prompts* SetPrompts(Prompts* p) {
  Prompts* previous = g_current;
  g_current = p;
  return previous;
}

void QtPrompts::Message(const QString& text, const QString& caption, Icon icon) {
  QMessageBox box(Owner());
  box.setWindowTitle(CaptionOr(caption));
  ShowAsPlainText(box, text);
  switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool QtPrompts::Confirm(const QString& text, const QString& caption) {
  QMessageBox box(Owner());
  box.setWindowTitle(CaptionOr(caption));
  ShowAsPlainText(box, text);
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::ConfirmAt(const QString& text, const QString& caption, QPoint topLeft) {
  QMessageBox box(Owner());
  box.setWindowTitle(CaptionOr(caption));
  ShowAsPlainText(box, text);
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  // Fixed labels do not depend on a Qt translation being loaded.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
  // A box moved before it is shown stays where it was put instead of being
  // centred on its owner; it is kept wholly on the screen.
  box.move(PlaceOnScreen(QRect(topLeft, box.sizeHint())));
  return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtPrompts::Input(const QString& caption, const QString& label, const QString& initial,
                                        bool masked) {
  QInputDialog dialog(Owner());
  dialog.setWindowTitle(CaptionOr(caption));
  dialog.setLabelText(label);
  // QInputDialog has no text format setting of its own, so it is set on the labels, once
  // setLabelText has filled them.
  for (QLabel* l : dialog.findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
  dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setTextValue(initial);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Accepting an empty field returns an empty string, which callers can tell from the nullopt of a
  // cancel.
  return dialog.textValue();
}

std::optional<QString> QtPrompts::ChooseFolder(const QString& title, const QString& start) {
  const QString dir = QFileDialog::getExistingDirectory(Owner(), title, start, QFileDialog::ShowDirsOnly);
  if (dir.isEmpty()) return std::nullopt;
  return dir;
}

int QtPrompts::ShowModal(QWidget* dialog) {
  // Null, or a widget that is not a QDialog, is not shown and counts as rejected.
  if (auto* d = qobject_cast<QDialog*>(dialog)) return d->exec();
  return QDialog::Rejected;
}

void ScriptedPrompts::Message(const QString& text, const QString& caption, Icon) {
  shown.push_back({QStringLiteral("message"), CaptionOr(caption), text});
}

bool ScriptedPrompts::Confirm(const QString& text, const QString& caption) {
  shown.push_back({QStringLiteral("confirm"), CaptionOr(caption), text});
  if (confirmAnswers.empty()) return false;
  const bool answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

bool ScriptedPrompts::ConfirmAt(const QString& text, const QString& caption, QPoint topLeft) {
  // Records the corner as requested, without the on-screen adjustment. Answers come from the queue
  // Confirm uses, so the two kinds of question share one order.
  shown.push_back({QStringLiteral("confirm-at"), CaptionOr(caption), text, topLeft});
  if (confirmAnswers.empty()) return false;
  const bool answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::Input(const QString& caption, const QString& label, const QString&,
                                              bool masked) {
  shown.push_back({masked ? QStringLiteral("input-masked") : QStringLiteral("input"), CaptionOr(caption), label});
  return TakeFront(inputAnswers);
}

std::optional<QString> ScriptedPrompts::ChooseFolder(const QString& title, const QString&) {
  shown.push_back({QStringLiteral("folder"), title, QString()});
  return TakeFront(folderAnswers);
}

int ScriptedPrompts::ShowModal(QWidget* dialog) {
  shown.push_back({QStringLiteral("modal"), dialog ? dialog->windowTitle() : QString(), QString()});
  if (modalAnswers.empty()) return QDialog::Rejected;
  // Taken off the queue before it runs, so an answer that opens another modal dialog gets the next
  // entry rather than itself.
  auto answer = std::move(modalAnswers.front());
  modalAnswers.pop_front();
  return answer(dialog);
}

QStringList ScriptedPrompts::Messages() const {
  QStringList out;
  for (const auto& s : shown)
    if (s.kind == QLatin1String("message")) out << s.text;
  return out;
}

}  // namespace ts

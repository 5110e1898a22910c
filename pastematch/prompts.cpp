#include "prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace pm {
namespace {

// Error texts carry what a failed step met (clipboard text among it): shown
// as their characters, never as markup.
void ShowPlain(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, MessageCaption(), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

class MessageBoxPrompts final : public Prompts {
 public:
  void Message(const QString& text) override { ShowPlain(QMessageBox::NoIcon, text); }
  void Error(const QString& text) override { ShowPlain(QMessageBox::Critical, text); }
};

MessageBoxPrompts realPrompts;
Prompts* current = nullptr;

}  // namespace

Prompts& CurrentPrompts() { return current ? *current : realPrompts; }

QString MessageCaption() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

ScopedPrompts::ScopedPrompts() : previous_(current) { current = this; }
ScopedPrompts::~ScopedPrompts() { current = previous_; }

}  // namespace pm

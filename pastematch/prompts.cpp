#include "prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace pm {
namespace {

class MessageBoxPrompts final : public Prompts {
 public:
  void Message(const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, MessageCaption(), text, QMessageBox::Ok);
    box.exec();
  }
  void Error(const QString& text) override {
    QMessageBox::critical(nullptr, MessageCaption(), text, QMessageBox::Ok);
  }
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

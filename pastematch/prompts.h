#pragma once
// Every message box Pastematch shows goes through Prompts, so tests can read
// what was shown instead of clicking a dialog away.
#include <QString>
#include <QStringList>

namespace pm {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with an OK button, captioned with the program's name.
  virtual void Message(const QString& text) = 0;
  // An error that escaped a handler; the program keeps running.
  virtual void Error(const QString& text) = 0;
};

// The prompts in use; real message boxes unless a test installed its own.
Prompts& CurrentPrompts();

// No application title is set, so message boxes carry the base name of the
// program file, as the task bar does.
QString MessageCaption();

// Records what would have been shown, for as long as it lives.
class ScopedPrompts final : public Prompts {
 public:
  ScopedPrompts();
  ~ScopedPrompts() override;
  ScopedPrompts(const ScopedPrompts&) = delete;
  ScopedPrompts& operator=(const ScopedPrompts&) = delete;

  void Message(const QString& text) override { messages.append(text); }
  void Error(const QString& text) override { errors.append(text); }

  QStringList messages;
  QStringList errors;

 private:
  Prompts* previous_;
};

}  // namespace pm

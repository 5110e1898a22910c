#include "app/test_hooks.h"

#include <QByteArray>
#include <QStatusBar>
#include <cstdio>
#include <stdexcept>

#include "app/first_picture.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "platform_qt/prompts.h"

namespace ts {
namespace {

void TraceLine(const char* kind, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", kind, text.toUtf8().constData());
  std::fflush(stderr);
}

// The real dialogs, with every message written to standard error first.
class TracingPrompts final : public QtPrompts {
 public:
  void Message(const QString& text, const QString& caption, Icon icon) override {
    TraceLine("message", (caption.isEmpty() ? kApplicationTitle : caption) + QStringLiteral(": ") + text);
    QtPrompts::Message(text, caption, icon);
  }
};

}  // namespace

void ApplyTestHooks() {
  if (!qEnvironmentVariableIsEmpty("TITLESMITH_TEST_TRACE")) {
    static TracingPrompts tracing;
    SetPrompts(&tracing);
    QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged,
                     [](const QString& text) { TraceLine("status", text); });
  }
  // The start-up benchmark waits for the first picture of the main window.
  if (!qEnvironmentVariableIsEmpty("TITLESMITH_BENCH_READY")) new FirstPictureNotice(*Form1);
  const QByteArray failure = qgetenv("TITLESMITH_TEST_START_FAILURE");
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
}

}  // namespace ts

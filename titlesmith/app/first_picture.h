#pragma once
// Tells on standard error when a window's first picture is on the screen:
// "ready WINDOW-ID OUTER-WIDTH OUTER-HEIGHT", once. The start-up benchmark
// waits for this line, from Titlesmith (TITLESMITH_BENCH_READY) and from its
// bare reference window alike. Header only: the reference program shares
// nothing else with Titlesmith.
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace ts {

class FirstPictureNotice final : public QObject {
 public:
  explicit FirstPictureNotice(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !told_) {
      told_ = true;
      // The paint of the whole window is flushed to the screen before the
      // event loop runs the next queued call.
      QTimer::singleShot(0, this, [this] {
        std::fprintf(stderr, "ready %llu %d %d\n", static_cast<unsigned long long>(window_.winId()),
                     window_.frameGeometry().width(), window_.frameGeometry().height());
        std::fflush(stderr);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& window_;
  bool told_ = false;
};

}  // namespace ts

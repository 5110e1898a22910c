// The reference of the start-up benchmark: a bare QMainWindow of the size
// given (the outer size of Titlesmith's main window), fixed like it, placed
// where Titlesmith's is, telling when its first picture is on the screen as
// Titlesmith does under TITLESMITH_BENCH_READY.
#include <QApplication>
#include <QMainWindow>
#include <cstdlib>

#include "app/first_picture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int width = argc > 2 ? std::atoi(argv[1]) : 528;
  const int height = argc > 2 ? std::atoi(argv[2]) : 390;
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare window"));
  window.setFixedSize(width, height);
  window.move(192, 107);
  new ts::FirstPictureNotice(window);
  window.show();
  return app.exec();
}

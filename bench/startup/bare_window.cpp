// The reference of the start-up benchmark: a bare QMainWindow of the size
// given (the outer size of Titlesmith's main window), fixed like it, placed
// where Titlesmith's is, telling when its first picture is on the screen as
// Titlesmith does under TITLESMITH_BENCH_READY.
//
// With a third argument "label" it shows one label, «ファイルリスト», in the
// font Titlesmith uses (its stand-in for "ＭＳ Ｐゴシック" at 12 pixels): what
// the first Japanese text costs any window, for the benchmark's third line.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdlib>
#include <cstring>

#include "app/first_picture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int width = argc > 2 ? std::atoi(argv[1]) : 528;
  const int height = argc > 2 ? std::atoi(argv[2]) : 390;
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare window"));
  window.setFixedSize(width, height);
  window.move(192, 107);
  if (argc > 3 && std::strcmp(argv[3], "label") == 0) {
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    app.setFont(font);
    (new QLabel(QStringLiteral("ファイルリスト"), &window))->move(9, 30);
  }
  new ts::FirstPictureNotice(window);
  window.show();
  return app.exec();
}

// render-icon-pixels PICTURE.svg OUT-PREFIX SIZE...: a program's icon drawn
// from its SVG picture at each size, written as OUT-PREFIX-SIZE.argb: the
// picture's 32-bit ARGB pixels (QImage::Format_ARGB32, this machine's byte
// order), row after row. The programs make their window icons from these
// pixels as they are, with no image reader: reading any picture file (PNG
// too) makes Qt load every image plugin, its SVG plugin among them, at the
// start. The SVG stays the one picture the icons are made from.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 4) {
    std::fputs("usage: render-icon-pixels PICTURE.svg OUT-PREFIX SIZE...\n", stderr);
    return 2;
  }
  for (qsizetype i = 3; i < args.size(); ++i) {
    bool ok = false;
    const int size = args[i].toInt(&ok);
    if (!ok || size <= 0 || size > 1024) {
      std::fprintf(stderr, "render-icon-pixels: not a size: %s\n", qPrintable(args[i]));
      return 2;
    }
    QImageReader reader(args[1]);
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.size() != QSize(size, size)) {
      std::fprintf(stderr, "render-icon-pixels: cannot draw %s (is Qt's SVG image plugin, libqt6svg6, there?): %s\n",
                   qPrintable(args[1]), qPrintable(reader.errorString()));
      return 1;
    }
    const QString out = QStringLiteral("%1-%2.argb").arg(args[2]).arg(size);
    QFile file(out);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int y = 0; written && y < size; ++y)
      written = file.write(reinterpret_cast<const char*>(image.constScanLine(y)), qint64(size) * 4) == qint64(size) * 4;
    if (!written || !file.flush()) {
      std::fprintf(stderr, "render-icon-pixels: cannot write %s\n", qPrintable(out));
      return 1;
    }
  }
  return 0;
}

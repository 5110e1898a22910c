// render-icon-pixels [--ico FILE.ico] PICTURE.svg OUT-PREFIX SIZE...: a
// program's icon drawn from its SVG picture at each size, written as
// OUT-PREFIX-SIZE.argb: the picture's 32-bit ARGB pixels
// (QImage::Format_ARGB32, this machine's byte order), row after row. The
// programs make their window icons from these pixels as they are, with no
// image reader: reading any picture file (PNG too) makes Qt load every image
// plugin, its SVG plugin among them, at the start. The SVG stays the one
// picture the icons are made from.
// With --ico, the same sizes also go into one Windows icon file, for the
// program file's icon resource (Explorer, the task bar, the Start menu):
// each size as a PNG picture, as icon files have held them since Vista.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QStringList>
#include <QtEndian>
#include <cstdio>

namespace {

void AppendLe16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}

void AppendLe32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

// The icon file: its header, one directory entry per picture, then the
// pictures in the entries' order.
QByteArray IconFile(const QList<QImage>& images) {
  QList<QByteArray> pngs;
  for (const QImage& image : images) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    pngs.append(png);
  }
  QByteArray out;
  AppendLe16(out, 0);  // reserved
  AppendLe16(out, 1);  // an icon, not a cursor
  AppendLe16(out, static_cast<quint16>(images.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (qsizetype i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');  // no palette
    out.append('\0');  // reserved
    AppendLe16(out, 1);   // colour planes
    AppendLe16(out, 32);  // bits per pixel
    AppendLe32(out, static_cast<quint32>(pngs[i].size()));
    AppendLe32(out, offset);
    offset += static_cast<quint32>(pngs[i].size());
  }
  for (const QByteArray& png : pngs) out.append(png);
  return out;
}

bool WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  QString ico;
  if (args.size() > 2 && args[1] == QLatin1String("--ico")) {
    ico = args[2];
    args.remove(1, 2);
  }
  if (args.size() < 4) {
    std::fputs("usage: render-icon-pixels [--ico FILE.ico] PICTURE.svg OUT-PREFIX SIZE...\n", stderr);
    return 2;
  }
  QList<QImage> images;
  for (qsizetype i = 3; i < args.size(); ++i) {
    bool ok = false;
    const int size = args[i].toInt(&ok);
    if (!ok || size <= 0 || size > 256) {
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
    images.append(image);
    const QString out = QStringLiteral("%1-%2.argb").arg(args[2]).arg(size);
    QByteArray pixels;
    for (int y = 0; y < size; ++y)
      pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(size) * 4);
    if (!WriteFile(out, pixels)) {
      std::fprintf(stderr, "render-icon-pixels: cannot write %s\n", qPrintable(out));
      return 1;
    }
  }
  if (!ico.isEmpty()) {
    const QByteArray bytes = IconFile(images);
    if (bytes.isEmpty() || !WriteFile(ico, bytes)) {
      std::fprintf(stderr, "render-icon-pixels: cannot write %s\n", qPrintable(ico));
      return 1;
    }
  }
  return 0;
}

// Program start: the main window, then the data window, then the message
// loop until the main window closes.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <exception>
#include <memory>

#include "data.h"
#include "main.h"
#include "prompts.h"
#include "window_font.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pm::InstallQtTranslation(app);
  // Both windows show the program's icon, the picture its desktop entry shows.
  // The sizes the build drew from the SVG picture, as their pixels
  // (":/icons/pastematch-32.argb" …), made into the icon as they are: reading
  // a picture file would make Qt load every image plugin at the start.
  QIcon icon;
  const QDir icons(QStringLiteral(":/icons"));
  for (const QString& file : icons.entryList({QStringLiteral("pastematch-*.argb")}, QDir::Files)) {
    const int size = file.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0).toInt();
    const QByteArray pixels = QResource(icons.filePath(file)).uncompressedData();
    if (size <= 0 || pixels.size() != qsizetype(size) * size * 4) continue;
    icon.addPixmap(QPixmap::fromImage(
        QImage(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4, QImage::Format_ARGB32)));
  }
  app.setWindowIcon(icon);
  try {
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    Form1->show();
    const int rc = app.exec();
    Form2 = nullptr;
    Form1 = nullptr;
    return rc;
  } catch (const std::exception& e) {
    pm::CurrentPrompts().Error(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}

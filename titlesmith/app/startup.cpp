#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QResource>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "app/form_base.h"
#include "app/main_form.h"
#include "app/test_hooks.h"
#include "platform_qt/guard.h"

namespace ts {

QStringList& StartLog() {
  static QStringList log;
  return log;
}

namespace {

void InstallQtTranslation(QApplication& app) {
  // Qt's own texts (the standard buttons "はい"/"いいえ", the file dialog,
  // an edit field's menu) speak Japanese like the rest of the program,
  // whatever the desktop's language: Qt's Japanese translation, shipped in
  // "translations" beside the program on Windows, or Qt's own, from Debian's
  // qt6-translations-l10n. Without it they stay English.
  auto* translator = new QTranslator(&app);
  const QString name = QStringLiteral("qtbase_ja");
  if (translator->load(name, QCoreApplication::applicationDirPath() + QStringLiteral("/translations")) ||
      translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

// The icon in the sizes the build drew from the SVG picture, as their pixels
// (":/icons/titlesmith-32.argb" …). Made from the pixels as they are: reading
// a picture file, PNG too, would make Qt load every image plugin, its SVG
// plugin among them, at the start.
QIcon ProgramIcon() {
  QIcon icon;
  const QDir folder(QStringLiteral(":/icons"));
  for (const QString& file : folder.entryList({QStringLiteral("titlesmith-*.argb")}, QDir::Files)) {
    const int size = file.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0).toInt();
    const QByteArray pixels = QResource(folder.filePath(file)).uncompressedData();
    if (size <= 0 || pixels.size() != qsizetype(size) * size * 4) continue;
    icon.addPixmap(QPixmap::fromImage(
        QImage(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4, QImage::Format_ARGB32)));
  }
  return icon;
}

// The picture of the menu bar's overflow button ("»"), drawn as text when it
// is shown (the menu bar asks for it when it is made; the fixed window's
// three menus never need it).
class ExtensionIconEngine final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setPen(QApplication::palette().color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Normal,
                                                  QPalette::ButtonText));
    painter->drawText(rect, Qt::AlignCenter, QStringLiteral("»"));
    painter->restore();
  }
  QIconEngine* clone() const override { return new ExtensionIconEngine; }
};

// The desktop's style, but for two pictures that it reads from PNG files
// (the menu bar's overflow button, the group boxes' frame), which are drawn
// here instead: reading any picture loads every image plugin, the SVG one
// among them, and that alone made a tenth of the start.
class ProgramStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameGroupBox) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    // A rounded frame, a little darker than the window, as the style's own.
    const QColor window = option->palette.color(QPalette::Window);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(window.darker(125));
    painter->setBrush(window.darker(103));
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    painter->restore();
  }
  // The narrow drop-downs (NarrowDropDown): the arrow at the right in the
  // width asked for, the text from the inset asked for up to the arrow.
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    int inset = 0;
    int arrowWidth = 0;
    if (control != CC_ComboBox || !NarrowDropDownOf(widget, &inset, &arrowWidth) ||
        (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
      return QProxyStyle::subControlRect(control, option, part, widget);
    const int frame = 1;
    const QRect box = option->rect;
    const QRect arrow(box.right() - frame - arrowWidth + 1, box.top() + frame, arrowWidth, box.height() - 2 * frame);
    const QRect text(box.left() + frame + inset, box.top() + frame, arrow.left() - box.left() - frame - inset,
                     box.height() - 2 * frame);
    return visualRect(option->direction, box, part == SC_ComboBoxArrow ? arrow : text);
  }
  // Their opened list is a plain list of ten rows, not a menu over the box
  // (the channels' would be as tall as the screen).
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    int inset = 0;
    int arrowWidth = 0;
    if (hint == SH_ComboBox_Popup && NarrowDropDownOf(widget, &inset, &arrowWidth)) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
      return QIcon(new ExtensionIconEngine);
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

// What ProgramStyle draws on: the desktop's own style, but Qt's Fusion style
// where the desktop's is one of Windows' (the Windows platform's, or the
// plain one Qt offers without a desktop): the window's fixed design is laid
// out for Fusion's margins, and Windows' styles draw their own wider frames
// and arrows, leaving the narrow drop-down lists (NarrowDropDown) too little
// room: the channel box would show "40" of "401". nullptr: the desktop's.
QStyle* ProgramBaseStyle() {
  const auto desktop = std::make_unique<QProxyStyle>();
  if (desktop->baseStyle()->name().startsWith(QLatin1String("windows"), Qt::CaseInsensitive))
    return QStyleFactory::create(QStringLiteral("fusion"));
  return nullptr;
}

}  // namespace

void SetUpApplication(QApplication& app) {
  // The application name is the title that captions the simple message boxes
  // (the display name would be appended to every window title on X11).
  app.setApplicationName(kApplicationTitle);
  // The menu bar stays in the window, as in the window's design (its height
  // is part of the fixed window): no desktop-wide menu bar is looked for.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  app.setStyle(new ProgramStyle(ProgramBaseStyle()));
  InstallFontSubstitutes();
  app.setFont(ProgramFont());
  InstallQtTranslation(app);
  // Every window shows the program's icon (the task bar, the window
  // manager's frame), the picture its desktop entry shows.
  app.setWindowIcon(ProgramIcon());
}

void StartProgram() {
  StartLog().clear();
  CreateForms();
  ApplyTestHooks();
  Form1->show();
}

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication(app);
  int code = 0;
  const bool started = Guarded([&] { StartProgram(); });
  if (started) code = app.exec();
  DestroyForms();
  return started ? code : 0;
}

}  // namespace ts

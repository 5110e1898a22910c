/*
 * Starts the whole program once and checks its main window and dialogs from the outside: start
 * order, sizes, captions, icons, the place and state of the controls, Japanese texts, file drops,
 * error messages and the opening of outside targets. Qt Test runs the slots in the order they are
 * declared, with a _data slot filling the rows of the test of the same name. The tests share the
 * global forms, so one that moves the window or shows a dialog puts it back before the next one
 * runs. The list of described controls is shared as well: the table's data slot fills it and a
 * later test reads it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <memory>
#include <stdexcept>

#include "app/errlog.h"
#include "app/main_form.h"
#include "gui/recordings/list_rows.h"
#include "main_form_texts.h"
#include "app/version.h"
#include "gui/encoding/option.h"
#include "gui/guide_source/past.h"
#include "gui/guide_source/pdf_conf.h"
#include "app/startup.h"
#include "platform_qt/guard.h"
#include "platform_qt/prompts.h"
#include "platform_qt/shell.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // A failed check here makes Qt Test skip the test functions, so none of them reaches for a form
  // that was not created. The application is set up before the program starts because the windows
  // are built with its settings in force.
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    QVERIFY(ts::test::StartProgramShown());
  }
  // Qt Test calls this after the last test, while the QApplication made by QTEST_MAIN is still
  // there. Widgets have to be gone before the application object is.
  void cleanupTestCase() { DestroyForms(); }

  void windowsAreCreatedOnceInOrderBeforeTheMainWindowShows() {
    const QStringList expected{"TForm1", "TForm2", "TForm3", "TForm4", "TForm5", "TForm6", "TForm7", "FormShow"};
    // The lists are compared whole, so a form created twice, out of turn or not at all fails, and
    // so does a FormShow entry logged before TForm7.
    QCOMPARE(ts::StartLog(), expected);
    QCOMPARE(Form1->View().ComboBox5->currentIndex(), 0);
    QCOMPARE(Form1->View().ComboBox5->currentText(), QStringLiteral("現在"));
  }

  void titleAndFixedSize() {
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Kirivox Renamer"));
    QCOMPARE(qApp->applicationName(), QStringLiteral("Kirivox Renamer"));
    // The client area is measured, not the window, whose size also takes in what surrounds that
    // area. The 369 pixels of height agree with the control table below: the status bar starts at
    // 350 and is 19 high.
    QCOMPARE(Form1->centralWidget()->size(), QSize(528, 369));
    // Equal minimum and maximum sizes are what fix the window; the resize further down has no
    // effect because Qt holds a requested size within these two limits.
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    QVERIFY(!(Form1->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    // A resize request leaves the window as it is.
    const QSize before = Form1->size();
    Form1->resize(before + QSize(100, 100));
    QCOMPARE(Form1->size(), before);
  }

  // The program's own picture, drawn (not Qt's blank default), on the main
  // window and every dialog.
  void everyWindowShowsTheProgramsIcon() {
    const QImage icon = Form1->windowIcon().pixmap(QSize(32, 32)).toImage();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(32, 32));
    // A picture, not a blank square: the blue ground, the light tag, the red
    // notes.
    QSet<QRgb> colours;
    // Counts distinct colours through a set. A blank or one-coloured square gives a single entry,
    // so more than three means that something is drawn.
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
    QVERIFY(colours.size() > 3);
    // Pixel (5, 5) lies near the top left corner, on the ground colour, where blue has to outweigh
    // red.
    QVERIFY(icon.pixelColor(5, 5).blue() > icon.pixelColor(5, 5).red());
    // Equal cache keys mean that the dialogs share the main window's icon data. A second icon
    // loaded separately would have another key even if it looked the same.
    for (QWidget* w : QList<QWidget*>{Form3, Form4, Form5, Form6, Form7})
      QCOMPARE(w->windowIcon().cacheKey(), Form1->windowIcon().cacheKey());
    // Pictures drawn at build time in the sizes a window manager asks for,
    // so the start loads no SVG engine or plugin for it.
    const QList<QSize> sizes = Form1->windowIcon().availableSizes();
    for (const int n : {16, 24, 32, 48, 64, 128}) QVERIFY2(sizes.contains(QSize(n, n)), qPrintable(QString::number(n)));
    // On Linux this file names each library mapped into the process, so the check covers whatever
    // has been loaded up to this moment, by the start or by an earlier test. Where the file cannot
    // be opened the test fails instead of passing unchecked.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("libQt6Svg"));
  }

  void channelListHoldsTheSixtyNineChannels() {
    QComboBox* list = Form1->View().ComboBox1;
    // From 401 to 475 there are 75 numbers; without the six that are left out, 69 remain, at
    // indexes 0 to 68.
    QCOMPARE(list->count(), 69);
    QCOMPARE(list->itemText(0), QStringLiteral("401"));
    QCOMPARE(list->itemText(68), QStringLiteral("475"));
    const QStringList items = ts::test::ComboItems(list);
    for (const char* missing : {"404", "428", "457", "461", "471", "472"})
      QVERIFY2(!items.contains(QLatin1String(missing)), missing);
    // Strictly rising values rule out duplicates as well as a wrong order. An entry that is not a
    // number reads as 0 and so breaks the rise.
    for (int i = 1; i < items.size(); ++i) QVERIFY(items[i - 1].toInt() < items[i].toInt());
    QVERIFY(!list->isEditable());
  }

  // Every control of the main window as the window description gives it:
  // designer name, parent, shown text (a drop-down list's items joined with
  // "|"), place and size (a label takes the size of its text, so only its
  // place counts), hint, enabled and visible state.
  void everyControlMatchesTheWindowDescription_data() {
    // The columns have to be declared in the order in which the row helper streams its values,
    // with the same types, and the test fetches them by these names.
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QWidget*>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("widthMayGrow");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");

    // Emptied first, so that filling the table again would not add the same controls twice and
    // upset the count of 35 checked later.
    described_.clear();
    QWidget* client = Form1->centralWidget();
    QWidget* group1 = Form1->View().GroupBox1;
    QWidget* group2 = Form1->View().GroupBox2;
    QStringList channels;
    // Builds the expected items of ComboBox1 independently of the program. Joined with "|", they
    // form its caption in the table.
    for (int ch = 401; ch <= 475; ++ch)
      if (ch != 404 && ch != 428 && ch != 457 && ch != 461 && ch != 471 && ch != 472) channels << QString::number(ch);
    // Adds one table row and also records the control in described_, so a control given a row here
    // is known to the coverage test without a second list. The defaults stand for the usual case:
    // no hint, enabled and visible.
    auto row = [&](const char* name, QWidget* control, QWidget* parent, const QString& caption, QRect place,
                   const QString& hint = QString(), bool enabled = true, bool visible = true) {
      // The check boxes whose captions the stand-in font draws wider than the
      // designer's font get the room up to the next control.
      const bool grows = control == Form1->View().CheckBox4 || control == Form1->View().CheckBox1;
      QTest::newRow(name) << control << parent << caption << place << grows << hint << enabled << visible;
      described_ << control;
    };
    // The zero width is the mark by which the test knows a label and compares its position only.
    auto at = [](int x, int y) { return QRect(x, y, 0, 0); };  // a label: its place only
    row("Label1", Form1->View().Label1, client, "ファイルリスト", at(9, 11));
    row("CheckBox4", Form1->View().CheckBox4, client, "D&&Dでソート", QRect(88, 8, 81, 17));
    row("ComboBox4", Form1->View().ComboBox4, client, "CSV形式で|区切り文字で|スペースで|タブ区切りで|ファイル名のまま|区切りなし",
        QRect(196, 6, 89, 20));
    row("Button7", Form1->View().Button7, client, "コピー", QRect(289, 8, 75, 17));
    row("Button2", Form1->View().Button2, client, "全て選択", QRect(368, 8, 75, 17));
    row("Button6", Form1->View().Button6, client, "全て解除", QRect(448, 8, 75, 17));
    row("CheckListBox1", Form1->View().CheckListBox1, client, QString(), QRect(9, 29, 512, 161), "WAVファイルを番組順に");
    row("Label2", Form1->View().Label2, client, "番組表のパス", at(9, 195));
    row("Edit1", Form1->View().Edit1, client, QString(), QRect(9, 211, 272, 20), "PDFファイルのある場所を指定");
    row("Button1", Form1->View().Button1, client, "参照", QRect(288, 210, 57, 22));
    row("Button8", Form1->View().Button8, client, "設定", QRect(350, 210, 57, 22));
    row("CheckBox1", Form1->View().CheckBox1, client, "MP3にエンコード", QRect(415, 213, 105, 17));
    row("Button9", Form1->View().Button9, client, "PDFを開く", QRect(449, 240, 75, 25), QString(), false);
    row("Button4", Form1->View().Button4, client, "ダウンロード", QRect(449, 267, 75, 25));
    row("Button5", Form1->View().Button5, client, "クリア", QRect(449, 294, 75, 25));
    row("Button3", Form1->View().Button3, client, "変換", QRect(449, 321, 75, 25));
    row("GroupBox1", Form1->View().GroupBox1, client, "番組選択", QRect(9, 241, 172, 105));
    row("ComboBox5", Form1->View().ComboBox5, group1, "現在|先週|過去", QRect(12, 24, 73, 20));
    row("Label4", Form1->View().Label4, group1, "の", at(90, 28));
    row("ComboBox1", Form1->View().ComboBox1, group1, channels.join('|'), QRect(106, 24, 42, 20),
        "チャンネル番号を選択してください（番組表があるもののみ）");
    row("Label8", Form1->View().Label8, group1, "を", at(154, 28));
    row("ComboBox2", Form1->View().ComboBox2, group1, QString(), QRect(12, 51, 57, 20));
    row("Label3", Form1->View().Label3, group1, "時間目から", at(76, 56));
    row("CheckBox5", Form1->View().CheckBox5, group1, "自動取り込み機能", QRect(16, 80, 121, 17),
        "ファイル名の番号およびタイムスタンプから自動判別");
    row("GroupBox2", Form1->View().GroupBox2, client, "ファイル名", QRect(184, 240, 257, 105));
    row("Label5", Form1->View().Label5, group2, "拡張子", at(8, 26));
    row("Edit3", Form1->View().Edit3, group2, ".wav", QRect(51, 22, 35, 20));
    row("CheckBox3", Form1->View().CheckBox3, group2, "自動判別", QRect(94, 24, 80, 17));
    row("Label6", Form1->View().Label6, group2, "区切り", at(10, 54));
    row("Edit2", Form1->View().Edit2, group2, "-", QRect(51, 49, 25, 20));
    row("CheckBox2", Form1->View().CheckBox2, group2, "両端にスペースを入れない", QRect(94, 50, 161, 17));
    row("Label7", Form1->View().Label7, group2, "順序", at(14, 79));
    row("ComboBox3", Form1->View().ComboBox3, group2, "歌手/曲名|曲名/歌手", QRect(51, 75, 81, 20));
    // Placed over the file list but hidden at the start, hence the final false.
    row("Panel1", Form1->View().Panel1, client, "エンコード中・・・", QRect(104, 104, 313, 73), QString(), true, false);
    row("StatusBar1", Form1->View().StatusBar1, client, QString(), QRect(0, 350, 528, 19));
  }
  void everyControlMatchesTheWindowDescription() {
    QFETCH(QWidget*, control);
    QFETCH(QWidget*, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(bool, widthMayGrow);
    QFETCH(QString, hint);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QCOMPARE(control->parentWidget(), parent);
    QString text;
    // QAbstractButton covers push buttons and check boxes alike. A control that matches none of
    // these types, such as the status bar, keeps an empty text, which is what its row expects.
    // Button texts come back raw, so an "&&" in the table stays doubled.
    if (auto* b = qobject_cast<QAbstractButton*>(control)) text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(control)) text = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(control)) text = e->text();
    else if (auto* l = qobject_cast<QLabel*>(control)) text = l->text();
    else if (auto* c = qobject_cast<QComboBox*>(control)) {
      text = ts::test::ComboItems(c).join('|');
      QVERIFY(!c->isEditable());  // a fixed list: the user picks, cannot type
    }
    QCOMPARE(text, caption);
    // Three ways to compare: a label by place only, a check box that may grow by place, height and
    // least width, and the other controls by their exact rectangle.
    if (place.width() == 0) {
      QCOMPARE(control->pos(), place.topLeft());
      QVERIFY(!control->size().isEmpty());
    } else if (widthMayGrow) {
      // For example, CheckBox4 starts at x 88 and ComboBox4 at 196, so the box may grow from 81 to
      // 108 pixels wide; at 109 the two rectangles would meet. Hidden siblings do not count as
      // obstacles.
      QCOMPARE(control->pos(), place.topLeft());
      QCOMPARE(control->height(), place.height());
      QVERIFY(control->width() >= place.width());
      // The room it takes is free: no other control of its parent lies there.
      for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling != control && sibling->isVisibleTo(Form1))
          QVERIFY2(!sibling->geometry().intersects(control->geometry()), qPrintable(sibling->metaObject()->className()));
      // QRect::right() is the last column inside the rectangle, so it must stay below the parent's
      // width. CheckBox1, from x 415 in a client area 528 wide, may be at most 113 wide.
      QVERIFY(control->geometry().right() < parent->width());
    } else {
      QCOMPARE(control->geometry(), place);
    }
    QCOMPARE(control->toolTip(), hint);
    QCOMPARE(control->isEnabled(), enabled);
    // Asks whether the control would show along with Form1, so the answer depends on the control
    // and the parents between them, not on the window's own state.
    QCOMPARE(control->isVisibleTo(Form1), visible);
  }

  // Needs the table's data slot to have run before it, since that fills described_. The 35 are 20
  // controls on the client area, 7 in GroupBox1 and 8 in GroupBox2; a new control needs a row
  // there and a higher count here. Only direct children are searched, so the inner widgets of a
  // list or combo box are not asked for.
  void theTableCoversEveryControlOfTheWindow() {
    // Every widget placed on the client area or in a group box is one of the
    // controls of the table above: none is left out.
    QVERIFY(described_.size() == 35);
    for (QWidget* parent : {Form1->centralWidget(), static_cast<QWidget*>(Form1->View().GroupBox1),
                            static_cast<QWidget*>(Form1->View().GroupBox2)})
      for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(described_.contains(child), child->metaObject()->className());
  }

  // Reads the state the program starts with, so no earlier test may leave a box ticked or a list
  // changed.
  void checkBoxesListsAndMenus() {
    QVERIFY(Form1->View().CheckBox4->isChecked());
    QCOMPARE(Form1->View().CheckBox4->text(), QStringLiteral("D&&Dでソート"));
    QVERIFY(Form1->View().CheckBox3->isChecked());
    QVERIFY(!Form1->View().CheckBox1->isChecked());
    QVERIFY(!Form1->View().CheckBox2->isChecked());
    QVERIFY(!Form1->View().CheckBox5->isChecked());
    QCOMPARE(Form1->View().CheckBox5->toolTip(), QStringLiteral("ファイル名の番号およびタイムスタンプから自動判別"));
    QCOMPARE(Form1->View().ComboBox4->count(), 6);
    QCOMPARE(Form1->View().ComboBox4->itemText(4), QStringLiteral("ファイル名のまま"));
    QCOMPARE(Form1->View().ComboBox3->itemText(0), QStringLiteral("歌手/曲名"));
    QCOMPARE(Form1->View().ComboBox3->itemText(1), QStringLiteral("曲名/歌手"));
    QCOMPARE(Form1->View().ComboBox5->count(), 3);
    QCOMPARE(Form1->View().ComboBox2->count(), 0);
    QCOMPARE(Form1->View().CheckListBox1->toolTip(), QStringLiteral("WAVファイルを番組順に"));
    QCOMPARE(Form1->View().O1->text(), QStringLiteral("エンコード設定(&O)"));
    QCOMPARE(Form1->View().About1->text(), QStringLiteral("バージョン情報(&A)"));
    QCOMPARE(Form1->View().N1->text(), QStringLiteral("チャンネルを選択してください。"));
    // CheckBox2 is unticked at this point, and the rule read from the form then pads the separator
    // with one space.
    QCOMPARE(ts::NameRuleFromForm(Form1->View()).separatorPad, std::string(" "));
    // QFont::family() gives the name that was asked for, even when the system draws with a
    // substitute, so this holds on a machine without the font.
    QCOMPARE(Form1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(Form1->font().pixelSize(), 12);
  }

  void dialogsHaveTheirCaptionsAndSizes_data() {
    QTest::addColumn<QWidget*>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    // The cast gives the value the column's exact type, QWidget*; Qt Test does not accept a
    // pointer to the derived class there.
    QTest::newRow("Form3") << static_cast<QWidget*>((Form3)) << "エラーログ" << QSize(381, 269);
    QTest::newRow("Form4") << static_cast<QWidget*>((Form4)) << "バージョン情報" << QSize(286, 132);
    QTest::newRow("Form5") << static_cast<QWidget*>((Form5)) << "エンコード設定" << QSize(255, 248);  // grown by the file form's row and the workers' row
    QTest::newRow("Form6") << static_cast<QWidget*>((Form6)) << "PDF設定" << QSize(402, 349);
    QTest::newRow("Form7") << static_cast<QWidget*>((Form7)) << "日時選択" << QSize(201, 88);
  }
  void dialogsHaveTheirCaptionsAndSizes() {
    QFETCH(QWidget*, dialog);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // The dialogs exist from the start but must still be hidden. Each row hides its dialog again
    // at the end, since the same dialogs are shown by a later test.
    QVERIFY(!dialog->isVisible());
    // Centred on the main window when shown.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Allows a small difference for rounding and window frames: centres 2 pixels apart in both
    // directions add up to 4 and pass, 3 and 2 add up to 5 and fail.
    QVERIFY((dialog->frameGeometry().center() - Form1->frameGeometry().center()).manhattanLength() <= 4);
    dialog->hide();
  }

  // Qt's own texts speak Japanese like the program (SetUpApplication loads
  // Qt's translation): the standard buttons of a question, an edit field's
  // menu, and the file dialog of 参照 (no English word left in it but the
  // access keys).
  void qtsOwnTextsAreJapanese() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));

    // The caller owns the menu that createStandardContextMenu() returns, so the unique_ptr deletes
    // it.
    const std::unique_ptr<QMenu> menu(Form1->View().Edit1->createStandardContextMenu());
    QStringList items;
    // A menu text may carry its shortcut after a tab; only the part before the tab is kept, so
    // that the items can be compared with the plain captions.
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) items << action->text().section(QLatin1Char('\t'), 0, 0);
    for (const char* expected : {"元に戻す(&U)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)"})
      QVERIFY2(items.contains(QString::fromUtf8(expected)), qPrintable(items.join(QLatin1String(", "))));

    QFileDialog dialog(Form1, QStringLiteral("\"番組表のパス\""), QDir::tempPath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A dialog of the desktop's own would have no Qt labels and buttons to search, so Qt's own
    // dialog is forced.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Takes out access keys before the search for Latin words, so "(&Y)" leaves nothing behind.
    // The second pattern needs two letters in a row, so a single letter does not count as an
    // English word.
    static const QRegularExpression accessKey(QStringLiteral("\\(&[A-Z]\\)|&"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    QStringList shown;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      if (label->isVisible()) shown << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (button->isVisible()) shown << button->text() << button->toolTip();
    for (const QString& text : shown)
      QVERIFY2(!QString(text).remove(accessKey).contains(latin), qPrintable(text));
    // Also shows that texts were really collected; with an empty list the loop above would pass
    // without checking anything.
    QVERIFY(shown.contains(QStringLiteral("キャンセル")));
    dialog.hide();
  }

  // With the main window in a corner of the screen, a dialog centred on it
  // would be cut by the screen's edge: it opens wholly on the screen.
  void dialogsOpenWhollyOnTheScreen_data() { dialogsHaveTheirCaptionsAndSizes_data(); }
  void dialogsOpenWhollyOnTheScreen() {
    QFETCH(QWidget*, dialog);
    const QRect area = Form1->screen()->availableGeometry();
    const QPoint before = Form1->pos();
    // In the first place only the window's top left 60 by 40 pixels are on the screen; in the
    // second its left 400 and upper 300 pixels are off it. Both put the window's centre outside
    // the area, so plain centring would cut the dialog.
    for (const QPoint corner : {area.bottomRight() - QPoint(60, 40), area.topLeft() - QPoint(400, 300)}) {
      Form1->move(corner);
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QVERIFY2(area.contains(dialog->frameGeometry()),
               qPrintable(QStringLiteral("at %1,%2").arg(dialog->frameGeometry().x()).arg(dialog->frameGeometry().y())));
      dialog->hide();
    }
    // The later tests use the same window, so it goes back to where it was.
    Form1->move(before);
  }

  void dropsAnywhereReachTheHandlerInOrder_data() {
    QTest::addColumn<QWidget*>("target");
    // An item view gets its drag and drop events through its viewport, so that is the target for
    // the list.
    QTest::newRow("list") << Form1->View().CheckListBox1->viewport();
    QTest::newRow("group box") << static_cast<QWidget*>(Form1->View().GroupBox2);
    QTest::newRow("edit field") << static_cast<QWidget*>(Form1->View().Edit1);
    QTest::newRow("window") << Form1->centralWidget();
  }
  void dropsAnywhereReachTheHandlerInOrder() {
    QFETCH(QWidget*, target);
    QSignalSpy spy(Form1, &TForm1::FilesDropped);
    // Sorting by name would put take10 before take2, so this order shows that the files arrive as
    // dropped. The third name has full-width characters, which must come through unchanged.
    const QStringList paths{"/tmp/rec/take2.wav", "/tmp/rec/take10.wav", "/tmp/rec/ａ表.wav"};
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at(5, 5);
    // The events keep only a pointer to the mime data, which therefore has to outlive them.
    // sendEvent() delivers at once, so the results can be checked without waiting.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // One signal carries the whole drop; neither one signal for each file nor a second one from a
    // parent widget is accepted.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), paths);
  }

  void anErrorInAHandlerIsShownAndTheProgramGoesOn() {
    ts::ScopedPrompts prompts;
    QPushButton button(QStringLiteral("x"), Form1);
    int calls = 0;
    // Qt does not support exceptions that leave a slot, so the guard has to catch them. The second
    // click shows that the connection still works after the first throw, and each throw gives
    // exactly one message.
    ts::ConnectGuarded(&button, &QPushButton::clicked, Form1, [&] {
      ++calls;
      throw std::runtime_error("ファイルを開けません");
    });
    button.click();
    button.click();
    QCOMPARE(calls, 2);
    QCOMPARE(prompts->Messages(), QStringList({"ファイルを開けません", "ファイルを開けません"}));
    QCOMPARE(prompts->shown.front().caption, QStringLiteral("Kirivox Renamer"));
    QVERIFY(Form1->isVisible());
  }

  void menuItemsOpenTheirDialogsThroughPrompts() {
    // Collects what would be shown, so that the modal dialogs do not hold up the test waiting for
    // a user to close them.
    ts::ScopedPrompts prompts;
    Form1->View().O1->trigger();
    Form1->View().About1->trigger();
    // Checked before the entries are read by index; a failed QCOMPARE leaves the function, so a
    // missing entry is not accessed.
    QCOMPARE(prompts->shown.size(), size_t(2));
    QCOMPARE(prompts->shown[0].kind, QStringLiteral("modal"));
    QCOMPARE(prompts->shown[0].caption, QStringLiteral("エンコード設定"));
    QCOMPARE(prompts->shown[1].caption, QStringLiteral("バージョン情報"));
  }

  void shellOpenGoesThroughTheReplaceableOpener() {
    QStringList opened;
    auto previous = ts::SetShellOpener([&](const QString& target) {
      opened << target;
      return target.startsWith(QLatin1String("mailto:"));
    });
    QVERIFY(ts::ShellOpen(QStringLiteral("mailto:someone@example.org"), Form1));
    QVERIFY(!ts::ShellOpen(QStringLiteral("/no/such/guide.pdf"), Form1));
    QCOMPARE(opened, QStringList({"mailto:someone@example.org", "/no/such/guide.pdf"}));
    ts::SetShellOpener(previous);
    // The desktop opener refuses an empty target without asking anyone.
    QVERIFY(!ts::ShellOpen(QString(), Form1));
  }
 private:
  QList<QWidget*> described_;  // the controls of the window description's table
};

// Makes the QApplication that the slots reach as qApp, then runs them. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

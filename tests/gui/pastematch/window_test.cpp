// The two windows on the offscreen platform: pastes from the in-process
// clipboard, the messages read through the prompts seam.
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "data.h"
#include "main.h"
#include "prompts.h"
#include "window_font.h"

namespace {

// Lengths are judged before contents: "ab" against "ac" gives kDifferent, while "A B" against "AB"
// gives kLength. Lengths are counted in bytes, with a full-width character as two.
const QString kSame = QStringLiteral("2つのデータは同じです");
const QString kLength = QStringLiteral("データの長さが違います");
const QString kDifferent = QStringLiteral("異なるデータです");

}  // namespace

// Each test gets new windows and a new prompts recorder, so it begins with the first paste of a
// pair. A press of Button1 moves the clipboard text into Memo1 of the data window, the next press
// fills Memo2 and compares the two boxes, and the result arrives as one message. The comparison
// reads the boxes, not remembered pastes, so edits made in them count.
class PastematchWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<pm::ScopedPrompts> prompts;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;

  void SetOptions(bool removeSpaces, bool convert) {
    form1->CheckBox1->setChecked(removeSpaces);
    form1->CheckBox2->setChecked(convert);
  }
  // Puts text on the clipboard and presses the paste button.
  void Paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    form1->Button1->click();
  }
  // The messages pile up over a test, so a second finished pair adds a second entry.
  QStringList Messages() const { return prompts->messages; }

 private slots:
  void init() {
    prompts = std::make_unique<pm::ScopedPrompts>();
    form1 = std::make_unique<TForm1>();
    form2 = std::make_unique<TForm2>();
    // The program's global pointers borrow the windows; the unique_ptr members own them.
    Form1 = form1.get();
    Form2 = form2.get();
  }
  void cleanup() {
    // The globals are cleared before the windows are destroyed, so they never point at a deleted
    // window.
    Form1 = nullptr;
    Form2 = nullptr;
    form1.reset();
    form2.reset();
    prompts.reset();
    // The clipboard belongs to the whole process, so text left on it would still be there in the
    // next test.
    QGuiApplication::clipboard()->clear();
  }

  void windowsAsDesigned() {
    QCOMPARE(form1->windowTitle(), QStringLiteral("クリップボードベリファイプログラム"));
    // The design size includes the window frame, 8 pixels across and 27 down, so 331 × 147 leaves
    // 323 × 120 for the contents.
    QCOMPARE(form1->size(), QSize(331 - 8, 147 - 27));
    QCOMPARE(form1->Label1->text(), QStringLiteral("2回ペーストすることでその二つが一致しているか判別します"));
    QCOMPARE(form1->Label1->pos(), QPoint(8, 8));
    QCOMPARE(form1->CheckBox1->text(), QStringLiteral("スペースと改行を除去"));
    QCOMPARE(form1->CheckBox1->geometry(), QRect(16, 32, 137, 17));
    // Both options start switched on; tests that do not call SetOptions, such as
    // normalisedTextIsWrittenBack, depend on that.
    QVERIFY(form1->CheckBox1->isChecked());
    QCOMPARE(form1->CheckBox2->text(), QStringLiteral("Kirivox向け文字変換"));
    QCOMPARE(form1->CheckBox2->geometry(), QRect(16, 56, 129, 17));
    QVERIFY(form1->CheckBox2->isChecked());
    QCOMPARE(form1->Button1->text(), QStringLiteral("ペースト"));
    QCOMPARE(form1->Button1->geometry(), QRect(72, 88, 75, 25));
    QCOMPARE(form1->Button2->text(), QStringLiteral("データ表示"));
    QCOMPARE(form1->Button2->geometry(), QRect(168, 88, 75, 25));

    QCOMPARE(form2->windowTitle(), QStringLiteral("貼り付けたデータ"));
    QCOMPARE(form2->size(), QSize(513 - 8, 372 - 27));
    QCOMPARE(form2->Label1->text(), QStringLiteral("データ１"));
    QCOMPARE(form2->Label1->pos(), QPoint(8, 8));
    QCOMPARE(form2->Label2->text(), QStringLiteral("データ２"));
    QCOMPARE(form2->Label2->pos(), QPoint(256, 8));
    QCOMPARE(form2->Memo1->geometry(), QRect(8, 24, 241, 313));
    QCOMPARE(form2->Memo2->geometry(), QRect(256, 24, 241, 313));
    QVERIFY(!form2->Memo1->isReadOnly());
    QCOMPARE(form2->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!form2->isVisible());  // hidden until the data button

    // "ＭＳ Ｐゴシック" at 12 pixels; IPA P Gothic stands in where it is missing.
    const QFontInfo info(form1->CheckBox1->font());
    // QFontInfo tells which font Qt really found, which may differ from the one asked for, hence
    // the two accepted names.
    QVERIFY2(info.family() == QStringLiteral("ＭＳ Ｐゴシック") || info.family() == QStringLiteral("IPAPGothic"),
             qPrintable(info.family()));
    QCOMPARE(info.pixelSize(), 12);
  }

  // Each window opens at its design place where it fits on the screen, and
  // otherwise moved in just enough (at 200 % a 1280 × 1024 screen is
  // 640 × 512 of Qt's pixels; the test's screen is 800 × 600).
  void windowsOpenWhollyOnTheScreen() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
      QWidget* window;
      QRect design;
    } windows[] = {{form1.get(), QRect(430, 367, 331, 147)}, {form2.get(), QRect(337, 245, 513, 372)}};
    for (const auto& [window, design] : windows) {
      const QRect placed(window->pos(), design.size());
      QVERIFY2(area.contains(placed), qPrintable(window->windowTitle()));
      // With the whole 800 × 600 available, the first window fits (430 + 331 = 761, 367 + 147 =
      // 514) and keeps its place. The second would reach 850 and 617, so it has to move to 287,
      // 228.
      if (area.contains(design)) QCOMPARE(placed.topLeft(), design.topLeft());
      else QCOMPARE(placed.topLeft(), pm::FitOnScreen(area, design));
    }
  }
  void fitOnScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("fits") << QRect(100, 300, 331, 147) << QPoint(100, 300);
    // The frame would end at 850 and 617, so it moves back until it touches both edges, at 127,
    // 140.
    QTest::newRow("past the right and bottom") << QRect(337, 245, 513, 372) << QPoint(640 - 513, 512 - 372);
    QTest::newRow("above and left") << QRect(-30, -20, 331, 147) << QPoint(0, 0);
    // Where the frame cannot fit, its top left corner wins and the right and bottom run off the
    // screen.
    QTest::newRow("larger than the screen") << QRect(100, 100, 700, 600) << QPoint(0, 0);
  }
  void fitOnScreen() {
    QFETCH(QRect, frame);
    QFETCH(QPoint, place);
    QCOMPARE(pm::FitOnScreen(QRect(0, 0, 640, 512), frame), place);
  }

  // A text box's menu speaks Japanese like the program.
  void textBoxMenuIsJapanese() {
    // The translation must be in place before the menu is made, because the menu's texts are
    // looked up as it is created.
    pm::InstallQtTranslation(*qApp);
    // createStandardContextMenu hands the menu to the caller, who has to delete it.
    const std::unique_ptr<QMenu> menu(form2->Memo1->createStandardContextMenu());
    QStringList items;
    // Qt puts the shortcut after a tab in the action's text; the part before the tab is the label.
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) items << action->text().section(QLatin1Char('\t'), 0, 0);
    for (const char* expected : {"元に戻す(&U)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)"})
      QVERIFY2(items.contains(QString::fromUtf8(expected)), qPrintable(items.join(QLatin1String(", "))));
  }

  void sameTextIsSameWithAnyOptions_data() {
    QTest::addColumn<bool>("removeSpaces");
    QTest::addColumn<bool>("convert");
    QTest::newRow("both off") << false << false;
    QTest::newRow("spaces only") << true << false;
    QTest::newRow("conversion only") << false << true;
    QTest::newRow("both on") << true << true;
  }
  void sameTextIsSameWithAnyOptions() {
    QFETCH(bool, removeSpaces);
    QFETCH(bool, convert);
    SetOptions(removeSpaces, convert);
    // In Shift-JIS the second byte of 表, ソ and 十 equals the backslash byte, so a conversion that
    // went byte by byte could cut these characters apart. The rest gives both options something to
    // change.
    const QString text = QStringLiteral("表 ソ\\十　A&&B\n\"\"a/b?\n");
    Paste(text);
    QVERIFY(Messages().isEmpty());  // the first paste says nothing
    Paste(text);
    QCOMPARE(Messages(), QStringList{kSame});
  }

  void pairs_data() {
    QTest::addColumn<bool>("removeSpaces");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("space removed") << true << false << "A B" << "AB" << kSame;
    QTest::newRow("full-width space removed") << true << false << "A　B" << "AB" << kSame;
    QTest::newRow("line breaks removed") << true << false << "one\ntwo\r\nthree" << "onetwothree" << kSame;
    // Three bytes against two.
    QTest::newRow("space kept") << false << false << "A B" << "AB" << kLength;
    QTest::newRow("one letter differs") << false << false << "ab" << "ac" << kDifferent;
    QTest::newRow("doubled ampersand") << false << true << "A&&B" << "A&B" << kSame;
    QTest::newRow("slash to full width") << false << true << "a/b" << "a／b" << kSame;
    QTest::newRow("slash kept: one byte against two") << false << false << "a/" << "a／" << kLength;
    QTest::newRow("double quotes to one") << false << true << "x\"\"y" << "x”y" << kSame;
    QTest::newRow("backslash after 表 only") << false << true << "表\\" << "表￥" << kSame;
    // A line break is CR LF, two bytes, whatever the clipboard's own form.
    QTest::newRow("LF and CR LF alike") << false << false << "a\nb" << "a\r\nb" << kSame;
    // "a", CR, LF and "b" make four bytes, as many as "abcd", so the contents decide.
    QTest::newRow("line break counts two bytes") << false << false << "a\nb" << "abcd" << kDifferent;
    // What Shift-JIS cannot hold is compared as itself, never as "?".
    QTest::newRow("é against è") << true << true << "café" << "cafè" << kDifferent;
    QTest::newRow("one emoji against another") << true << true << "😀" << "😃" << kDifferent;
    // If the emoji were turned into "?", this pair would be the same; the length message shows
    // that it is not.
    QTest::newRow("emoji is no question mark") << false << false << "a😀" << "a?" << kLength;
    QTest::newRow("emoji is no converted question mark") << false << true << "a😀" << "a？" << kLength;
    // Removing the spaces leaves "Beyoncé&&Jay", and the conversion then makes one "&" of the two.
    QTest::newRow("same accents, steps around them") << true << true << "Beyoncé && Jay" << "Beyoncé&Jay" << kSame;
  }
  void pairs() {
    QFETCH(bool, removeSpaces);
    QFETCH(bool, convert);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    SetOptions(removeSpaces, convert);
    Paste(first);
    Paste(second);
    // The exact list also proves that the first paste gave no message.
    QCOMPARE(Messages(), QStringList{message});
  }

  void normalisedTextIsWrittenBack() {
    // Traced with both options on: "表\" becomes "表￥", the space and the line break go, "/" becomes
    // "／" and "&&" becomes "&", while the emoji and "é" pass unchanged.
    Paste(QStringLiteral("表\\ a/b\r\n&&😀é"));
    QCOMPARE(form2->Memo1->toPlainText(), QStringLiteral("表￥a／b&😀é"));
    // With both options off the box keeps the paste, line breaks and all;
    // what Shift-JIS cannot hold stays itself.
    SetOptions(false, false);
    Paste(QStringLiteral("x y\nz😀"));
    QCOMPARE(form2->Memo2->toPlainText(), QStringLiteral("x y\nz😀"));
  }

  void twoEmptyPastesAreSame() {
    QGuiApplication::clipboard()->clear();
    // The button is pressed directly, since Paste would first put a text on the clipboard.
    form1->Button1->click();
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);  // something, but no text
    form1->Button1->click();
    QCOMPARE(Messages(), QStringList{kSame});
  }

  // An empty paste still fills the first place of the pair: the next press compares zero bytes
  // with one instead of starting over.
  void emptyPasteCountsAgainstText() {
    QGuiApplication::clipboard()->clear();
    form1->Button1->click();
    Paste(QStringLiteral("a"));
    QCOMPARE(Messages(), QStringList{kLength});
  }

  void textTypedIntoMemo2TakesPart() {
    Paste(QStringLiteral("AB"));
    form2->Memo2->setFocus();
    // The typed "A" leaves the cursor behind it, so the second paste is inserted there and the box
    // holds "AB", equal to Memo1.
    QTest::keyClicks(form2->Memo2, QStringLiteral("A"));
    Paste(QStringLiteral("B"));
    QCOMPARE(form2->Memo2->toPlainText(), QStringLiteral("AB"));
    QCOMPARE(Messages(), QStringList{kSame});
  }

  void pasteReplacesSelectionInMemo2() {
    Paste(QStringLiteral("AB"));
    form2->Memo2->setPlainText(QStringLiteral("xyz"));
    // The paste goes in at the cursor and replaces what is selected; without the selection "xyz"
    // would stay in the box and the texts would differ.
    form2->Memo2->selectAll();
    Paste(QStringLiteral("AB"));
    QCOMPARE(form2->Memo2->toPlainText(), QStringLiteral("AB"));
    QCOMPARE(Messages(), QStringList{kSame});
  }

  void editedMemo1IsComparedAsEdited() {
    Paste(QStringLiteral("AB"));
    // Changes the first text after its paste. Compared as pasted, "AB" against "AC" would give
    // kDifferent.
    form2->Memo1->setPlainText(QStringLiteral("AC"));
    Paste(QStringLiteral("AC"));
    QCOMPARE(Messages(), QStringList{kSame});
  }

  void optionsAreReadAtEachPaste() {
    Paste(QStringLiteral("A B"));  // normalised to "AB"
    // Changing the option does not reach back to the text already in Memo1, so "AB" with two bytes
    // meets "A B" with three.
    form1->CheckBox1->setChecked(false);
    Paste(QStringLiteral("A B"));  // kept as it is
    QCOMPARE(form2->Memo1->toPlainText(), QStringLiteral("AB"));
    QCOMPARE(form2->Memo2->toPlainText(), QStringLiteral("A B"));
    QCOMPARE(Messages(), QStringList{kLength});
  }

  void thirdPressStartsNewPair() {
    Paste(QStringLiteral("first"));
    Paste(QStringLiteral("second"));
    // "first" has five bytes and "second" six, so the length message ends this pair.
    QCOMPARE(Messages(), QStringList{kLength});
    Paste(QStringLiteral("third"));
    QCOMPARE(form2->Memo1->toPlainText(), QStringLiteral("third"));
    // Memo2 is emptied when a new pair starts; otherwise the fourth paste would be added to the
    // old text.
    QCOMPARE(form2->Memo2->toPlainText(), QString());
    QCOMPARE(Messages().size(), 1);  // the third press only takes the text
    Paste(QStringLiteral("third"));
    // The extra brackets keep the comma in the list from splitting the macro's arguments.
    QCOMPARE(Messages(), (QStringList{kLength, kSame}));
  }

  void closingDataWindowKeepsThePair() {
    // The window is opened first so that the close between the two pastes really hides it; the
    // text in its boxes has to outlast that.
    form1->Button2->click();
    Paste(QStringLiteral("AB"));
    form2->close();
    Paste(QStringLiteral("AB"));
    QCOMPARE(Messages(), QStringList{kSame});
  }

  void dataButtonShowsWindowWithoutModality() {
    form1->show();
    form1->Button2->click();
    QVERIFY(form2->isVisible());
    QVERIFY(!form2->isModal());
    // Checks the application as well as the window: a modal window would block form1 and its paste
    // button.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(form1->isEnabled());
    // Later pastes show in the open window.
    Paste(QStringLiteral("shown"));
    QCOMPARE(form2->Memo1->toPlainText(), QStringLiteral("shown"));
    QVERIFY(Messages().isEmpty());
    QVERIFY(prompts->errors.isEmpty());
  }
};

QTEST_MAIN(PastematchWindowTest)
#include "window_test.moc"

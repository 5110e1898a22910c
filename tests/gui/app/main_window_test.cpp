#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <stdexcept>

#include "app/errlog.h"
#include "app/main_form.h"
#include "main_form_texts.h"
#include "app/version.h"
#include "encoding/option.h"
#include "guide_source/past.h"
#include "guide_source/pdf_conf.h"
#include "app/startup.h"
#include "platform/guard.h"
#include "platform/prompts.h"
#include "platform/shell.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    ts::StartProgram();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }
  void cleanupTestCase() { DestroyForms(); }

  void windowsAreCreatedOnceInOrderBeforeTheMainWindowShows() {
    const QStringList expected{"TForm1", "TForm2", "TForm3", "TForm4", "TForm5", "TForm6", "TForm7", "FormShow"};
    QCOMPARE(ts::StartLog(), expected);
    QCOMPARE(Form1->ComboBox5->currentIndex(), 0);
    QCOMPARE(Form1->ComboBox5->currentText(), QStringLiteral("現在"));
  }

  void titleAndFixedSize() {
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Kirivox Renamer"));
    QCOMPARE(qApp->applicationName(), QStringLiteral("Kirivox Renamer"));
    QCOMPARE(Form1->centralWidget()->size(), QSize(528, 369));
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    QVERIFY(!(Form1->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    // A resize request leaves the window as it is.
    const QSize before = Form1->size();
    Form1->resize(before + QSize(100, 100));
    QCOMPARE(Form1->size(), before);
  }

  void channelListHoldsTheSixtyNineChannels() {
    QComboBox* list = Form1->ComboBox1;
    QCOMPARE(list->count(), 69);
    QCOMPARE(list->itemText(0), QStringLiteral("401"));
    QCOMPARE(list->itemText(68), QStringLiteral("475"));
    const QStringList items = ts::test::ComboItems(list);
    for (const char* missing : {"404", "428", "457", "461", "471", "472"})
      QVERIFY2(!items.contains(QLatin1String(missing)), missing);
    for (int i = 1; i < items.size(); ++i) QVERIFY(items[i - 1].toInt() < items[i].toInt());
    QVERIFY(!list->isEditable());
  }

  void controlsHaveTheirCaptionsPlacesAndStates_data() {
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::newRow("Button9") << static_cast<QWidget*>(Form1->Button9) << "PDFを開く" << QRect(449, 240, 75, 25) << false << true;
    QTest::newRow("Button3") << static_cast<QWidget*>(Form1->Button3) << "変換" << QRect(449, 321, 75, 25) << true << true;
    QTest::newRow("Button7") << static_cast<QWidget*>(Form1->Button7) << "コピー" << QRect(289, 8, 75, 17) << true << true;
    QTest::newRow("GroupBox1") << static_cast<QWidget*>(Form1->GroupBox1) << "番組選択" << QRect(9, 241, 172, 105) << true << true;
    QTest::newRow("GroupBox2") << static_cast<QWidget*>(Form1->GroupBox2) << "ファイル名" << QRect(184, 240, 257, 105) << true << true;
    QTest::newRow("Edit3") << static_cast<QWidget*>(Form1->Edit3) << ".wav" << QRect(51, 22, 35, 20) << true << true;
    QTest::newRow("Edit2") << static_cast<QWidget*>(Form1->Edit2) << "-" << QRect(51, 49, 25, 20) << true << true;
    QTest::newRow("CheckListBox1") << static_cast<QWidget*>(Form1->CheckListBox1) << QString() << QRect(9, 29, 512, 161) << true << true;
    QTest::newRow("Panel1") << static_cast<QWidget*>(Form1->Panel1) << "エンコード中・・・" << QRect(104, 104, 313, 73) << true << false;
    QTest::newRow("StatusBar1") << static_cast<QWidget*>(Form1->StatusBar1) << QString() << QRect(0, 350, 528, 19) << true << true;
  }
  void controlsHaveTheirCaptionsPlacesAndStates() {
    QFETCH(QWidget*, control);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QString text;
    if (auto* b = qobject_cast<QPushButton*>(control)) text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(control)) text = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(control)) text = e->text();
    else if (auto* l = qobject_cast<QLabel*>(control)) text = l->text();
    QCOMPARE(text, caption);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isEnabled(), enabled);
    QCOMPARE(control->isVisibleTo(Form1), visible);
  }

  void checkBoxesListsAndMenus() {
    QVERIFY(Form1->CheckBox4->isChecked());
    QCOMPARE(Form1->CheckBox4->text(), QStringLiteral("D&&Dでソート"));
    QVERIFY(Form1->CheckBox3->isChecked());
    QVERIFY(!Form1->CheckBox1->isChecked());
    QVERIFY(!Form1->CheckBox2->isChecked());
    QVERIFY(!Form1->CheckBox5->isChecked());
    QCOMPARE(Form1->CheckBox5->toolTip(), QStringLiteral("ファイル名の番号およびタイムスタンプから自動判別"));
    QCOMPARE(Form1->ComboBox4->count(), 6);
    QCOMPARE(Form1->ComboBox4->itemText(4), QStringLiteral("ファイル名のまま"));
    QCOMPARE(Form1->ComboBox3->itemText(0), QStringLiteral("歌手/曲名"));
    QCOMPARE(Form1->ComboBox3->itemText(1), QStringLiteral("曲名/歌手"));
    QCOMPARE(Form1->ComboBox5->count(), 3);
    QCOMPARE(Form1->ComboBox2->count(), 0);
    QCOMPARE(Form1->CheckListBox1->toolTip(), QStringLiteral("WAVファイルを番組順に"));
    QCOMPARE(Form1->O1->text(), QStringLiteral("エンコード設定(&O)"));
    QCOMPARE(Form1->About1->text(), QStringLiteral("バージョン情報(&A)"));
    QCOMPARE(Form1->N1->text(), QStringLiteral("チャンネルを選択してください。"));
    QCOMPARE(Form1->SeparatorPad, QStringLiteral(" "));
    QCOMPARE(Form1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(Form1->font().pixelSize(), 12);
  }

  void dialogsHaveTheirCaptionsAndSizes_data() {
    QTest::addColumn<QWidget*>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Form3") << static_cast<QWidget*>((Form3)) << "エラーログ" << QSize(381, 269);
    QTest::newRow("Form4") << static_cast<QWidget*>((Form4)) << "バージョン情報" << QSize(286, 132);
    QTest::newRow("Form5") << static_cast<QWidget*>((Form5)) << "エンコード設定" << QSize(255, 204);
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
    QVERIFY(!dialog->isVisible());
    // Centred on the main window when shown.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY((dialog->frameGeometry().center() - Form1->frameGeometry().center()).manhattanLength() <= 4);
    dialog->hide();
  }

  void dropsAnywhereReachTheHandlerInOrder_data() {
    QTest::addColumn<QWidget*>("target");
    QTest::newRow("list") << Form1->CheckListBox1->viewport();
    QTest::newRow("group box") << static_cast<QWidget*>(Form1->GroupBox2);
    QTest::newRow("edit field") << static_cast<QWidget*>(Form1->Edit1);
    QTest::newRow("window") << Form1->centralWidget();
  }
  void dropsAnywhereReachTheHandlerInOrder() {
    QFETCH(QWidget*, target);
    QSignalSpy spy(Form1, &TForm1::FilesDropped);
    const QStringList paths{"/tmp/rec/take2.wav", "/tmp/rec/take10.wav", "/tmp/rec/ａ表.wav"};
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), paths);
  }

  void anErrorInAHandlerIsShownAndTheProgramGoesOn() {
    ts::ScopedPrompts prompts;
    QPushButton button(QStringLiteral("x"), Form1);
    int calls = 0;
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
    ts::ScopedPrompts prompts;
    Form1->O1->trigger();
    Form1->About1->trigger();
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
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

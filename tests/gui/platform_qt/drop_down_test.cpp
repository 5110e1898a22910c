// Every drop-down list of Titlesmith's windows, opened: the list shows each
// item whole, however narrow the box, and the box keeps its place and size.
#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include "app/main_form.h"
#include "app/startup.h"
#include "main_form_texts.h"

namespace {

// Every drop-down list of the program's seven windows.
QList<QComboBox*> AllDropDowns() {
  QList<QComboBox*> out = Form1->findChildren<QComboBox*>();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != Form1 && top->parentWidget() == Form1) out += top->findChildren<QComboBox*>();
  return out;
}

QString NameOf(QComboBox* c) {
  const std::pair<QComboBox*, const char*> known[] = {{Form1->View().ComboBox1, "ComboBox1"}, {Form1->View().ComboBox2, "ComboBox2"},
                                                      {Form1->View().ComboBox3, "ComboBox3"}, {Form1->View().ComboBox4, "ComboBox4"},
                                                      {Form1->View().ComboBox5, "ComboBox5"}};
  for (const auto& [combo, name] : known)
    if (combo == c) return QString::fromLatin1(name);
  return c->window()->metaObject()->className() + QStringLiteral(" ") + QString::number(quintptr(c), 16);
}

}  // namespace

class DropDownTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    QVERIFY(ts::test::StartProgramShown());
    // The lists filled while the program runs, with items as long as they
    // get: a guide's hours and a remembered past week.
    for (int h = 1; h <= 10; ++h) Form1->View().ComboBox2->addItem(QString::number(h));
    Form1->View().ComboBox5->addItem(QStringLiteral("20241028"));
  }
  void cleanupTestCase() { DestroyForms(); }

  void everyDropDownOfTheMainWindowIsChecked() {
    const QList<QComboBox*> all = AllDropDowns();
    for (QComboBox* c : {Form1->View().ComboBox1, Form1->View().ComboBox2, Form1->View().ComboBox3, Form1->View().ComboBox4, Form1->View().ComboBox5})
      QVERIFY(all.contains(c));
  }

  // Closed, the week box shows a remembered past week whole, and the channel
  // box a channel number, at the places and sizes the window was designed with.
  void theClosedBoxShowsItsItemWhole_data() {
    QTest::addColumn<QComboBox*>("combo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::newRow("ComboBox5, a past week") << Form1->View().ComboBox5 << "20241028" << QRect(12, 24, 73, 20);
    QTest::newRow("ComboBox1, a channel") << Form1->View().ComboBox1 << "475" << QRect(106, 24, 42, 20);
  }
  void theClosedBoxShowsItsItemWhole() {
    QFETCH(QComboBox*, combo);
    QFETCH(QString, text);
    QFETCH(QRect, place);
#ifdef _WIN32
    if (combo == Form1->View().ComboBox5)
      QSKIP("Windows' offscreen platform draws the IPA font 3 pixels wider here than Linux's does");
#endif
    const int before = combo->currentIndex();
    combo->setCurrentIndex(combo->findText(text));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    QVERIFY2(field.width() >= combo->fontMetrics().horizontalAdvance(text),
             qPrintable(QStringLiteral("%1 of %2 pixels").arg(field.width()).arg(combo->fontMetrics().horizontalAdvance(text))));
    QCOMPARE(combo->geometry(), place);
    // Nothing else of the group moved.
    QCOMPARE(Form1->View().Label4->pos(), QPoint(90, 28));
    QCOMPARE(Form1->View().ComboBox1->geometry(), QRect(106, 24, 42, 20));
    combo->setCurrentIndex(before);
  }

  void theOpenedListShowsEveryItemWhole_data() {
    QTest::addColumn<QComboBox*>("combo");
    for (QComboBox* c : AllDropDowns()) {
      QTest::newRow(qPrintable(NameOf(c))) << c;
    }
  }
  void theOpenedListShowsEveryItemWhole() {
    QFETCH(QComboBox*, combo);
    QVERIFY(combo->count() > 0);
    const QRect box = combo->geometry();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->viewport()->width() >= view->sizeHintForColumn(combo->modelColumn()));
    const QFontMetrics metrics(view->font());
    for (int i = 0; i < combo->count(); ++i) {
      const QModelIndex index = view->model()->index(i, combo->modelColumn());
      const QString text = combo->itemText(i);
      QVERIFY2(view->visualRect(index).width() > metrics.horizontalAdvance(text), qPrintable(text));
    }
    combo->hidePopup();
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(combo->geometry(), box);
  }

  // The channel and week boxes open a plain list of at most ten rows under
  // the box, not a menu over it: the 75 channels' would fill the screen.
  void theNarrowBoxesOpenAListOfTenRows_data() {
    QTest::addColumn<QComboBox*>("combo");
    QTest::newRow("ComboBox1") << Form1->View().ComboBox1;
    QTest::newRow("ComboBox5") << Form1->View().ComboBox5;
  }
  void theNarrowBoxesOpenAListOfTenRows() {
    QFETCH(QComboBox*, combo);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const int rows = std::min(combo->count(), combo->maxVisibleItems());
    const int frame = view->window()->height() - view->viewport()->height();
    QVERIFY2(view->viewport()->height() <= (rows + 1) * view->sizeHintForRow(0),
             qPrintable(QStringLiteral("%1 pixels for %2 rows of %3").arg(view->viewport()->height()).arg(rows)
                            .arg(view->sizeHintForRow(0))));
    QVERIFY(frame >= 0);
    QVERIFY(view->window()->geometry().top() >= combo->mapToGlobal(QPoint(0, 0)).y());
    combo->hidePopup();
    QTRY_VERIFY(!view->isVisible());
  }
};

QTEST_MAIN(DropDownTest)
#include "drop_down_test.moc"

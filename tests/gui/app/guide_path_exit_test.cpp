// The guide path field is left only when the focus moves to another control
// of the window: its own context menu or a switch to another window and
// back leave the half-typed path as it is.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "app/main_form.h"
#include "app/startup.h"
#include "main_form_texts.h"

namespace {

// A folder ends with the system's own separator once the field is left.
constexpr auto kSeparator = std::filesystem::path::preferred_separator;

enum class Interruption { ContextMenu, WindowSwitch };

void OpenAndCloseTheFieldsContextMenu() {
  // A right click on the field, given to the window as the window system
  // gives it, so that it becomes the context menu request: the field's own
  // standard menu opens as a popup.
  QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, Qt::NoModifier, Form1->View().Edit1->mapTo(Form1, QPoint(10, 5)));
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

void SwitchToAnotherWindowAndBack() {
  QWidget other;
  other.setWindowTitle(QStringLiteral("another program"));
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  QTRY_VERIFY(other.isActiveWindow());
  QVERIFY(!Form1->isActiveWindow());
  other.hide();
  Form1->activateWindow();
  QTRY_VERIFY(Form1->isActiveWindow());
}

}  // namespace

Q_DECLARE_METATYPE(Interruption)

class GuidePathExitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    QVERIFY(ts::test::StartProgramShown());
    Form1->activateWindow();
    QTRY_VERIFY(Form1->isActiveWindow());
  }
  void cleanupTestCase() { DestroyForms(); }

  void init() {
    Form1->View().Edit1->clear();
    Form1->View().Edit1->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(Form1->View().Edit1->hasFocus());
    folderBefore_ = Form1->night().GuideFolder();
  }

  void typingGoesOnAfterAnInterruption_data() {
    QTest::addColumn<Interruption>("interruption");
    QTest::newRow("context menu") << Interruption::ContextMenu;
    QTest::newRow("window switch") << Interruption::WindowSwitch;
  }
  void typingGoesOnAfterAnInterruption() {
    QFETCH(Interruption, interruption);
    QTest::keyClicks(Form1->View().Edit1, QStringLiteral("/tmp/gu"));
    switch (interruption) {
      case Interruption::ContextMenu: OpenAndCloseTheFieldsContextMenu(); break;
      case Interruption::WindowSwitch: SwitchToAnotherWindowAndBack(); break;
    }
    QTRY_VERIFY(Form1->View().Edit1->hasFocus());
    QTest::keyClicks(Form1->View().Edit1, QStringLiteral("ides"));
    QCOMPARE(Form1->View().Edit1->text(), QStringLiteral("/tmp/guides"));
    // The guide folder was not worked out from the half-typed path.
    QCOMPARE(Form1->night().GuideFolder(), folderBefore_);

    // Moving on to the next control leaves the field: the folder gets its
    // separator and becomes the guide folder.
    QTest::keyClick(Form1->View().Edit1, Qt::Key_Tab);
    QVERIFY(!Form1->View().Edit1->hasFocus());
    QCOMPARE(Form1->View().Edit1->text(), QStringLiteral("/tmp/guides") + QDir::separator());
    QCOMPARE(Form1->night().GuideFolder(), std::filesystem::path("/tmp/guides") += kSeparator);
  }

  void aClickOnAnotherControlLeavesTheField() {
    QTest::keyClicks(Form1->View().Edit1, QStringLiteral("/srv/pdf"));
    Form1->View().Edit2->setFocus(Qt::MouseFocusReason);
    QCOMPARE(Form1->View().Edit1->text(), QStringLiteral("/srv/pdf") + QDir::separator());
    QCOMPARE(Form1->night().GuideFolder(), std::filesystem::path("/srv/pdf") += kSeparator);
  }

 private:
  std::filesystem::path folderBefore_;
};

QTEST_MAIN(GuidePathExitTest)
#include "guide_path_exit_test.moc"

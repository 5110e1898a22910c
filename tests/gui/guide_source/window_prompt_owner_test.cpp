// The guide source as the main window runs it: who owns the prompts.
#include "guide_source_window_test.h"

// The real boxes, asked while another program's window is the active one
// (as after a drop from a file manager): every box is owned by the main
// window, so it is centred on it.
void GuideSourceWindowTest::promptsAreOwnedByTheMainWindow() {
  QWidget other;
  other.setWindowTitle(QStringLiteral("another program"));
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QList<QWidget*> owners;
  QStringList titles;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    owners << box->parentWidget();
    titles << box->windowTitle();
    if (auto* input = qobject_cast<QInputDialog*>(box)) {
      input->setTextValue(QStringLiteral("someone"));
      input->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(box)) {
      dialog->accept();
    }
  });
  answer.start(20);

  Form1->NMHTTP1AuthenticationNeeded();
  QCOMPARE(titles.size(), 3);  // the two input boxes and the message after them
  QCOMPARE(titles.mid(0, 2), QStringList({"Authentication required", "Authentication required"}));

  // A guide with a damaged stream, dropped from another program: the
  // failure is said over the main window.
  SelectChannel("401");
  const QString dropped = root_ + kSep + "dropped" + kSep + "guide.pdf";
  {
    using namespace ts::guidepdf;
    const auto S = [](const char* text) { return ts::sjis::FromUtf8(text); };
    std::vector<GuidePage> pages =
        PagesFromHours({{S("1時"), {{S("手元の曲"), S("歌手")}}}}, GuideLayout::Positional, 1, S("以上"));
    GuidePage broken;
    broken.items = {Row(S("壊れた"), S("誰か"))};
    broken.damage = StreamDamage::CorruptData;
    broken.padding = 120;  // long enough to be taken up as a content stream
    pages.insert(pages.begin(), broken);
    const std::string bytes = WriteGuidePdf(pages);
    PutGuide(dropped, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  Form1->HandleDroppedFiles({dropped});
  answer.stop();

  QCOMPARE(owners.size(), 4);
  for (QWidget* owner : owners) QCOMPARE(owner, static_cast<QWidget*>(Form1));
  QCOMPARE(Form1->View().NMHTTP1->HeaderInfo.UserId, QStringLiteral("someone"));
}

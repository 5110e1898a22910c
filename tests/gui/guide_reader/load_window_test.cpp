// The load of a guide that is already on disk, seen from the main window.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_form.h"
#include "gui/recordings/list_rows.h"
#include "main_form_texts.h"
#include "app/startup.h"
#include "guide_pdf_writer.h"
#include "platform_qt/drop_down_list.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"

using namespace ts::guidepdf;

namespace {

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

// Two hours; the footer closes the last row so that every row counts.
std::vector<GuidePage> TwoHourPages(GuideLayout layout) {
  std::vector<GuideHour> hours{
      {S("1時 ポップス"), {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風/雨"), S("歌手C")}}},
      {S("2時 ジャズ"), {{S("表の歌"), S("ソロ十")}, {S("朝"), S("歌手E")}}},
  };
  return PagesFromHours(hours, layout, 1, S("以上"));
}

GuidePdfOptions InLayout(GuideLayout layout) {
  GuidePdfOptions options;
  options.layout = layout;
  return options;
}

}  // namespace

class LoadWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  void WriteGuide(const QString& channel, const std::string& bytes) {
    QVERIFY(WriteFile(std::filesystem::path(dir_.path().toStdString()) / (channel.toStdString() + ".pdf"), bytes));
  }
  void Load(const QString& channel) {
    ts::test::UseGuideFolder(std::filesystem::path(dir_.path().toStdString() + "/"));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText(channel));
    Form1->ComboBox1Change();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    ts::SetUpApplication(*qApp);
    ts::StartProgram();
  }
  void cleanupTestCase() { DestroyForms(); }

  void loadFillsHoursListAndStatus_data() {
    QTest::addColumn<int>("layout");
    QTest::newRow("positional") << int(GuideLayout::Positional);
    QTest::newRow("array") << int(GuideLayout::Array);
  }
  void loadFillsHoursListAndStatus() {
    QFETCH(int, layout);
    GuidePdfOptions options;
    options.layout = GuideLayout(layout);
    WriteGuide("401", WriteGuidePdf(TwoHourPages(options.layout), options));
    ts::ScopedPrompts prompts;
    Form1->View().Button9->setEnabled(false);
    Load("401");
    QVERIFY(prompts->shown.empty());
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox2), QStringList({"1", "2"}));
    QCOMPARE(Form1->View().ComboBox2->currentIndex(), 0);
    // "/" cannot stand in a file name: the finish maps it to its full-width form.
    QCOMPARE(ts::test::ListTexts(), QStringList({"歌手A - 夜空.wav", "歌手B - 海へ.wav", "歌手C - 風／雨.wav",
                                       "ソロ十 - 表の歌.wav", "歌手E - 朝.wav"}));
    for (int i = 0; i < Form1->View().CheckListBox1->count(); ++i)
      QCOMPARE(Form1->View().CheckListBox1->item(i)->checkState(), Qt::Checked);
    QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
    QVERIFY(Form1->View().Button9->isEnabled());
  }

  // Which hour is which: the opened list shows each hour's heading beside its
  // number, and the box's tooltip the chosen hour's; the items, the index and
  // the rows stay as they were.
  void hoursShowTheirHeadings() {
    WriteGuide("403", WriteGuidePdf(TwoHourPages(GuideLayout::Positional)));
    Load("403");
    QComboBox& hours = *Form1->View().ComboBox2;
    QCOMPARE(ts::test::ComboItems(&hours), QStringList({"1", "2"}));
    QCOMPARE(ts::ItemNote(hours, 0), QStringLiteral("1時 ポップス"));
    QCOMPARE(ts::ItemNote(hours, 1), QStringLiteral("2時 ジャズ"));
    QCOMPARE(hours.toolTip(), QStringLiteral("1時 ポップス"));
    hours.setCurrentIndex(1);
    Form1->ComboBox2Change();
    QCOMPARE(hours.toolTip(), QStringLiteral("2時 ジャズ"));
    QCOMPARE(hours.currentText(), QStringLiteral("2"));
    QCOMPARE(ts::test::ListTexts().first(), QStringLiteral("ソロ十 - 表の歌.wav"));

    // The opened list is wide enough for the number and the heading, and
    // draws the heading: its row is not the same picture as a row of the
    // number alone.
    hours.showPopup();
    QAbstractItemView* view = hours.view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QFontMetrics metrics(view->font());
    QVERIFY(view->viewport()->width() >= metrics.horizontalAdvance(QStringLiteral("2　2時 ジャズ")));
    const QRect row0 = view->visualRect(view->model()->index(0, 0));
    const QImage withNote = view->viewport()->grab(row0).toImage();
    ts::SetItemNotes(hours, {QString(), ts::ItemNote(hours, 1)});
    view->viewport()->repaint();
    const QImage without = view->viewport()->grab(row0).toImage();
    QVERIFY(withNote != without);
    hours.hidePopup();
  }

  void namesFollowTheNameControls() {
    WriteGuide("402", WriteGuidePdf(TwoHourPages(GuideLayout::Positional)));
    Form1->View().ComboBox3->setCurrentIndex(1);
    Form1->View().Edit2->setText("_");
    Form1->View().Edit3->setText(".mp3");
    Form1->View().CheckBox2->setChecked(true);
    Load("402");
    QCOMPARE(ts::test::ListTexts().first(), QStringLiteral("夜空_歌手A.mp3"));
    Form1->View().ComboBox3->setCurrentIndex(0);
    Form1->View().Edit2->setText("-");
    Form1->View().Edit3->setText(".wav");
    Form1->View().CheckBox2->setChecked(false);
  }

  void everyLoadForgetsTheRecordings() {
    WriteGuide("403", WriteGuidePdf(TwoHourPages(GuideLayout::Array), InLayout(GuideLayout::Array)));
    ts::TrackTable recorded = Form1->night().Table();
    recorded.Entries.resize(5);
    for (auto& e : recorded.Entries) e.SourcePath = "/rec/take1.wav";
    QVERIFY(Form1->night().TakeTable(recorded, ts::NameRuleFromForm(Form1->View())));
    Load("403");
    QCOMPARE(Form1->night().Table().TrackCount, 5);
    for (int t = 0; t < Form1->night().Table().TrackCount; ++t) QVERIFY(Form1->night().Table().Entries[t].SourcePath.empty());
  }

  void aFailingStreamIsReportedAndTheOthersAreRead() {
    auto pages = TwoHourPages(GuideLayout::Positional);
    GuidePage broken;
    broken.items = {Row(S("壊れた"), S("誰か"))};
    broken.damage = StreamDamage::CorruptData;
    broken.padding = 120;  // long enough to be taken up as a content stream
    pages.insert(pages.begin() + 1, broken);
    WriteGuide("405", WriteGuidePdf(pages));
    ts::ScopedPrompts prompts;
    Load("405");
    QCOMPARE(prompts->Messages(), QStringList({"エラーが発生しました。製作者までご連絡ください。"}));
    QCOMPARE(ts::test::ListTexts().size(), 5);
    QCOMPARE(Form1->StatusText(), QStringLiteral("405チャンネルを読み込みました"));
  }

  void anUnreadableGuideSaysSoAndKeepsTheList() {
    WriteGuide("406", WriteGuidePdf(TwoHourPages(GuideLayout::Positional)));
    Load("406");
    Form1->View().ComboBox2->setCurrentIndex(1);
    Form1->ComboBox2Change();
    const QStringList before = ts::test::ListTexts();
    const std::string firstTitle = Form1->night().Table().Entries.at(0).Title;
    // A guide that is there but cannot be read as a file (a folder of that
    // name): nothing is fetched, and the load ends after the status text.
    QVERIFY(QDir(dir_.path()).mkdir("407.pdf"));
    ts::ScopedPrompts prompts;
    Load("407");
    QCOMPARE(Form1->StatusText(), QStringLiteral("PDFファイルが見つかりません。"));
    // The previous guide stays whole: its hours with the hour chosen, its
    // rows, its first track.
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox2), QStringList({"1", "2"}));
    QCOMPARE(Form1->View().ComboBox2->currentIndex(), 1);
    QCOMPARE(ts::test::ListTexts(), before);
    QCOMPARE(Form1->night().Table().Entries.at(0).Title, firstTitle);
    QVERIFY(prompts->shown.empty());
  }

  // A guide broken before its first stream ends the load with the reason;
  // the rows, hours and tracks of the previous guide stay.
  void aBrokenGuideShowsWhyAndKeepsThePreviousGuide() {
    WriteGuide("408", WriteGuidePdf(TwoHourPages(GuideLayout::Positional)));
    Load("408");
    Form1->View().ComboBox2->setCurrentIndex(1);
    Form1->ComboBox2Change();
    const QStringList before = ts::test::ListTexts();
    const std::vector<int> hourStart = Form1->night().Table().HourStart;
    std::string broken = WriteGuidePdf(TwoHourPages(GuideLayout::Array), InLayout(GuideLayout::Array));
    const std::size_t object = broken.find("4 0 obj");
    QVERIFY(object != std::string::npos);
    broken[object] = 'Z';
    WriteGuide("409", broken);
    ts::ScopedPrompts prompts;
    Load("409");
    QCOMPARE(prompts->Messages(), QStringList({"'Z' is not a valid integer value"}));
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox2), QStringList({"1", "2"}));
    QCOMPARE(Form1->View().ComboBox2->currentIndex(), 1);
    QCOMPARE(ts::test::ListTexts(), before);
    QCOMPARE(Form1->night().Table().HourStart, hourStart);
    QCOMPARE(ts::FromSjis(Form1->night().Table().Entries.at(0).Title), QStringLiteral("夜空"));
  }

  // A channel's guide that gives no track (0 bytes, a server's error page
  // kept as the guide) is not loaded: the status names the file and why, no
  // message asks the user to contact the maker, and the previous guide stays.
  void aGuideWithoutTracksIsNotLoaded_data() {
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    QTest::newRow("0 bytes") << "410" << QByteArray() << "ファイルが空です";
    QTest::newRow("an error page") << "411" << QByteArray("<html>404 Not Found</html>") << "PDFファイルではありません";
    const std::string empty = WriteGuidePdf(PagesFromHours({{S("1時"), {}}}, GuideLayout::Positional, 1));
    QTest::newRow("a track list without a track")
        << "412" << QByteArray(empty.data(), static_cast<qsizetype>(empty.size())) << "曲目の表に曲がありません";
  }
  void aGuideWithoutTracksIsNotLoaded() {
    QFETCH(QString, channel);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    WriteGuide("413", WriteGuidePdf(TwoHourPages(GuideLayout::Positional)));
    Load("413");
    Form1->View().ComboBox2->setCurrentIndex(1);
    Form1->ComboBox2Change();
    const QStringList before = ts::test::ListTexts();
    WriteGuide(channel, bytes.toStdString());
    ts::ScopedPrompts prompts;
    Load(channel);
    QVERIFY(prompts->shown.empty());
    QCOMPARE(Form1->StatusText(),
             channel + QStringLiteral(".pdf は番組表として読み込めませんでした（") + why + QStringLiteral("）。"));
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox2), QStringList({"1", "2"}));
    QCOMPARE(Form1->View().ComboBox2->currentIndex(), 1);
    QCOMPARE(ts::test::ListTexts(), before);
    QCOMPARE(ts::FromSjis(Form1->night().Table().Entries.at(0).Title), QStringLiteral("夜空"));
  }
};

QTEST_MAIN(LoadWindowTest)
#include "load_window_test.moc"

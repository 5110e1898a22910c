// The recording list seen from the main window: drops, the list buttons, the
// clipboard export, the row hint and menu item, the edit dialog and opening a
// recording. Guides are written with the guide writer into a temporary folder
// and loaded as the channel list does.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "app/main_form.h"
#include "main_form_texts.h"
#include "app/startup.h"
#include "guide_pdf_writer.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/shell.h"
#include "platform/sjis.h"
#include "gui/recordings/editform.h"
#include "gui/recordings/list_rows.h"
#include "recordings/recording_list.h"

using namespace ts::guidepdf;

namespace {

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

const QString kSep = QDir::separator();

// Channel 401 of folder A: three hours, eleven tracks, so the list scrolls.
// Hour 3 begins at track 5; its first track has ampersands in both fields.
std::vector<GuideHour> Guide401() {
  return {
      {S("1時 ポップス"), {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風"), S("歌手C")}}},
      {S("2時 ジャズ"), {{S("表の歌"), S("ソロ十")}, {S("朝"), S("歌手E")}}},
      {S("3時 ロック"),
       {{S("Rock&Roll"), S("A&B")},
        {S("曲7"), S("歌手7")},
        {S("曲8"), S("歌手8")},
        {S("曲9"), S("歌手9")},
        {S("曲10"), S("歌手10")},
        {S("曲11"), S("歌手11")}}},
  };
}

std::string GuideOf(const std::vector<GuideHour>& hours) {
  return WriteGuidePdf(PagesFromHours(hours, GuideLayout::Positional, 1, S("以上")));
}

QString CheckMarks() {
  QString out;
  for (int i = 0; i < Form1->View().CheckListBox1->count(); ++i)
    out += Form1->View().CheckListBox1->item(i)->checkState() == Qt::Checked ? '1' : '0';
  return out;
}

const ts::TrackEntry& TrackShownBy(int row) {
  return Form1->night().Table().Entries[ts::TrackOfRow(Form1->night().Table(), ts::ChosenHour(Form1->View()), row)];
}

bool AnyRecording() {
  for (const auto& e : Form1->night().Table().Entries)
    if (!e.SourcePath.empty()) return true;
  return false;
}

int RowCenterY(int row) {
  return Form1->View().CheckListBox1->visualItemRect(Form1->View().CheckListBox1->item(row)).center().y();
}

// A mouse move over the list as the window receives it.
void MoveOverList(int y) {
  QWidget* viewport = Form1->View().CheckListBox1->viewport();
  const QPointF local(20, y);
  QMouseEvent move(QEvent::MouseMove, local, viewport->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
}

// The modal answer of the edit dialog: fills the fields (when given) and
// presses one of its buttons. seen gets the fields as the dialog was opened.
std::function<int(QWidget*)> EditAnswer(QStringList* seen, const QString& source, const QString& name, bool ok) {
  return [=](QWidget* dialog) {
    auto* form = qobject_cast<TForm2*>(dialog);
    if (!form) return int(QDialog::Rejected);
    *seen = {form->Edit1->text(), form->Edit2->text()};
    form->Edit1->setText(source);
    form->Edit2->setText(name);
    (ok ? form->Button1 : form->Button2)->click();
    return form->result();
  };
}

}  // namespace

class RecordingsWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  QString a_, b_, rec_;  // guide folders A and B, the recordings' folder

  QString Rec(const QString& relative) {
    const QString path = rec_ + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.exists()) {
      f.open(QIODevice::WriteOnly);
      f.write("RIFF");
    }
    return QDir::toNativeSeparators(path);
  }
  // Relative to rec_ as the test names files there, with Qt's "/" (the
  // program holds them with the system's own separator).
  QString RelativeToRec(const std::filesystem::path& p) {
    const QString s = QDir::fromNativeSeparators(ts::PathToQString(p));
    return s.startsWith(rec_ + "/") ? s.mid(rec_.size() + 1) : s;
  }
  void LoadFromA(const QString& channel) {
    ts::test::UseGuideFolder(ts::QStringToPath(a_ + kSep));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText(channel));
    Form1->ComboBox1Change();
  }
  void ChooseHour(int hour) {
    Form1->View().ComboBox2->setCurrentIndex(hour);
    Form1->ComboBox2Change();
  }
  void ForgetTheGuide() {
    QVERIFY(Form1->night().TakeTable(ts::TrackTable{}, ts::NameRuleFromForm(Form1->View())));
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    a_ = tmp_.path() + "/guides A";
    b_ = tmp_.path() + "/番組表 B";
    rec_ = tmp_.path() + "/録音 1";
    QVERIFY(QDir().mkpath(a_) && QDir().mkpath(b_) && QDir().mkpath(rec_));
    auto at = [](const QString& folder, const char* name) { return ts::QStringToPath(folder) / name; };
    QVERIFY(WriteFile(at(a_, "401.pdf"), GuideOf(Guide401())));
    // A stale guide of 402 in A: a dropped 402.pdf from B must not load it.
    QVERIFY(WriteFile(at(a_, "402.pdf"), GuideOf({{S("1時 古い"), {{S("古い歌"), S("昔の人")}}}})));
    QVERIFY(WriteFile(at(b_, "402.pdf"),
                      GuideOf({{S("1時 B"), {{S("曲X"), S("歌手X")}, {S("曲Y"), S("歌手Y")}}}})));
    QVERIFY(WriteFile(at(b_, "401.pdf"), GuideOf({{S("1時 B401"), {{S("新しい歌"), S("新人")}}}})));
    QVERIFY(WriteFile(at(b_, "guide.pdf"), GuideOf({{S("1時 ?"), {{S("x"), S("y")}}}})));
    // Saved by a browser in capitals: still the guide of 403.
    QVERIFY(WriteFile(at(b_, "403.PDF"), GuideOf({{S("1時 大文字"), {{S("曲Z"), S("歌手Z")}}}})));
    ts::SetUpApplication(*qApp);
    QVERIFY(ts::test::StartProgramShown());
  }
  void cleanupTestCase() { DestroyForms(); }

  // Every test starts from the program's option defaults and channel 401 of
  // folder A freshly loaded (which also forgets every recording).
  void init() {
    ts::SetShellOpener({});
    Form1->View().CheckListBox1->setEnabled(true);
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().CheckBox4->setChecked(true);
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox2->setChecked(false);
    Form1->View().ComboBox3->setCurrentIndex(0);
    Form1->View().ComboBox4->setCurrentIndex(0);
    Form1->View().Edit2->setText("-");
    Form1->View().Edit3->setText(".wav");
    Form1->View().Edit1->setText(a_ + kSep);
    Form1->View().CheckListBox1->scrollToTop();
    LoadFromA("401");
    QCOMPARE(Form1->night().Table().TrackCount, 11);
    QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
  }

  // ---- drops ----------------------------------------------------------------

  void recordingDrops_data() {
    QTest::addColumn<bool>("autoImport");
    QTest::addColumn<bool>("noGuide");
    QTest::addColumn<bool>("sort");
    QTest::addColumn<QStringList>("present");  // recordings that exist without being dropped
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("sources");  // the recording of each row, in list order
    QTest::addColumn<QString>("checks");
    QTest::addColumn<QString>("status");  // empty: the status bar keeps its text

    const QString all = "11111111111";
    QTest::newRow("sorted by the locale's collation, ignoring case")
        << false << false << true << QStringList{} << QStringList{"take9.wav", "take10.wav", "Take1.WAV"}
        << QStringList{"Take1.WAV", "take10.wav", "take9.wav"} << all << "3個のファイル名を取得しました。";
    QTest::newRow("in drop order when sorting is off")
        << false << false << false << QStringList{} << QStringList{"take9.wav", "take10.wav", "Take1.WAV"}
        << QStringList{"take9.wav", "take10.wav", "Take1.WAV"} << all << "3個のファイル名を取得しました。";
    QTest::newRow("folders first, then names")
        << false << false << true << QStringList{} << QStringList{"b/a.wav", "A/z.wav", "a.wav"}
        << QStringList{"a.wav", "A/z.wav", "b/a.wav"} << all << "3個のファイル名を取得しました。";
    QStringList thirteen;
    for (int i = 1; i <= 13; ++i) thirteen << QStringLiteral("f%1.wav").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("more files than rows: as many as fit")
        << false << false << true << QStringList{} << thirteen << thirteen.mid(0, 11) << all
        << "11個のファイル名を取得しました。";
    const QString longPath = QString(120, 'x') + "/" + QString(60, QChar(0x9332)) + "/take 1.wav";
    QTest::newRow("a path of any length is kept whole")
        << false << false << true << QStringList{} << QStringList{longPath} << QStringList{longPath} << all
        << "1個のファイル名を取得しました。";
    QTest::newRow("no guide: recordings do nothing")
        << false << true << true << QStringList{} << QStringList{"take1.wav", "take2.wav"} << QStringList{}
        << QString() << QString();
    // Rows 0-2 find rec001-rec003; from row 3 on no recording exists, so
    // those rows are unchecked. The count is that of the files dropped.
    QTest::newRow("automatic import from the first file")
        << true << false << true << QStringList{"rec002.wav", "rec003.wav"}
        << QStringList{"rec001.wav", "other.wav"} << QStringList{"rec001.wav", "rec002.wav", "rec003.wav"}
        << "11100000000" << "2個のファイル名を取得しました。";
    // "rec01" ends in "c01", which is no number: no series is found, the
    // rows stay as they were and the status says why.
    QTest::newRow("automatic import from a name that does not end in three digits")
        << true << false << true << QStringList{"rec02.wav"} << QStringList{"rec01.wav"} << QStringList{} << all
        << "連番の録音が見つかりません（ファイル名の最後が3桁の数字ではありません）";
    QTest::newRow("automatic import without a guide finds none, shows the count")
        << true << true << true << QStringList{} << QStringList{"rec001.wav"} << QStringList{} << QString()
        << "1個のファイル名を取得しました。";
  }
  void recordingDrops() {
    QFETCH(bool, autoImport);
    QFETCH(bool, noGuide);
    QFETCH(bool, sort);
    QFETCH(QStringList, present);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, sources);
    QFETCH(QString, checks);
    QFETCH(QString, status);

    if (noGuide) ForgetTheGuide();
    Form1->View().CheckBox5->setChecked(autoImport);
    Form1->View().CheckBox4->setChecked(sort);
    for (const QString& p : present) Rec(p);
    QStringList paths;
    for (const QString& d : dropped) paths << Rec(d);
    Form1->SetStatus(QStringLiteral("前"));
    ts::ScopedPrompts prompts;

    Form1->HandleDroppedFiles(paths);

    QVERIFY(prompts->shown.empty());
    QCOMPARE(Form1->StatusText(), status.isEmpty() ? QStringLiteral("前") : status);
    QCOMPARE(CheckMarks(), checks);
    QStringList actual;
    for (int r = 0; r < Form1->View().CheckListBox1->count(); ++r) {
      const std::filesystem::path& source = TrackShownBy(r).SourcePath;
      if (source.empty()) continue;
      QCOMPARE(actual.size(), r);  // filled rows come first, in list order
      actual << RelativeToRec(source);
      // The row takes the recording's extension, letter case and all.
      const QString ext = "." + QFileInfo(ts::PathToQString(source)).suffix();
      QVERIFY2(Form1->View().CheckListBox1->item(r)->text().endsWith(ext), qPrintable(Form1->View().CheckListBox1->item(r)->text()));
    }
    QCOMPARE(actual, sources);
    if (noGuide) QVERIFY(!AnyRecording());
  }

  void sortingFollowsTheLocalesCollation() {
    // Letters with marks sort beside their base letter, not after "z" as
    // their bytes would.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Form1->HandleDroppedFiles({Rec("b.wav"), Rec("ä.wav"), Rec("A.wav"), Rec("z.wav")});
    QLocale::setDefault(before);
    QStringList placed;
    for (int r = 0; r < 4; ++r) placed << RelativeToRec(TrackShownBy(r).SourcePath);
    QCOMPARE(placed, QStringList({"A.wav", "ä.wav", "b.wav", "z.wav"}));
  }

  void guideDrops_data() {
    QTest::addColumn<bool>("autoImport");
    QTest::addColumn<bool>("noGuide");
    QTest::addColumn<QStringList>("dropped");  // "B:" a file of folder B, else a recording
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("firstRow");

    QTest::newRow("a guide among recordings loads it and places none")
        << false << false << QStringList{"a.wav", "b.wav", "c.wav", "B:402.pdf", "d.wav"} << "402"
        << "歌手X - 曲X.wav";
    // The file dropped is read, as the chosen channel's guide: not the
    // chosen channel's own file of that folder (B's 401.pdf) in its place.
    QTest::newRow("a guide of no listed channel is read as the chosen channel's")
        << false << false << QStringList{"B:guide.pdf"} << "401" << "y - x.wav";
    QTest::newRow("automatic import: a guide dropped first loads it")
        << true << false << QStringList{"B:402.pdf", "a.wav"} << "402" << "歌手X - 曲X.wav";
    QTest::newRow("a guide named in capitals loads that file")
        << false << false << QStringList{"B:403.PDF"} << "403" << "歌手Z - 曲Z.wav";
    QTest::newRow("no guide yet: a dropped guide loads it")
        << false << true << QStringList{"B:402.pdf"} << "402" << "歌手X - 曲X.wav";
  }
  void guideDrops() {
    QFETCH(bool, autoImport);
    QFETCH(bool, noGuide);
    QFETCH(QStringList, dropped);
    QFETCH(QString, channel);
    QFETCH(QString, firstRow);

    // A recording placed before: the load forgets it.
    Form1->HandleDroppedFiles({Rec("earlier.wav")});
    QVERIFY(AnyRecording());
    if (noGuide) ForgetTheGuide();
    Form1->View().CheckBox5->setChecked(autoImport);
    QStringList paths;
    for (const QString& d : dropped)
      paths << (d.startsWith("B:") ? QDir::toNativeSeparators(b_ + "/" + d.mid(2)) : Rec(d));
    ts::ScopedPrompts prompts;

    Form1->HandleDroppedFiles(paths);

    QVERIFY(prompts->shown.empty());
    QCOMPARE(Form1->View().ComboBox1->currentText(), channel);
    QCOMPARE(ts::test::ListTexts().value(0), firstRow);  // the guide of folder B, not A's of the same channel
    QCOMPARE(Form1->View().Edit1->text(), QDir::toNativeSeparators(b_) + kSep);
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), QDir::toNativeSeparators(b_) + kSep);
    QCOMPARE(Form1->StatusText(), channel + QStringLiteral("チャンネルを読み込みました"));
    QVERIFY(!AnyRecording());
  }

  // The guide path moves to the PDF's folder and nothing is loaded: the
  // status says both (it once said nothing at all).
  void aGuideNamingNoChannelWithNoChannelChosenOnlySetsThePath() {
    Form1->View().Button5->click();  // no channel chosen now
    ts::ScopedPrompts prompts;
    Form1->SetStatus(QStringLiteral("前"));
    Form1->HandleDroppedFiles({QDir::toNativeSeparators(b_ + "/guide.pdf")});
    QCOMPARE(Form1->View().Edit1->text(), QDir::toNativeSeparators(b_) + kSep);
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), QDir::toNativeSeparators(b_) + kSep);
    QCOMPARE(Form1->View().ComboBox1->currentIndex(), -1);
    QCOMPARE(Form1->View().CheckListBox1->count(), 0);
    QCOMPARE(Form1->StatusText(),
             QStringLiteral("guide.pdf はチャンネル番号の名前ではないため読み込まず、番組表のパスだけを変更しました。"));
    QVERIFY(prompts->shown.empty());
    QVERIFY(!QFile::exists(b_ + "/.pdf"));
  }

  // A dropped PDF that is no guide is not loaded, whatever its name: the
  // status names it and what is wrong with it, and 401's tracks, hour, rows
  // and recordings stay (402.pdf once asked the user to contact the maker
  // and then said "402チャンネルを読み込みました" over an empty list; a
  // 0-byte 403.pdf said it was loaded without a word).
  void aDroppedPdfThatIsNoGuideIsNotLoaded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    GuidePage report{{Row(S("年次報告"), S("第1頁")), Note(S("終わり"))}};
    report.padding = 200;  // a content stream of its own size
    const std::string other = WriteGuidePdf({report});
    QTest::newRow("another PDF named after a channel")
        << "402.pdf" << QByteArray(other.data(), static_cast<qsizetype>(other.size())) << "曲目の表が見つかりません";
    QTest::newRow("0 bytes") << "403.pdf" << QByteArray() << "ファイルが空です";
    QTest::newRow("a text") << "x.pdf" << QByteArray("Titles of the night\n") << "PDFファイルではありません";
  }
  void aDroppedPdfThatIsNoGuideIsNotLoaded() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const QString folder = tmp_.path() + "/その他";
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = QDir::toNativeSeparators(folder + "/" + name);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ChooseHour(2);
    Form1->HandleDroppedFiles({Rec("t1.wav")});
    const ts::TrackTable before = Form1->night().Table();
    const QStringList rows = ts::test::ListTexts();
    const QString checks = CheckMarks();
    ts::ScopedPrompts prompts;

    Form1->HandleDroppedFiles({pdf});

    QVERIFY(prompts->shown.empty());
    QCOMPARE(Form1->StatusText(), name + QStringLiteral(" は番組表として読み込めませんでした（") + why + QStringLiteral("）。"));
    QCOMPARE(Form1->night().Table().TrackCount, before.TrackCount);
    QCOMPARE(Form1->night().Table().HourStart, before.HourStart);
    for (int t = 0; t < before.TrackCount; ++t) {
      QCOMPARE(Form1->night().Table().Entries[t].Title, before.Entries[t].Title);
      QCOMPARE(Form1->night().Table().Entries[t].SourcePath, before.Entries[t].SourcePath);
    }
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox2), QStringList({"1", "2", "3"}));
    QCOMPARE(Form1->View().ComboBox2->currentIndex(), 2);
    QCOMPARE(ts::test::ListTexts(), rows);
    QCOMPARE(CheckMarks(), checks);
    QCOMPARE(RelativeToRec(TrackShownBy(0).SourcePath), QStringLiteral("t1.wav"));
  }

  // ---- list buttons and rebuilds ------------------------------------------------

  void clearKeepsTheRecordingsForTheNextRebuild() {
    Form1->HandleDroppedFiles({Rec("t1.mp2"), Rec("t2.wav")});
    ChooseHour(2);
    Form1->View().Button5->click();
    QCOMPARE(Form1->View().CheckListBox1->count(), 0);
    QCOMPARE(Form1->View().ComboBox1->currentIndex(), -1);
    QCOMPARE(Form1->View().ComboBox2->currentIndex(), 0);
    // The night cleared them: the lists show what it holds.
    QCOMPARE(Form1->night().Rows().Count(), 0);
    QCOMPARE(Form1->night().Hour(), 0);
    QCOMPARE(Form1->night().Channel(), std::string());

    // An empty list: select all, a drop and the hint have nothing to act on.
    Form1->View().Button2->click();
    QCOMPARE(Form1->View().CheckListBox1->count(), 0);
    Form1->SetStatus(QStringLiteral("前"));
    Form1->HandleDroppedFiles({Rec("t3.wav")});
    QCOMPARE(Form1->StatusText(), QStringLiteral("前"));
    Form1->CheckListBox1MouseMove(5);
    QCOMPARE(Form1->View().N1->text(), QStringLiteral("チャンネルを選択してください。"));

    // The other name order: every track again, with its recording.
    Form1->View().ComboBox3->setCurrentIndex(1);
    Form1->ComboBox3Change();
    QCOMPARE(Form1->View().CheckListBox1->count(), 11);
    QCOMPARE(ts::test::ListTexts().mid(0, 3), QStringList({"夜空 - 歌手A.mp2", "海へ - 歌手B.wav", "風 - 歌手C.wav"}));
    QCOMPARE(RelativeToRec(Form1->night().Table().Entries[0].SourcePath), QStringLiteral("t1.mp2"));
    QCOMPARE(RelativeToRec(Form1->night().Table().Entries[1].SourcePath), QStringLiteral("t2.wav"));
    QVERIFY(Form1->night().Table().Entries[2].SourcePath.empty());
  }

  void hourChangeShiftsRowsAndKeepsRecordings() {
    Form1->HandleDroppedFiles({Rec("h1.wav"), Rec("h2.wav")});
    ChooseHour(1);  // hour 2 begins at track 3
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("ソロ十 - 表の歌.wav"));
    QCOMPARE(RelativeToRec(TrackShownBy(8).SourcePath), QStringLiteral("h1.wav"));
    QCOMPARE(ts::test::ListTexts().value(8), QStringLiteral("歌手A - 夜空.wav"));
    // A third file goes to the first free row of the new hour.
    Form1->HandleDroppedFiles({Rec("h3.wav")});
    QCOMPARE(RelativeToRec(Form1->night().Table().Entries[3].SourcePath), QStringLiteral("h3.wav"));
  }

  void selectAllAndNone() {
    Form1->View().Button6->click();
    QCOMPARE(CheckMarks(), QStringLiteral("00000000000"));
    Form1->View().CheckListBox1->item(4)->setCheckState(Qt::Checked);
    Form1->View().Button2->click();
    QCOMPARE(CheckMarks(), QStringLiteral("11111111111"));
    // Unchecked rows take no recordings.
    Form1->View().Button6->click();
    Form1->View().CheckListBox1->item(2)->setCheckState(Qt::Checked);
    Form1->HandleDroppedFiles({Rec("a-only.wav"), Rec("b-more.wav")});
    QCOMPARE(RelativeToRec(Form1->night().Table().Entries[2].SourcePath), QStringLiteral("a-only.wav"));
    QCOMPARE(Form1->StatusText(), QStringLiteral("1個のファイル名を取得しました。"));
  }

  void noSpacesOptionTakesEffectAtTheNextRebuild() {
    Form1->View().CheckBox2->setChecked(true);  // as the user's click does
    QCOMPARE(ts::NameRuleFromForm(Form1->View()).separatorPad, std::string());
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手A - 夜空.wav"));
    ChooseHour(0);
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手A-夜空.wav"));
    Form1->View().CheckBox2->setChecked(false);
    QCOMPARE(ts::NameRuleFromForm(Form1->View()).separatorPad, std::string(" "));
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手A-夜空.wav"));
    ChooseHour(0);
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手A - 夜空.wav"));
  }

  // ---- clipboard ------------------------------------------------------------------

  void copyTrackList_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("noSpaces");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QString>("expected");

    const QList<int> first2{0, 1};
    QTest::newRow("CSV, performer first") << 0 << 0 << false << first2 << "歌手A,夜空\r\n歌手B,海へ\r\n";
    QTest::newRow("separator with spaces") << 1 << 0 << false << first2 << "歌手A - 夜空\r\n歌手B - 海へ\r\n";
    QTest::newRow("separator without spaces") << 1 << 0 << true << first2 << "歌手A-夜空\r\n歌手B-海へ\r\n";
    QTest::newRow("tab, title first") << 3 << 1 << false << first2 << "夜空\t歌手A\r\n海へ\t歌手B\r\n";
    QTest::newRow("file names, the edited one included")
        << 4 << 0 << false << first2 << "Live.wav\r\n歌手B - 海へ.wav\r\n";
    QTest::newRow("ampersands stay as they are") << 2 << 0 << false << QList<int>{5} << "A&B Rock&Roll\r\n";
    QTest::newRow("no separator, last row unchecked") << 5 << 0 << false << first2 << "歌手A夜空\r\n歌手B海へ\r\n";
    QTest::newRow("no separator, last row checked") << 5 << 0 << false << QList<int>{0, 10}
                                                     << "歌手A夜空\r\n歌手11曲11";
    QTest::newRow("nothing checked empties the clipboard") << 0 << 0 << false << QList<int>{} << "";
  }
  void copyTrackList() {
    QFETCH(int, layout);
    QFETCH(int, order);
    QFETCH(bool, noSpaces);
    QFETCH(QList<int>, checked);
    QFETCH(QString, expected);

    QVERIFY(ts::test::RenameRow(0, "Live.wav"));  // as the edit dialog leaves it
    Form1->View().Button6->click();
    for (int r : checked) Form1->View().CheckListBox1->item(r)->setCheckState(Qt::Checked);
    Form1->View().ComboBox4->setCurrentIndex(layout);
    Form1->View().ComboBox3->setCurrentIndex(order);  // read at the click; the rows are not rebuilt
    Form1->View().CheckBox2->setChecked(noSpaces);
    QGuiApplication::clipboard()->setText("old contents");

    Form1->View().Button7->click();

    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  }

  // ---- hint, menu item, edit dialog, double click ----------------------------

  void hintAndMenuItemFollowThePointer_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("row");  // -1: below the last row
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("status");  // empty: unchanged

    QTest::newRow("row without recording") << 0 << 1 << "" << "変換元ファイルを指定" << "歌手B - 海へ.wav"
                                           << "1時 ポップス";
    QTest::newRow("row with recording, ampersand shown literally")
        << 0 << 0 << "/rec/R&B take 1.wav" << "/rec/R&B take 1.wav -> 歌手A - 夜空.wav"
        << "/rec/R&B take 1.wav -> 歌手A - 夜空.wav" << "1時 ポップス";
    QTest::newRow("first track of hour 3 shows its heading")
        << 0 << 5 << "" << "変換元ファイルを指定" << "A&B - Rock&Roll.wav" << "3時 ロック";
    QTest::newRow("rows run on from the chosen hour and wrap")
        << 1 << 8 << "" << "変換元ファイルを指定" << "歌手A - 夜空.wav" << "1時 ポップス";
    QTest::newRow("last row, list scrolled") << 0 << 10 << "" << "変換元ファイルを指定" << "歌手11 - 曲11.wav"
                                             << "3時 ロック";
    QTest::newRow("below the last row") << 0 << -1 << "" << "チャンネルを選択してください。"
                                        << "チャンネルを選択してください。" << "";
  }
  void hintAndMenuItemFollowThePointer() {
    QFETCH(int, hour);
    QFETCH(int, row);
    QFETCH(QString, recording);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, status);

    ChooseHour(hour);
    QListWidget* list = Form1->View().CheckListBox1;
    int y;
    if (row < 0) {
      // Fewer rows than fit (a guide of three tracks): the pointer goes
      // below the last one.
      ts::TrackTable three = Form1->night().Table();
      three.TrackCount = 3;
      three.Entries.resize(3);
      three.HourStart = {0};
      three.HourLabel.resize(1);
      QVERIFY(Form1->night().TakeTable(three, ts::NameRuleFromForm(Form1->View())));
      QCOMPARE(list->count(), 3);
      y = list->visualItemRect(list->item(2)).bottom() + 4;
      QVERIFY(y < list->viewport()->height());
    } else {
      if (!recording.isEmpty())
        QVERIFY(Form1->night().EditRow(row, ts::QStringToPath(recording), Form1->night().Rows().Text(row)));
      list->scrollToItem(list->item(row));
      y = RowCenterY(row);
      QVERIFY(y >= 0 && y < list->viewport()->height());
    }
    Form1->SetStatus(QStringLiteral("前"));

    MoveOverList(y);

    QCOMPARE(Form1->View().HoverRow, row < 0 ? 3 : row);
    QCOMPARE(Form1->View().N1->iconText(), caption);  // the caption as the menu shows it
    QCOMPARE(Form1->View().N1->text().count(QStringLiteral("&&")), caption.count('&'));
    QCOMPARE(list->toolTip(), hint);
    QCOMPARE(QToolTip::text(), hint);  // shown at once
    QCOMPARE(Form1->StatusText(), status.isEmpty() ? QStringLiteral("前") : status);
  }

  // The list scrolls under a pointer that does not move (the wheel, the
  // keys): the hint follows, and a right-click edits the row under the
  // pointer at the click.
  void theRowUnderThePointerAfterAScrollIsTheOneEdited() {
    QListWidget* list = Form1->View().CheckListBox1;
    QWidget* viewport = list->viewport();
    // A list shorter than its rows, whatever the font's height.
    const QSize designed = list->size();
    list->resize(designed.width(), 80);
    list->scrollToTop();
    const QPoint at(20, RowCenterY(1));
    QCursor::setPos(viewport->mapToGlobal(at));
    QTRY_COMPARE(Form1->View().HoverRow, 1);
    QCOMPARE(Form1->View().N1->iconText(), QStringLiteral("変換元ファイルを指定"));

    // As the wheel scrolls it, under the still pointer.
    QScrollBar* bar = list->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int shown = list->indexAt(at).row();
    QVERIFY2(shown > 1, "the list must have scrolled");
    QCOMPARE(Form1->View().HoverRow, shown);
    QCOMPARE(list->toolTip(), list->item(shown)->text());

    // A right-click takes the row under the pointer at that moment, whatever
    // HoverRow held before.
    Form1->View().HoverRow = 0;
    Form1->SetStatus(QStringLiteral("前"));
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &rightClick);
    QTRY_VERIFY(Form1->View().PopupMenu1->isVisible());
    Form1->View().PopupMenu1->hide();
    QCOMPARE(Form1->View().HoverRow, shown);
    QCOMPARE(Form1->StatusText(), shown >= 5 ? QStringLiteral("3時 ロック") : QStringLiteral("2時 ジャズ"));

    ts::ScopedPrompts prompts;
    QStringList seen;
    const QString before = list->item(shown)->text();
    prompts->modalAnswers.push_back(EditAnswer(&seen, "", "Typed.wav", true));
    Form1->View().N1->trigger();
    QCOMPARE(seen, QStringList({"", before}));
    QCOMPARE(list->item(shown)->text(), QStringLiteral("Typed.wav"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("歌手B - 海へ.wav"));
    QCursor::setPos(viewport->mapToGlobal(QPoint(-50, -50)));
    list->resize(designed);
  }

  void editDialogAsDesigned() {
    QCOMPARE(Form2->windowTitle(), QStringLiteral("ファイル名の編集"));
    QCOMPARE(Form2->Label1->text(), QStringLiteral("変換元"));
    QCOMPARE(Form2->Label2->text(), QStringLiteral("変換先"));
    QVERIFY(Form2->Label1->geometry().bottom() <= Form2->Edit1->geometry().top());
    QVERIFY(Form2->Edit1->geometry().bottom() <= Form2->Label2->geometry().top());
    QVERIFY(Form2->Label2->geometry().bottom() <= Form2->Edit2->geometry().top());
    QCOMPARE(Form2->Button1->text(), QStringLiteral("OK"));
    QCOMPARE(Form2->Button2->text(), QStringLiteral("キャンセル"));
    QVERIFY(Form2->Button1->isDefault());
  }

  void editingARowLastsUntilTheNextRebuild() {
    ts::ScopedPrompts prompts;
    QStringList seen;
    const QString edited = QDir::toNativeSeparators(rec_ + "/live & more.wav");
    prompts->modalAnswers.push_back(EditAnswer(&seen, edited, "Live.wav", true));
    MoveOverList(RowCenterY(1));
    Form1->View().N1->trigger();  // through the menu item's connection

    QCOMPARE(prompts->shown.size(), std::size_t(1));
    QCOMPARE(seen, QStringList({"", "歌手B - 海へ.wav"}));
    QCOMPARE(ts::test::ListTexts().value(1), QStringLiteral("Live.wav"));
    QCOMPARE(ts::PathToQString(Form1->night().Table().Entries[1].SourcePath), edited);
    QCOMPARE(CheckMarks(), QStringLiteral("11111111111"));

    // The hint now shows the edited recording and name, the '&' literally.
    MoveOverList(RowCenterY(1));
    QCOMPARE(Form1->View().N1->iconText(), edited + " -> Live.wav");

    // Opening again shows the edited values; a second drop skips the row.
    prompts->modalAnswers.push_back(EditAnswer(&seen, "", "", false));
    Form1->N1Click();
    QCOMPARE(seen, QStringList({edited, "Live.wav"}));
    Form1->HandleDroppedFiles({Rec("d1.wav"), Rec("d2.wav")});
    QCOMPARE(RelativeToRec(Form1->night().Table().Entries[2].SourcePath), QStringLiteral("d2.wav"));

    // Another hour: the composed name comes back, the edited recording stays.
    ChooseHour(1);
    QCOMPARE(ts::test::ListTexts().value(9), QStringLiteral("歌手B - 海へ.wav"));
    QCOMPARE(ts::PathToQString(Form1->night().Table().Entries[1].SourcePath), edited);
  }

  // A name typed by the user loses no letter that Windows writes by best fit;
  // the recording's path in the dialog keeps its characters whole.
  void typedNamesTakeWindowsBestFit() {
    ts::ScopedPrompts prompts;
    QStringList seen;
    const QString source = QDir::toNativeSeparators(rec_ + "/café.wav");
    prompts->modalAnswers.push_back(EditAnswer(&seen, source, "Beyoncé «Live» ゔ.wav", true));
    MoveOverList(RowCenterY(0));
    Form1->N1Click();
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("Beyonce ≪Live≫ ヴ.wav"));
    QCOMPARE(ts::PathToQString(Form1->night().Table().Entries[0].SourcePath), source);

    // A character with no best fit becomes the full-width "？", never a "?"
    // (no part of a Windows file name); 〜 takes code page 932's ～.
    prompts->modalAnswers.push_back(EditAnswer(&seen, source, "été😀 ①～〜 テスト.wav", true));
    MoveOverList(RowCenterY(0));
    Form1->N1Click();
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("ete？ ①～～ テスト.wav"));

    // The separator and extension fields; 〜 keeps the form it has today.
    Form1->View().CheckBox3->setChecked(false);
    Form1->View().Edit2->setText(QStringLiteral("·〜"));
    Form1->View().Edit3->setText(QStringLiteral(".wäv"));
    ChooseHour(0);
    QCOMPARE(ts::test::ListTexts().value(1), QStringLiteral("歌手B ・～ 海へ.wav"));

    // A "/" would make the name a path: it goes in full-width, as in the guide's texts.
    Form1->View().Edit2->setText(QStringLiteral("/"));
    Form1->View().Edit3->setText(QStringLiteral(".wav"));
    ChooseHour(0);
    QCOMPARE(ts::test::ListTexts().value(1), QStringLiteral("歌手B ／ 海へ.wav"));
  }

  // A file manager hands over the file's address and its file:/// text; the
  // source field takes the path as this system writes it. Text stays text.
  void aFileDroppedOnTheSourceFieldGivesItsPath() {
    const QString file = Rec("落とした 録音#1.wav");
    auto drop = [](QWidget* target, QMimeData* mime) {
      const QPoint at(10, 10);
      QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &enter);
      QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
      QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &dropped);
      return dropped.isAccepted();
    };
    Form2->Edit1->setText(QStringLiteral("/old/take.wav"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file)});
    files.setText(QUrl::fromLocalFile(file).toString());
    QVERIFY(drop(Form2->Edit1, &files));
    QCOMPARE(Form2->Edit1->text(), file);

    QMimeData text;
    text.setText(QStringLiteral("abc"));
    Form2->Edit1->setText(QString());
    drop(Form2->Edit1, &text);
    QCOMPARE(Form2->Edit1->text(), QStringLiteral("abc"));
  }

  void cancellingTheEditChangesNothing() {
    ts::ScopedPrompts prompts;
    QStringList seen;
    prompts->modalAnswers.push_back(EditAnswer(&seen, "/elsewhere/x.wav", "X.wav", false));
    MoveOverList(RowCenterY(0));
    Form1->N1Click();
    QCOMPARE(prompts->shown.size(), std::size_t(1));
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手A - 夜空.wav"));
    QVERIFY(!AnyRecording());
  }

  void theMenuItemDoesNothingBelowTheLastRow() {
    ts::ScopedPrompts prompts;
    Form1->View().Button5->click();
    MoveOverList(40);
    Form1->N1Click();
    QVERIFY(prompts->shown.empty());
    Form1->View().HoverRow = 11;  // a row the list does not have
    ChooseHour(0);
    Form1->N1Click();
    QVERIFY(prompts->shown.empty());
  }

  void doubleClickOpensAnExistingRecording() {
    QStringList opened;
    ts::SetShellOpener([&](const QString& target) {
      opened << target;
      return true;
    });
    const QString present = Rec("open me.wav");
    QVERIFY(Form1->night().EditRow(0, ts::QStringToPath(present), Form1->night().Rows().Text(0)));
    QVERIFY(Form1->night().EditRow(1, ts::QStringToPath(rec_ + "/never made.wav"), Form1->night().Rows().Text(1)));
    QWidget* viewport = Form1->View().CheckListBox1->viewport();

    // A double click as the window receives it: the first press selects the row.
    auto doubleClick = [viewport](int row) {
      const QPoint at(40, RowCenterY(row));
      QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
      QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    };
    doubleClick(0);
    QCOMPARE(opened, QStringList{present});

    doubleClick(1);  // its recording is missing
    doubleClick(2);  // no recording
    Form1->View().CheckListBox1->clearSelection();
    Form1->CheckListBox1DblClick();  // nothing selected
    QCOMPARE(opened, QStringList{present});

    // Moved away, as by a conversion run: nothing opens.
    QVERIFY(QFile::remove(present));
    Form1->View().CheckListBox1->setCurrentRow(0);
    Form1->CheckListBox1DblClick();
    QCOMPARE(opened, QStringList{present});
  }
};

QTEST_MAIN(RecordingsWindowTest)
#include "recordings_window_test.moc"

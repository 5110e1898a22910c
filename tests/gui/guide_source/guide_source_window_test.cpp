// The guide source as the main window runs it: the load with its download,
// the bulk download, past weeks with the date dialog, the guide path field,
// the settings dialog and the open button, against a real HTTP server on
// 127.0.0.1 started here.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/main_form.h"
#include "main_form_texts.h"
#include "one_hour_guide.h"
#include "app/startup.h"
#include "guide_pdf_writer.h"
#include "guide_source/guide_source_window.h"
#include "guide_source/past.h"
#include "guide_source/pdf_conf.h"
#include "platform_qt/clock.h"
#include "platform_qt/guard.h"
#include "platform_qt/http.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/shell.h"
#include "platform/sjis.h"
#include "qt/http_server.h"

namespace fs = std::filesystem;
using namespace ts::guidepdf;
using ts::test::LoopbackHttpServer;

namespace {

const QString kSep = QString(QDir::separator());
const QString kFailed = QStringLiteral("PDFのダウンロードに失敗しました");
const QString kDone = QStringLiteral("ダウンロードが完了しました");
const QString kNotFound = QStringLiteral("PDFファイルが見つかりません。");

std::string S(const QString& text) { return ts::sjis::FromUtf8(text.toStdString()); }

// A one-hour guide whose first row is title / "歌手".
QByteArray Guide(const QString& title) { return ts::test::OneHourGuide(title); }
using ts::test::FirstRowOf;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SetModified(const QString& path, const QDateTime& local) {
  const std::chrono::system_clock::time_point sys{std::chrono::seconds(local.toSecsSinceEpoch())};
  fs::last_write_time(ts::QStringToPath(path), std::chrono::file_clock::from_sys(sys));
}

// Writes a guide on disk, modified at the given local time ("now" unless told).
void PutGuide(const QString& path, const QByteArray& bytes, QDateTime modified = QDateTime()) {
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  SetModified(path, modified.isValid() ? modified : ts::Now());
}

// A two-hour guide: hour "1" with two rows, hour "2" with two rows.
QByteArray TwoHourGuide(const QString& tag) {
  std::vector<GuideHour> hours{{S("1時"), {{S(tag + "一"), S("歌手一")}, {S(tag + "二"), S("歌手二")}}},
                               {S("2時"), {{S(tag + "三"), S("歌手三")}, {S(tag + "四"), S("歌手四")}}}};
  const std::string bytes = WriteGuidePdf(PagesFromHours(hours, GuideLayout::Positional, 1, S("以上")));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Everything of the loaded guide the window holds: the track table (every
// entry, entry 0 included, with its recording and check mark), the hours
// with the one chosen, the rows with their check marks.
QStringList GuideOnScreen() {
  QStringList out;
  const ts::TrackTable& t = Form1->night().Table();
  out << QStringLiteral("tracks %1").arg(t.TrackCount);
  for (const ts::TrackEntry& e : t.Entries)
    out << QStringLiteral("entry %1 / %2 / %3 / %4")
               .arg(ts::FromSjis(e.Title), ts::FromSjis(e.Performer), ts::PathToQString(e.SourcePath))
               .arg(e.DefaultChecked);
  for (std::size_t h = 0; h < t.HourStart.size(); ++h)
    out << QStringLiteral("hour %1 at %2 %3").arg(h).arg(t.HourStart[h]).arg(ts::FromSjis(t.HourLabel.at(h)));
  out << QStringLiteral("hour list ") + ts::test::ComboItems(Form1->View().ComboBox2).join(',') +
             QStringLiteral(" chosen %1").arg(Form1->View().ComboBox2->currentIndex());
  for (int i = 0; i < Form1->View().CheckListBox1->count(); ++i)
    out << QStringLiteral("row %1 %2").arg(Form1->View().CheckListBox1->item(i)->text()).arg(Form1->View().CheckListBox1->item(i)->checkState());
  return out;
}

QStringList RequestPaths(const LoopbackHttpServer& server) {
  QStringList out;
  for (const auto& r : server.Requests()) out << QString::fromUtf8(r.path);
  return out;
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void SelectChannel(const QString& channel) { Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText(channel)); }

// A remembered past week, selected without the date dialog.
void SelectRememberedWeek(const QString& date) {
  int index = -1;
  for (int i = 3; i < Form1->View().ComboBox5->count(); ++i)
    if (Form1->View().ComboBox5->itemText(i) == date) index = i;
  if (index < 0) {
    Form1->View().ComboBox5->addItem(date);
    index = Form1->View().ComboBox5->count() - 1;
  }
  Form1->View().ComboBox5->setCurrentIndex(index);
}

struct ControlStates {
  bool combo1, combo5, button4, button8, button3, busy;
};
ControlStates StatesNow() {
  return {Form1->View().ComboBox1->isEnabled(), Form1->View().ComboBox5->isEnabled(), Form1->View().Button4->isEnabled(),
          Form1->View().Button8->isEnabled(), Form1->View().Button3->isEnabled(), Form1->DownloadBusy()};
}

QString ClosedPortBase() {
  return QStringLiteral("http://127.0.0.1:%1/weekly/proglist/").arg(ts::test::ClosedLoopbackPort());
}

}  // namespace

class GuideSourceWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> tmp_;
  std::unique_ptr<LoopbackHttpServer> server_;
  QString root_;  // the temporary folder, native, without separator

  // Guide path, bases and past path for this test; current week chosen.
  void SetUpGuideSource(const QString& guidePath) {
    Form1->View().Edit1->setText(guidePath);
    Form6->Edit1->setText(server_->Url("/weekly/proglist/"));
    Form6->Edit2->setText(server_->Url("/weekly/proglist2/"));
    Form6->Edit3->setText(server_->Url("/hack/kirivoxpdf/"));
    Form6->Edit4->setText(QStringLiteral("%date%/%date%_%channel%.pdf"));
    Form6->Edit5->setText(root_ + kSep + "past" + kSep);
    Form6->CheckBox1->setChecked(true);
    Form6->CheckBox2->setChecked(true);
    Form1->View().ComboBox5->setCurrentIndex(0);
    Form1->Edit1Exit();
  }
  QString Guides() const { return root_ + kSep + "guides" + kSep; }

  // A list to compare against after a load that must not touch it.
  void LoadLocalGuide(const QString& channel, const QString& title) {
    PutGuide(Guides() + channel + ".pdf", Guide(title));
    SelectChannel(channel);
    Form1->ComboBox1Change();
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf(title));
  }

  void ServeAllChannels(const QString& base, const QString& except = QString()) {
    for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1)) {
      if (c == except) server_->ServeNotFound(base + c + ".pdf");
      else server_->ServeOk(base + c + ".pdf", Guide(QStringLiteral("曲") + c));
    }
  }

 private slots:
  void initTestCase() {
    // Thursday 13 December 2001: the date dialog's latest date is fixed from
    // this when it is created.
    ts::SetNowForTesting(QDateTime(QDate(2001, 12, 13), QTime(10, 0)));
    ts::SetUpApplication(*qApp);
    ts::StartProgram();
  }
  void cleanupTestCase() {
    DestroyForms();
    ts::SetNowForTesting(std::nullopt);
  }
  void init() {
    ts::SetNowForTesting(QDateTime(QDate(2001, 12, 13), QTime(10, 0)));
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    root_ = QDir::toNativeSeparators(tmp_->path());
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->IsListening());
    SetUpGuideSource(Guides());
    Form1->View().ComboBox1->setCurrentIndex(-1);
    Form1->View().NMHTTP1->HeaderInfo = {};
  }
  void cleanup() {
    server_.reset();
    tmp_.reset();
  }

  // ---- the load ---------------------------------------------------------------

  void missingGuideIsFetchedIntoMissingFoldersAndLoaded_data() {
    QTest::addColumn<int>("week");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("remote");
    QTest::newRow("current week") << 0 << QString() << "/weekly/proglist/401.pdf";
    QTest::newRow("last week") << 1 << QStringLiteral("LastWeek") + kSep << "/weekly/proglist2/401.pdf";
  }
  void missingGuideIsFetchedIntoMissingFoldersAndLoaded() {
    QFETCH(int, week);
    QFETCH(QString, subfolder);
    QFETCH(QString, remote);
    const QString nested = root_ + kSep + "a" + kSep + "b" + kSep + "c" + kSep;
    SetUpGuideSource(nested);
    server_->ServeOk(remote, Guide("届いた曲"));
    SelectChannel("401");
    Form1->View().ComboBox5->setCurrentIndex(week);
    ts::ScopedPrompts prompts;
    ts::test::StatusLog status;

    Form1->ComboBox5Change();  // works the folder out and loads the chosen channel

    QVERIFY(prompts->shown.empty());
    QCOMPARE(RequestPaths(*server_), QStringList{remote});
    const QString folder = nested + subfolder;
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder);
    QCOMPARE(ReadAll(folder + "401.pdf"), Guide("届いた曲"));
    QCOMPARE(FilesIn(folder), QStringList{"401.pdf"});
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("届いた曲"));
    QCOMPARE(status.texts, QStringList({"PDFファイルのダウンロード中", kDone, "401チャンネルを読み込みました"}));
    QVERIFY(!Form1->DownloadBusy());
    QVERIFY(Form1->View().Button9->isEnabled());
  }

  // A failed fetch shows its message once, reads nothing and leaves the
  // table and list as they were. A stale guide already there stays on disk
  // untouched (the fresh one would have replaced it) but is not read.
  void failedFetchEndsTheLoad_data() {
    QTest::addColumn<bool>("staleGuideThere");
    QTest::newRow("no guide") << false;
    QTest::newRow("stale guide") << true;
  }
  void failedFetchEndsTheLoad() {
    QFETCH(bool, staleGuideThere);
    LoadLocalGuide("402", "前の曲");
    const ts::TrackTable before = Form1->night().Table();
    const QString guide = Guides() + "401.pdf";
    if (staleGuideThere) PutGuide(guide, Guide("先々週の曲"), QDateTime(QDate(2001, 12, 2), QTime(12, 0)));
    server_->ServeNotFound("/weekly/proglist/401.pdf");
    ts::ScopedPrompts prompts;

    SelectChannel("401");
    Form1->ComboBox1Change();

    QCOMPARE(prompts->Messages(), QStringList{kFailed});
    // An error answer reads like a failed connection: the download failed.
    QCOMPARE(Form1->StatusText(), kFailed);
    QCOMPARE(server_->Requests().size(), std::size_t(1));
    QCOMPARE(FilesIn(Guides()), staleGuideThere ? QStringList({"401.pdf", "402.pdf"}) : QStringList{"402.pdf"});
    if (staleGuideThere) QCOMPARE(ReadAll(guide), Guide("先々週の曲"));
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("前の曲"));
    QCOMPARE(Form1->night().Table().TrackCount, before.TrackCount);
    QCOMPARE(Form1->night().Table().Entries[0].Title, before.Entries[0].Title);
    QCOMPARE(Form1->night().Table().Entries[0].Performer, before.Entries[0].Performer);
    QVERIFY(!Form1->DownloadBusy());
  }

  // A load that ends early, however it ends, leaves the previous guide
  // whole: its tracks (entry 0 too), its hours with the hour chosen, its
  // rows and the recording placed on them.
  void aLoadThatEndsEarlyKeepsThePreviousGuideWhole_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("past guide missing, no download") << "missing";
    QTest::newRow("a folder where the guide should be") << "folder";
    QTest::newRow("download answered 404") << "404";
    QTest::newRow("server refuses the connection") << "refused";
    QTest::newRow("container error") << "broken";
    QTest::newRow("guide larger than 64 MiB") << "large";
  }
  void aLoadThatEndsEarlyKeepsThePreviousGuideWhole() {
    QFETCH(QString, how);
    PutGuide(Guides() + "402.pdf", TwoHourGuide("前"));
    SelectChannel("402");
    Form1->ComboBox1Change();
    Form1->View().ComboBox2->setCurrentIndex(1);
    Form1->ComboBox2Change();
    const QString wav = root_ + kSep + "rec" + kSep + "take.wav";
    PutGuide(wav, QByteArray("RIFF"));
    Form1->HandleDroppedFiles({wav});
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手三 - 前三.wav"));
    QCOMPARE(ts::PathToQString(Form1->night().Table().Entries.at(2).SourcePath), wav);
    const QStringList before = GuideOnScreen();

    const QString guide = Guides() + "401.pdf";
    if (how == "missing") {
      Form6->CheckBox1->setChecked(false);
      SelectRememberedWeek("20011203");
      Form1->Edit1Exit();
    } else if (how == "folder") {
      QVERIFY(QDir().mkpath(guide));
      SetModified(guide, ts::Now());  // of this week: it is not fetched again
    } else if (how == "404") {
      server_->ServeNotFound("/weekly/proglist/401.pdf");
    } else if (how == "refused") {
      Form6->Edit1->setText(ClosedPortBase());
    } else if (how == "broken") {
      QByteArray bytes = TwoHourGuide("新");
      bytes.replace(bytes.indexOf("4 0 obj"), 1, "Z");
      PutGuide(guide, bytes);
    } else if (how == "large") {
      PutGuide(guide, TwoHourGuide("新"));
      fs::resize_file(ts::QStringToPath(guide), (std::uintmax_t{64} << 20) + 1);  // sparse
      SetModified(guide, ts::Now());
    }
    ts::ScopedPrompts prompts;
    SelectChannel("401");
    ts::Guarded([] { Form1->ComboBox1Change(); });

    QCOMPARE(GuideOnScreen(), before);
    QCOMPARE(prompts->Messages().size(), how == "missing" || how == "folder" ? 0 : 1);
    if (how == "large") QVERIFY(prompts->Messages()[0].contains("larger than 67108864 bytes"));
    Form1->View().ComboBox2->setCurrentIndex(0);
  }

  void freshness_data() {
    QTest::addColumn<QString>("week");  // "0", "1" or a past week's date
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<bool>("fetched");
    const QTime noon(12, 0);
    QTest::newRow("Sunday's guide on the following Monday")
        << "0" << QDateTime(QDate(2001, 12, 9), noon) << QDateTime(QDate(2001, 12, 10), QTime(0, 5)) << true;
    QTest::newRow("Tuesday's guide on the Sunday of the same week")
        << "0" << QDateTime(QDate(2001, 12, 11), noon) << QDateTime(QDate(2001, 12, 16), QTime(23, 55)) << false;
    QTest::newRow("Monday's guide on that Monday")
        << "0" << QDateTime(QDate(2001, 12, 10), QTime(0, 1)) << QDateTime(QDate(2001, 12, 10), QTime(23, 0)) << false;
    QTest::newRow("last week's guide fetched this week")
        << "1" << QDateTime(QDate(2001, 12, 10), noon) << QDateTime(QDate(2001, 12, 14), noon) << false;
    QTest::newRow("last week's guide fetched the week before")
        << "1" << QDateTime(QDate(2001, 12, 7), noon) << QDateTime(QDate(2001, 12, 14), noon) << true;
    QTest::newRow("past week's guide, months old")
        << "20011203" << QDateTime(QDate(2001, 12, 4), noon) << QDateTime(QDate(2002, 3, 20), noon) << false;
  }
  void freshness() {
    QFETCH(QString, week);
    QFETCH(QDateTime, modified);
    QFETCH(QDateTime, today);
    QFETCH(bool, fetched);
    ts::SetNowForTesting(today);
    if (week.size() == 1) Form1->View().ComboBox5->setCurrentIndex(week.toInt());
    else SelectRememberedWeek(week);
    Form1->Edit1Exit();
    const QString guide = ts::PathToQString(Form1->night().GuideFolder()) + "401.pdf";
    PutGuide(guide, Guide("手元の曲"), modified);
    for (const QString base : {"/weekly/proglist/", "/weekly/proglist2/"}) server_->ServeOk(base + QString("401.pdf"), Guide("新しい曲"));
    server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_401.pdf", Guide("新しい曲"));
    ts::ScopedPrompts prompts;

    SelectChannel("401");
    Form1->ComboBox1Change();

    QVERIFY(prompts->shown.empty());
    QCOMPARE(server_->Requests().size(), std::size_t(fetched ? 1 : 0));
    const QString title = fetched ? QStringLiteral("新しい曲") : QStringLiteral("手元の曲");
    QCOMPARE(ReadAll(guide), Guide(title));
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf(title));
    QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
  }

  // A guide the user dropped (last week's, kept by the user) is read as it
  // is whichever week is chosen: not deleted as out of date, not fetched over.
  void aDroppedGuideIsReadAsItIs_data() {
    QTest::addColumn<QString>("week");  // "0", "1" or a past week's date
    QTest::addColumn<bool>("saveLocal");
    QTest::newRow("current week") << "0" << true;
    QTest::newRow("last week") << "1" << true;
    QTest::newRow("a past week not kept") << "20011126" << false;
  }
  void aDroppedGuideIsReadAsItIs() {
    QFETCH(QString, week);
    QFETCH(bool, saveLocal);
    Form6->CheckBox2->setChecked(saveLocal);
    if (week.size() == 1) Form1->View().ComboBox5->setCurrentIndex(week.toInt());
    else SelectRememberedWeek(week);
    Form1->Edit1Exit();
    const QString kept = root_ + kSep + "kept" + kSep + "409.pdf";
    PutGuide(kept, Guide("取っておいた曲"), QDateTime(QDate(2001, 12, 4), QTime(21, 0)));
    for (const char* base : {"/weekly/proglist/", "/weekly/proglist2/", "/hack/kirivoxpdf/20011126/20011126_"})
      server_->ServeOk(base + QString("409.pdf"), Guide("サーバーの曲"));
    QVERIFY(Form1->View().ComboBox1->findText("409") >= 0);
    ts::ScopedPrompts prompts;

    Form1->HandleDroppedFiles({kept});

    QVERIFY(prompts->shown.empty());
    QCOMPARE(RequestPaths(*server_), QStringList());
    QCOMPARE(ReadAll(kept), Guide("取っておいた曲"));
    QCOMPARE(Form1->View().ComboBox1->currentText(), QStringLiteral("409"));
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("取っておいた曲"));
    QCOMPARE(Form1->StatusText(), QStringLiteral("409チャンネルを読み込みました"));
  }

  // ---- past weeks -------------------------------------------------------------

  // With SaveLocal off no past guide is kept: each load of a past week
  // fetches that week's guide, and no week ever reads another's. The past
  // path is the current week's folder, as with the default settings both are
  // the program folder, and then empty: never the working folder.
  void aPastWeekNotKeptIsFetchedForEachLoad_data() {
    QTest::addColumn<bool>("emptyPastPath");
    QTest::newRow("past path is the guide folder") << false;
    QTest::newRow("empty past path") << true;
  }
  void aPastWeekNotKeptIsFetchedForEachLoad() {
    QFETCH(bool, emptyPastPath);
    Form6->CheckBox2->setChecked(false);
    Form6->Edit5->setText(emptyPastPath ? QString() : Guides());
    const QString working = root_ + kSep + "working";
    QVERIFY(QDir().mkpath(working));
    const QString before = QDir::currentPath();
    QDir::setCurrent(working);
    const QString week1 = "/hack/kirivoxpdf/20011203/20011203_401.pdf";
    const QString week2 = "/hack/kirivoxpdf/20011126/20011126_401.pdf";
    server_->ServeOk(week1, Guide("三日の週の曲"));
    server_->ServeOk(week2, Guide("二十六日の週の曲"));
    LoadLocalGuide("401", "今週の曲");
    ts::ScopedPrompts prompts;

    struct Step {
      QString week;  // "0" or a past week's date
      QString title;
      QStringList requests;
    };
    const Step steps[] = {
        {"20011203", "三日の週の曲", {week1}},
        {"20011126", "二十六日の週の曲", {week1, week2}},
        {"20011203", "三日の週の曲", {week1, week2, week1}},
        {"0", "今週の曲", {week1, week2, week1}},
    };
    for (const Step& step : steps) {
      if (step.week == "0") Form1->View().ComboBox5->setCurrentIndex(0);
      else SelectRememberedWeek(step.week);
      Form1->ComboBox5Change();
      QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf(step.title));
      QCOMPARE(RequestPaths(*server_), step.requests);
      QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
    }
    QDir::setCurrent(before);
    QVERIFY(prompts->shown.empty());
    QCOMPARE(FilesIn(Guides()), QStringList{"401.pdf"});
    QCOMPARE(ReadAll(Guides() + "401.pdf"), Guide("今週の曲"));
    QCOMPARE(FilesIn(working), QStringList());
    QCOMPARE(FilesIn(ts::PathToQString(ts::ProgramFolder())).filter(".pdf"), QStringList());
  }

  void pastWeekFromTheDateDialog_data() {
    QTest::addColumn<bool>("saveLocal");
    QTest::addColumn<QString>("pdfName");
    QTest::addColumn<QString>("remote");
    QTest::newRow("kept locally") << true << "%date%/%date%_%channel%.pdf"
                                  << "/hack/kirivoxpdf/20011203/20011203_401.pdf";
    QTest::newRow("not kept locally") << false << "%date%/%date%_%channel%.pdf"
                                      << "/hack/kirivoxpdf/20011203/20011203_401.pdf";
    QTest::newRow("every placeholder replaced") << true << "%channel%/%date%-%channel%-%date%.pdf"
                                                << "/hack/kirivoxpdf/401/20011203-401-20011203.pdf";
    QTest::newRow("no placeholder") << true << "guide.pdf" << "/hack/kirivoxpdf/guide.pdf";
  }
  void pastWeekFromTheDateDialog() {
    QFETCH(bool, saveLocal);
    QFETCH(QString, pdfName);
    QFETCH(QString, remote);
    Form6->CheckBox2->setChecked(saveLocal);
    Form6->Edit4->setText(pdfName);
    server_->ServeOk(remote, Guide("昔の曲"));
    SelectChannel("401");
    const int itemsBefore = Form1->View().ComboBox5->count();
    const int countBefore = Form1->View().PastDateCount;
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back([](QWidget* dialog) {
      auto* form7 = static_cast<TForm7*>(dialog);
      form7->DateTimePicker1->setDate(QDate(2001, 12, 3));
      return int(QDialog::Accepted);
    });

    Form1->View().ComboBox5->setCurrentIndex(2);
    Form1->ComboBox5Change();

    QCOMPARE(prompts->shown.size(), std::size_t(1));
    QCOMPARE(prompts->shown[0].caption, QStringLiteral("日時選択"));
    QCOMPARE(Form1->View().ComboBox5->count(), itemsBefore + 1);
    QCOMPARE(Form1->View().ComboBox5->currentIndex(), itemsBefore);
    QCOMPARE(Form1->View().ComboBox5->currentText(), QStringLiteral("20011203"));
    QCOMPARE(Form1->View().PastDateCount, countBefore + 1);
    const QString folder = root_ + kSep + "past" + kSep + (saveLocal ? QStringLiteral("20011203") + kSep : QString());
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder);
    QCOMPARE(RequestPaths(*server_), QStringList{remote});
    // A past guide is kept only in its week's own folder.
    QCOMPARE(FilesIn(folder), saveLocal ? QStringList{"401.pdf"} : QStringList());
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("昔の曲"));
  }

  void pastWeekWithoutAutoDownloadAndNoGuide() {
    LoadLocalGuide("402", "前の曲");
    Form6->CheckBox1->setChecked(false);
    SelectRememberedWeek("20011203");
    Form1->Edit1Exit();
    server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_401.pdf", Guide("昔の曲"));
    ts::ScopedPrompts prompts;

    SelectChannel("401");
    Form1->ComboBox1Change();

    QVERIFY(prompts->shown.empty());
    QVERIFY(server_->Requests().empty());
    QCOMPARE(Form1->StatusText(), kNotFound);
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("前の曲"));
    QVERIFY(!QFileInfo::exists(root_ + kSep + "past"));
  }

  // ---- waiting for the download -----------------------------------------------

  void controlsAreOffWhileTheLoadWaits_data() {
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("download succeeds") << true;
    QTest::newRow("download fails") << false;
  }
  void controlsAreOffWhileTheLoadWaits() {
    QFETCH(bool, succeeds);
    if (succeeds) server_->ServeOk("/weekly/proglist/401.pdf", Guide("曲"));
    ts::ScopedPrompts prompts;
    std::optional<ControlStates> during;
    QTimer::singleShot(0, [&] { during = StatesNow(); });  // runs inside the wait

    SelectChannel("401");
    Form1->ComboBox1Change();

    QVERIFY(during.has_value());
    QVERIFY(!during->combo1 && !during->combo5 && !during->button4 && !during->button8);
    QVERIFY(!during->button3);  // no run while the table is about to change
    QVERIFY(during->busy);
    const ControlStates after = StatesNow();
    QVERIFY(after.combo1 && after.combo5 && after.button4 && after.button8 && after.button3);
    QVERIFY(!after.busy);
    QCOMPARE(prompts->Messages(), succeeds ? QStringList() : QStringList{kFailed});
  }

  void unreachableServerIsReportedAndTheWaitEnds() {
    Form6->Edit1->setText(ClosedPortBase());
    Form1->View().Button8->setEnabled(false);  // off before the load: stays off
    ts::ScopedPrompts prompts;

    SelectChannel("401");
    QVERIFY(ts::Guarded([] { Form1->ComboBox1Change(); }));  // reported by the load, not escaping it

    QCOMPARE(prompts->Messages().size(), 1);
    QVERIFY(prompts->Messages()[0].contains("127.0.0.1"));
    const ControlStates after = StatesNow();
    QVERIFY(after.combo1 && after.combo5 && after.button4 && !after.button8);
    QVERIFY(!after.busy);
    // The status no longer says that the guide is being downloaded.
    QCOMPARE(Form1->StatusText(), QStringLiteral("PDFのダウンロードに失敗しました"));
    QVERIFY(FilesIn(Guides()).isEmpty());
    Form1->View().Button8->setEnabled(true);
  }

  // A load asked for while another waits (a guide dropped on the window) is
  // not run inside the wait; it runs when the waiting load has ended.
  // It runs whichever way the wait ends.
  void aLoadAskedForDuringTheWaitRunsAfterIt_data() {
    QTest::addColumn<QString>("wait");
    QTest::newRow("download succeeds") << "ok";
    QTest::newRow("download answered 404") << "404";
    QTest::newRow("connection refused") << "refused";
  }
  void aLoadAskedForDuringTheWaitRunsAfterIt() {
    QFETCH(QString, wait);
    PutGuide(Guides() + "402.pdf", Guide("落とした曲"));
    if (wait == "ok") server_->ServeOk("/weekly/proglist/401.pdf", Guide("届いた曲"));
    if (wait == "refused") Form6->Edit1->setText(ClosedPortBase());
    ts::ScopedPrompts prompts;
    bool askedDuringTheWait = false;
    QTimer::singleShot(0, [&] {
      askedDuringTheWait = Form1->DownloadBusy();
      SelectChannel("402");
      Form1->ComboBox1Change();
    });

    SelectChannel("401");
    QVERIFY(ts::Guarded([] { Form1->ComboBox1Change(); }));

    QVERIFY(askedDuringTheWait);
    if (wait == "ok") {
      QVERIFY(prompts->shown.empty());
      QCOMPARE(ReadAll(Guides() + "401.pdf"), Guide("届いた曲"));
    } else if (wait == "404") {
      QCOMPARE(prompts->Messages(), QStringList{kFailed});
    } else {
      // The connection error is shown, then the load asked for runs.
      QCOMPARE(prompts->Messages().size(), 1);
      QVERIFY(prompts->Messages()[0].contains("127.0.0.1"));
    }
    if (wait != "refused") QCOMPARE(RequestPaths(*server_), QStringList{"/weekly/proglist/401.pdf"});
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("落とした曲"));
    QCOMPARE(Form1->StatusText(), QStringLiteral("402チャンネルを読み込みました"));
  }

  // ---- who owns a prompt -------------------------------------------------------

  // The real boxes, asked while another program's window is the active one
  // (as after a drop from a file manager): every box is owned by the main
  // window, so it is centred on it.
  void promptsAreOwnedByTheMainWindow() {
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

  // ---- the bulk download ------------------------------------------------------

  void bulkFetchesEveryChannelInListOrder_data() {
    QTest::addColumn<QString>("week");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("remotePrefix");
    QTest::newRow("current week") << "0" << QString() << "/weekly/proglist/";
    QTest::newRow("last week") << "1" << QStringLiteral("LastWeek") + kSep << "/weekly/proglist2/";
  }
  void bulkFetchesEveryChannelInListOrder() {
    QFETCH(QString, week);
    QFETCH(QString, subfolder);
    QFETCH(QString, remotePrefix);
    // The guide folder does not exist yet; its parent does.
    const QString folder = root_ + kSep + "bulk" + kSep;
    SetUpGuideSource(folder);
    Form1->View().ComboBox5->setCurrentIndex(week.toInt());
    ServeAllChannels(remotePrefix);
    if (!subfolder.isEmpty()) QVERIFY(QDir().mkpath(folder));
    ts::ScopedPrompts prompts;
    ts::test::StatusLog status;

    Form1->View().Button4->click();

    QVERIFY(prompts->shown.empty());
    QStringList expectedPaths, expectedStatus, expectedFiles;
    for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1)) {
      expectedPaths << remotePrefix + c + ".pdf";
      expectedStatus << c + ".pdf の取得中...";
      expectedFiles << c + ".pdf";
    }
    expectedStatus << kDone;
    QCOMPARE(expectedPaths.size(), 69);
    QCOMPARE(RequestPaths(*server_), expectedPaths);
    QCOMPARE(status.texts, expectedStatus);
    QCOMPARE(Form1->StatusText(), kDone);
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder + subfolder);
    QCOMPARE(FilesIn(folder + subfolder), expectedFiles);
    QCOMPARE(ReadAll(folder + subfolder + "475.pdf"), Guide("曲475"));
    QCOMPARE(Form1->View().Bulk.Index, 0);
  }

  // The guides fetch one after the other from one loop: however many
  // channels, the window's events never run more than one level deeper
  // than the click's.
  void bulkRunsAtOneLevelOfEventLoop() {
    ServeAllChannels("/weekly/proglist/");
    ts::ScopedPrompts prompts;
    QList<int> levels;
    auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) {
      if (t.endsWith(QStringLiteral(".pdf の取得中..."))) levels << QThread::currentThread()->loopLevel();
    });
    QList<int> levelsAtSuccess;
    auto success = QObject::connect(Form1->View().NMHTTP1, &ts::HttpClient::OnSuccess, [&] {
      levelsAtSuccess << QThread::currentThread()->loopLevel();
    });
    const int atClick = QThread::currentThread()->loopLevel();

    Form1->Button4Click();
    QObject::disconnect(c);
    QObject::disconnect(success);

    QVERIFY(prompts->shown.empty());
    QCOMPARE(levels.size(), 69);
    QCOMPARE(levelsAtSuccess.size(), 69);
    QCOMPARE(QSet<int>(levels.begin(), levels.end()), QSet<int>{atClick});
    QCOMPARE(QSet<int>(levelsAtSuccess.begin(), levelsAtSuccess.end()), QSet<int>{atClick});
    QCOMPARE(FilesIn(Guides()).size(), 69);
    QCOMPARE(Form1->StatusText(), kDone);
  }

  // A second click while the guides come in starts over at the first
  // channel, in the same loop.
  void aSecondClickDuringTheBulkDownloadStartsItOver() {
    ServeAllChannels("/weekly/proglist/");
    ts::ScopedPrompts prompts;
    bool clicked = false;
    QList<int> levelsAtSuccess;
    auto success = QObject::connect(Form1->View().NMHTTP1, &ts::HttpClient::OnSuccess, [&] {
      levelsAtSuccess << QThread::currentThread()->loopLevel();
    });
    auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) {
      if (t == QStringLiteral("405.pdf の取得中...") && !clicked) {
        clicked = true;
        QTimer::singleShot(0, [] { Form1->Button4Click(); });  // inside 405's Get
      }
    });

    Form1->Button4Click();
    QObject::disconnect(c);
    QObject::disconnect(success);

    QVERIFY(clicked);
    QVERIFY(prompts->shown.empty());
    const QStringList paths = RequestPaths(*server_);
    const int restart = static_cast<int>(paths.lastIndexOf("/weekly/proglist/401.pdf"));
    QVERIFY(restart > 0);
    QCOMPARE(paths.mid(restart).size(), 69);
    QCOMPARE(paths.mid(restart).value(68), QStringLiteral("/weekly/proglist/475.pdf"));
    QCOMPARE(QSet<int>(levelsAtSuccess.begin(), levelsAtSuccess.end()).size(), 1);
    QCOMPARE(FilesIn(Guides()).size(), 69);
    QCOMPARE(Form1->StatusText(), kDone);
    QCOMPARE(Form1->View().Bulk.Index, 0);
  }

  void bulkFailureAtTheTenthChannel() {
    const QString tenth = ts::test::ComboItems(Form1->View().ComboBox1)[9];
    ServeAllChannels("/weekly/proglist/", tenth);
    PutGuide(Guides() + "475.pdf", Guide("手元の曲"));
    ts::ScopedPrompts prompts;
    // Each status text with the number of message boxes shown before it.
    QStringList statusAfterMessages;
    auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) {
      statusAfterMessages << QStringLiteral("%1 %2").arg(prompts->shown.size()).arg(t);
    });

    Form1->Button4Click();
    QObject::disconnect(c);

    QCOMPARE(prompts->Messages(), QStringList{kFailed});
    // Once the message is closed the status says the download failed
    // instead of naming the guide it was fetching.
    QCOMPARE(statusAfterMessages.size(), 11);
    QCOMPARE(statusAfterMessages.mid(9), QStringList({"0 " + tenth + ".pdf の取得中...", "1 " + kFailed}));
    QCOMPARE(Form1->StatusText(), kFailed);
    QCOMPARE(server_->Requests().size(), std::size_t(10));
    QStringList expectedFiles = ts::test::ComboItems(Form1->View().ComboBox1).mid(0, 9);
    for (QString& f : expectedFiles) f += ".pdf";
    expectedFiles << "475.pdf";
    QCOMPARE(FilesIn(Guides()), expectedFiles);
    QCOMPARE(ReadAll(Guides() + "475.pdf"), Guide("手元の曲"));
    QCOMPARE(Form1->View().Bulk.Index, 0);

    // The next click starts again at the first channel.
    server_->ServeOk("/weekly/proglist/" + tenth + ".pdf", Guide("曲" + tenth));
    server_->ClearRequests();
    Form1->Button4Click();
    QCOMPARE(prompts->Messages(), QStringList{kFailed});
    QCOMPARE(RequestPaths(*server_).value(0), QStringLiteral("/weekly/proglist/401.pdf"));
    QCOMPARE(server_->Requests().size(), std::size_t(69));
    QCOMPARE(FilesIn(Guides()).size(), 69);
    QCOMPARE(ReadAll(Guides() + "475.pdf"), Guide("曲475"));
  }

  void bulkIntoAFolderWhoseParentIsMissing() {
    const QString folder = root_ + kSep + "guides2" + kSep + "2001" + kSep;
    SetUpGuideSource(folder);
    ServeAllChannels("/weekly/proglist/");
    ts::ScopedPrompts prompts;

    Form1->Button4Click();

    QCOMPARE(prompts->Messages(), QStringList{kFailed});
    QVERIFY(server_->Requests().empty());
    QVERIFY(!QFileInfo::exists(root_ + kSep + "guides2"));
    QCOMPARE(Form1->View().Bulk.Index, 0);
  }

  void bulkAsksForCredentialsAndUsesThemFromTheNextClick() {
    for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1))
      server_->ServeBasicAuth("/weekly/proglist/" + c + ".pdf", "listener", "s3cret!", Guide("曲" + c));
    ts::ScopedPrompts prompts;
    prompts->inputAnswers = {QStringLiteral("listener"), QStringLiteral("s3cret!")};

    Form1->Button4Click();

    const QString authCaption = QStringLiteral("Authentication required");
    QCOMPARE(prompts->shown.size(), std::size_t(4));
    QCOMPARE(prompts->shown[0].kind, QStringLiteral("message"));
    QCOMPARE(prompts->shown[0].text, kFailed);
    QCOMPARE(prompts->shown[1].kind, QStringLiteral("input"));
    QCOMPARE(prompts->shown[1].caption, authCaption);
    QCOMPARE(prompts->shown[1].text, QStringLiteral("Enter a user ID"));
    QCOMPARE(prompts->shown[2].kind, QStringLiteral("input-masked"));
    QCOMPARE(prompts->shown[2].caption, authCaption);
    QCOMPARE(prompts->shown[2].text, QStringLiteral("Enter a password"));
    QCOMPARE(prompts->shown[3].kind, QStringLiteral("message"));
    QCOMPARE(prompts->shown[3].text,
             QStringLiteral("Authentication information in place, please retry the previous command"));
    QCOMPARE(server_->Requests().size(), std::size_t(1));
    QVERIFY(server_->Requests()[0].authorization.isEmpty());
    QVERIFY(FilesIn(Guides()).isEmpty());

    server_->ClearRequests();
    Form1->Button4Click();

    QCOMPARE(prompts->shown.size(), std::size_t(4));
    QCOMPARE(server_->Requests().size(), std::size_t(69));
    for (const auto& r : server_->Requests())
      QCOMPARE(r.authorization, "Basic " + QByteArray("listener:s3cret!").toBase64());
    QCOMPARE(FilesIn(Guides()).size(), 69);
    QCOMPARE(Form1->StatusText(), kDone);
    for (const auto& shown : prompts->shown) QVERIFY(!shown.text.contains("s3cret") && !shown.caption.contains("s3cret"));
  }

  // The chain keeps the folder and week of its click: a change of week
  // while it runs does not send the rest into the other week's folder.
  void bulkKeepsItsFolderWhenTheWeekChangesMeanwhile() {
    ServeAllChannels("/weekly/proglist/");
    ServeAllChannels("/weekly/proglist2/");
    ts::ScopedPrompts prompts;
    auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [](const QString& t) {
      if (t == QStringLiteral("410.pdf の取得中...")) {
        Form1->View().ComboBox5->setCurrentIndex(1);
        Form1->Edit1Exit();
      }
    });

    Form1->Button4Click();
    QObject::disconnect(c);

    QVERIFY(prompts->shown.empty());
    QCOMPARE(FilesIn(Guides()).size(), 69);
    QVERIFY(!QFileInfo::exists(Guides() + "LastWeek"));
    for (const QString& p : RequestPaths(*server_)) QVERIFY2(p.startsWith("/weekly/proglist/"), qPrintable(p));
  }

  // A past week's bulk download fetches that week's guides by the PdfName
  // pattern into that week's folder.
  void bulkForAPastWeek() {
    QVERIFY(QDir().mkpath(root_ + kSep + "past"));
    for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1))
      server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_" + c + ".pdf", Guide("昔の曲" + c));
    SelectRememberedWeek("20011203");
    Form1->Edit1Exit();
    ts::ScopedPrompts prompts;

    Form1->Button4Click();

    QVERIFY(prompts->shown.empty());
    const QString folder = root_ + kSep + "past" + kSep + "20011203" + kSep;
    QCOMPARE(server_->Requests().size(), std::size_t(69));
    QCOMPARE(FilesIn(folder).size(), 69);
    QCOMPARE(ReadAll(folder + "401.pdf"), Guide("昔の曲401"));
    QCOMPARE(Form1->StatusText(), kDone);
  }

  // With SaveLocal off past guides are not kept: the bulk download of a past
  // week fetches nothing and says why, rather than filling the past guide
  // path (here, as with the default settings, the current week's folder)
  // with that week's guides under the current week's names.
  void bulkForAPastWeekNotKeptFetchesNothing() {
    for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1))
      server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_" + c + ".pdf", Guide("昔の曲" + c));
    LoadLocalGuide("401", "今週の曲");
    Form6->CheckBox2->setChecked(false);
    Form6->Edit5->setText(Guides());
    SelectRememberedWeek("20011203");
    Form1->Edit1Exit();
    ts::ScopedPrompts prompts;

    Form1->Button4Click();

    const QString why = QStringLiteral("「ローカルに蓄積」がオフのため、過去の番組表は一括ダウンロードできません。");
    QCOMPARE(prompts->Messages(), QStringList{why});
    QCOMPARE(Form1->StatusText(), why);
    QCOMPARE(RequestPaths(*server_), QStringList());
    QCOMPARE(FilesIn(Guides()), QStringList{"401.pdf"});
    QCOMPARE(ReadAll(Guides() + "401.pdf"), Guide("今週の曲"));
  }

  // ---- the date dialog --------------------------------------------------------

  void dateDialogStartsAtTheMondayOfItsFormDate() {
    // Created on Thursday 13 December 2001 (initTestCase).
    TForm7 fresh;
    QCOMPARE(fresh.DateTimePicker1->date(), QDate(2001, 12, 3));
    QCOMPARE(fresh.RememberedMonday, QDate(2001, 12, 3));
    QCOMPARE(fresh.DateTimePicker1->maximumDate(), QDate(2001, 12, 13));
    QCOMPARE(fresh.windowTitle(), QStringLiteral("日時選択"));
    QCOMPARE(fresh.Label1->text(), QStringLiteral("いつの番組を取得しますか？"));
    QCOMPARE(fresh.Button1->text(), QStringLiteral("OK"));
    QVERIFY(fresh.Button1->isDefault());
    QCOMPARE(fresh.Button2->text(), QStringLiteral("キャンセル"));
    QVERIFY(fresh.DateTimePicker1->calendarPopup());
    QCOMPARE(fresh.DateTimePicker1->text(), QStringLiteral("2001/12/03"));
  }

  void calendarRefusesADayOtherThanMonday_data() {
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Monday") << QDate(2001, 12, 10) << QDate(2001, 12, 10) << false;
    QTest::newRow("Wednesday") << QDate(2001, 12, 12) << QDate(2001, 12, 3) << true;
    QTest::newRow("Sunday") << QDate(2001, 12, 9) << QDate(2001, 12, 3) << true;
  }
  // Through the picker's own calendar: the day is clicked, the calendar
  // closes, and the check runs.
  void calendarRefusesADayOtherThanMonday() {
    QFETCH(QDate, picked);
    QFETCH(QDate, shown);
    QFETCH(bool, refused);
    TForm7 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCalendarWidget* calendar = dialog.DateTimePicker1->calendarWidget();
    QWidget* popup = calendar->window();
    QVERIFY(popup != &dialog);
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    ts::ScopedPrompts prompts;

    emit calendar->clicked(picked);

    QVERIFY(!popup->isVisible());
    QCOMPARE(dialog.DateTimePicker1->date(), picked);  // the check is still to come
    QCoreApplication::processEvents();
    QCOMPARE(prompts->Messages(), refused ? QStringList{"月曜日を選択してください。"} : QStringList());
    QCOMPARE(dialog.DateTimePicker1->date(), shown);
    QCOMPARE(dialog.RememberedMonday, shown);
  }

  void theLastAcceptedMondayComesBack() {
    TForm7 dialog;
    ts::ScopedPrompts prompts;
    dialog.DateTimePicker1->setDate(QDate(2001, 12, 10));
    dialog.DateTimePicker1CloseUp();
    dialog.DateTimePicker1->setDate(QDate(2001, 12, 12));
    dialog.DateTimePicker1CloseUp();
    QCOMPARE(prompts->Messages(), QStringList{"月曜日を選択してください。"});
    QCOMPARE(dialog.DateTimePicker1->date(), QDate(2001, 12, 10));
  }

  // A day typed into the field never met the calendar's check: OK takes
  // only a Monday and keeps the dialog open otherwise.
  void okTakesOnlyAMonday() {
    TForm7 dialog;
    dialog.show();
    ts::ScopedPrompts prompts;
    dialog.DateTimePicker1->setDate(QDate(2001, 12, 12));
    dialog.Button1->click();
    QCOMPARE(prompts->Messages(), QStringList{"月曜日を選択してください。"});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.DateTimePicker1->date(), QDate(2001, 12, 3));
    dialog.DateTimePicker1->setDate(QDate(2001, 12, 10));
    dialog.Button1->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  // Cancelled: the week shown is the current one again; nothing is
  // reloaded, and the folder is the current week's, not the past week's
  // shown before.
  void cancellingTheDateDialog() {
    LoadLocalGuide("402", "前の曲");
    SelectRememberedWeek("20011203");
    Form1->Edit1Exit();
    QVERIFY(ts::PathToQString(Form1->night().GuideFolder()).contains("20011203"));
    const int items = Form1->View().ComboBox5->count();
    const int count = Form1->View().PastDateCount;
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back([](QWidget*) { return int(QDialog::Rejected); });
    Form1->SetStatus("前");

    Form1->View().ComboBox5->setCurrentIndex(2);
    Form1->ComboBox5Change();

    QCOMPARE(Form1->View().ComboBox5->currentIndex(), 0);
    QCOMPARE(Form1->View().ComboBox5->currentText(), QStringLiteral("現在"));
    QCOMPARE(Form1->View().ComboBox5->count(), items);
    QCOMPARE(Form1->View().PastDateCount, count);
    QVERIFY(server_->Requests().empty());
    QCOMPARE(Form1->StatusText(), QStringLiteral("前"));
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("前の曲"));
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), Guides());
  }

  void theSameMondayTwiceIsAddedTwice() {
    const int items = Form1->View().ComboBox5->count();
    const int count = Form1->View().PastDateCount;
    ts::ScopedPrompts prompts;
    for (int i = 0; i < 2; ++i)
      prompts->modalAnswers.push_back([](QWidget* d) {
        static_cast<TForm7*>(d)->DateTimePicker1->setDate(QDate(2001, 12, 10));
        return int(QDialog::Accepted);
      });
    for (int i = 0; i < 2; ++i) {
      Form1->View().ComboBox5->setCurrentIndex(2);
      Form1->ComboBox5Change();
    }
    QCOMPARE(Form1->View().ComboBox5->count(), items + 2);
    QCOMPARE(Form1->View().ComboBox5->itemText(items), QStringLiteral("20011210"));
    QCOMPARE(Form1->View().ComboBox5->itemText(items + 1), QStringLiteral("20011210"));
    QCOMPARE(Form1->View().ComboBox5->currentIndex(), items + 1);
    QCOMPARE(Form1->View().PastDateCount, count + 2);
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), root_ + kSep + "past" + kSep + "20011210" + kSep);
    QVERIFY(server_->Requests().empty());  // no channel chosen: nothing loaded
  }

  // ---- guide path, browse, settings, open ---------------------------------------

  void leavingTheGuidePathField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    const QString r = QDir::toNativeSeparators(QDir::tempPath());
    QTest::newRow("without separator") << r + kSep + "guides" << r + kSep + "guides" + kSep << r + kSep + "guides" + kSep;
    QTest::newRow("with separator") << r + kSep + "guides" + kSep << r + kSep + "guides" + kSep << r + kSep + "guides" + kSep;
    QTest::newRow("ends in a two-byte character") << r + kSep + "番組表" << r + kSep + "番組表" + kSep
                                                  << r + kSep + "番組表" + kSep;
    QTest::newRow("empty: the program folder") << QString() << QString() << ts::PathToQString(ts::ProgramFolder());
  }
  void leavingTheGuidePathField() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, folder);
    Form1->View().Edit1->setText(typed);
    Form1->Edit1Exit();
    QCOMPARE(Form1->View().Edit1->text(), text);
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder);
  }

  void leavingTheFieldByFocusRunsTheExit() {
    Form1->activateWindow();
    Form1->View().Edit1->setFocus();
    QTRY_VERIFY(Form1->View().Edit1->hasFocus());
    Form1->View().Edit1->setText(root_ + kSep + "typed");
    Form1->View().Edit3->setFocus();
    QTRY_COMPARE(Form1->View().Edit1->text(), root_ + kSep + "typed" + kSep);
    QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), root_ + kSep + "typed" + kSep);
  }

  void browseButtons_data() {
    QTest::addColumn<bool>("settingsDialog");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("expected");  // empty: the field is unchanged
    const QString chosen = QDir::tempPath() + "/選んだ";
    QTest::newRow("main window, chosen") << false << std::optional<QString>(chosen)
                                         << QDir::toNativeSeparators(chosen) + kSep;
    QTest::newRow("main window, chosen with separator") << false << std::optional<QString>(chosen + "/")
                                                        << QDir::toNativeSeparators(chosen) + kSep;
    QTest::newRow("main window, cancelled") << false << std::optional<QString>() << QString();
    QTest::newRow("settings dialog, chosen") << true << std::optional<QString>(chosen)
                                             << QDir::toNativeSeparators(chosen) + kSep;
    QTest::newRow("settings dialog, cancelled") << true << std::optional<QString>() << QString();
  }
  void browseButtons() {
    QFETCH(bool, settingsDialog);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, expected);
    QLineEdit* field = settingsDialog ? Form6->Edit5 : Form1->View().Edit1;
    const QString before = field->text();
    const fs::path folderBefore = Form1->night().GuideFolder();
    ts::ScopedPrompts prompts;
    prompts->folderAnswers.push_back(answer);

    (settingsDialog ? Form6->Button1 : Form1->View().Button1)->click();

    QCOMPARE(prompts->shown.size(), std::size_t(1));
    QCOMPARE(prompts->shown[0].kind, QStringLiteral("folder"));
    QCOMPARE(prompts->shown[0].caption, QStringLiteral("\"番組表のパスを選択してください\""));
    QCOMPARE(field->text(), expected.isEmpty() ? before : expected);
    QCOMPARE(Form1->night().GuideFolder(), folderBefore);  // worked out at the next exit, not here
  }

  // Whichever way the settings dialog is closed, what was typed stays and
  // is used by the next download.
  void settingsDialogKeepsWhatWasTyped() {
    server_->ServeOk("/other/401.pdf", Guide("別の曲"));
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back([this](QWidget* d) {
      static_cast<TForm6*>(d)->Edit1->setText(server_->Url("/other/"));
      return int(QDialog::Rejected);
    });
    Form1->View().Button8->click();
    QCOMPARE(prompts->shown.size(), std::size_t(1));
    QCOMPARE(prompts->shown[0].caption, QStringLiteral("PDF設定"));

    SelectChannel("401");
    Form1->ComboBox1Change();
    QCOMPARE(RequestPaths(*server_), QStringList{"/other/401.pdf"});
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("別の曲"));
  }

  void settingsDialogControls() {
    TForm6 fresh;
    QCOMPARE(fresh.windowTitle(), QStringLiteral("PDF設定"));
    QCOMPARE(fresh.size(), QSize(402, 349));
    QCOMPARE(fresh.Label1->text(), QStringLiteral("取得ベースURL"));
    QCOMPARE(fresh.Label2->text(), QStringLiteral("先週のPDFのあるURL"));
    QCOMPARE(fresh.GroupBox1->title(), QStringLiteral("過去の番組表"));
    QCOMPARE(fresh.CheckBox1->text(), QStringLiteral("過去の番組表のオートダウンロード"));
    QCOMPARE(fresh.Label3->text(), QStringLiteral("ベースURL"));
    QCOMPARE(fresh.Label4->text(), QStringLiteral("PDFファイル名"));
    QCOMPARE(fresh.CheckBox2->text(), QStringLiteral("ローカルに蓄積"));
    QCOMPARE(fresh.Label5->text(), QStringLiteral("保存先パス"));
    QCOMPARE(fresh.Button1->text(), QStringLiteral("参照"));
    QCOMPARE(fresh.Button2->text(), QStringLiteral("OK"));
    QVERIFY(fresh.Button2->isDefault());
    QCOMPARE(fresh.Button3->text(), QStringLiteral("キャンセル"));
    QVERIFY(fresh.Edit1->text().endsWith("/weekly/proglist/"));
    QVERIFY(fresh.Edit2->text().endsWith("/weekly/proglist2/"));
    QVERIFY(fresh.Edit3->text().endsWith("/hack/kirivoxpdf/"));
    QCOMPARE(fresh.Edit4->text(), QStringLiteral("%date%/%date%_%channel%.pdf"));
    QVERIFY(fresh.CheckBox1->isChecked());
    QVERIFY(fresh.CheckBox2->isChecked());
    QCOMPARE(fresh.Edit5->text(), ts::PathToQString(ts::ProgramFolder()) + "past" + kSep);
    // Every control lies inside the client area.
    for (QWidget* w : fresh.findChildren<QWidget*>())
      if (w->parentWidget() == &fresh) QVERIFY2(QRect(QPoint(), fresh.size()).contains(w->geometry()), qPrintable(w->objectName()));
  }

  void openTheLoadedGuide() {
    QStringList opened;
    ts::SetShellOpener([&](const QString& target) {
      opened << target;
      return false;
    });
    Form1->View().ComboBox1->setCurrentIndex(-1);
    Form1->View().Button9->setEnabled(true);
    Form1->Button9Click();
    QVERIFY(opened.isEmpty());  // no channel chosen

    LoadLocalGuide("403", "曲");
    QVERIFY(Form1->View().Button9->isEnabled());
    Form1->View().Button9->click();
    ts::SetShellOpener({});
    QCOMPARE(opened, QStringList{Guides() + "403.pdf"});
  }
};

QTEST_MAIN(GuideSourceWindowTest)
#include "guide_source_window_test.moc"

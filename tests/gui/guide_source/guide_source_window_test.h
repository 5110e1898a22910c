#pragma once
// The guide source as the main window runs it: the load with its download,
// the bulk download, past weeks with the date dialog, the guide path field,
// the settings dialog and the open button, against a real HTTP server on
// 127.0.0.1 started here. One test program: the fixture and its helpers are
// here, each part's tests in a window_*_test.cpp file of its own.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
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
#ifdef _WIN32
#include <windows.h>
#endif

#include "app/main_form.h"
#include "main_form_texts.h"
#include "one_hour_guide.h"
#include "app/startup.h"
#include "guide_pdf_writer.h"
#include "gui/guide_source/guide_source_window.h"
#include "gui/guide_source/past.h"
#include "gui/guide_source/pdf_conf.h"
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


inline const QString kSep = QString(QDir::separator());
inline const QString kFailed = QStringLiteral("PDFのダウンロードに失敗しました");
inline const QString kDone = QStringLiteral("ダウンロードが完了しました");
inline const QString kNotFound = QStringLiteral("PDFファイルが見つかりません。");

inline std::string S(const QString& text) { return ts::sjis::FromUtf8(text.toStdString()); }

// A one-hour guide whose first row is title / "歌手".
inline QByteArray Guide(const QString& title) { return ts::test::OneHourGuide(title); }
using ts::test::FirstRowOf;

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void SetModified(const QString& path, const QDateTime& local) {
#ifdef _WIN32
  // libstdc++ on Windows sets no folder's time: Windows opens a folder for
  // its times only when asked with FILE_FLAG_BACKUP_SEMANTICS.
  if (QFileInfo(path).isDir()) {
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                   FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    QVERIFY(h != INVALID_HANDLE_VALUE);
    // 100-nanosecond steps since 1601.
    const auto ticks = static_cast<unsigned long long>(local.toSecsSinceEpoch() + 11644473600LL) * 10000000ULL;
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    const BOOL set = ::SetFileTime(h, nullptr, nullptr, &time);
    ::CloseHandle(h);
    QVERIFY(set);
    return;
  }
#endif
  const std::chrono::system_clock::time_point sys{std::chrono::seconds(local.toSecsSinceEpoch())};
  fs::last_write_time(ts::QStringToPath(path), std::chrono::file_clock::from_sys(sys));
}

// Writes a guide on disk, modified at the given local time ("now" unless told).
inline void PutGuide(const QString& path, const QByteArray& bytes, QDateTime modified = QDateTime()) {
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  SetModified(path, modified.isValid() ? modified : ts::Now());
}

// A two-hour guide: hour "1" with two rows, hour "2" with two rows.
inline QByteArray TwoHourGuide(const QString& tag) {
  std::vector<GuideHour> hours{{S("1時"), {{S(tag + "一"), S("歌手一")}, {S(tag + "二"), S("歌手二")}}},
                               {S("2時"), {{S(tag + "三"), S("歌手三")}, {S(tag + "四"), S("歌手四")}}}};
  const std::string bytes = WriteGuidePdf(PagesFromHours(hours, GuideLayout::Positional, 1, S("以上")));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Everything of the loaded guide the window holds: the track table (every
// entry, entry 0 included, with its recording and check mark), the hours
// with the one chosen, the rows with their check marks.
inline QStringList GuideOnScreen() {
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

inline QStringList RequestPaths(const LoopbackHttpServer& server) {
  QStringList out;
  for (const auto& r : server.Requests()) out << QString::fromUtf8(r.path);
  return out;
}

inline QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

inline void SelectChannel(const QString& channel) { Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText(channel)); }

// A remembered past week, selected without the date dialog.
inline void SelectRememberedWeek(const QString& date) {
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
inline ControlStates StatesNow() {
  return {Form1->View().ComboBox1->isEnabled(), Form1->View().ComboBox5->isEnabled(), Form1->View().Button4->isEnabled(),
          Form1->View().Button8->isEnabled(), Form1->View().Button3->isEnabled(), Form1->DownloadBusy()};
}

inline QString ClosedPortBase() {
  return QStringLiteral("http://127.0.0.1:%1/weekly/proglist/").arg(ts::test::ClosedLoopbackPort());
}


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
  void missingGuideIsFetchedIntoMissingFoldersAndLoaded_data();
  void missingGuideIsFetchedIntoMissingFoldersAndLoaded();
  void failedFetchEndsTheLoad_data();
  void failedFetchEndsTheLoad();
  void aLoadThatEndsEarlyKeepsThePreviousGuideWhole_data();
  void aLoadThatEndsEarlyKeepsThePreviousGuideWhole();
  void freshness_data();
  void freshness();
  void aDroppedGuideIsReadAsItIs_data();
  void aDroppedGuideIsReadAsItIs();

  // ---- past weeks -------------------------------------------------------------
  void aPastWeekNotKeptIsFetchedForEachLoad_data();
  void aPastWeekNotKeptIsFetchedForEachLoad();
  void pastWeekFromTheDateDialog_data();
  void pastWeekFromTheDateDialog();
  void pastWeekWithoutAutoDownloadAndNoGuide();

  // ---- waiting for the download -----------------------------------------------
  void controlsAreOffWhileTheLoadWaits_data();
  void controlsAreOffWhileTheLoadWaits();
  void unreachableServerIsReportedAndTheWaitEnds();
  void aLoadAskedForDuringTheWaitRunsAfterIt_data();
  void aLoadAskedForDuringTheWaitRunsAfterIt();

  // ---- who owns a prompt -------------------------------------------------------
  void promptsAreOwnedByTheMainWindow();

  // ---- the bulk download ------------------------------------------------------
  void bulkFetchesEveryChannelInListOrder_data();
  void bulkFetchesEveryChannelInListOrder();
  void bulkRunsAtOneLevelOfEventLoop();
  void aSecondClickDuringTheBulkDownloadStartsItOver();
  void bulkFailureAtTheTenthChannel();
  void bulkIntoAFolderWhoseParentIsMissing();
  void bulkAsksForCredentialsAndUsesThemFromTheNextClick();
  void bulkKeepsItsFolderWhenTheWeekChangesMeanwhile();
  void bulkForAPastWeek();
  void bulkForAPastWeekNotKeptFetchesNothing();

  // ---- the date dialog --------------------------------------------------------
  void dateDialogStartsAtTheMondayOfItsFormDate();
  void calendarRefusesADayOtherThanMonday_data();
  void calendarRefusesADayOtherThanMonday();
  void theLastAcceptedMondayComesBack();
  void okTakesOnlyAMonday();
  void cancellingTheDateDialog();
  void theSameMondayTwiceIsAddedTwice();

  // ---- guide path, browse, settings, open ---------------------------------------
  void leavingTheGuidePathField_data();
  void leavingTheGuidePathField();
  void leavingTheFieldByFocusRunsTheExit();
  void browseButtons_data();
  void browseButtons();
  void settingsDialogKeepsWhatWasTyped();
  void settingsDialogControls();
  void openTheLoadedGuide();
};

// A night's work as a user does it: the guide of channel 401 is fetched from
// the service (a loopback HTTP server) and loaded, twenty numbered
// recordings made one minute apart are imported automatically from the
// first, the convert button renames them; then the renamed recordings are
// dropped again in programme order and a second run encodes them to MP3
// files that a player (mpg123) plays.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "gui/guide_source/pdf_conf.h"
#include "main_form_texts.h"
#include "mp3_check.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "qt/http_server.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace ts::guidepdf;

namespace {

std::string S(const QString& utf8) { return ts::sjis::FromUtf8(utf8.toStdString()); }

// Two hours of ten tracks.
std::vector<GuideHour> TwentyTracks() {
  std::vector<GuideHour> hours(2);
  for (int h = 0; h < 2; ++h) {
    hours[h].heading = S(QStringLiteral("%1時").arg(h + 1));
    for (int i = 0; i < 10; ++i) {
      const int n = h * 10 + i + 1;
      hours[h].rows.emplace_back(S(QStringLiteral("曲%1").arg(n)), S(QStringLiteral("歌手%1").arg(n)));
    }
  }
  return hours;
}

QString Name(int track, const QString& ext) { return QStringLiteral("歌手%1 - 曲%1").arg(track) + ext; }

QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    QVERIFY(ts::test::StartProgramShown());
  }
  void cleanupTestCase() { DestroyForms(); }

  void aNightsRecordingsRenamedThenEncoded() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString guides = tmp.path() + "/guides/";
    const QString rec = tmp.path() + "/録音";
    QVERIFY(QDir().mkpath(rec));
    ts::test::LoopbackHttpServer server;
    QVERIFY(server.IsListening());
    const std::string guide = WriteGuidePdf(PagesFromHours(TwentyTracks(), GuideLayout::Positional, 1, S("以上")));
    server.ServeOk("/weekly/proglist/401.pdf", QByteArray(guide.data(), static_cast<qsizetype>(guide.size())));

    // The guide source: the service's address, a guide folder still empty.
    Form6->Edit1->setText(server.Url("/weekly/proglist/"));
    Form6->Edit2->setText(server.Url("/weekly/proglist2/"));
    Form1->View().Edit1->setText(QDir::toNativeSeparators(guides));
    Form1->View().ComboBox5->setCurrentIndex(0);
    Form1->Edit1Exit();
    ts::ScopedPrompts prompts;
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
    QCOMPARE(Form1->View().CheckListBox1->count(), 20);
    QVERIFY(QFile::exists(guides + "401.pdf"));

    // Twenty recordings, one a minute from 13:50 local time: the first
    // track of hour 2 (rec011) was written at 14:00.
    const QDateTime first(QDate(2026, 12, 1), QTime(13, 50));
    for (int i = 1; i <= 20; ++i) {
      const QString path = rec + QStringLiteral("/rec%1.wav").arg(i, 3, 10, QChar('0'));
      ts::test::WavSpec spec;
      spec.seconds = 0.3;
      spec.frequency = 200.0 + 20 * i;
      QVERIFY(ts::test::WriteWav(ts::QStringToPath(path), spec));
      const std::chrono::system_clock::time_point at{std::chrono::seconds(first.addSecs(60 * (i - 1)).toSecsSinceEpoch())};
      fs::last_write_time(ts::QStringToPath(path), std::chrono::file_clock::from_sys(at));
    }
    Form1->View().CheckBox5->setChecked(true);  // automatic import
    Form1->HandleDroppedFiles({rec + "/rec001.wav"});
    QCOMPARE(Form1->StatusText(), QStringLiteral("1個のファイル名を取得しました。"));

    // First run: renamed.
    prompts->modalAnswers.push_back([](QWidget* d) {
      static_cast<TForm3*>(d)->Button1->click();
      return 1;
    });
    Form1->View().CheckBox1->setChecked(false);
    Form1->View().Button3->click();
    QCOMPARE(Form3->Lines(), QStringList{"変換は全て正常に終了しました"});
    QStringList renamed;
    for (int t = 1; t <= 20; ++t) renamed << Name(t, ".wav");
    QCOMPARE(QDir(rec).entryList(QDir::Files, QDir::Name), Sorted(renamed));

    // Second run: the guide loaded again (it forgets the old recordings), the
    // renamed files dropped in programme order, encoded with the MP3 library.
    Form1->ComboBox1Change();
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().CheckBox4->setChecked(false);
    QStringList dropped;
    for (const QString& n : renamed) dropped << rec + "/" + n;
    Form1->HandleDroppedFiles(dropped);
    QCOMPARE(Form1->StatusText(), QStringLiteral("20個のファイル名を取得しました。"));
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(1);
    Form5->CheckBox2->setChecked(true);
    prompts->modalAnswers.push_back([](QWidget* d) {
      static_cast<TForm3*>(d)->Button1->click();
      return 1;
    });
    Form1->View().Button3->click();

    QVERIFY(prompts->Messages().isEmpty());
    QCOMPARE(Form3->Lines(), QStringList{"変換は全て正常に終了しました"});
    QStringList mp3s;
    for (int t = 1; t <= 20; ++t) mp3s << Name(t, ".mp3");
    QCOMPARE(QDir(rec).entryList(QDir::Files, QDir::Name), Sorted(mp3s));
    for (int t = 1; t <= 20; ++t) {
      const fs::path file = ts::QStringToPath(rec + "/" + Name(t, ".mp3"));
      const ts::test::Decoded decoded = ts::test::DecodeFileWithMpg123(file, ts::QStringToPath(tmp.path()));
      QVERIFY2(decoded.ok, decoded.problem.c_str());
      QVERIFY(decoded.seconds > 0.29 && decoded.seconds < 0.5);
      // Each file holds its own recording: the tone of that number.
      QVERIFY2(decoded.ToneShare(200.0 + 20 * t) > 0.8, qPrintable(Name(t, ".mp3")));
    }
  }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"

// The codec path from the main window (status bar and its hint, the target
// name from the track's stored fields, messages), the encode settings dialog
// and the format chooser. Offscreen, with scripted prompts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/main_form.h"
#include "gui/recordings/list_rows.h"
#include "app/startup.h"
#include "gui/encoding/format_chooser.h"
#include "gui/encoding/option.h"
#include "platform/codec_manager.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {
// Runs encodes from the main window on real WAV files in a temporary folder, then opens the
// settings dialog and the format chooser with scripted answers in place of a user. The forms are
// created once and shared by the tests through Form1 and Form5, so init puts the controls and the
// stored output format back before each test. A test that opens a dialog first queues a callback
// in ScopedPrompts. The callback runs while the dialog is open, reads or changes its widgets and
// returns the dialog's result. Queued answers are used in order, one per dialog, including a
// dialog opened from within another.
std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

// A scripted answer for the format chooser: picks a format and presses OK
// (or Cancel), as a user would in the dialog.
std::function<int(QWidget*)> Choose(std::uint16_t channels, std::uint32_t rate, unsigned kbps, bool ok = true) {
  return [=](QWidget* w) {
    auto* chooser = qobject_cast<TFormatChooser*>(w);
    // An answer that meets some other dialog cancels it instead of using a null chooser.
    if (!chooser) return int(QDialog::Rejected);
    // The rate goes first because changing it refills the bit rates on offer; a bit rate picked
    // earlier could be replaced by the nearest one valid for the new rate.
    chooser->RateBox->setCurrentIndex(chooser->RateBox->findData(rate));
    chooser->ChannelBox->setCurrentIndex(chooser->ChannelBox->findData(channels));
    chooser->BitRateBox->setCurrentIndex(chooser->BitRateBox->findData(kbps));
    return int(ok ? QDialog::Accepted : QDialog::Rejected);
  };
}
}  // namespace

class EncodingWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  fs::path dir_;

  // Edits a copy of the night's table and hands the whole table back, with the name rule read from
  // the form's controls at that moment. Index 3 in a table of two entries grows it to four,
  // leaving entry 2 blank. TrackCount is only ever raised, so setting a low index after a high one
  // drops no tracks.
  void SetTrack(int index, const std::string& title, const std::string& performer, const fs::path& recording) {
    ts::TrackTable table = Form1->night().Table();
    if (table.Entries.size() <= static_cast<std::size_t>(index)) table.Entries.resize(index + 1);
    table.Entries[index] = {title, performer, recording, true};
    table.TrackCount = std::max(table.TrackCount, index + 1);
    QVERIFY(Form1->night().TakeTable(std::move(table), ts::NameRuleFromForm(Form1->View())));
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    // The folder's name is not ASCII, so every path the tests build under it also exercises the
    // path conversions.
    dir_ = ts::QStringToPath(tmp_.path() + "/録音");
    fs::create_directories(dir_);
    ts::SetUpApplication(*qApp);
    CreateForms();
  }
  void cleanupTestCase() { DestroyForms(); }
  void init() {
    // The format needs its own reset: the chooser stores it in Form5 at once, and cancelling the
    // settings dialog does not bring the old one back.
    Form5->OutputFormat = ts::StartupOutputFormat();
    Form5->CheckBox1->setChecked(false);
    Form5->CheckBox2->setChecked(false);
    Form5->CheckBox3->setChecked(false);
    Form5->RadioGroup1->SetItemIndex(0);
    // With these name controls, title 夜空 by 歌手A becomes "歌手A - 夜空". Index 1 here puts the title
    // first, and ticking CheckBox2 drops the spaces around the separator.
    Form1->View().ComboBox3->setCurrentIndex(0);
    Form1->View().Edit2->setText("-");
    Form1->View().Edit3->setText(".wav");
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox2->setChecked(false);
    // A successful encode leaves its last percentage in the status bar and its hint, so both are
    // emptied for tests that expect no text.
    Form1->SetStatus(QString());
    Form1->View().StatusBar1->setToolTip(QString());
  }

  void encodeShowsProgressInStatusBarAndNamesTheFileFromTheTrack() {
    ts::test::WavSpec spec;
    spec.seconds = 0.5;
    const fs::path rec = dir_ / "take 1.WAV";
    QVERIFY(ts::test::WriteWav(rec, spec));
    SetTrack(3, S("夜空"), S("歌手A"), rec);
    QStringList texts, hints;
    // Seen while the encode runs: the events are processed after each block.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
      texts << Form1->StatusText();
      hints << Form1->View().StatusBar1->toolTip();
    });
    // An interval of 0 fires whenever events are processed, so the lambda samples the status
    // during AcmEncode, which blocks this function until it returns.
    watcher.start(0);
    ts::ScopedPrompts prompts;
    QVERIFY(Form1->AcmEncode(dir_, 3));
    watcher.stop();
    QVERIFY(prompts->Messages().isEmpty());
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.front(), QStringLiteral("エンコード中(0%)"));
    // Both lists get one entry per tick, so this compares the hint with the status text at each
    // sample, not just at the end.
    QCOMPARE(hints, texts);
    // 88200 bytes in blocks of 4096: the last block starts with 2184 left, 100 − 2 %.
    QCOMPARE(Form1->StatusText(), QStringLiteral("エンコード中(98%)"));
    // 21 whole blocks take 86016 bytes and leave 2184, which is 2.47 % of 88200, hence 98. No
    // closing text replaces it after success.
    QCOMPARE(Form1->View().StatusBar1->toolTip(), QStringLiteral("エンコード中(98%)"));
    // Performer first, the recording's extension replaced by ".mp3".
    QVERIFY(fs::exists(dir_ / u8"歌手A - 夜空.mp3"));
    const std::string b = ts::test::ReadBytes(dir_ / u8"歌手A - 夜空.mp3");
    // In a RIFF file, bytes 0 to 3 are the id and 4 to 7 the size, so the form type starts at
    // offset 8.
    QCOMPARE(QByteArray::fromStdString(b.substr(8, 4)), QByteArray("RMP3"));
    // The chunk's length is 5: two Shift-JIS characters of two bytes each and the terminating
    // zero.
    QVERIFY(b.find("INAM" + ts::test::U32Le(5) + S("夜空") + '\0') != std::string::npos);

    // The order and separator of the controls now, not the list row's text.
    Form1->View().ComboBox3->setCurrentIndex(1);
    Form1->View().CheckBox2->setChecked(true);
    // setChecked sends no clicked signal, so the test calls the click handler itself.
    Form1->CheckBox2Click();
    QVERIFY(Form1->AcmEncode(dir_, 3));
    QVERIFY(fs::exists(dir_ / u8"夜空-歌手A.mp3"));
  }

  // The startup format is 44100 Hz and the recording 48000 Hz. The same track is refused with
  // CheckBox1 off, then encoded with it on. Each half has its own ScopedPrompts, so the first
  // half's message does not count in the second.
  void rateMessageOnceAndResampleSwitch() {
    ts::test::WavSpec spec;
    spec.sampleRate = 48000;
    spec.seconds = 0.5;
    const fs::path rec = dir_ / "48k.wav";
    QVERIFY(ts::test::WriteWav(rec, spec));
    SetTrack(0, "T", "P", rec);
    {
      ts::ScopedPrompts prompts;
      QVERIFY(!Form1->AcmEncode(dir_, 0));
      // The message names the recording it is about.
      QCOMPARE(prompts->Messages(), QStringList{QStringLiteral("サンプリングレートが入力と出力で異なるため変換できません\n(録音 ") +
                                                ts::PathToQString(rec) + QStringLiteral(")")});
      QVERIFY(!fs::exists(dir_ / "P - T.mp3"));
      // The refusal comes before any progress text: the status is still as init left it.
      QCOMPARE(Form1->StatusText(), QString());
    }
    {
      Form5->CheckBox1->setChecked(true);
      ts::ScopedPrompts prompts;
      QVERIFY(Form1->AcmEncode(dir_, 0));
      QVERIFY(prompts->Messages().isEmpty());
      QVERIFY(fs::exists(dir_ / "P - T.mp3"));
      QVERIFY(!fs::exists(dir_ / "48k.tmp.wav"));
    }
  }

  void trackWithoutRecordingIsFalse() {
    // Title and performer are filled in, so only the empty recording path can make the encode
    // return false.
    SetTrack(5, "T", "P", fs::path());
    ts::ScopedPrompts prompts;
    QVERIFY(!Form1->AcmEncode(dir_, 5));
    // 5 is the highest index the tests fill; one far beyond it must also give false without a
    // message.
    QVERIFY(!Form1->AcmEncode(dir_, 500));
    QVERIFY(prompts->Messages().isEmpty());
  }

  void settingsDialogControls() {
    TForm5* f = Form5;
    QCOMPARE(f->windowTitle(), QStringLiteral("エンコード設定"));
    QCOMPARE(f->Label1->text(), QStringLiteral("出力フォーマット(RIFF/MP3のみ)"));
    QCOMPARE(f->Label1->geometry(), QRect(8, 8, 169, 12));
    QCOMPARE(f->Panel1->geometry(), QRect(8, 24, 185, 20));
    QCOMPARE(f->Button1->text(), QStringLiteral("変更"));
    QCOMPARE(f->Button1->geometry(), QRect(200, 24, 49, 21));
    QCOMPARE(f->CheckBox1->text(), QStringLiteral("リサンプリングする（ACMのみ有効）"));
    QCOMPARE(f->CheckBox1->geometry(), QRect(8, 56, 217, 17));
    QCOMPARE(f->RadioGroup1->title(), QStringLiteral("コーデックの選択"));
    QCOMPARE(f->RadioGroup1->geometry(), QRect(8, 80, 241, 57));
    QCOMPARE(f->RadioGroup1->Button(0)->text(), QStringLiteral("ACMを利用"));
    QCOMPARE(f->RadioGroup1->Button(1)->text(), QStringLiteral("午後DLLを利用"));
    QCOMPARE(f->CheckBox2->text(), QStringLiteral("エンコード後変換元ファイルを削除"));
    QCOMPARE(f->CheckBox2->geometry(), QRect(8, 144, 193, 17));
    QCOMPARE(f->Button2->text(), QStringLiteral("OK"));
    QCOMPARE(f->Button2->geometry(), QRect(32, 218, 75, 25));
    QVERIFY(f->Button2->isDefault());
    QCOMPARE(f->Button3->text(), QStringLiteral("キャンセル"));
    QCOMPARE(f->Button3->geometry(), QRect(144, 218, 75, 25));
    // The file form's box comes under the others, then the count of
    // recordings encoded at once; the buttons moved down by their rows.
    QCOMPARE(f->CheckBox3->text(), QStringLiteral("ID3タグ付きのMP3ファイルで保存"));
    QCOMPARE(f->CheckBox3->geometry(), QRect(8, 164, 241, 17));
    QCOMPARE(f->Label2->text(), QStringLiteral("同時に変換する数"));
    QCOMPARE(f->Label2->geometry(), QRect(8, 190, 129, 12));
    QCOMPARE(f->ComboBox1->geometry(), QRect(144, 186, 105, 20));
    QCOMPARE(f->ComboBox1->itemText(0), QStringLiteral("自動"));
    QCOMPARE(f->size(), QSize(255, 248));
    // The widths are fixed at 241 and 129, so the texts must fit in them with the font in use or
    // they would be cut off.
    QVERIFY(f->CheckBox3->sizeHint().width() <= 241);
    QVERIFY(f->Label2->sizeHint().width() <= 129);
    // Every option lies above OK and キャンセル, none overlaps another, and
    // all lie inside the dialog.
    const QList<QWidget*> options = {f->Label1, f->Panel1, f->Button1, f->CheckBox1, f->RadioGroup1,
                                     f->CheckBox2, f->CheckBox3, f->Label2, f->ComboBox1};
    // Both buttons start at 218. The lowest option is ComboBox1, from 186 with height 20; QRect's
    // bottom() is top + height − 1, so 205.
    const int buttonsTop = std::min(f->Button2->geometry().top(), f->Button3->geometry().top());
    for (const QWidget* option : options) {
      QVERIFY(option->geometry().bottom() < buttonsTop);
      QVERIFY(f->rect().contains(option->geometry()));
      for (const QWidget* other : options)
        if (other != option) QVERIFY(!option->geometry().intersects(other->geometry()));
    }
    QVERIFY(f->rect().contains(f->Button2->geometry()) && f->rect().contains(f->Button3->geometry()));

    // What the dialog shows when it opens with the defaults.
    ts::ScopedPrompts prompts;
    QString panel;
    prompts->modalAnswers.push_back([&](QWidget*) {
      panel = Form5->Panel1->text();
      return int(QDialog::Rejected);
    });
    Form1->O1Click();
    QCOMPARE(panel, QStringLiteral("128kbit/s 44100Hz Stereo"));
    QCOMPARE(Form5->RadioGroup1->ItemIndex(), 0);
    QVERIFY(!Form5->CheckBox1->isChecked() && !Form5->CheckBox2->isChecked());
    QVERIFY(!Form5->CheckBox3->isChecked());
  }

  void cancelAfterChangeRevertsTheSwitchesAndKeepsTheFormat() {
    ts::ScopedPrompts prompts;
    // Both answers must be queued before O1Click. This one runs in the settings dialog, and its
    // click on Button1 opens the chooser, which takes the second answer before click() returns.
    prompts->modalAnswers.push_back([&](QWidget*) {
      Form5->CheckBox1->setChecked(true);
      Form5->CheckBox2->setChecked(true);
      Form5->CheckBox3->setChecked(true);
      Form5->RadioGroup1->SetItemIndex(1);
      Form5->Button1->click();  // the chooser: the next scripted answer
      return int(QDialog::Rejected);
    });
    prompts->modalAnswers.push_back(Choose(1, 22050, 56));
    Form1->O1Click();
    QVERIFY(!Form5->CheckBox1->isChecked());
    QVERIFY(!Form5->CheckBox2->isChecked());
    QVERIFY(!Form5->CheckBox3->isChecked());
    QCOMPARE(Form5->RadioGroup1->ItemIndex(), 0);
    QCOMPARE(QString::fromStdString(ts::DescribeOutputFormat(Form5->OutputFormat)),
             QStringLiteral("56kbit/s 22050Hz Mono"));
    const auto expected = ts::acm::Mp3Format(1, 22050, 56);
    // Comparing raw bytes also covers fields that the panel text does not show.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&Form5->OutputFormat), 30),
             QByteArray(reinterpret_cast<const char*>(&expected), 30));

    // The next visit shows it; OK keeps the switches.
    QString panel;
    prompts->modalAnswers.push_back([&](QWidget*) {
      panel = Form5->Panel1->text();
      Form5->CheckBox2->setChecked(true);
      Form5->CheckBox3->setChecked(true);
      return int(QDialog::Accepted);
    });
    Form1->O1Click();
    QCOMPARE(panel, QStringLiteral("56kbit/s 22050Hz Mono"));
    QVERIFY(Form5->CheckBox2->isChecked());
    QVERIFY(Form5->CheckBox3->isChecked());
  }

  void chooserOpensOnTheCurrentFormatAndCancelChangesNothing() {
    Form5->OutputFormat = ts::acm::Mp3Format(2, 32000, 96);
    ts::ScopedPrompts prompts;
    QString rate, channels, bitRate;
    unsigned topAt11025 = 0, chosenAt11025 = 0;
    prompts->modalAnswers.push_back([&](QWidget* w) {
      auto* c = qobject_cast<TFormatChooser*>(w);
      rate = c->RateBox->currentText();
      channels = c->ChannelBox->currentText();
      bitRate = c->BitRateBox->currentText();
      // Another rate offers the bit rates valid for it.
      c->RateBox->setCurrentIndex(c->RateBox->findData(11025u));
      // The last item is read as the highest bit rate on offer. 96 is not available at 11025 Hz,
      // so the selection has to fall to 64.
      topAt11025 = c->BitRateBox->itemData(c->BitRateBox->count() - 1).toUInt();
      chosenAt11025 = c->BitRateBox->currentData().toUInt();
      return int(QDialog::Rejected);
    });
    // A marker text: if the cancelled chooser rewrote the panel, "before" would be gone.
    Form5->Panel1->setText("before");
    Form5->Button1Click();
    QCOMPARE(rate, QStringLiteral("32000 Hz"));
    QCOMPARE(channels, QStringLiteral("Stereo"));
    QCOMPARE(bitRate, QStringLiteral("96 kbit/s"));
    QCOMPARE(topAt11025, 64u);
    QCOMPARE(chosenAt11025, 64u);  // the nearest the new rate allows
    QCOMPARE(Form5->Panel1->text(), QStringLiteral("before"));
    const auto expected = ts::acm::Mp3Format(2, 32000, 96);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&Form5->OutputFormat), 30),
             QByteArray(reinterpret_cast<const char*>(&expected), 30));
  }

  // The bit rate shown is bytes per second × 8 / 1000, so 17000 gives 136 and 7000 gives 56. Two
  // channels read as Stereo; one and six both read as Mono.
  void panelTextsOfTheEdgeCases() {
    const struct {
      std::uint16_t channels;
      std::uint32_t rate, bytes;
      const char* text;
    } cases[] = {
        {2, 44100, 17000, "136kbit/s 44100Hz Stereo"},
        {1, 44100, 16000, "128kbit/s 44100Hz Mono"},
        {6, 48000, 24000, "192kbit/s 48000Hz Mono"},
        {2, 22050, 7000, "56kbit/s 22050Hz Stereo"},
    };
    for (const auto& c : cases) {
      // The fields are set directly, past the chooser, so values it might not offer can reach the
      // panel text.
      Form5->OutputFormat.wfx.nChannels = c.channels;
      Form5->OutputFormat.wfx.nSamplesPerSec = c.rate;
      Form5->OutputFormat.wfx.nAvgBytesPerSec = c.bytes;
      ts::ScopedPrompts prompts;
      QString panel;
      prompts->modalAnswers.push_back([&](QWidget*) {
        panel = Form5->Panel1->text();
        return int(QDialog::Accepted);
      });
      Form1->O1Click();
      QCOMPARE(panel, QString::fromUtf8(c.text));
    }
  }
};

QTEST_MAIN(EncodingWindowTest)
#include "encoding_window_test.moc"

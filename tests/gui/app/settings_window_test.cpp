// The settings file as the program uses it: loaded into the controls at the
// first showing of the main window, saved from them when it closes, with the
// program started from a temporary folder of its own.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/main_form.h"
#include "gui/guide_source/guide_source_window.h"
#include "gui/recordings/list_rows.h"
#include "app/settings.h"
#include "app/program_location.h"
#include "app/startup.h"
#include "app/version.h"
#include "gui/encoding/option.h"
#include "encoding/output_format.h"
#include "guide_source/guide_location.h"
#include "gui/guide_source/pdf_conf.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "platform/profile.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "test_files.h"
#include "unprivileged.h"

namespace fs = std::filesystem;

namespace {

// The settings file holds its text in Shift-JIS, so Japanese literals go through this on their way
// into a file or an expected byte string: QString to UTF-8, then to Shift-JIS.
std::string S(const QString& text) { return ts::sjis::FromUtf8(text.toStdString()); }

// QCOMPARE can print a QByteArray when two values differ, which it does not do for a std::string.
QByteArray B(const std::string& bytes) { return QByteArray::fromStdString(bytes); }
// The path is not normalised, so a trailing separator counts in a comparison: P(folder / "") and
// P(folder) are different strings.
QString P(const fs::path& path) { return ts::PathToQString(path); }

using ts::test::ReadBytes;

// Binary mode keeps each line end exactly as the test wrote it. An existing file is replaced, and
// the stream closes on return, so the bytes are in place before the program starts.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Key presses that carry the characters as text, as a keyboard layout with
// «é» gives them (QTest's key clicks know only ASCII).
void TypeText(QWidget* widget, const QString& text) {
  // One press and one release for each UTF-16 unit. sendEvent delivers at once, so the events can
  // live on the stack.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

// Read and enter, but no write: files in the folder can still be opened, while none can be
// created, renamed or removed. The superuser is not held back by these bits, which is why the
// tests that rely on them also drop their privileges.
const fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
const fs::perms kOpenFolder = fs::perms::all;

}  // namespace

// Each test runs against a fresh temporary folder: init points the program at it, the test usually
// puts a settings file there with PutIni, starts the windows, changes controls, closes and then
// looks at the bytes on disk or starts again. The forms are globals, so a pointer or value taken
// from them does not outlive CloseAndEnd; whatever a test needs later it copies first.
class SettingsWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> tmp_;
  // A subfolder of tmp_ and not tmp_ itself, so that tests can put other folders beside it and
  // take away its write permission without touching them.
  fs::path programFolder_;
  // Collects the messages the program would show. Tests compare the list, and an empty one means
  // that nothing was reported.
  std::unique_ptr<ts::ScopedPrompts> prompts_;

  fs::path IniPath() const { return programFolder_ / "titlesmith.ini"; }
  // Call it before Start: the file is read when the main window is first shown, so a later change
  // would not reach the controls.
  void PutIni(const std::string& bytes) const { WriteBytes(IniPath(), bytes); }

  // The program as a user starts it: the seven windows, the main window shown.
  void Start() { QVERIFY(ts::test::StartProgramShown()); }
  // The title-bar close: the close request, then the windows go.
  void CloseAndEnd() { QVERIFY(ts::test::CloseAndEnd()); }

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    // The tests close the main window again and again.
    qApp->setQuitOnLastWindowClosed(false);
  }
  // The program's location and the prompts must be set before any window exists, because the first
  // showing already looks for the settings file.
  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    // Open to everyone, so that the unprivileged user of the read-only
    // tests can reach the program's folder.
    fs::permissions(ts::QStringToPath(tmp_->path()), kOpenFolder);
    programFolder_ = ts::QStringToPath(tmp_->path()) / "program";
    fs::create_directories(programFolder_);
    fs::permissions(programFolder_, kOpenFolder);
    // Only the path matters: no file of this name is created. The settings file is looked for in
    // its folder.
    ts::SetProgramFileForTesting(programFolder_ / "titlesmith");
    prompts_ = std::make_unique<ts::ScopedPrompts>();
  }
  // Runs after a failed test as well, so it has to cope with windows left open and a folder left
  // read-only.
  void cleanup() {
    // Many tests end with the program still running. The windows go first, while the prompts and
    // the folder they may use are still there.
    if (Form1) DestroyForms();
    prompts_.reset();
    ts::SetProgramFileForTesting({});
    // Entries cannot be removed from a folder without write permission, so this must come before
    // the temporary folder deletes itself.
    fs::permissions(programFolder_, kOpenFolder);
    tmp_.reset();
  }

  void fileIsBesideTheProgramNamedLikeIt() {
    // No file exists yet; the place beside the program is chosen because its folder can be
    // written. The read-only tests below cover the other choices.
    QCOMPARE(P(ts::SettingsFilePath()), P(IniPath()));
  }

  void firstStartWithoutFileGivesTheDefaults() {
    Start();
    QCOMPARE(Form1->View().Edit1->text(), QString());
    // An empty guide path means the program's own folder: the edit field stays empty while the
    // folder in use is filled in.
    QCOMPARE(P(Form1->night().GuideFolder()), P(ts::ProgramFolder()));
    // Joining with "" adds a trailing separator, so this also checks that ProgramFolder ends in
    // one.
    QCOMPARE(P(ts::ProgramFolder()), P(programFolder_ / ""));
    QCOMPARE(Form1->View().ComboBox4->currentIndex(), 0);
    QVERIFY(!Form1->View().CheckBox1->isChecked());
    QCOMPARE(Form1->View().Edit3->text(), QStringLiteral(".wav"));
    QVERIFY(Form1->View().CheckBox3->isChecked());
    QCOMPARE(Form1->View().Edit2->text(), QStringLiteral("-"));
    QVERIFY(!Form1->View().CheckBox2->isChecked());
    QCOMPARE(ts::NameRuleFromForm(Form1->View()).separatorPad, std::string(" "));
    QCOMPARE(Form1->View().ComboBox3->currentIndex(), 0);
    QVERIFY(Form1->View().CheckBox4->isChecked());
    QVERIFY(!Form1->View().CheckBox5->isChecked());
    // The three fixed entries. Past dates are appended after them, and PastDateCount counts only
    // those.
    QCOMPARE(Form1->View().ComboBox5->count(), 3);
    QCOMPARE(Form1->View().ComboBox5->currentIndex(), 0);
    QCOMPARE(ts::PastDateCount(Form1->View()), 0);
    const ts::MpegLayer3WaveFormat startup = ts::StartupOutputFormat();
    // Compared as raw bytes, so a field that the load changed by mistake shows up even if no check
    // names it.
    QVERIFY(std::memcmp(&Form5->OutputFormat, &startup, sizeof startup) == 0);
    QVERIFY(!Form5->CheckBox1->isChecked());
    QCOMPARE(Form5->RadioGroup1->ItemIndex(), 0);
    QVERIFY(!Form5->CheckBox2->isChecked());
    QVERIFY(!Form5->CheckBox3->isChecked());
    QCOMPARE(Form5->Jobs(), 0);  // "自動": every core
    // The dialog's design has both boxes ticked and a past-guide folder.
    QVERIFY(!Form6->CheckBox1->isChecked());
    QVERIFY(!Form6->CheckBox2->isChecked());
    QCOMPARE(Form6->Edit5->text(), QString());
    QCOMPARE(Form6->Edit1->text(), ts::FromSjis(ts::kDefaultNowBase));
    QCOMPARE(Form6->Edit2->text(), ts::FromSjis(ts::kDefaultLastBase));
    QCOMPARE(Form6->Edit3->text(), ts::FromSjis(ts::kDefaultPastBase));
    QCOMPARE(Form6->Edit4->text(), QStringLiteral("%date%/%date%_%channel%.pdf"));
    QCOMPARE(Form4->Label1->text(), QStringLiteral("Kirivox Renamer v1.2 Preview Release"));
    // Reading makes no file; the first save does.
    QVERIFY(!fs::exists(IniPath()));
    CloseAndEnd();
    QVERIFY(fs::exists(IniPath()));
    QVERIFY(prompts_->prompts.Messages().isEmpty());
  }

  void storedNoSpaceEmptiesTheSeparatorPad() {
    // The box is worded in the negative: ticked means no space around the separator, so the pad
    // goes from " " to an empty string.
    PutIni("[Settings]\r\nnoSpace=1\r\n");
    Start();
    QVERIFY(Form1->View().CheckBox2->isChecked());
    QCOMPARE(ts::NameRuleFromForm(Form1->View()).separatorPad, std::string());
  }

  // PastNum alone decides how many dates are loaded. With 3 announced and one stored, the other
  // two become empty items, and the save writes them out as empty keys.
  void pastNumBeyondTheStoredDatesGivesEmptyItems() {
    PutIni("[PdfSettings]\r\nPastNum=3\r\nPastDate1=20011210\r\n");
    Start();
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox5),
             QStringList({"現在", "先週", "過去", "20011210", "", ""}));
    QCOMPARE(ts::PastDateCount(Form1->View()), 3);
    CloseAndEnd();
    const ts::ProfileFile ini(IniPath());
    // The default "<missing>" tells a key that is absent from one that is present with an empty
    // value.
    QCOMPARE(B(ini.ReadString("PdfSettings", "PastDate2", "<missing>")), QByteArray(""));
    QCOMPARE(B(ini.ReadString("PdfSettings", "PastDate3", "<missing>")), QByteArray(""));
    QVERIFY(ReadBytes(IniPath()).find("PastDate1=20011210\r\nPastDate2=\r\nPastDate3=\r\n") != std::string::npos);
  }

  // The stored count is held between 0 and 1000. Without the upper limit a damaged value would
  // make the load add two billion items; with it the list ends at 3 + 1000 entries.
  void pastNumOutOfReason_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("count");
    QTest::newRow("negative") << "-4" << 0;
    QTest::newRow("huge") << "2000000000" << 1000;
  }
  void pastNumOutOfReason() {
    QFETCH(QString, stored);
    QFETCH(int, count);
    PutIni("[PdfSettings]\r\nPastNum=" + stored.toStdString() + "\r\nPastDate1=20011210\r\n");
    Start();
    QCOMPARE(ts::PastDateCount(Form1->View()), count);
    QCOMPARE(Form1->View().ComboBox5->count(), 3 + count);
  }

  // The rows fit a block size of 1152 * bytes per second / sample rate, cut to a whole number:
  // 1152 * 8000 / 22050 = 417.96 gives 417, and 1152 * 40000 / 48000 gives exactly 960. The size
  // is not stored, so it has to be worked out again on each load.
  void blockSizeFollowsTheStoredRates_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<quint32>("bytes");
    QTest::addColumn<int>("blockSize");
    QTest::newRow("none stored") << QString() << 44100u << 16000u << 417;
    QTest::newRow("22050 Hz, 8000 B/s: 417.96 truncated")
        << "Frequency=22050\r\nAvgBytesPerSec=8000\r\n" << 22050u << 8000u << 417;
    QTest::newRow("48000 Hz, 40000 B/s") << "Frequency=48000\r\nAvgBytesPerSec=40000\r\n" << 48000u << 40000u << 960;
    // A rate of 0 cannot be divided by; the stored 0 is still taken over, and only the size stays
    // at its start-up value.
    QTest::newRow("rate 0 keeps the start-up size")
        << "Frequency=0\r\nAvgBytesPerSec=8000\r\n" << 0u << 8000u << 417;
    // 1152 * 4000000 = 4608000000, above the 32-bit limit of 4294967295. A product that wrapped
    // round would give 7098 here, so 417 shows that the case was caught.
    QTest::newRow("product beyond 32 bits keeps the start-up size")
        << "Frequency=44100\r\nAvgBytesPerSec=4000000\r\n" << 44100u << 4000000u << 417;
  }
  void blockSizeFollowsTheStoredRates() {
    QFETCH(QString, stored);
    QFETCH(quint32, rate);
    QFETCH(quint32, bytes);
    QFETCH(int, blockSize);
    // DelWav comes after the rates: the load runs on past them.
    PutIni("[EncodeSettings]\r\n" + stored.toStdString() + "DelWav=1\r\n");
    Start();
    QCOMPARE(Form5->OutputFormat.wfx.nSamplesPerSec, rate);
    QCOMPARE(Form5->OutputFormat.wfx.nAvgBytesPerSec, bytes);
    QCOMPARE(int(Form5->OutputFormat.nBlockSize), blockSize);
    // The fields that are not stored keep their start-up values.
    const ts::MpegLayer3WaveFormat startup = ts::StartupOutputFormat();
    QCOMPARE(Form5->OutputFormat.wfx.nChannels, startup.wfx.nChannels);
    QCOMPARE(Form5->OutputFormat.nCodecDelay, startup.nCodecDelay);
    QVERIFY(Form5->CheckBox2->isChecked());
    QCOMPARE(Form4->Label1->text(), QStringLiteral("Kirivox Renamer v1.2 Preview Release"));
  }

  // The two controls treat a value that is too large differently: the codec falls back to the last
  // button (5 becomes 1), while the copy option loses its selection (6 becomes -1). Values below
  // -1 become -1 in both.
  void storedIndexesAreKeptInTheirLists_data() {
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("codecIndex");
    QTest::addColumn<QString>("copyOption");
    QTest::addColumn<int>("copyIndex");
    QTest::newRow("in range") << "1" << 1 << "5" << 5;
    QTest::newRow("codec beyond the last button, copy beyond the list") << "5" << 1 << "6" << -1;
    QTest::newRow("below -1") << "-7" << -1 << "-7" << -1;
    QTest::newRow("none") << "-1" << -1 << "-1" << -1;
    // The number parser accepts a 0x prefix; text that is no number at all gives the default 0, as
    // the next row shows.
    QTest::newRow("hex") << "0x1" << 1 << "0x2" << 2;
    QTest::newRow("not numbers: the defaults") << "ACM" << 0 << "csv" << 0;
  }
  void storedIndexesAreKeptInTheirLists() {
    QFETCH(QString, codec);
    QFETCH(int, codecIndex);
    QFETCH(QString, copyOption);
    QFETCH(int, copyIndex);
    PutIni("[Settings]\r\nCopyOption=" + copyOption.toStdString() + "\r\n[EncodeSettings]\r\nCodec=" +
           codec.toStdString() + "\r\n");
    Start();
    QCOMPARE(Form5->RadioGroup1->ItemIndex(), codecIndex);
    QCOMPARE(Form1->View().ComboBox4->currentIndex(), copyIndex);
    CloseAndEnd();
    // Written back as they are held: no selection as -1.
    const ts::ProfileFile ini(IniPath());
    // 99 is not an expected index in any row, so a key the save left out fails the comparison
    // instead of passing by chance.
    QCOMPARE(ini.ReadInteger("EncodeSettings", "Codec", 99), codecIndex);
    QCOMPARE(ini.ReadInteger("Settings", "CopyOption", 99), copyIndex);
  }

  // The section is spelled PdfSeetings, and the same key under PdfSettings is ignored. Changing
  // the spelling in the program would lose the choice in settings files already written.
  void saveLocalLivesInItsOwnSection_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("saveLocal");
    QTest::newRow("PdfSeetings") << "[PdfSeetings]\r\nSaveLocal=1\r\n" << true;
    QTest::newRow("PdfSettings is not read") << "[PdfSettings]\r\nSaveLocal=1\r\n" << false;
  }
  void saveLocalLivesInItsOwnSection() {
    QFETCH(QString, file);
    QFETCH(bool, saveLocal);
    PutIni(file.toStdString());
    Start();
    QCOMPARE(Form6->CheckBox2->isChecked(), saveLocal);
  }

  void storedGuidePathIsTheGuideFolder() {
    PutIni(S(QStringLiteral("[Settings]\r\nPdfPath=/録音/番組表/\r\n")));
    Start();
    QCOMPARE(Form1->View().Edit1->text(), QStringLiteral("/録音/番組表/"));
    // Compared with the empty path of a first start: a stored path is used as it stands, trailing
    // slash included, and need not exist for the load to take it.
    QCOMPARE(P(Form1->night().GuideFolder()), QStringLiteral("/録音/番組表/"));
  }

  // Every value is set to something other than its default, so an option that is not saved or not
  // loaded shows up as a difference. A new option needs three additions here: a change, its line
  // in the expected file, and a check after the restart.
  void everyOptionComesBackAfterARestart() {
    Start();
    // Change every option a user can change.
    Form1->move(150, 120);
    Form1->View().Edit1->setText(QStringLiteral("/録音/番組表/"));
    Form1->View().ComboBox4->setCurrentIndex(3);
    Form1->View().CheckBox1->setChecked(true);
    Form1->View().Edit3->setText(QStringLiteral(".wave"));
    Form1->View().CheckBox3->setChecked(false);
    Form1->View().Edit2->setText(QStringLiteral("／"));
    Form1->View().CheckBox2->setChecked(true);
    Form1->View().ComboBox3->setCurrentIndex(1);
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(true);
    // Only the two rates are set and the block size is left alone, so the value checked after the
    // restart must come from the load.
    Form5->OutputFormat.wfx.nSamplesPerSec = 22050;
    Form5->OutputFormat.wfx.nAvgBytesPerSec = 8000;
    Form5->CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(1);
    Form5->CheckBox2->setChecked(true);
    Form5->CheckBox3->setChecked(true);
    Form5->SetJobs(1);
    // Dates are recognised by their place after the three fixed entries; these two become
    // PastNum=2, PastDate1 and PastDate2.
    Form1->View().ComboBox5->addItems({"20011203", "20011210"});
    Form6->Edit1->setText(QStringLiteral("http://now.example/n/"));
    Form6->Edit2->setText(QStringLiteral("http://last.example/l/"));
    Form6->CheckBox1->setChecked(true);
    Form6->Edit3->setText(QStringLiteral("http://past.example/p/"));
    Form6->Edit4->setText(QStringLiteral("%channel%-%date%.pdf"));
    Form6->CheckBox2->setChecked(true);
    Form6->Edit5->setText(QStringLiteral("/過去/"));
    // Taken before the close, because CloseAndEnd destroys Form1. The file stores the outer frame,
    // not the client area.
    const QRect frame = Form1->frameGeometry();
    CloseAndEnd();

    // One key after the other, in the order of the load.
    const std::string expected =
        "[ProgramOption]\r\n"
        "Top=" + std::to_string(frame.top()) + "\r\n"
        "Left=" + std::to_string(frame.left()) + "\r\n"
        "Width=" + std::to_string(frame.width()) + "\r\n"
        "Height=" + std::to_string(frame.height()) + "\r\n"
        "[Settings]\r\n" +
        S(QStringLiteral("PdfPath=/録音/番組表/\r\n")) +
        "CopyOption=3\r\n"
        "isEncode=1\r\n"
        "DefExt=.wave\r\n"
        "AutoExt=0\r\n" +
        S(QStringLiteral("Separator=／\r\n")) +
        "noSpace=1\r\n"
        "Order=1\r\n"
        "Sort=0\r\n"
        "AutoDetect=1\r\n"
        "[EncodeSettings]\r\n"
        "Frequency=22050\r\n"
        "AvgBytesPerSec=8000\r\n"
        "Resample=1\r\n"
        "Codec=1\r\n"
        "DelWav=1\r\n"
        "ID3=1\r\n"
        "Jobs=1\r\n"
        "[PdfSettings]\r\n"
        "PastNum=2\r\n"
        "PastDate1=20011203\r\n"
        "PastDate2=20011210\r\n"
        "NowBase=http://now.example/n/\r\n"
        "LastBase=http://last.example/l/\r\n"
        "PastDownload=1\r\n"
        "PastBase=http://past.example/p/\r\n"
        "PdfName=%channel%-%date%.pdf\r\n" +
        S(QStringLiteral("PastPath=/過去/\r\n")) +
        "[PdfSeetings]\r\n"
        "SaveLocal=1\r\n";
    // The whole file is compared, so the order of keys and sections, the line ends and the
    // encoding are all fixed by this test.
    QCOMPARE(B(ReadBytes(IniPath())), B(expected));

    Start();
    QCOMPARE(Form1->pos(), QPoint(150, 120));
    QCOMPARE(Form1->View().Edit1->text(), QStringLiteral("/録音/番組表/"));
    QCOMPARE(P(Form1->night().GuideFolder()), QStringLiteral("/録音/番組表/"));
    QCOMPARE(Form1->View().ComboBox4->currentIndex(), 3);
    QVERIFY(Form1->View().CheckBox1->isChecked());
    QCOMPARE(Form1->View().Edit3->text(), QStringLiteral(".wave"));
    QVERIFY(!Form1->View().CheckBox3->isChecked());
    QCOMPARE(Form1->View().Edit2->text(), QStringLiteral("／"));
    QVERIFY(Form1->View().CheckBox2->isChecked());
    QCOMPARE(ts::NameRuleFromForm(Form1->View()).separatorPad, std::string());
    QCOMPARE(Form1->View().ComboBox3->currentIndex(), 1);
    QVERIFY(!Form1->View().CheckBox4->isChecked());
    QVERIFY(Form1->View().CheckBox5->isChecked());
    QCOMPARE(Form5->OutputFormat.wfx.nSamplesPerSec, 22050u);
    QCOMPARE(Form5->OutputFormat.wfx.nAvgBytesPerSec, 8000u);
    // Not read from the file: 1152 * 8000 / 22050 = 417.96, cut to 417.
    QCOMPARE(int(Form5->OutputFormat.nBlockSize), 417);
    QVERIFY(Form5->CheckBox1->isChecked());
    QCOMPARE(Form5->RadioGroup1->ItemIndex(), 1);
    QVERIFY(Form5->CheckBox2->isChecked());
    QVERIFY(Form5->CheckBox3->isChecked());
    QCOMPARE(Form5->Jobs(), 1);
    QCOMPARE(ts::test::ComboItems(Form1->View().ComboBox5), QStringList({"現在", "先週", "過去", "20011203", "20011210"}));
    QCOMPARE(Form1->View().ComboBox5->currentIndex(), 0);
    QCOMPARE(ts::PastDateCount(Form1->View()), 2);
    QCOMPARE(Form6->Edit1->text(), QStringLiteral("http://now.example/n/"));
    QCOMPARE(Form6->Edit2->text(), QStringLiteral("http://last.example/l/"));
    QVERIFY(Form6->CheckBox1->isChecked());
    QCOMPARE(Form6->Edit3->text(), QStringLiteral("http://past.example/p/"));
    QCOMPARE(Form6->Edit4->text(), QStringLiteral("%channel%-%date%.pdf"));
    QVERIFY(Form6->CheckBox2->isChecked());
    QCOMPARE(Form6->Edit5->text(), QStringLiteral("/過去/"));

    // A second save of the same values leaves the file as it was.
    CloseAndEnd();
    QCOMPARE(B(ReadBytes(IniPath())), B(expected));
  }

  void foreignKeysAndDatesAbovePastNumStay() {
    // Mixed on purpose: a comment line, an unknown key, a blank line, a foreign section with bare
    // \n line ends, and dates numbered above PastNum. A save that rebuilt the file from the
    // controls would lose all of these.
    const std::string before =
        "; kept by hand\r\n"
        "[Settings]\r\n"
        "Separator=~\r\n"
        "Theme=dark\r\n"
        "\r\n"
        "[OtherProgram]\n"
        "Key=value\n"
        "[PdfSettings]\r\n"
        "PastNum=1\r\n"
        "PastDate1=20011203\r\n"
        "PastDate2=20011210\r\n"
        "PastDate7=20020121\r\n";
    PutIni(before);
    Start();
    // Three fixed entries and one date: PastNum=1 hides PastDate2 and PastDate7 from the list, yet
    // they must stay in the file.
    QCOMPARE(Form1->View().ComboBox5->count(), 4);
    CloseAndEnd();
    const std::string after = ReadBytes(IniPath());
    // Pieces are searched for instead of the whole file, because the save also adds keys that were
    // not there before. Each piece carries its line ends, so a changed \n is noticed too.
    for (const char* kept : {"; kept by hand\r\n[Settings]\r\n", "Separator=~\r\nTheme=dark\r\n",
                             "\r\n[OtherProgram]\nKey=value\n[PdfSettings]\r\n",
                             "PastNum=1\r\nPastDate1=20011203\r\nPastDate2=20011210\r\nPastDate7=20020121\r\n"})
      QVERIFY2(after.find(kept) != std::string::npos, kept);
    const ts::ProfileFile ini(IniPath());
    QCOMPARE(B(ini.ReadString("Settings", "Theme", "")), QByteArray("dark"));
    QCOMPARE(B(ini.ReadString("OtherProgram", "Key", "")), QByteArray("value"));
    QCOMPARE(B(ini.ReadString("PdfSettings", "PastDate7", "")), QByteArray("20020121"));
  }

  // The window opens wholly on its screen: a stored place where it fits is
  // kept, any other is moved in just enough (a place written at 100 % and
  // read at 200 %, a screen since taken away), and the file keeps what it had
  // until the close writes the place the window showed.
  void storedPlaceIsMovedInJustEnough_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QString>("expected");  // "kept", or the corner it is moved to
    QTest::newRow("fits") << QPoint(10, 20) << "kept";
    // QPoint(-1, -1) is only a marker. The real place depends on the screen and the window's size,
    // which are not known until the test runs.
    QTest::newRow("near the bottom right") << QPoint(-1, -1) << "bottom right";
    QTest::newRow("off every screen, above and left") << QPoint(-5000, -5000) << "top left";
    QTest::newRow("off every screen, below and right") << QPoint(100000, 100000) << "bottom right";
  }
  void storedPlaceIsMovedInJustEnough() {
    QFETCH(QPoint, stored);
    QFETCH(QString, expected);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Start();
    // A first run only measures the outer size, which depends on the frame the desktop adds. Its
    // save is overwritten by PutIni below.
    const QSize outer = Form1->frameGeometry().size();
    CloseAndEnd();
    // Near the bottom right: a little more than the window's size from it.
    if (stored == QPoint(-1, -1)) stored = area.bottomRight() - QPoint(outer.width() / 2, outer.height() / 3);
    const std::string file = "[ProgramOption]\r\nTop=" + std::to_string(stored.y()) + "\r\nLeft=" +
                             std::to_string(stored.x()) + "\r\n";
    PutIni(file);
    Start();
    QVERIFY2(area.contains(Form1->frameGeometry()), qPrintable(QStringLiteral("at %1,%2").arg(Form1->x()).arg(Form1->y())));
    // QRect::bottomRight() is the last pixel inside the area, one short of its edge, hence the
    // added point. On an 800 by 600 area at 0,0 it is (799, 599), so a window 528 wide and 400
    // high would go to (272, 200).
    const QPoint place = expected == "kept"         ? stored
                         : expected == "top left"   ? area.topLeft()
                                                    : area.bottomRight() + QPoint(1, 1) - QPoint(outer.width(), outer.height());
    QCOMPARE(Form1->frameGeometry().topLeft(), place);
    // Opening the window changes nothing in the file.
    QCOMPARE(B(ReadBytes(IniPath())), B(file));
  }

  void readOnlyFolderShowsTheMessageOnceAndTheWindowStillCloses() {
    const std::string before = "[Settings]\r\nSeparator=~\r\n";
    PutIni(before);
    Start();
    Form1->View().Edit2->setText(QStringLiteral("+"));
    // Only after Start, so that the file beside the program has already been chosen and loaded
    // when the folder is closed to writing.
    fs::permissions(programFolder_, kReadOnlyFolder);
    {
      // Privileges are dropped for the close alone; the inner block gives them back before the
      // checks that follow.
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      // A failed save must not refuse the close, or the user could never leave the program.
      QVERIFY(Form1->close());
    }
    QVERIFY(!Form1->isVisible());
    const QString message = ts::PathToQString(IniPath()) + QStringLiteral(" に書き込めません");
    // The whole list is compared, so a second message for the same failure would fail here.
    QCOMPARE(prompts_->prompts.Messages(), QStringList{message});
    QCOMPARE(B(ReadBytes(IniPath())), B(before));
  }

  void readOnlyFolderWithoutFileUsesTheConfigurationFolder() {
    const fs::path config = ts::QStringToPath(tmp_->path()) / "config";
    fs::create_directories(config);
    fs::permissions(config, kOpenFolder);
    // The test process has one environment for all its tests, so the old value is kept and put
    // back. A null result means that the variable was not set at all, which is different from set
    // but empty.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", ts::PathToQString(config).toLocal8Bit());
    fs::permissions(programFolder_, kReadOnlyFolder);
    fs::path where;
    {
      // The path is asked for, and both starts happen, without privileges: whether the folder can
      // be written decides which place is used, and a privileged user could write to it regardless
      // of the permission bits.
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      where = ts::SettingsFilePath();
      Start();
      Form1->View().Edit2->setText(QStringLiteral("+"));
      CloseAndEnd();
      Start();
    }
    QCOMPARE(Form1->View().Edit2->text(), QStringLiteral("+"));
    if (previous.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", previous);
    QCOMPARE(P(where.filename()), QStringLiteral("titlesmith.ini"));
    // The expected path is config / "Kirivox Renamer" / "titlesmith.ini", so two steps up lead
    // back to the configuration folder.
    QCOMPARE(P(where.parent_path().parent_path()), P(config));
    QCOMPARE(P(where.parent_path().filename()), QStringLiteral("Kirivox Renamer"));
    QVERIFY(fs::exists(where));
    QVERIFY(!fs::exists(IniPath()));
    QVERIFY(prompts_->prompts.Messages().isEmpty());
  }

  // An existing file beside the program takes precedence over the question whether the folder can
  // be written. Otherwise its settings would be ignored in favour of the user's folder.
  void fileBesideTheProgramIsUsedEvenInAReadOnlyFolder() {
    PutIni("[Settings]\r\nSeparator=~\r\n");
    fs::permissions(programFolder_, kReadOnlyFolder);
    ts::test::ScopedUnprivileged unprivileged;
    QVERIFY(unprivileged.Ok());
    QCOMPARE(P(ts::SettingsFilePath()), P(IniPath()));
  }

  // One ending of the session may ask for a save more than once and then close the windows as
  // well. Only the first request writes; new input from the user afterwards counts as a cancelled
  // ending and makes the next close save again.
  void sessionEndSavesOncePerEnding() {
    Start();
    Form1->View().Edit2->setText(QStringLiteral("A"));
    int asked = 0;
    // Counts how often the save asks whether it may show a message.
    auto mayShow = [&asked] {
      ++asked;
      return true;
    };
    ts::SaveSettingsAtSessionEnd(Form1->View(), mayShow);
    // Made once and read again further down: each read sees the file as it is at that moment, not
    // as it was here.
    const ts::ProfileFile ini(IniPath());
    QCOMPARE(B(ini.ReadString("Settings", "Separator", "")), QByteArray("A"));

    // The same ending: asked again, then the windows are closed.
    Form1->View().Edit2->setText(QStringLiteral("B"));
    ts::SaveSettingsAtSessionEnd(Form1->View(), mayShow);
    // Closing only hides the window; Form1 still exists and is shown again below. The file keeps
    // A, since this close belongs to the ending already saved.
    QVERIFY(Form1->close());
    QCOMPARE(B(ini.ReadString("Settings", "Separator", "")), QByteArray("A"));

    // The ending was cancelled and the user went on working: the next close
    // saves.
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The End key changes no text. It stands for the user working on, and the B typed earlier is
    // what the next close must write.
    QTest::keyClick(Form1->View().Edit2, Qt::Key_End);
    QVERIFY(Form1->close());
    QCOMPARE(B(ini.ReadString("Settings", "Separator", "")), QByteArray("B"));
    QCOMPARE(asked, 0);  // nothing failed, nothing to ask for
    QVERIFY(prompts_->prompts.Messages().isEmpty());
  }

  void sessionEndShowsAFailureOnlyWhenAllowed_data() {
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("not allowed") << false;
  }
  // The save fails in both rows; the callback decides only whether the user hears of it, one
  // message or none.
  void sessionEndShowsAFailureOnlyWhenAllowed() {
    QFETCH(bool, allowed);
    PutIni("[Settings]\r\nSeparator=~\r\n");
    Start();
    fs::permissions(programFolder_, kReadOnlyFolder);
    {
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      ts::SaveSettingsAtSessionEnd(Form1->View(), [allowed] { return allowed; });
    }
    QCOMPARE(prompts_->prompts.Messages().size(), allowed ? 1 : 0);
  }

  // A size written under another desktop (another frame, Wayland, another
  // scale) or typed by hand: the place is taken, the client area stays the
  // design size, and the save writes the size this start showed, so the
  // window never stays cut off.
  void storedSizeLeavesTheClientAreaAtItsDesignSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("larger") << 700 << 520;
    QTest::newRow("a few pixels smaller (another frame)") << 524 << 375;
    QTest::newRow("much smaller") << 400 << 300;
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("larger than any screen") << 100000 << 100000;
  }
  void storedSizeLeavesTheClientAreaAtItsDesignSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    Start();
    // The size this desktop gives the window, frame included. The stored sizes below must not
    // change it.
    const QSize design = Form1->frameGeometry().size();
    CloseAndEnd();

    PutIni("[ProgramOption]\r\nTop=60\r\nLeft=70\r\nWidth=" + std::to_string(width) + "\r\nHeight=" +
           std::to_string(height) + "\r\n");
    Start();
    QCOMPARE(Form1->centralWidget()->size(), QSize(528, 369));
    // The central widget must reach exactly to the window's lower edge, neither cut off nor
    // leaving a gap. QRect::bottom() is the last row inside, so 1 is added: a widget at y 24 with
    // a height of 369 has its bottom at 392 and ends at 393.
    QCOMPARE(Form1->centralWidget()->geometry().bottom() + 1, Form1->height());
    QCOMPARE(Form1->frameGeometry(), QRect(QPoint(70, 60), design));
    // Still not resizable by the user.
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    CloseAndEnd();
    const ts::ProfileFile ini(IniPath());
    // The size on disk is put right by the first close: a stored 400 by 300 is replaced by the
    // size actually shown, while Top and Left stay as they were stored.
    QCOMPARE(ini.ReadInteger("ProgramOption", "Width", 0), design.width());
    QCOMPARE(ini.ReadInteger("ProgramOption", "Height", 0), design.height());
    QCOMPARE(ini.ReadInteger("ProgramOption", "Top", 0), 60);
    QCOMPARE(ini.ReadInteger("ProgramOption", "Left", 0), 70);
  }

  void windowComesBackWhereItWasClosed() {
    Start();
    const QRect first = Form1->frameGeometry();
    // Several rounds, because a mix-up between the frame's corner and the client area's would
    // shift the window a little further at each start.
    for (int start = 0; start < 3; ++start) {
      CloseAndEnd();
      Start();
      QCOMPARE(Form1->frameGeometry(), first);
    }
  }

  // A folder whose name Shift-JIS cannot hold, typed by the user: it comes
  // back whole at the next start and the guide is loaded from it.
  void folderShiftJisCannotHoldComesBackAndLoads() {
    const fs::path cafe = ts::QStringToPath(tmp_->path()) / "Café";
    fs::create_directories(cafe);
    QVERIFY(ts::guidepdf::WriteFile(cafe / "401.pdf", ts::guidepdf::SampleGuide401()));
    Start();
    Form1->View().Edit1->clear();
    // Typed instead of set with setText, so that the text takes the same way through the edit
    // field as a user's input.
    TypeText(Form1->View().Edit1, P(cafe) + QStringLiteral("/"));
    QCOMPARE(Form1->View().Edit1->text(), P(cafe) + QStringLiteral("/"));
    CloseAndEnd();
    // The other values stay Shift-JIS; this one is in the marked form.
    const std::string file = ReadBytes(IniPath());
    // A value Shift-JIS cannot hold is written as UTF-8 behind the three bytes EF BB BF, which
    // tell the load how to read it. The mark applies to this one value only.
    QVERIFY(file.find("\r\nPdfPath=\xEF\xBB\xBF" + (cafe / "").string() + "\r\n") != std::string::npos);
    QVERIFY(file.find("\r\nSeparator=-\r\n") != std::string::npos);

    Start();
    QCOMPARE(Form1->View().Edit1->text(), P(cafe) + QStringLiteral("/"));
    QCOMPARE(P(Form1->night().GuideFolder()), P(cafe) + QStringLiteral("/"));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText(QStringLiteral("401")));
    // The handler is called directly, so the guide is loaded before the status text is checked.
    Form1->ComboBox1Change();
    QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
    QVERIFY(Form1->View().CheckListBox1->count() > 0);
    QVERIFY(prompts_->prompts.Messages().isEmpty());
    // Nothing was made from a mangled name.
    QVERIFY(!fs::exists(ts::QStringToPath(tmp_->path()) / "Caf?"));
    // The complete listing, sorted by name, shows that saving and loading created no other folder
    // or file under a wrongly converted name.
    QCOMPARE(QDir(tmp_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("Café"), QStringLiteral("program")}));
  }

  // One pair of matching quotes, double or single, is taken off when a value is read, as the
  // Windows profile functions do.
  void quotedValuesLoseTheirQuotes() {
    PutIni("[Settings]\r\nSeparator=\"x\"\r\nDefExt='.mp3'\r\n");
    Start();
    QCOMPARE(Form1->View().Edit2->text(), QStringLiteral("x"));
    QCOMPARE(Form1->View().Edit3->text(), QStringLiteral(".mp3"));
  }

  // A settings file kept with the user's other dotfiles and linked beside
  // the program: the save writes the user's file and the link stays.
  void linkedFileIsWrittenAndTheLinkKept() {
    const fs::path dotfiles = ts::QStringToPath(tmp_->path()) / "dotfiles";
    fs::create_directories(dotfiles);
    WriteBytes(dotfiles / "titlesmith.ini", "[Settings]\r\nSeparator=~\r\n");
    // Narrower permissions than a new file usually gets, so that a save which made a new file in
    // place of this one would be noticed.
    fs::permissions(dotfiles / "titlesmith.ini", fs::perms::owner_read | fs::perms::owner_write);
    // A relative target is resolved from the folder that holds the link, so ../dotfiles leads from
    // program/ to its neighbour.
    fs::create_symlink("../dotfiles/titlesmith.ini", IniPath());
    Start();
    QCOMPARE(Form1->View().Edit2->text(), QStringLiteral("~"));
    Form1->View().Edit2->setText(QStringLiteral("+"));
    CloseAndEnd();
    // A save that renamed a new file over this path would replace the link with a plain file and
    // leave the user's own copy out of date.
    QVERIFY(fs::is_symlink(IniPath()));
    QCOMPARE(fs::status(dotfiles / "titlesmith.ini").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    QVERIFY(ReadBytes(dotfiles / "titlesmith.ini").find("\r\nSeparator=+\r\n") != std::string::npos);
    QVERIFY(prompts_->prompts.Messages().isEmpty());
  }

  // Replacing a file by renaming needs write permission only on the folder, so it would succeed
  // here despite the file's own protection. The save has to respect the file's permissions and
  // report the failure instead.
  void readOnlyFileInAWritableFolderIsNotReplaced() {
    const std::string before = "[Settings]\r\nSeparator=~\r\n";
    PutIni(before);
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Start();
    Form1->View().Edit2->setText(QStringLiteral("+"));
    {
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      QVERIFY(Form1->close());
    }
    QCOMPARE(prompts_->prompts.Messages(), QStringList{P(IniPath()) + QStringLiteral(" に書き込めません")});
    QCOMPARE(B(ReadBytes(IniPath())), B(before));
    // Nothing else may be left in the folder, such as a temporary file from the save that failed.
    QCOMPARE(QDir(P(programFolder_)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("titlesmith.ini")});
  }

  // The controls take on the stored values only at the first showing. A save before that would
  // write the design's values over the user's settings.
  void windowNeverLoadedSavesNothing() {
    CreateForms();  // not shown: nothing was loaded
    Form1->FormCloseQuery();
    QVERIFY(!fs::exists(IniPath()));
  }
};

// Creates the application object that initTestCase sets up, then runs the private slots in the
// order they are declared, with init and cleanup around each test and each data row. Because the
// class with Q_OBJECT is in a .cpp file, its generated moc code has to be included after it.
QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"

// Where the settings file lives, on Linux and on Windows alike: beside the
// program for an unpacked copy, in the user's settings folder for an
// installed one (the desktop entry beside bin/ on Linux, the uninstaller
// beside the program on Windows), and the main window's save and load
// follow it there.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/main_form.h"
#include "app/program_location.h"
#include "app/settings.h"
#include "app/startup.h"
#include "main_form_texts.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"

namespace fs = std::filesystem;

namespace {

QString P(const fs::path& path) { return ts::PathToQString(path.lexically_normal()); }

// The variable that names the user's settings folder's root, as the system
// sets it.
#ifdef _WIN32
constexpr char kUserRootVariable[] = "APPDATA";
#else
constexpr char kUserRootVariable[] = "XDG_CONFIG_HOME";
#endif

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

}  // namespace

class ProgramLocationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> tmp_;
  fs::path programFolder_;
  fs::path userRoot_;
  QByteArray previousRoot_;
  std::unique_ptr<ts::ScopedPrompts> prompts_;

  fs::path Beside() const { return programFolder_ / "titlesmith.ini"; }
  fs::path InUserFolder() const { return userRoot_ / "Kirivox Renamer" / "titlesmith.ini"; }

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    qApp->setQuitOnLastWindowClosed(false);
  }
  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    const fs::path root = ts::QStringToPath(tmp_->path());
    // The program lies two folders down, so that the Linux sign (a desktop
    // entry in ../share/applications) stays inside the temporary folder.
    programFolder_ = root / "prefix" / "bin";
    fs::create_directories(programFolder_);
    userRoot_ = root / "user";
    ts::SetProgramFileForTesting(programFolder_ / "titlesmith");
    previousRoot_ = qgetenv(kUserRootVariable);
    qputenv(kUserRootVariable, tmp_->path().toUtf8() + "/user");
    prompts_ = std::make_unique<ts::ScopedPrompts>();
  }
  void cleanup() {
    if (Form1) DestroyForms();
    prompts_.reset();
    if (previousRoot_.isNull()) qunsetenv(kUserRootVariable);
    else qputenv(kUserRootVariable, previousRoot_);
    ts::SetProgramFileForTesting({});
    tmp_.reset();
  }

  void userFolderIsNamedAfterTheProgram() {
    QCOMPARE(P(ts::UserSettingsFolder()), P(userRoot_ / "Kirivox Renamer"));
  }

  // Which copy the program is, and so where its settings file is.
  void settingsFileFollowsTheCopy_data() {
    QTest::addColumn<QString>("sign");  // a file put beside the program, relative to its folder
    QTest::addColumn<bool>("installed");
    QTest::newRow("unpacked copy") << QString() << false;
    QTest::newRow("installed copy") << ts::PathToQString(ts::InstalledSignFromProgramFolder()) << true;
#ifdef _WIN32
    // Windows' file names ignore case: the installer's sign under any case.
    QTest::newRow("uninstaller in lower case") << QStringLiteral("uninstall.exe") << true;
    QTest::newRow("an uninstaller of another name") << QStringLiteral("unins000.exe") << false;
#else
    QTest::newRow("desktop entry of another program") << QStringLiteral("../share/applications/other.desktop")
                                                       << false;
#endif
  }
  void settingsFileFollowsTheCopy() {
    QFETCH(QString, sign);
    QFETCH(bool, installed);
    if (!sign.isEmpty()) Touch(programFolder_ / ts::QStringToPath(sign));
    QCOMPARE(ts::IsInstalledCopy(), installed);
    QCOMPARE(P(ts::SettingsFilePath()), P(installed ? InUserFolder() : Beside()));
  }

  // An installed copy never writes beside itself, even where it could (an
  // administrator's run under Program Files): the save makes the user's
  // folder, and the next start reads it back from there.
  void installedCopySavesInTheUserFolderAndReadsItBack() {
    Touch(programFolder_ / ts::InstalledSignFromProgramFolder());
    QVERIFY(ts::test::StartProgramShown());
    Form1->View().Edit2->setText(QStringLiteral("+"));
    QVERIFY(ts::test::CloseAndEnd());
    QVERIFY(fs::exists(InUserFolder()));
    QVERIFY(!fs::exists(Beside()));
    QVERIFY(ts::test::StartProgramShown());
    QCOMPARE(Form1->View().Edit2->text(), QStringLiteral("+"));
    QVERIFY(prompts_->prompts.Messages().isEmpty());
  }

  // An unpacked copy keeps its settings beside itself and leaves the
  // user's folder alone.
  void unpackedCopySavesBesideItself() {
    QVERIFY(ts::test::StartProgramShown());
    Form1->View().Edit2->setText(QStringLiteral("~"));
    QVERIFY(ts::test::CloseAndEnd());
    QVERIFY(fs::exists(Beside()));
    QVERIFY(!fs::exists(userRoot_));
  }
};

QTEST_MAIN(ProgramLocationTest)
#include "program_location_test.moc"

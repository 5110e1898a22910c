// The program as a package installs it: its own folder cannot be written,
// HOME is the user's, and the settings file there names the guide server (a
// real one on 127.0.0.1 started here). The guides then live in the user's
// data folder, made when the first guide arrives, and the settings go back
// to the configuration folder.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "app/program_location.h"
#include "app/startup.h"
#include "gui/guide_source/pdf_conf.h"
#include "main_form_texts.h"
#include "one_hour_guide.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "qt/http_server.h"
#include "unprivileged.h"

namespace fs = std::filesystem;
using ts::test::LoopbackHttpServer;

namespace {

const fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
const fs::perms kOpenFolder = fs::perms::all;

QByteArray Guide(const QString& title) { return ts::test::OneHourGuide(title); }
using ts::test::FirstRowOf;

QByteArray ReadAll(const fs::path& path) {
  QFile f(ts::PathToQString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList RequestPaths(const LoopbackHttpServer& server) {
  QStringList out;
  for (const auto& r : server.Requests()) out << QString::fromUtf8(r.path);
  return out;
}

QStringList FilesIn(const fs::path& folder) {
  return QDir(ts::PathToQString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The user picks a channel in the drop-down list.
void PickChannel(const QString& channel) {
  const int index = Form1->View().ComboBox1->findText(channel);
  QVERIFY(index >= 0);
  Form1->View().ComboBox1->setCurrentIndex(index);
  emit Form1->View().ComboBox1->activated(index);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), previous_(qgetenv(name)) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  ~ScopedEnv() {
    if (previous_.isNull()) qunsetenv(name_);
    else qputenv(name_, previous_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  QByteArray previous_;
};

}  // namespace

class InstalledCopyTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> tmp_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<ScopedEnv> home_, configHome_, dataHome_;
  fs::path programFolder_;
  fs::path homeFolder_;

  fs::path DataFolder() const { return homeFolder_ / ".local" / "share" / "Kirivox Renamer" / ""; }
  fs::path ConfigFolder() const { return homeFolder_ / ".config" / "Kirivox Renamer"; }

  // The settings a user left: the guide servers, no guide path.
  void PutSettings() {
    fs::create_directories(ConfigFolder());
    QFile f(ts::PathToQString(ConfigFolder() / "titlesmith.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Settings]\r\nPdfPath=\r\n[PdfSettings]\r\nNowBase=" + server_->Url("/weekly/proglist/").toUtf8() +
            "\r\nLastBase=" + server_->Url("/weekly/proglist2/").toUtf8() + "\r\n");
  }
  // The whole temporary tree belongs to the user the test runs the program
  // as (the unprivileged one when the test runs as the superuser).
  void OpenToEveryone(const fs::path& root) {
    fs::permissions(root, kOpenFolder);
    for (const auto& entry : fs::recursive_directory_iterator(root))
      fs::permissions(entry.path(), entry.is_directory() ? kOpenFolder : fs::perms(0666));
  }

  void Start() { QVERIFY(ts::test::StartProgramShown()); }
  void CloseAndEnd() { QVERIFY(ts::test::CloseAndEnd()); }

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    qApp->setQuitOnLastWindowClosed(false);
  }
  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    const fs::path root = ts::QStringToPath(tmp_->path());
    programFolder_ = root / "usr" / "bin";
    homeFolder_ = root / "home";
    fs::create_directories(programFolder_);
    fs::create_directories(homeFolder_);
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->IsListening());
    PutSettings();
    OpenToEveryone(root);
    fs::permissions(programFolder_, kReadOnlyFolder);
    home_ = std::make_unique<ScopedEnv>("HOME", ts::PathToQString(homeFolder_).toLocal8Bit());
    configHome_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", QByteArray());
    dataHome_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", QByteArray());
    ts::SetProgramFileForTesting(programFolder_ / "titlesmith");
  }
  void cleanup() {
    if (Form1) DestroyForms();
    ts::SetProgramFileForTesting({});
    dataHome_.reset();
    configHome_.reset();
    home_.reset();
    server_.reset();
    fs::permissions(programFolder_, kOpenFolder);
    tmp_.reset();
  }

  // The whole round: settings from HOME, the guide fetched into the data
  // folder and listed, the settings written back to HOME at the close, and
  // the guide kept for the next start.
  void channelPickFetchesIntoTheDataFolderAndTheCloseSavesInHome() {
    server_->ServeOk("/weekly/proglist/401.pdf", Guide("届いた曲"));
    ts::ScopedPrompts prompts;
    {
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      Start();
      QCOMPARE(Form6->Edit1->text(), server_->Url("/weekly/proglist/"));
      QVERIFY(!fs::exists(DataFolder()));  // made when the first guide comes, not at the start

      PickChannel("401");

      QCOMPARE(RequestPaths(*server_), QStringList{"/weekly/proglist/401.pdf"});
      QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), ts::PathToQString(DataFolder()));
      QCOMPARE(ReadAll(DataFolder() / "401.pdf"), Guide("届いた曲"));
      QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("届いた曲"));

      Form1->View().Edit2->setText(QStringLiteral("+"));
      CloseAndEnd();

      // The next start reads the kept guide without fetching it again.
      server_->ClearRequests();
      Start();
      PickChannel("401");
      QCOMPARE(RequestPaths(*server_), QStringList());
      QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手 + 届いた曲.wav"));
      DestroyForms();
    }
    QVERIFY(prompts->shown.empty());
    QCOMPARE(FilesIn(programFolder_), QStringList());
    QCOMPARE(FilesIn(DataFolder()), QStringList{"401.pdf"});
    const QByteArray saved = ReadAll(ConfigFolder() / "titlesmith.ini");
    QVERIFY2(saved.contains("Separator=+\r\n"), saved.constData());
    QVERIFY2(saved.contains("NowBase=" + server_->Url("/weekly/proglist/").toUtf8() + "\r\n"), saved.constData());
    QVERIFY2(saved.contains("Width="), saved.constData());
  }

  // A program folder the running user may write (root's, for an installed
  // copy): the installed copy still keeps its guides and settings in the
  // user's folders, and writes nothing beside itself; a copy that is not
  // installed (a build folder) keeps them beside itself.
  void whereAWritableCopyKeepsItsFiles_data() {
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed") << true;
    QTest::newRow("a build folder") << false;
  }
  void whereAWritableCopyKeepsItsFiles() {
    QFETCH(bool, installed);
    fs::permissions(programFolder_, kOpenFolder);
    if (installed) {
      const fs::path entry = (programFolder_ / ts::InstalledSignFromProgramFolder()).lexically_normal();
      fs::create_directories(entry.parent_path());
      QFile(ts::PathToQString(entry)).open(QIODevice::WriteOnly);
    }
    QCOMPARE(ts::IsInstalledCopy(), installed);
    server_->ServeOk("/weekly/proglist/401.pdf", Guide("届いた曲"));
    fs::remove(ConfigFolder() / "titlesmith.ini");
    // The copy's own settings: the guide server.
    const fs::path settings = installed ? ConfigFolder() / "titlesmith.ini" : programFolder_ / "titlesmith.ini";
    {
      QFile f(ts::PathToQString(settings));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[PdfSettings]\r\nNowBase=" + server_->Url("/weekly/proglist/").toUtf8() + "\r\n");
    }
    ts::ScopedPrompts prompts;
    Start();
    QCOMPARE(Form6->Edit1->text(), server_->Url("/weekly/proglist/"));
    PickChannel("401");
    QCOMPARE(RequestPaths(*server_), QStringList{"/weekly/proglist/401.pdf"});
    Form1->View().Edit2->setText(QStringLiteral("+"));
    CloseAndEnd();
    QVERIFY(prompts->shown.empty());

    const fs::path guides = installed ? DataFolder() : programFolder_;
    QCOMPARE(ReadAll(guides / "401.pdf"), Guide("届いた曲"));
    QVERIFY2(ReadAll(settings).contains("Separator=+\r\n"), ReadAll(settings).constData());
    if (installed) {
      QCOMPARE(FilesIn(programFolder_), QStringList());
    } else {
      QVERIFY(!fs::exists(ConfigFolder() / "titlesmith.ini"));
      QVERIFY(!fs::exists(DataFolder()));
    }
  }

  // A new user has no ~/.local/share yet: the bulk download, which makes only
  // the last folder of its path itself, still stores every guide.
  void bulkDownloadOfANewUserFillsTheDataFolder_data() {
    QTest::addColumn<int>("week");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("remotePrefix");
    QTest::newRow("current week") << 0 << QString() << "/weekly/proglist/";
    QTest::newRow("last week") << 1 << "LastWeek" << "/weekly/proglist2/";
  }
  void bulkDownloadOfANewUserFillsTheDataFolder() {
    QFETCH(int, week);
    QFETCH(QString, subfolder);
    QFETCH(QString, remotePrefix);
    ts::ScopedPrompts prompts;
    QStringList expected;
    {
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      Start();
      for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1)) {
        server_->ServeOk(remotePrefix + c + ".pdf", Guide(QStringLiteral("曲") + c));
        expected << c + ".pdf";
      }
      QVERIFY(!fs::exists(homeFolder_ / ".local"));
      Form1->View().ComboBox5->setCurrentIndex(week);
      Form1->ComboBox5Change();
      server_->ClearRequests();

      Form1->Button4Click();
      DestroyForms();
    }
    QVERIFY(prompts->shown.empty());
    QCOMPARE(server_->Requests().size(), std::size_t(69));
    const fs::path folder = DataFolder() / subfolder.toStdString();
    QCOMPARE(FilesIn(folder), expected);
    QCOMPARE(ReadAll(folder / "475.pdf"), Guide("曲475"));
    QCOMPARE(FilesIn(programFolder_), QStringList());
  }

  // A copy whose folder can be written (run from its build folder, or
  // unpacked by hand) keeps its settings and guides beside itself and makes
  // no data folder.
  void writableProgramFolderKeepsTheGuidesBesideTheProgram() {
    fs::permissions(programFolder_, kOpenFolder);
    fs::rename(ConfigFolder() / "titlesmith.ini", programFolder_ / "titlesmith.ini");
    server_->ServeOk("/weekly/proglist/401.pdf", Guide("手元の曲"));
    ts::ScopedPrompts prompts;
    {
      ts::test::ScopedUnprivileged unprivileged;
      QVERIFY(unprivileged.Ok());
      Start();
      PickChannel("401");
      QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("手元の曲"));
      DestroyForms();
    }
    QVERIFY(prompts->shown.empty());
    QCOMPARE(ReadAll(programFolder_ / "401.pdf"), Guide("手元の曲"));
    QVERIFY(!fs::exists(homeFolder_ / ".local"));
  }
};

QTEST_MAIN(InstalledCopyTest)
#include "installed_copy_test.moc"

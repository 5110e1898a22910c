#include "app/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "app/main_form.h"
#include "app/startup.h"
#include "app/version.h"
#include "app/version_text.h"
#include "encoding/option.h"
#include "encoding/output_format.h"
#include "guide_source/guide_location.h"
#include "guide_source/guide_source_window.h"
#include "guide_source/pdf_conf.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"

namespace fs = std::filesystem;

namespace ts {

namespace {

constexpr std::string_view kProgramOption = "ProgramOption";
constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kEncodeSettings = "EncodeSettings";
constexpr std::string_view kPdfSettings = "PdfSettings";
// SaveLocal has always lived in a section of this spelling; files out there
// have it there.
constexpr std::string_view kPdfSeetings = "PdfSeetings";

// More remembered past weeks than anyone picks by hand: a count beyond it
// comes from a damaged file and would make the start read the file that
// many times.
constexpr int kMaxPastDates = 1000;

std::string PastDateKey(int n) { return "PastDate" + std::to_string(n); }

// Whether a new file can be made in the folder of file (tried, not guessed
// from the permission bits: a read-only mount or another user's folder say
// no where the bits may say yes).
bool FolderTakesFiles(const fs::path& file) {
  AtomicFile probe(file);
  return probe.Open();  // the probe's temporary file goes with it
}

// The keys of a save, written one after the other until one fails.
class Writer {
 public:
  explicit Writer(fs::path path) : ini_(std::move(path)) {}
  void String(std::string_view section, std::string_view key, const QString& value) {
    if (!failed_) failed_ = !ini_.WriteString(section, key, ToSjis(value));
  }
  void Integer(std::string_view section, std::string_view key, std::int32_t value) {
    if (!failed_) failed_ = !ini_.WriteInteger(section, key, value);
  }
  void Bool(std::string_view section, std::string_view key, bool value) {
    if (!failed_) failed_ = !ini_.WriteBool(section, key, value);
  }
  bool Failed() const { return failed_; }

 private:
  ProfileFile ini_;
  bool failed_ = false;
};

QString ReadText(const ProfileFile& ini, std::string_view section, std::string_view key, std::string_view fallback) {
  return FromSjis(ini.ReadString(section, key, fallback));
}

// A stored index outside the list leaves it with no selection.
void SelectStoredIndex(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

// The window's outer size as the size of its client part.
QSize ClientSizeFor(const QWidget& window, int outerWidth, int outerHeight) {
  const QRect frame = window.frameGeometry();
  return QSize(outerWidth - (frame.width() - window.width()), outerHeight - (frame.height() - window.height()));
}

// Whether any part of the window lies on a screen the desktop has now.
bool OnSomeScreen(const QRect& frame) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(frame)) return true;
  return QGuiApplication::screens().isEmpty();
}

// The save of a session's end is not repeated within the same ending: the
// session manager may ask again, and the windows are closed after it. The
// user's next key press or mouse click means the ending was cancelled and
// the program is in use again.
class SessionEndWatch final : public QObject {
 public:
  explicit SessionEndWatch(TForm1& form) : QObject(&form) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      app->installEventFilter(this);
      connect(app, &QGuiApplication::commitDataRequest, this, [&form](QSessionManager& manager) {
        SaveSettingsAtSessionEnd(form, [&manager] { return manager.allowsErrorInteraction(); });
        manager.release();
      });
    }
  }
  bool savedForEnding = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) savedForEnding = false;
    return QObject::eventFilter(watched, event);
  }
};

SessionEndWatch* FindWatch(TForm1& form) {
  for (QObject* child : form.children())
    if (auto* watch = dynamic_cast<SessionEndWatch*>(child)) return watch;
  return nullptr;
}

}  // namespace

fs::path SettingsFilePath() {
  fs::path beside = ProgramFile();
  beside.replace_extension(".ini");
  std::error_code ec;
  if (fs::exists(beside, ec) || FolderTakesFiles(beside)) return beside;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (config.isEmpty()) return beside;
  return QStringToPath(config) / beside.filename();
}

void LoadSettings(TForm1& form) {
  form.ComboBox5->setCurrentIndex(0);
  const ProfileFile ini(SettingsFilePath());

  // Position and size, each applied at once. A place that no screen shows
  // any more (a monitor taken away) is not taken: the window stays on the
  // screen.
  const QPoint designPlace = form.pos();
  form.move(form.x(), ini.ReadInteger(kProgramOption, "Top", form.y()));
  form.move(ini.ReadInteger(kProgramOption, "Left", form.x()), form.y());
  form.resize(ClientSizeFor(form, ini.ReadInteger(kProgramOption, "Width", form.frameGeometry().width()),
                            form.frameGeometry().height()));
  form.resize(ClientSizeFor(form, form.frameGeometry().width(),
                            ini.ReadInteger(kProgramOption, "Height", form.frameGeometry().height())));
  if (!OnSomeScreen(form.frameGeometry())) form.move(designPlace);

  form.Edit1->setText(ReadText(ini, kSettings, "PdfPath", ""));
  SelectStoredIndex(form.ComboBox4, ini.ReadInteger(kSettings, "CopyOption", 0));
  form.CheckBox1->setChecked(ini.ReadBool(kSettings, "isEncode", false));
  form.Edit3->setText(ReadText(ini, kSettings, "DefExt", ".wav"));
  form.CheckBox3->setChecked(ini.ReadBool(kSettings, "AutoExt", true));
  form.Edit2->setText(ReadText(ini, kSettings, "Separator", "-"));
  // A change of state runs the check box's click handler: SeparatorPad
  // follows.
  form.CheckBox2->setChecked(ini.ReadBool(kSettings, "noSpace", false));
  SelectStoredIndex(form.ComboBox3, ini.ReadInteger(kSettings, "Order", 0));
  form.CheckBox4->setChecked(ini.ReadBool(kSettings, "Sort", true));
  form.CheckBox5->setChecked(ini.ReadBool(kSettings, "AutoDetect", false));

  MpegLayer3WaveFormat& format = form.OutputFormat;
  format.wfx.nSamplesPerSec = static_cast<std::uint32_t>(
      ini.ReadInteger(kEncodeSettings, "Frequency", static_cast<std::int32_t>(format.wfx.nSamplesPerSec)));
  format.wfx.nAvgBytesPerSec = static_cast<std::uint32_t>(
      ini.ReadInteger(kEncodeSettings, "AvgBytesPerSec", static_cast<std::int32_t>(format.wfx.nAvgBytesPerSec)));
  // A rate of 0 (or a byte rate too large to multiply) has no block size:
  // the start-up one stays.
  format.nBlockSize = BlockSizeFor(format.wfx.nAvgBytesPerSec, format.wfx.nSamplesPerSec)
                          .value_or(StartupOutputFormat().nBlockSize);

  if (Form5) {
    Form5->CheckBox1->setChecked(ini.ReadBool(kEncodeSettings, "Resample", false));
    const int last = Form5->RadioGroup1->Count() - 1;
    Form5->RadioGroup1->SetItemIndex(std::clamp(ini.ReadInteger(kEncodeSettings, "Codec", 0), -1, last));
    Form5->CheckBox2->setChecked(ini.ReadBool(kEncodeSettings, "DelWav", false));
    Form5->CheckBox3->setChecked(ini.ReadBool(kEncodeSettings, "ID3", false));
  }

  form.PastDateCount = std::clamp(ini.ReadInteger(kPdfSettings, "PastNum", 0), 0, kMaxPastDates);
  for (int n = 1; n <= form.PastDateCount; ++n)
    form.ComboBox5->addItem(ReadText(ini, kPdfSettings, PastDateKey(n), ""));

  if (Form6) {
    Form6->Edit1->setText(ReadText(ini, kPdfSettings, "NowBase", kDefaultNowBase));
    Form6->Edit2->setText(ReadText(ini, kPdfSettings, "LastBase", kDefaultLastBase));
    Form6->CheckBox1->setChecked(ini.ReadBool(kPdfSettings, "PastDownload", false));
    Form6->Edit3->setText(ReadText(ini, kPdfSettings, "PastBase", kDefaultPastBase));
    Form6->Edit4->setText(ReadText(ini, kPdfSettings, "PdfName", kDefaultPdfName));
    Form6->CheckBox2->setChecked(ini.ReadBool(kPdfSeetings, "SaveLocal", false));
    Form6->Edit5->setText(ReadText(ini, kPdfSettings, "PastPath", ""));
  }

  if (Form4) {
    Form4->Label1->setText(FromSjis(kProgramText));
    Form4->Label1->adjustSize();
  }
  // The guide path, or the program's folder while it is empty.
  WorkOutGuideFolderOnForm(form);

  if (!FindWatch(form)) new SessionEndWatch(form);
}

std::optional<QString> SaveSettings(TForm1& form) {
  const fs::path path = SettingsFilePath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);  // the configuration folder may be new; a failure shows below
  Writer ini(path);

  const QRect frame = form.frameGeometry();
  ini.Integer(kProgramOption, "Top", frame.top());
  ini.Integer(kProgramOption, "Left", frame.left());
  ini.Integer(kProgramOption, "Width", frame.width());
  ini.Integer(kProgramOption, "Height", frame.height());

  ini.String(kSettings, "PdfPath", form.Edit1->text());
  ini.Integer(kSettings, "CopyOption", form.ComboBox4->currentIndex());
  ini.Bool(kSettings, "isEncode", form.CheckBox1->isChecked());
  ini.String(kSettings, "DefExt", form.Edit3->text());
  ini.Bool(kSettings, "AutoExt", form.CheckBox3->isChecked());
  ini.String(kSettings, "Separator", form.Edit2->text());
  ini.Bool(kSettings, "noSpace", form.CheckBox2->isChecked());
  ini.Integer(kSettings, "Order", form.ComboBox3->currentIndex());
  ini.Bool(kSettings, "Sort", form.CheckBox4->isChecked());
  ini.Bool(kSettings, "AutoDetect", form.CheckBox5->isChecked());

  ini.Integer(kEncodeSettings, "Frequency", static_cast<std::int32_t>(form.OutputFormat.wfx.nSamplesPerSec));
  ini.Integer(kEncodeSettings, "AvgBytesPerSec", static_cast<std::int32_t>(form.OutputFormat.wfx.nAvgBytesPerSec));
  if (Form5) {
    ini.Bool(kEncodeSettings, "Resample", Form5->CheckBox1->isChecked());
    ini.Integer(kEncodeSettings, "Codec", Form5->RadioGroup1->ItemIndex());
    ini.Bool(kEncodeSettings, "DelWav", Form5->CheckBox2->isChecked());
    ini.Bool(kEncodeSettings, "ID3", Form5->CheckBox3->isChecked());
  }

  ini.Integer(kPdfSettings, "PastNum", form.PastDateCount);
  for (int i = 0; i < form.PastDateCount; ++i)
    ini.String(kPdfSettings, PastDateKey(i + 1), form.ComboBox5->itemText(i + 3));

  if (Form6) {
    ini.String(kPdfSettings, "NowBase", Form6->Edit1->text());
    ini.String(kPdfSettings, "LastBase", Form6->Edit2->text());
    ini.Bool(kPdfSettings, "PastDownload", Form6->CheckBox1->isChecked());
    ini.String(kPdfSettings, "PastBase", Form6->Edit3->text());
    ini.String(kPdfSettings, "PdfName", Form6->Edit4->text());
    ini.Bool(kPdfSeetings, "SaveLocal", Form6->CheckBox2->isChecked());
    ini.String(kPdfSettings, "PastPath", Form6->Edit5->text());
  }

  if (ini.Failed()) return QStringLiteral("%1 に書き込めません").arg(PathToQString(path));
  return std::nullopt;
}

void SaveSettingsAtClose(TForm1& form) {
  SessionEndWatch* watch = FindWatch(form);
  // A window whose settings were never loaded has nothing of the user's to
  // save: writing its design values would overwrite the file.
  if (watch == nullptr || watch->savedForEnding) return;
  if (const auto failure = SaveSettings(form)) CurrentPrompts().Message(*failure, QString(), Prompts::Icon::Error);
}

void SaveSettingsAtSessionEnd(TForm1& form, const std::function<bool()>& mayShowError) {
  SessionEndWatch* watch = FindWatch(form);
  if (watch == nullptr || watch->savedForEnding) return;
  const auto failure = SaveSettings(form);
  watch->savedForEnding = true;
  if (failure && mayShowError()) CurrentPrompts().Message(*failure, QString(), Prompts::Icon::Error);
}

}  // namespace ts

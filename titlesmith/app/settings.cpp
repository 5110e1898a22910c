#include "app/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "app/forms.h"
#include "app/main_view.h"
#include "app/program_location.h"
#include "app/version.h"
#include "version_text.h"
#include "gui/encoding/option.h"
#include "encoding/output_format.h"
#include "guide_source/guide_location.h"
#include "gui/guide_source/guide_source_window.h"
#include "gui/guide_source/pdf_conf.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/screen_place.h"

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

// Texts go into the file as Shift-JIS, or in the marked form when
// Shift-JIS cannot hold them (a folder named «Café»): they come back whole.
std::string Stored(const QString& value) { return profile::EncodeText(value.toStdString()); }

QString ReadText(const ProfileReader& ini, std::string_view section, std::string_view key, std::string_view fallback) {
  return QString::fromStdString(profile::DecodeText(ini.ReadString(section, key, fallback)));
}

// A stored index outside the list leaves it with no selection.
void SelectStoredIndex(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

// The window's place and size as the file holds them: Top and Left are
// where its frame is, Width and Height its outer size, the same things the
// save takes from the window and its frame. Only the place is applied: the
// client area is always the design size, for the outer size depends on the
// frame of the desktop that wrote it (window manager, Wayland, scale), and a
// size written under another desktop would cut the window off and be written
// back smaller at every close. What the save writes is the outer size this
// start showed. The window system is only ever asked to put the client area
// somewhere (a place Qt keeps track of exactly); the frame's thickness turns
// one into the other. Under a window manager that thickness is known only
// once the window is on the screen, so before the map it is worked out from
// the stored outer size and the window's own (the frame adds the same on the
// left, the right and the bottom, and the title bar on top), and once the
// frame is known the place is checked and mended. The usual start, with the
// file the last close wrote, needs no mending: the window comes up where it
// was closed. The window opens wholly on the screen that holds it: the
// stored place (or, without one, the design place, where the window was put
// when it was made) when the whole window fits there, otherwise moved in
// just enough. At 200 % a 1280 × 1024 screen is 640 × 512 of Qt's pixels, so
// the design place and most places stored at 100 % need it.

// The stored place and size; a key the file does not have keeps the
// window's own value.
struct StoredBounds {
  std::optional<int> top, left, width, height;
};

// The frame's thickness as the window system knows it now (nothing before
// the map under a window manager).
QMargins FrameOf(const QWidget& window) {
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

// The window with its frame: the rect whose corner is Top and Left and
// whose size is Width and Height.
QRect OuterRect(const QWidget& window) { return window.geometry().marginsAdded(FrameOf(window)); }

class WindowPlacer final : public QObject {
 public:
  WindowPlacer(QMainWindow& form, const StoredBounds& stored) : QObject(&form), form_(form), stored_(stored) {
    const QRect outer = OuterRect(form);
    const QMargins frame = FrameOf(form);
    const QMargins guessed = frame.isNull() ? GuessedFrame() : frame;
    wanted_ = QPoint(stored.left.value_or(outer.left()), stored.top.value_or(outer.top()));
    place_ = PlaceOnScreen(QRect(wanted_, form.size().grownBy(guessed)));
    form.setGeometry(QRect(place_ + QPoint(guessed.left(), guessed.top()), form.size()));
    if (form.windowHandle() && !form.windowHandle()->isExposed()) {
      form.windowHandle()->installEventFilter(this);
    } else {
      Finish();
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The frame comes with the map (the window manager puts it around the
    // window and tells its thickness): looked for from the first picture
    // on, and taken as none when there is still none a moment later (no
    // window manager).
    const bool exposed = form_.windowHandle()->isExposed();
    if (exposed && !waiting_) {
      waiting_ = true;
      QTimer::singleShot(1000, this, [this] { Finish(); });
    }
    if (exposed && (event->type() == QEvent::Expose || event->type() == QEvent::Move ||
                    event->type() == QEvent::Resize) && !FrameOf(form_).isNull())
      Finish();
    return false;
  }

 private:
  // The frame of the stored outer size around the client area.
  QMargins GuessedFrame() const {
    if (!stored_.width || !stored_.height) return QMargins();
    const int across = *stored_.width - form_.width();
    const int down = *stored_.height - form_.height();
    if (across < 0 || down < 0 || across > 200 || down > 200) return QMargins();
    const int side = across / 2;
    return QMargins(side, std::max(0, down - side), across - side, std::min(side, down));
  }

  void Finish() {
    if (done_) return;
    done_ = true;
    if (form_.windowHandle()) form_.windowHandle()->removeEventFilter(this);
    const QMargins frame = FrameOf(form_);
    place_ = PlaceOnScreen(QRect(wanted_, form_.size().grownBy(frame)));
    const QPoint client = place_ + QPoint(frame.left(), frame.top());
    if (form_.geometry().topLeft() != client) form_.setGeometry(QRect(client, form_.size()));
    deleteLater();
  }

  QMainWindow& form_;
  StoredBounds stored_;
  QPoint wanted_;  // the stored place, or the design place
  QPoint place_;   // where the frame's top left corner goes
  bool waiting_ = false;
  bool done_ = false;
};

// The save of a session's end is not repeated within the same ending: the
// session manager may ask again, and the windows are closed after it. The
// user's next key press or mouse click means the ending was cancelled and
// the program is in use again.
class SessionEndWatch final : public QObject {
 public:
  explicit SessionEndWatch(MainView& form) : QObject(form.Window) {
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

SessionEndWatch* FindWatch(const MainView& form) {
  for (QObject* child : form.Window->children())
    if (auto* watch = dynamic_cast<SessionEndWatch*>(child)) return watch;
  return nullptr;
}

}  // namespace

fs::path SettingsFilePath() {
  fs::path beside = ProgramFile();
  beside.replace_extension(".ini");
  std::error_code ec;
  // An installed copy never writes into the system's program folder (run
  // as root it could, and the file would belong to no package).
  if (!IsInstalledCopy() && (fs::exists(beside, ec) || FolderTakesNewFiles(beside.parent_path()))) return beside;
  const fs::path user = UserSettingsFolder();
  if (user.empty()) return beside;
  return user / beside.filename();
}

void LoadSettings(Night& night, MainView& form) {
  form.ComboBox5->setCurrentIndex(0);
  const ProfileReader ini(SettingsFilePath());

  // Place and size, read in the file's order; see WindowPlacer.
  StoredBounds bounds;
  auto stored = [&ini](std::string_view key) -> std::optional<int> { return ini.FindInteger(kProgramOption, key); };
  bounds.top = stored("Top");
  bounds.left = stored("Left");
  bounds.width = stored("Width");
  bounds.height = stored("Height");
  new WindowPlacer(*form.Window, bounds);

  form.Edit1->setText(ReadText(ini, kSettings, "PdfPath", ""));
  SelectStoredIndex(form.ComboBox4, ini.ReadInteger(kSettings, "CopyOption", 0));
  form.CheckBox1->setChecked(ini.ReadBool(kSettings, "isEncode", false));
  form.Edit3->setText(ReadText(ini, kSettings, "DefExt", ".wav"));
  form.CheckBox3->setChecked(ini.ReadBool(kSettings, "AutoExt", true));
  form.Edit2->setText(ReadText(ini, kSettings, "Separator", "-"));
  // The spaces around the separator are read from the box whenever a name
  // is composed.
  form.CheckBox2->setChecked(ini.ReadBool(kSettings, "noSpace", false));
  SelectStoredIndex(form.ComboBox3, ini.ReadInteger(kSettings, "Order", 0));
  form.CheckBox4->setChecked(ini.ReadBool(kSettings, "Sort", true));
  form.CheckBox5->setChecked(ini.ReadBool(kSettings, "AutoDetect", false));

  if (Form5) {
    // The output format lives with the encode settings dialog.
    MpegLayer3WaveFormat& format = Form5->OutputFormat;
    format.wfx.nSamplesPerSec = static_cast<std::uint32_t>(
        ini.ReadInteger(kEncodeSettings, "Frequency", static_cast<std::int32_t>(format.wfx.nSamplesPerSec)));
    format.wfx.nAvgBytesPerSec = static_cast<std::uint32_t>(
        ini.ReadInteger(kEncodeSettings, "AvgBytesPerSec", static_cast<std::int32_t>(format.wfx.nAvgBytesPerSec)));
    // A rate of 0 (or a byte rate too large to multiply) has no block size:
    // the start-up one stays.
    format.nBlockSize = BlockSizeFor(format.wfx.nAvgBytesPerSec, format.wfx.nSamplesPerSec)
                            .value_or(StartupOutputFormat().nBlockSize);

    Form5->CheckBox1->setChecked(ini.ReadBool(kEncodeSettings, "Resample", false));
    const int last = Form5->RadioGroup1->Count() - 1;
    Form5->RadioGroup1->SetItemIndex(std::clamp(ini.ReadInteger(kEncodeSettings, "Codec", 0), -1, last));
    Form5->CheckBox2->setChecked(ini.ReadBool(kEncodeSettings, "DelWav", false));
    Form5->CheckBox3->setChecked(ini.ReadBool(kEncodeSettings, "ID3", false));
    Form5->SetJobs(ini.ReadInteger(kEncodeSettings, "Jobs", 0));
  }

  // The remembered weeks are ComboBox5's items after the fixed ones.
  const int pastDates = std::clamp(ini.ReadInteger(kPdfSettings, "PastNum", 0), 0, kMaxPastDates);
  for (int n = 1; n <= pastDates; ++n) form.ComboBox5->addItem(ReadText(ini, kPdfSettings, PastDateKey(n), ""));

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
  WorkOutGuideFolderOnForm(night, form);

  if (!FindWatch(form)) new SessionEndWatch(form);
}

std::optional<QString> SaveSettings(const MainView& form) {
  const fs::path path = SettingsFilePath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);  // the configuration folder may be new; a failure shows below
  ProfileWriter ini(path);

  const QRect frame = OuterRect(*form.Window);
  ini.WriteInteger(kProgramOption, "Top", frame.top());
  ini.WriteInteger(kProgramOption, "Left", frame.left());
  ini.WriteInteger(kProgramOption, "Width", frame.width());
  ini.WriteInteger(kProgramOption, "Height", frame.height());

  ini.WriteString(kSettings, "PdfPath", Stored(form.Edit1->text()));
  ini.WriteInteger(kSettings, "CopyOption", form.ComboBox4->currentIndex());
  ini.WriteBool(kSettings, "isEncode", form.CheckBox1->isChecked());
  ini.WriteString(kSettings, "DefExt", Stored(form.Edit3->text()));
  ini.WriteBool(kSettings, "AutoExt", form.CheckBox3->isChecked());
  ini.WriteString(kSettings, "Separator", Stored(form.Edit2->text()));
  ini.WriteBool(kSettings, "noSpace", form.CheckBox2->isChecked());
  ini.WriteInteger(kSettings, "Order", form.ComboBox3->currentIndex());
  ini.WriteBool(kSettings, "Sort", form.CheckBox4->isChecked());
  ini.WriteBool(kSettings, "AutoDetect", form.CheckBox5->isChecked());

  // Without the dialog the start-up format is written, as a load without it keeps it.
  const MpegLayer3WaveFormat format = Form5 ? Form5->OutputFormat : StartupOutputFormat();
  ini.WriteInteger(kEncodeSettings, "Frequency", static_cast<std::int32_t>(format.wfx.nSamplesPerSec));
  ini.WriteInteger(kEncodeSettings, "AvgBytesPerSec", static_cast<std::int32_t>(format.wfx.nAvgBytesPerSec));
  if (Form5) {
    ini.WriteBool(kEncodeSettings, "Resample", Form5->CheckBox1->isChecked());
    ini.WriteInteger(kEncodeSettings, "Codec", Form5->RadioGroup1->ItemIndex());
    ini.WriteBool(kEncodeSettings, "DelWav", Form5->CheckBox2->isChecked());
    ini.WriteBool(kEncodeSettings, "ID3", Form5->CheckBox3->isChecked());
    ini.WriteInteger(kEncodeSettings, "Jobs", Form5->Jobs());
  }

  const int pastDates = PastDateCount(form);
  ini.WriteInteger(kPdfSettings, "PastNum", pastDates);
  for (int i = 0; i < pastDates; ++i)
    ini.WriteString(kPdfSettings, PastDateKey(i + 1), Stored(form.ComboBox5->itemText(i + kFixedWeeks)));

  if (Form6) {
    ini.WriteString(kPdfSettings, "NowBase", Stored(Form6->Edit1->text()));
    ini.WriteString(kPdfSettings, "LastBase", Stored(Form6->Edit2->text()));
    ini.WriteBool(kPdfSettings, "PastDownload", Form6->CheckBox1->isChecked());
    ini.WriteString(kPdfSettings, "PastBase", Stored(Form6->Edit3->text()));
    ini.WriteString(kPdfSettings, "PdfName", Stored(Form6->Edit4->text()));
    ini.WriteBool(kPdfSeetings, "SaveLocal", Form6->CheckBox2->isChecked());
    ini.WriteString(kPdfSettings, "PastPath", Stored(Form6->Edit5->text()));
  }

  if (!ini.Commit()) return QStringLiteral("%1 に書き込めません").arg(PathToQString(path));
  return std::nullopt;
}

void SaveSettingsAtClose(MainView& form) {
  SessionEndWatch* watch = FindWatch(form);
  // A window whose settings were never loaded has nothing of the user's to
  // save: writing its design values would overwrite the file.
  if (watch == nullptr || watch->savedForEnding) return;
  if (const auto failure = SaveSettings(form)) CurrentPrompts().Message(*failure, QString(), Prompts::Icon::Error);
}

void SaveSettingsAtSessionEnd(MainView& form, const std::function<bool()>& mayShowError) {
  SessionEndWatch* watch = FindWatch(form);
  if (watch == nullptr || watch->savedForEnding) return;
  const auto failure = SaveSettings(form);
  watch->savedForEnding = true;
  if (failure && mayShowError()) CurrentPrompts().Message(*failure, QString(), Prompts::Icon::Error);
}

}  // namespace ts

#include "guide_source/guide_source_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/main_form.h"
#include "app/startup.h"
#include "guide_reader/guide_load.h"
#include "guide_reader/guide_window.h"
#include "guide_source/guide_home.h"
#include "guide_source/past.h"
#include "guide_source/pdf_conf.h"
#include "platform/clock.h"
#include "platform/guard.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "platform/shell.h"

namespace ts {
namespace fs = std::filesystem;

namespace {

const QString kDownloadFailed = QStringLiteral("PDFのダウンロードに失敗しました");
const QString kDownloadDone = QStringLiteral("ダウンロードが完了しました");
const QString kGuideNotFound = QStringLiteral("PDFファイルが見つかりません。");

// A load is waiting for its download. A load asked for meanwhile (a guide
// dropped on the window) runs once the waiting one has ended: run inside
// the wait it would take the download component from under the waiting load.
bool g_loadWaiting = false;
bool g_reloadAsked = false;

// The bulk download's plan, fixed when the button is clicked: a change of
// week or guide path while the chain runs must not send the rest of the
// guides into another week's folder.
struct BulkPlan {
  GuideSettings settings;
  GuideWeek week;
  fs::path folder;
  std::string base;
};
BulkPlan g_bulk;

QString Separator() { return QString(QDir::separator()); }

LocalDay Today() {
  const QDate d = Now().date();
  return LocalDay{std::chrono::year_month_day{std::chrono::year{d.year()},
                                              std::chrono::month{static_cast<unsigned>(d.month())},
                                              std::chrono::day{static_cast<unsigned>(d.day())}}};
}

// While a load waits for its guide, the controls that would start another
// load or download are off; they come back as they were however the wait
// ends (also when the connection itself fails and the error escapes).
class LoadWait {
 public:
  explicit LoadWait(TForm1& form) : form_(form) {
    g_loadWaiting = true;
    for (QWidget* w : Controls()) {
      states_.push_back(w->isEnabled());
      w->setEnabled(false);
    }
  }
  ~LoadWait() {
    const std::vector<QWidget*> controls = Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i]->setEnabled(states_[i]);
    form_.DownloadBusy = false;
    g_loadWaiting = false;
  }
  LoadWait(const LoadWait&) = delete;
  LoadWait& operator=(const LoadWait&) = delete;

 private:
  std::vector<QWidget*> Controls() const {
    return {form_.ComboBox1, form_.ComboBox5, form_.Button4, form_.Button8};
  }
  TForm1& form_;
  std::vector<bool> states_;
};

// The single-guide download: fetches address into target and waits for it,
// handling window events meanwhile (the component's Get does so and has
// reported the outcome to NMHTTP2's handlers when it returns).
bool FetchGuideAndWait(TForm1& form, const QString& address, const fs::path& target) {
  LoadWait wait(form);
  if (form.NMHTTP2->Connected()) form.NMHTTP2->Disconnect();
  form.NMHTTP2->Body = PathToQString(target);
  try {
    return form.NMHTTP2->Get(address) == HttpOutcome::Success;
  } catch (const HttpConnectionError&) {
    // The guard shows the error; the status must not go on saying that the
    // guide is being downloaded.
    form.SetStatus(kDownloadFailed);
    throw;
  }
}

void LoadOnce(TForm1& form) {
  if (form.ComboBox1->currentIndex() < 0) return;  // no channel: nothing to load
  const QString channelText = form.ComboBox1->currentText();
  const std::string channel = ToSjis(channelText);
  form.Button9->setEnabled(true);

  const GuideSettings settings = GuideSettingsFromForms(form);
  const GuideWeek week = GuideWeekFromForm(form);

  // A guide of the current or last week from an earlier week is out of date.
  // It is not deleted first: the fresh guide replaces it only once it has
  // arrived whole, so a failed fetch leaves the user the old file, and the
  // load then ends without reading it.
  fs::path guide = FindLocalGuide(form.GuideFolder, channel);
  std::error_code ec;
  const bool present = fs::exists(guide, ec);
  bool stale = false;
  if (present) {
    const auto modified = fs::last_write_time(guide, ec);
    stale = !ec && GuideIsStale(LocalDayOf(modified), Today(), week);
  }

  if (!present || stale) {
    if (!MayFetchGuide(settings, week)) {
      form.SetStatus(kGuideNotFound);
      return;
    }
    form.DownloadBusy = true;
    form.SetStatus(QStringLiteral("PDFファイルのダウンロード中"));
    form.GuideBaseUrl = GuideBaseUrl(settings, week);
    const std::string remoteName = GuideRemoteName(settings, week, channel);
    form.GuideFolder = WorkOutGuideFolder(settings, week, DefaultGuideFolder());
    if (!fs::is_directory(form.GuideFolder, ec)) ForceFolder(form.GuideFolder);
    guide = LocalGuidePath(form.GuideFolder, channel);
    if (!FetchGuideAndWait(form, FromSjis(form.GuideBaseUrl + remoteName), guide)) return;
  }

  // The table is replaced only by a guide read to its end: a load that ends
  // early, above or in the read, leaves the previous guide whole.
  ReadGuideIntoForm(form, guide, channelText);
}

void FetchBulkItem(TForm1& form) {
  const QString channelText = form.ComboBox1->itemText(form.BulkIndex);
  const std::string channel = ToSjis(channelText);
  form.SetStatus(channelText + QStringLiteral(".pdf の取得中..."));
  form.NMHTTP1->Body = PathToQString(LocalGuidePath(g_bulk.folder, channel));
  const QString address = FromSjis(g_bulk.base + GuideRemoteName(g_bulk.settings, g_bulk.week, channel));
  try {
    form.NMHTTP1->Get(address);
  } catch (const HttpConnectionError&) {
    // The error is shown by the guard; the chain has ended.
    form.BulkIndex = 0;
    throw;
  }
}

}  // namespace

GuideSettings GuideSettingsFromForms(const TForm1& form) {
  GuideSettings s;
  s.PdfPath = QStringToPath(form.Edit1->text());
  if (Form6) {
    s.NowBase = ToSjis(Form6->Edit1->text());
    s.LastBase = ToSjis(Form6->Edit2->text());
    s.PastDownload = Form6->CheckBox1->isChecked();
    s.PastBase = ToSjis(Form6->Edit3->text());
    s.PdfName = ToSjis(Form6->Edit4->text());
    s.SaveLocal = Form6->CheckBox2->isChecked();
    s.PastPath = QStringToPath(Form6->Edit5->text());
  } else {
    s.PastPath = QStringToPath(DefaultPastPath());
  }
  return s;
}

GuideWeek GuideWeekFromForm(const TForm1& form) {
  return GuideWeek{form.ComboBox5->currentIndex(), ToSjis(form.ComboBox5->currentText())};
}

void WorkOutGuideFolderOnForm(TForm1& form) {
  form.GuideFolder = WorkOutGuideFolder(GuideSettingsFromForms(form), GuideWeekFromForm(form), DefaultGuideFolder());
}

QString DefaultPastPath() { return PathToQString(ProgramFolder()) + QStringLiteral("past") + Separator(); }

std::optional<QString> BrowseForGuideFolder(const QString& start) {
  std::optional<QString> chosen = CurrentPrompts().ChooseFolder(kGuideFolderChooserTitle, start);
  if (!chosen) return std::nullopt;
  QString folder = QDir::toNativeSeparators(*chosen);
  if (!folder.endsWith(Separator())) folder += Separator();
  return folder;
}

// ---- the load and its download ------------------------------------------------

void LoadChosenChannel(TForm1& form) {
  if (g_loadWaiting) {
    g_reloadAsked = true;
    return;
  }
  do {
    g_reloadAsked = false;
    try {
      LoadOnce(form);
    } catch (...) {
      // The waiting load failed (the server could not be reached). A load
      // asked for meanwhile still runs: the error is shown first, as the
      // guard would show it, and no longer escapes.
      if (!g_reloadAsked) throw;
      ShowHandlerError(std::current_exception());
    }
  } while (g_reloadAsked);
}

void SingleDownloadSucceeded(TForm1& form, HttpCmd cmd) {
  if (cmd != HttpCmd::CmdGET) return;
  form.DownloadBusy = false;
  form.SetStatus(kDownloadDone);
}

void SingleDownloadFailed(TForm1& form, HttpCmd) {
  form.DownloadBusy = false;
  // However the download failed (an error answer or no connection), the
  // status no longer says that the guide is being downloaded.
  form.SetStatus(kDownloadFailed);
  CurrentPrompts().Message(kDownloadFailed);
}

// ---- the bulk download ----------------------------------------------------------

void StartBulkDownload(TForm1& form) {
  form.BulkIndex = 0;
  if (form.ComboBox1->count() == 0) return;
  // Every week fetches from its own base into its own folder; a past week
  // names its guides by the PdfName pattern, as the load does.
  g_bulk.settings = GuideSettingsFromForms(form);
  g_bulk.week = GuideWeekFromForm(form);
  form.GuideBaseUrl = GuideBaseUrl(g_bulk.settings, g_bulk.week);
  form.GuideFolder = WorkOutGuideFolder(g_bulk.settings, g_bulk.week, DefaultGuideFolder());
  g_bulk.folder = form.GuideFolder;
  g_bulk.base = form.GuideBaseUrl;

  // One folder only: its parent must exist. When it cannot be made, the
  // first guide cannot be stored and the chain stops with the failure.
  std::error_code ec;
  MakeDataFolderFor(g_bulk.folder);
  if (!fs::exists(g_bulk.folder, ec)) fs::create_directory(g_bulk.folder, ec);

  if (form.NMHTTP1->Connected()) form.NMHTTP1->Disconnect();
  FetchBulkItem(form);
}

void BulkDownloadSucceeded(TForm1& form, HttpCmd cmd) {
  if (cmd != HttpCmd::CmdGET) return;
  ++form.BulkIndex;
  if (form.BulkIndex < form.ComboBox1->count()) {
    form.NMHTTP1->Disconnect();
    FetchBulkItem(form);
    return;
  }
  form.SetStatus(kDownloadDone);
  form.BulkIndex = 0;
}

void BulkDownloadFailed(TForm1& form, HttpCmd) {
  CurrentPrompts().Message(kDownloadFailed);
  form.BulkIndex = 0;
}

void AskBulkDownloadCredentials(TForm1& form) {
  const QString caption = QStringLiteral("Authentication required");
  const std::optional<QString> user = CurrentPrompts().Input(caption, QStringLiteral("Enter a user ID"), QString());
  const std::optional<QString> password =
      CurrentPrompts().Input(caption, QStringLiteral("Enter a password"), QString(), /*masked=*/true);
  // Cancelled boxes give empty credentials; they live only in the component.
  form.NMHTTP1->HeaderInfo.UserId = user.value_or(QString());
  form.NMHTTP1->HeaderInfo.Password = password.value_or(QString());
  CurrentPrompts().Message(QStringLiteral("Authentication information in place, please retry the previous command"));
}

// ---- week, guide path, open -----------------------------------------------------

void ChooseGuideWeek(TForm1& form) {
  if (form.ComboBox5->currentIndex() == 2) {
    if (CurrentPrompts().ShowModal(Form7) != QDialog::Accepted) {
      // Back to the current week without a reload. The folder follows the
      // week shown: left at a past week's folder, the next load would take
      // a past guide for this week's (or throw a past guide away as stale).
      form.ComboBox5->setCurrentIndex(0);
      WorkOutGuideFolderOnForm(form);
      return;
    }
    form.ComboBox5->addItem(Form7->DateTimePicker1->date().toString(QStringLiteral("yyyyMMdd")));
    form.ComboBox5->setCurrentIndex(form.ComboBox5->count() - 1);
    ++form.PastDateCount;
  }
  form.Edit1Exit();
  if (form.ComboBox1->currentIndex() >= 0) form.ComboBox1Change();
}

void FollowGuidePath(TForm1& form) {
  const QString text = form.Edit1->text();
  if (!text.isEmpty() && !text.endsWith(Separator())) form.Edit1->setText(text + Separator());
  WorkOutGuideFolderOnForm(form);
}

void BrowseGuidePath(TForm1& form) {
  if (const auto folder = BrowseForGuideFolder(form.Edit1->text())) form.Edit1->setText(*folder);
}

void OpenLoadedGuide(TForm1& form) {
  if (form.ComboBox1->currentIndex() < 0) return;
  ShellOpen(PathToQString(FindLocalGuide(form.GuideFolder, ToSjis(form.ComboBox1->currentText()))), &form);
}

}  // namespace ts

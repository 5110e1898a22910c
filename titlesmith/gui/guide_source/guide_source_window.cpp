#include "gui/guide_source/guide_source_window.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/main_view.h"
#include "app/program_location.h"
#include "guide_reader/guide_load.h"
#include "gui/guide_reader/guide_window.h"
#include "gui/guide_source/folder_chooser.h"
#include "gui/guide_source/guide_home.h"
#include "gui/guide_source/pdf_conf.h"
#include "platform_qt/clock.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/shell.h"
#include "gui/recordings/list_rows.h"
#include "recordings/night.h"

namespace ts {
namespace fs = std::filesystem;

namespace {

const QString kDownloadFailed = QStringLiteral("PDFのダウンロードに失敗しました");
const QString kDownloadDone = QStringLiteral("ダウンロードが完了しました");
const QString kGuideNotFound = QStringLiteral("PDFファイルが見つかりません。");
const QString kPastWeekNotKept =
    QStringLiteral("「ローカルに蓄積」がオフのため、過去の番組表は一括ダウンロードできません。");

QString Separator() { return QString(QDir::separator()); }

LocalDay Today() {
  const QDate d = Now().date();
  return LocalDay{std::chrono::year_month_day{std::chrono::year{d.year()},
                                              std::chrono::month{static_cast<unsigned>(d.month())},
                                              std::chrono::day{static_cast<unsigned>(d.day())}}};
}

// No server could be reached: the reason, naming the server, as an error.
void ShowNoConnection(const HttpClient& http) {
  CurrentPrompts().Message(http.ErrorText(), QString(), Prompts::Icon::Error);
}

// While a load waits for its guide (the night is busy with the load), the
// controls that would start another load, download or run are off; they come
// back as they were however the wait ends.
class LoadWait {
 public:
  explicit LoadWait(MainView& form) : form_(form) {
    for (QWidget* w : Controls()) {
      states_.push_back(w->isEnabled());
      w->setEnabled(false);
    }
  }
  ~LoadWait() {
    const std::vector<QWidget*> controls = Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i]->setEnabled(states_[i]);
  }
  LoadWait(const LoadWait&) = delete;
  LoadWait& operator=(const LoadWait&) = delete;

 private:
  std::vector<QWidget*> Controls() const {
    return {form_.ComboBox1, form_.ComboBox5, form_.Button4, form_.Button8, form_.Button3};
  }
  MainView& form_;
  std::vector<bool> states_;
};

// The single-guide download: fetches address into target and waits for it,
// handling window events meanwhile (the component's Get does so and has
// reported the outcome to NMHTTP2's handlers when it returns).
bool FetchGuideAndWait(MainView& form, const QString& address, const fs::path& target) {
  LoadWait wait(form);
  if (form.NMHTTP2->Connected()) form.NMHTTP2->Disconnect();
  form.NMHTTP2->Body = PathToQString(target);
  switch (form.NMHTTP2->Get(address)) {
    case HttpOutcome::Success:
      return true;
    case HttpOutcome::NoConnection:
      // The status must not go on saying that the guide is being downloaded.
      form.SetStatus(kDownloadFailed);
      ShowNoConnection(*form.NMHTTP2);
      return false;
    case HttpOutcome::Failure:  // NMHTTP2Failure has reported it
    case HttpOutcome::Aborted:  // the program is closing
      return false;
  }
  return false;
}

// The window's fetcher: the single-guide download on NMHTTP2, waiting on the
// window's events.
class WindowGuideFetcher final : public GuideFetcher {
 public:
  explicit WindowGuideFetcher(MainView& form) : form_(form) {}
  bool Fetch(const std::string& address, const fs::path& target) override {
    form_.SetStatus(QStringLiteral("PDFファイルのダウンロード中"));
    return FetchGuideAndWait(form_, FromSjis(address), target);
  }

 private:
  MainView& form_;
};

// A guide dropped while no channel is chosen and whose name names none: the
// guide path has moved to its folder (the field shows it), and nothing was
// read. Short enough for the status bar to show it whole.
QString DroppedGuideNotLoadedText(const fs::path& guide) {
  return PathToQString(guide.filename()) +
         QStringLiteral(" はチャンネル番号の名前ではないため読み込まず、番組表のパスだけを変更しました。");
}

void LoadOnce(Night& night, MainView& form, const fs::path& dropped) {
  ChannelLoad load;
  load.dropped = dropped;
  const QString channelText = form.ComboBox1->currentIndex() < 0 ? QString() : form.ComboBox1->currentText();
  load.channel = ToSjis(channelText);
  load.settings = GuideSettingsNow(form);
  load.week = GuideWeekFromForm(form);
  load.fallback = DefaultGuideFolder();
  load.today = Today();
  load.temporaryRoot = QStringToPath(QDir::tempPath());
  load.rule = NameRuleFromForm(form);
  if (!load.channel.empty()) form.Button9->setEnabled(true);

  WindowGuideFetcher fetcher(form);
  const ChannelLoaded done = night.LoadChannel(load, fetcher);
  switch (done.outcome) {
    case ChannelLoaded::Outcome::Asked:  // runs once the night is free
      return;
    case ChannelLoaded::Outcome::NoChannel:
      if (!load.dropped.empty()) form.SetStatus(DroppedGuideNotLoadedText(load.dropped));
      return;
    case ChannelLoaded::Outcome::NotFound:
      form.SetStatus(kGuideNotFound);
      return;
    case ChannelLoaded::Outcome::NoTemporaryFolder:
      SingleDownloadFailed(form, HttpCmd::CmdGET);
      return;
    case ChannelLoaded::Outcome::FetchFailed:  // the download has said why
      return;
    case ChannelLoaded::Outcome::Read:
      ShowGuideRead(night, form, done.guide, done.read, channelText);
      return;
  }
}

// The night fixes the bulk download's folder and address for the week and
// settings of the click; the folder is made here (one level only: its parent
// must exist; when it cannot be made, the first guide cannot be stored and
// the download stops with the failure).
void PlanBulkDownload(Night& night, MainView& form, const GuideSettings& settings) {
  form.Bulk.Index = 0;
  const BulkPlan& plan = night.PlanBulkDownload(settings, GuideWeekFromForm(form), DefaultGuideFolder());
  std::error_code ec;
  MakeDataFolderFor(plan.folder);
  if (!fs::exists(plan.folder, ec)) fs::create_directory(plan.folder, ec);
}

HttpOutcome FetchBulkItem(const Night& night, MainView& form) {
  const BulkPlan& plan = night.BulkDownloadPlan();
  const QString channelText = form.ComboBox1->itemText(form.Bulk.Index);
  const std::string channel = ToSjis(channelText);
  form.SetStatus(channelText + QStringLiteral(".pdf の取得中..."));
  form.NMHTTP1->Body = PathToQString(LocalGuidePath(plan.folder, channel));
  return form.NMHTTP1->Get(FromSjis(plan.base + GuideRemoteName(plan.settings, plan.week, channel)));
}

}  // namespace

int PastDateCount(const MainView& form) { return std::max(0, form.ComboBox5->count() - kFixedWeeks); }

GuideWeek GuideWeekFromForm(const MainView& form) {
  return GuideWeek{form.ComboBox5->currentIndex(), ToSjis(form.ComboBox5->currentText())};
}

GuideSettings GuideSettingsNow(const MainView& form) {
  GuideSettings s = GuideSettingsOfDialog();
  s.PdfPath = QStringToPath(form.Edit1->text());
  return s;
}

void WorkOutGuideFolderOnForm(Night& night, const MainView& form) {
  night.ChooseGuideSource(GuideSettingsNow(form), GuideWeekFromForm(form), DefaultGuideFolder());
}

// ---- the load and its download ------------------------------------------------

void LoadChosenChannel(Night& night, MainView& form, const fs::path& dropped) {
  if (night.Busy() != NightWork::None) {
    night.AskLoad(dropped);
    return;
  }
  // This load is the one asked for, with the guide dropped for it.
  fs::path guide = dropped;
  if (const auto asked = night.TakeAskedLoad(); asked && guide.empty()) guide = asked->dropped;
  LoadOnce(night, form, guide);
  while (const auto asked = night.TakeAskedLoad()) LoadOnce(night, form, asked->dropped);
}

void LoadDroppedGuide(Night& night, MainView& form, const fs::path& guide) { LoadChosenChannel(night, form, guide); }

void SingleDownloadSucceeded(MainView& form, HttpCmd cmd) {
  if (cmd != HttpCmd::CmdGET) return;
  form.SetStatus(kDownloadDone);
}

void SingleDownloadFailed(MainView& form, HttpCmd) {
  // However the download failed (an error answer or no connection), the
  // status no longer says that the guide is being downloaded.
  form.SetStatus(kDownloadFailed);
  CurrentPrompts().Message(kDownloadFailed);
}

// ---- the bulk download ----------------------------------------------------------

void StartBulkDownload(Night& night, MainView& form, const GuideSettings& settings) {
  BulkDownload& bulk = form.Bulk;
  if (form.ComboBox1->count() == 0) return;
  // Past guides are kept only with SaveLocal on. Without it a past week's
  // guides would go straight into the past guide path, one file a channel
  // for every week (with the default settings the current week's folder),
  // where no load of a past week reads them and the current week's would.
  if (!KeepsGuidesOnDisk(settings, GuideWeekFromForm(form))) {
    form.SetStatus(kPastWeekNotKept);
    CurrentPrompts().Message(kPastWeekNotKept);
    return;
  }
  if (bulk.running) {
    // Clicked again while the loop below fetches: the fetch under way ends
    // and the loop starts over with this click's plan.
    PlanBulkDownload(night, form, settings);
    bulk.restartAsked = true;
    form.NMHTTP1->Disconnect();
    return;
  }

  // One Get after the other, each returning before the next starts: the
  // window's events run inside one Get at a time, never inside a chain of
  // them.
  struct Running {
    BulkDownload& state;
    explicit Running(BulkDownload& b) : state(b) { state.running = true; }
    ~Running() { state.running = state.restartAsked = false; }
  } running(bulk);
  PlanBulkDownload(night, form, settings);
  if (form.NMHTTP1->Connected()) form.NMHTTP1->Disconnect();
  HttpOutcome outcome = HttpOutcome::Success;
  while (bulk.Index < form.ComboBox1->count()) {
    outcome = FetchBulkItem(night, form);
    if (outcome == HttpOutcome::Aborted && std::exchange(bulk.restartAsked, false)) continue;  // planned anew
    if (outcome != HttpOutcome::Success) break;
    ++bulk.Index;
  }

  switch (outcome) {
    case HttpOutcome::Success:
      form.SetStatus(kDownloadDone);
      break;
    case HttpOutcome::Failure:  // NMHTTP1Failure has shown it
      break;
    case HttpOutcome::NoConnection:
      ShowNoConnection(*form.NMHTTP1);
      form.SetStatus(kDownloadFailed);
      break;
    case HttpOutcome::Aborted:  // the program is closing
      break;
  }
  bulk.Index = 0;
}

void BulkDownloadFailed(MainView& form, HttpCmd) {
  CurrentPrompts().Message(kDownloadFailed);
  form.Bulk.Index = 0;
  // Once the message is closed the status no longer names the guide that
  // was being fetched.
  form.SetStatus(kDownloadFailed);
}

void AskBulkDownloadCredentials(MainView& form) {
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

void ChooseGuideWeek(Night& night, MainView& form, const std::function<std::optional<QString>()>& askPastWeek) {
  if (form.ComboBox5->currentIndex() == 2) {
    const std::optional<QString> monday = askPastWeek();
    if (!monday) {
      // Back to the current week without a reload. The folder follows the
      // week shown: left at a past week's folder, the next load would take
      // a past guide for this week's (or throw a past guide away as stale).
      form.ComboBox5->setCurrentIndex(0);
      WorkOutGuideFolderOnForm(night, form);
      return;
    }
    // Remembered from now on: the list's items after the three fixed ones
    // are the past weeks (PastDateCount).
    form.ComboBox5->addItem(*monday);
    form.ComboBox5->setCurrentIndex(form.ComboBox5->count() - 1);
  }
  FollowGuidePath(night, form);
  if (form.ComboBox1->currentIndex() >= 0) LoadChosenChannel(night, form);
}

void FollowGuidePath(Night& night, MainView& form) {
  const QString text = form.Edit1->text();
  if (!text.isEmpty() && !text.endsWith(Separator())) form.Edit1->setText(text + Separator());
  WorkOutGuideFolderOnForm(night, form);
}

void BrowseGuidePath(MainView& form) {
  if (const auto folder = BrowseForGuideFolder(form.Edit1->text())) form.Edit1->setText(*folder);
}

void OpenLoadedGuide(Night& night, MainView& form) {
  if (form.ComboBox1->currentIndex() < 0) return;
  ShellOpen(PathToQString(night.LocalGuide()), form.Window);
}

}  // namespace ts

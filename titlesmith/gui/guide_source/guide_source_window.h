#pragma once
// The main window's side of the guide source: the load of a channel with its
// single-guide download, the bulk download, the week choice with the date
// dialog, the guide path field and its browse button, the guide settings
// dialog and the button that opens the loaded guide. The main window's handlers
// delegate here; the rules themselves are in guide_location.h.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "guide_source/bulk_download.h"
#include "guide_source/guide_location.h"
#include "platform_qt/http.h"

namespace ts {

class Night;
struct MainView;


// ComboBox5's fixed items, 現在, 先週 and 過去; the remembered past weeks
// follow them.
inline constexpr int kFixedWeeks = 3;
// The remembered past weeks: the items of ComboBox5 after the fixed ones,
// which the list itself holds (the settings load adds them, a week picked in
// the date dialog is added).
int PastDateCount(const MainView& form);

// The week chosen in the main window's ComboBox5.
GuideWeek GuideWeekFromForm(const MainView& form);
// The guide path with the guide settings dialog's fields (their form texts
// while the dialog does not exist), read at the moment they are needed.
GuideSettings GuideSettingsNow(const MainView& form);
// The night's guide source taken from the chosen week and the settings as
// they are now (GuideSettingsNow): its GuideFolder follows them.
void WorkOutGuideFolderOnForm(Night& night, const MainView& form);

// ComboBox1Change, the load of the chosen channel; dropped: a guide the user
// dropped, read as it is. While the night is busy (a load waits for its
// guide, a run converts) the load is asked for (Night::AskLoad) and runs once
// the night is free again.
void LoadChosenChannel(Night& night, MainView& form, const std::filesystem::path& dropped = {});
// The load of a guide the user dropped for the chosen channel: the file is
// read as it is (no freshness check, no fetch), after a load that is
// waiting for its download.
void LoadDroppedGuide(Night& night, MainView& form, const std::filesystem::path& guide);
// NMHTTP2's events: the end of the single-guide download.
void SingleDownloadSucceeded(MainView& form, HttpCmd cmd);
void SingleDownloadFailed(MainView& form, HttpCmd cmd);

// Button4Click and NMHTTP1's events: the bulk download of every channel
// with the guide settings given, one Get after the other in one loop. A
// click while it runs starts it over at the first channel in that loop.
void StartBulkDownload(Night& night, MainView& form, const GuideSettings& settings);
// A failed guide ends the bulk download ("PDFのダウンロードに失敗しました").
// A guide that arrived needs nothing of the event: the loop goes on when
// its Get returns.
void BulkDownloadFailed(MainView& form, HttpCmd cmd);
void AskBulkDownloadCredentials(MainView& form);

// ComboBox5Change: the week choice. For "過去", askPastWeek asks for the
// week (the date dialog) and gives its Monday as "yyyymmdd", or nullopt
// when the user cancelled.
void ChooseGuideWeek(Night& night, MainView& form, const std::function<std::optional<QString>()>& askPastWeek);
// Edit1Exit: the guide path ends with the separator; the folder follows it.
void FollowGuidePath(Night& night, MainView& form);
// Button1Click: browse for the guide path.
void BrowseGuidePath(MainView& form);
// Button9Click: open the loaded guide with the desktop's PDF viewer.
void OpenLoadedGuide(Night& night, MainView& form);

}  // namespace ts

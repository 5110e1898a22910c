#pragma once
// The main window's side of the guide source: the load of a channel with its
// single-guide download, the bulk download, the week choice with the date
// dialog, the guide path field and its browse button, the guide settings
// dialog and the button that opens the loaded guide. TForm1's handlers
// delegate here; the rules themselves are in guide_location.h.
#include <QString>
#include <filesystem>
#include <optional>

#include "guide_source/guide_location.h"
#include "platform/http.h"

class TForm1;

namespace ts {

// The title of the folder chooser of both browse buttons; the quotation
// marks are part of it.
inline const QString kGuideFolderChooserTitle = QStringLiteral("\"番組表のパスを選択してください\"");

// The guide settings as the controls hold them now: the main window's guide
// path and the settings dialog's fields (their form texts when the dialog
// does not exist).
GuideSettings GuideSettingsFromForms(const TForm1& form);
// The week chosen in the main window's ComboBox5.
GuideWeek GuideWeekFromForm(const TForm1& form);
// form.GuideFolder for the chosen week and the settings as they are now.
void WorkOutGuideFolderOnForm(TForm1& form);

// The form text of the folder of past guides: "past" below the program's
// folder, with the separator.
QString DefaultPastPath();

// The folder chooser of both browse buttons: the chosen folder in native
// form, ending with the separator; nullopt when the user cancelled.
std::optional<QString> BrowseForGuideFolder(const QString& start);

// ComboBox1Change, the load of the chosen channel.
void LoadChosenChannel(TForm1& form);
// The load of a guide the user dropped for the chosen channel: the file is
// read as it is (no freshness check, no fetch), after a load that is
// waiting for its download.
void LoadDroppedGuide(TForm1& form, const std::filesystem::path& guide);
// NMHTTP2's events: the end of the single-guide download.
void SingleDownloadSucceeded(TForm1& form, HttpCmd cmd);
void SingleDownloadFailed(TForm1& form, HttpCmd cmd);

// Button4Click and NMHTTP1's events: the bulk download of every channel.
void StartBulkDownload(TForm1& form);
void BulkDownloadSucceeded(TForm1& form, HttpCmd cmd);
void BulkDownloadFailed(TForm1& form, HttpCmd cmd);
void AskBulkDownloadCredentials(TForm1& form);

// ComboBox5Change: the week choice (the date dialog for "過去").
void ChooseGuideWeek(TForm1& form);
// Edit1Exit: the guide path ends with the separator; the folder follows it.
void FollowGuidePath(TForm1& form);
// Button1Click: browse for the guide path.
void BrowseGuidePath(TForm1& form);
// Button9Click: open the loaded guide with the desktop's PDF viewer.
void OpenLoadedGuide(TForm1& form);

}  // namespace ts

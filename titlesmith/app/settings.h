#pragma once
// The settings file as the main window loads and saves it: every option of
// the main window and of the dialogs, read into its control at the first
// showing and written back from it when the window closes or the desktop
// session ends.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace ts {

class Night;
struct MainView;

// Where the settings file is: beside the program, named like it with
// ".ini". For an installed copy (IsInstalledCopy), and when the program's
// folder cannot be written and no file is there yet (an unpacked zip under
// Program Files), the user's settings folder (UserSettingsFolder:
// %APPDATA%\Kirivox Renamer, ~/.config/Kirivox Renamer) holds it instead
// under the same name.
std::filesystem::path SettingsFilePath();

// The load of the first showing (FormShow): item 0 of ComboBox5, every key
// into its control, the encode settings dialog's OutputFormat, the past
// dates, the about box's first line and the night's guide source.
void LoadSettings(Night& night, MainView& form);

// The save: every key from its control, in the order of the load. Stops at
// the first write that fails and returns its message ("… に書き込めません");
// nullopt when everything was written.
std::optional<QString> SaveSettings(const MainView& form);

// The save of a close request (FormCloseQuery): the message of a failed
// write is shown once; the close goes ahead in any case. A close that
// follows the save of a session's end does not save again.
void SaveSettingsAtClose(MainView& form);

// The save when the desktop session ends (the session manager's commit-data
// request): once per ending, even when the session manager asks again or the
// window is closed afterwards. The user's next key press or mouse click in
// the program (an ending that was cancelled) makes the next ending or close
// save again. mayShowError is asked only when a write failed: whether the
// session manager lets the program show the message.
void SaveSettingsAtSessionEnd(MainView& form, const std::function<bool()>& mayShowError);

}  // namespace ts

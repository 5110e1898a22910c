#pragma once
// The main window's handlers of the recording list: drops, the list buttons,
// the clipboard export, the row hint, the edit dialog and opening a
// recording. Each reads the controls into the night's choices, calls the
// night's verb and shows the result.
#include <QString>
#include <QStringList>

#include "recordings/dropped_files.h"
#include "recordings/recording_file.h"

class QListWidget;

namespace ts {

class Night;
struct MainView;

// Whole paths ordered as the user's locale collates them, ignoring case (a
// plain text comparison: take10.wav comes before take9.wav).
PathLess LocaleCollationLess();

// One drop on the main window, the files in drop order.
void DropFilesOnForm(Night& night, MainView& form, const QStringList& paths);

// The message of a dropped file that is no recording, naming it:
// "PATH はフォルダです。録音ファイルではありません。" and the like.
QString NotARecordingText(const std::filesystem::path& file, RecordingFault fault);

// Button5Click, クリア: the night's Clear, and the channel and hour lists
// show what it left (no channel, the first hour).
void ClearRecordingList(Night& night, MainView& form);

// Select all / select none.
void CheckAllRows(Night& night, bool checked);

// The checked tracks in the chosen layout, on the clipboard as Unicode.
void CopyTrackListToClipboard(const Night& night, const MainView& form);

// The row under a pointer at y (the list's viewport coordinates), counted
// from the list's first row; 0 above the first row. May be past the last row.
int RowAtY(const QListWidget& list, int y);

// Mouse move over the list: HoverRow, the menu item's caption, the list's
// hint shown at once, and the heading of the track's hour in the status bar.
void ShowRowHint(Night& night, MainView& form, int y);

// The list scrolled: with the pointer still over it, the hint, HoverRow and
// the status follow the row that is now under the pointer.
void FollowPointerOverList(Night& night, MainView& form);

// The menu item: the edit dialog for HoverRow's recording and name.
void EditHoverRow(Night& night, MainView& form);

// Double click: opens the selected row's recording when it exists.
void OpenSelectedRecording(Night& night, MainView& form);

// A caption shown literally by a menu item: '&' is not an access key.
QString LiteralMenuText(const QString& text);

}  // namespace ts

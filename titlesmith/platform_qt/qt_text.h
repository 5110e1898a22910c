#pragma once
// The edges between the core's Shift-JIS byte strings and Qt's text, and
// between paths and QString.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>

class QMimeData;

namespace ts {

QString FromSjis(std::string_view sjis);
std::string ToSjis(const QString& text);
// Text the user typed for a name (the edit dialog's name, the separator and
// extension fields), with Windows' best fit for what code page 932 cannot
// hold. Folder fields keep their characters whole and never come here.
std::string TypedNameToSjis(const QString& text);

QString PathToQString(const std::filesystem::path& p);
std::filesystem::path QStringToPath(const QString& s);

// The local files of a drop, in its order (addresses that are not local
// files are left out).
QStringList LocalFilesOf(const QMimeData* mime);

}  // namespace ts

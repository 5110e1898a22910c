#pragma once
// The edges between the core's Shift-JIS byte strings and Qt's text, and
// between paths and QString.
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace ts {

QString FromSjis(std::string_view sjis);
std::string ToSjis(const QString& text);

QString PathToQString(const std::filesystem::path& p);
std::filesystem::path QStringToPath(const QString& s);

}  // namespace ts

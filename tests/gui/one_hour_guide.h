#pragma once
// The small guide the window tests of the guide source fetch and load: one
// hour, whose first row is title / "歌手", and the name that row gets.
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "guide_pdf_writer.h"
#include "platform/sjis.h"

namespace ts::test {

inline QByteArray OneHourGuide(const QString& title) {
  using namespace ts::guidepdf;
  const auto S = [](const QString& text) { return ts::sjis::FromUtf8(text.toStdString()); };
  std::vector<GuideHour> hours{{S("1時"), {{S(title), S("歌手")}, {S("次の曲"), S("歌手二")}}}};
  const std::string bytes = WriteGuidePdf(PagesFromHours(hours, GuideLayout::Positional, 1, S("以上")));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline QString FirstRowOf(const QString& title) { return QStringLiteral("歌手 - ") + title + QStringLiteral(".wav"); }

}  // namespace ts::test

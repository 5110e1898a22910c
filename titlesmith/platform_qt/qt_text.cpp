/*
 * Converts Shift-JIS bytes to and from QString by way of UTF-16, and paths by way of UTF-8, and
 * picks the local files out of dropped data.
 */
#include "platform_qt/qt_text.h"

#include <QMimeData>
#include <QUrl>

#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts {

QString FromSjis(std::string_view sjis) {
  const std::u16string u = sjis::ToUtf16(sjis);
  // The explicit length keeps embedded nulls; without it fromUtf16 would stop at the first one.
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string ToSjis(const QString& text) {
  // The view borrows the buffer of text, which outlives the call.
  return sjis::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<std::size_t>(text.size())));
}

std::string TypedNameToSjis(const QString& text) {
  return sjis::FromUtf16BestFit(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size())));
}

QString PathToQString(const std::filesystem::path& p) { return QString::fromStdString(PathToUtf8(p)); }

std::filesystem::path QStringToPath(const QString& s) { return Utf8ToPath(s.toStdString()); }

QStringList LocalFilesOf(const QMimeData* mime) {
  QStringList paths;
  // Null data gives an empty list, as does data without URLs.
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace ts

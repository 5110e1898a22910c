#pragma once
// The folder chooser of both browse buttons: the main window's 参照 for the
// guide path and the guide settings dialog's for past guides.
#include <QString>
#include <optional>

namespace ts {

// Its title; the quotation marks are part of it.
inline const QString kGuideFolderChooserTitle = QStringLiteral("\"番組表のパスを選択してください\"");

// The chosen folder in native form, ending with the separator; nullopt when
// the user cancelled.
std::optional<QString> BrowseForGuideFolder(const QString& start);

}  // namespace ts

#pragma once
// Opens a file, folder, web address or "mailto:" address with the desktop's
// default program. Returns whether the desktop accepted the request; waits
// for nothing and shows nothing on failure.
#include <QString>
#include <functional>

class QWidget;

namespace ts {

bool ShellOpen(const QString& target, QWidget* owner = nullptr);

// Replaces what ShellOpen does (tests record the targets); an empty function
// restores the desktop's opener. Returns the previous one.
using ShellOpener = std::function<bool(const QString& target)>;
ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace ts

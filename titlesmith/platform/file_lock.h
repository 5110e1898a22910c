#pragma once
// An advisory lock on an open file, held until the file is closed (also when
// the program is killed: the system lets go of it then). A run holds the
// lock on its journal while it runs; an undo takes it before it touches the
// run's files, so a run still going is never undone and two undos never
// work on one run. Plain C++ on POSIX, no Qt.
#include <cstdio>

namespace ts {

// Takes the exclusive lock on the file without waiting. False when another
// open of the file holds it (in this program or another one).
bool TryLockFile(std::FILE* file);

}  // namespace ts

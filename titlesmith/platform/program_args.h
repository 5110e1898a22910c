#pragma once
// A command-line program's arguments and its console, as titlesmith-cli
// uses them: arguments as UTF-8 texts, output in UTF-8. On POSIX the
// arguments are taken as they come (the system's texts are UTF-8); on
// Windows they are read again as UTF-16 from the command line, since the
// narrow argv holds only the ANSI code page's approximation of a name like
// «録音», and the console is switched to UTF-8. Plain C++, no Qt.
#include <string>
#include <vector>

namespace ts {

// argv[1] .. argv[argc - 1] as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Lets the console show what the program prints in UTF-8 (Windows); nothing
// to do on POSIX.
void UseUtf8Console();

}  // namespace ts

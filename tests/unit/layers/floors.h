#pragma once
// The floors of the build and the one direction between them, read from
// the sources' #include lines and the libraries' links:
//
//   ground floor  titlesmith_platform  Qt-free stand-ins (text, files, time,
//                                      the encoder library's loader)
//   core          titlesmith_core      rules and data, no Qt
//   Qt stand-ins  titlesmith_qt        stand-ins bound to Qt
//   windows       titlesmith_gui and the program titlesmith
//   cli           titlesmith-cli       the core and the ground floor only
//   pastematch    a program of its own, nothing of Titlesmith's
//
// A file may include its own floor and the floors below it, never one above;
// Qt's headers only on the Qt stand-ins, the windows and Pastematch. A
// folder holds the files of one floor.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace floors {

enum class Floor { Ground, Core, QtStandIns, Windows, Cli, Pastematch };

std::string FloorName(Floor floor);
std::optional<Floor> FloorNamed(const std::string& name);
// Whether a file (or library) on `from` may use one on `to`.
bool MayUse(Floor from, Floor to);
// Whether a file (or library) on this floor may use Qt.
bool MayUseQt(Floor floor);

struct Library {
  std::string name;
  Floor floor = Floor::Ground;
  std::vector<std::string> links;  // its link libraries, as the build lists them
};

struct Build {
  std::filesystem::path sourceRoot;               // messages name files relative to it
  std::vector<std::filesystem::path> includeRoots;  // where "folder/file.h" is looked for
  std::vector<std::filesystem::path> sourceFolders;  // every source file below must be listed
  std::map<std::filesystem::path, Floor> files;   // a file listed by several libraries: its lowest floor
  std::vector<Library> libraries;

  // Adds a library's file (absolute, or relative to `folder`).
  void List(const std::filesystem::path& file, const std::filesystem::path& folder, Floor floor);
};

// The build as the generated listing gives it (see CMakeLists.txt):
//   source-root PATH | include-root PATH | source-folder PATH
//   library FLOOR NAME FOLDER, then its lines "source PATH" and "links A;B;…"
// nullopt with `error` set when the listing cannot be read.
std::optional<Build> ReadListing(const std::filesystem::path& listing, std::string* error);

// Every include and link against the direction, every source file that no
// library lists and every folder whose files stand on two floors or more,
// one message each; empty when the floors hold.
std::vector<std::string> Check(const Build& build);

}  // namespace floors

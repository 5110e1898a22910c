/*
 * Checks that the sources and libraries of a build keep to their floors. ReadListing turns a text
 * listing into a Build, in which each file has a floor; Check then compares includes, links and
 * folders with the rules in MayUse and MayUseQt and returns its findings as messages. Files are
 * looked up by path, so paths go through Normal both when they are stored and when they are
 * sought.
 */
#include "floors.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <system_error>

namespace floors {
namespace fs = std::filesystem;

namespace {

// Gives different spellings of one file the same key. weakly_canonical resolves links in the part
// that exists and accepts a missing rest, so a listed file that is absent still gets a key.
fs::path Normal(const fs::path& p) { return fs::weakly_canonical(p).lexically_normal(); }

// With the root /p, /p/src/a.cpp is shown as src/a.cpp, while /q/a.h would begin with ".." and is
// shown in full. The test for empty comes first because an empty path has no first component to
// read.
std::string Shown(const Build& build, const fs::path& file) {
  const fs::path relative = file.lexically_relative(build.sourceRoot);
  return (relative.empty() || *relative.begin() == "..") ? file.string() : relative.string();
}

bool IsSourceFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// Qt's headers are <QString>, <QtCore/qglobal.h>, <QtWidgets>: a first
// folder or name beginning with a capital Q.
bool IsQtHeader(const std::string& name) { return !name.empty() && name[0] == 'Q'; }

// rfind from position 0 can match only at the start, which makes it a prefix test.
bool IsQtLibrary(const std::string& name) { return name.rfind("Qt6::", 0) == 0 || name.rfind("Qt::", 0) == 0; }

// Follows the compiler's order: a quoted name is tried beside the including file first, then the
// include roots in the order listed, and the first hit wins. No result means that the header lies
// outside these places.
std::optional<fs::path> Resolve(const Build& build, const fs::path& includer, const std::string& name, bool quoted) {
  std::vector<fs::path> candidates;
  if (quoted) candidates.push_back(includer.parent_path() / name);
  for (const fs::path& root : build.includeRoots) candidates.push_back(root / name);
  // With an error code, a candidate that cannot be examined counts as not there instead of
  // throwing.
  std::error_code ec;
  for (const fs::path& c : candidates)
    if (fs::is_regular_file(c, ec)) return Normal(c);
  return std::nullopt;
}

}  // namespace

// These names are both read from the listing and shown in messages. A new floor needs a case here
// and a place in the list of FloorNamed, or its library lines are refused.
std::string FloorName(Floor floor) {
  switch (floor) {
    case Floor::Ground: return "ground";
    case Floor::Core: return "core";
    case Floor::QtStandIns: return "qt";
    case Floor::Windows: return "windows";
    case Floor::Cli: return "cli";
    case Floor::Pastematch: return "pastematch";
  }
  return "?";
}

std::optional<Floor> FloorNamed(const std::string& name) {
  for (Floor f : {Floor::Ground, Floor::Core, Floor::QtStandIns, Floor::Windows, Floor::Cli, Floor::Pastematch})
    if (FloorName(f) == name) return f;
  return std::nullopt;
}

// Not a plain comparison of the enum's order: the cli may use core but neither qt nor windows, and
// pastematch stands wholly alone. No other floor may use either of them.
bool MayUse(Floor from, Floor to) {
  switch (from) {
    case Floor::Ground: return to == Floor::Ground;
    case Floor::Core: return to == Floor::Ground || to == Floor::Core;
    case Floor::QtStandIns: return to == Floor::Ground || to == Floor::Core || to == Floor::QtStandIns;
    case Floor::Windows:
      return to == Floor::Ground || to == Floor::Core || to == Floor::QtStandIns || to == Floor::Windows;
    case Floor::Cli: return to == Floor::Ground || to == Floor::Core || to == Floor::Cli;
    case Floor::Pastematch: return to == Floor::Pastematch;
  }
  return false;
}

bool MayUseQt(Floor floor) {
  return floor == Floor::QtStandIns || floor == Floor::Windows || floor == Floor::Pastematch;
}

void Build::List(const fs::path& file, const fs::path& folder, Floor floor) {
  // Relative names are taken from the library's own folder.
  const fs::path p = Normal(file.is_absolute() ? file : folder / file);
  // emplace leaves an existing entry as it is, and "at" then points to that entry. A file listed
  // under core and ground ends up as ground, whichever comes first.
  const auto [at, added] = files.emplace(p, floor);
  // Listed twice (one file built into two libraries): it must suit both, so
  // the lower floor's rules hold. Floors are ordered but for the cli and
  // pastematch, which stand apart: there the first listing stays.
  if (!added && floor < at->second && at->second != Floor::Cli && at->second != Floor::Pastematch &&
      floor != Floor::Cli && floor != Floor::Pastematch)
    at->second = floor;
}

// Reads line by line and gives up at the first bad line. "error" must point to a string; it is
// written only on failure. A library line has to come before its source and links lines, which
// otherwise count as unknown.
std::optional<Build> ReadListing(const fs::path& listing, std::string* error) {
  std::ifstream in(listing);
  if (!in) {
    *error = "cannot read " + listing.string();
    return std::nullopt;
  }
  Build build;
  fs::path folder;
  std::optional<Floor> floor;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so that messages name the right line.
    ++number;
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::string rest;
    // Takes the remainder of the line, so a path may contain spaces.
    std::getline(words >> std::ws, rest);
    if (key == "source-root") {
      build.sourceRoot = Normal(rest);
    } else if (key == "include-root") {
      build.includeRoots.push_back(Normal(rest));
    } else if (key == "source-folder") {
      build.sourceFolders.push_back(Normal(rest));
    } else if (key == "library") {
      // "library core names /p/src/core" gives the floor core, the name "names" and the folder;
      // the folder comes last because it may hold spaces.
      std::istringstream parts(rest);
      std::string floorName, name;
      parts >> floorName >> name;
      std::string folderText;
      std::getline(parts >> std::ws, folderText);
      floor = FloorNamed(floorName);
      if (!floor || name.empty() || folderText.empty()) {
        *error = listing.string() + ":" + std::to_string(number) + ": not a library line: " + line;
        return std::nullopt;
      }
      // Folder and floor stay in force for the lines that follow, until the next library line.
      folder = folderText;
      build.libraries.push_back(Library{name, *floor, {}});
    } else if ((key == "source" || key == "links") && floor) {
      if (key == "source") {
        // An empty name would list the library's folder itself as a file.
        if (!rest.empty()) build.List(rest, folder, *floor);
      } else {
        // The floor is set only when a library is added, so back() is the library these links
        // belong to.
        std::istringstream items(rest);
        for (std::string item; std::getline(items, item, ';');)
          // ("::@…" marks where CMake switched folders: not a library.)
          if (!item.empty() && item.rfind("::@", 0) != 0) build.libraries.back().links.push_back(item);
      }
    } else {
      *error = listing.string() + ":" + std::to_string(number) + ": unknown line: " + line;
      return std::nullopt;
    }
  }
  return build;
}

// Gathers all findings instead of stopping at the first; an empty result means that the rules are
// kept.
std::vector<std::string> Check(const Build& build) {
  std::vector<std::string> problems;
  // Without files the checks of includes and folders would have nothing to complain about, so an
  // empty listing is a problem itself.
  if (build.files.empty()) problems.push_back("the listing names no source file");
  // Works on single lines without running the preprocessor: an include inside an #if counts
  // whatever its condition, and one whose name is a macro is passed over.
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");

  // Purely a comparison of path text: a file lies within a folder if the way to it does not begin
  // with "..".
  auto inSourceFolders = [&build](const fs::path& file) {
    for (const fs::path& folder : build.sourceFolders) {
      const fs::path relative = file.lexically_relative(folder);
      if (!relative.empty() && *relative.begin() != "..") return true;
    }
    return false;
  };
  for (const auto& [file, floor] : build.files) {
    // What the build makes (moc's files) lies outside the source folders.
    if (!inSourceFolders(file)) continue;
    std::ifstream in(file);
    if (!in) {
      problems.push_back(Shown(build, file) + " cannot be read");
      continue;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, includeLine)) continue;
      const bool quoted = m[1] == "\"";
      const std::string name = m[2];
      const std::string where = Shown(build, file) + ":" + std::to_string(number) + " (" + FloorName(floor) + ")";
      const std::optional<fs::path> target = Resolve(build, file, name, quoted);
      // A header not found is no problem in itself. In a core file <vector> passes here, while
      // <QString> is reported.
      if (!target) {
        if (!quoted && IsQtHeader(name) && !MayUseQt(floor))
          problems.push_back(where + " includes Qt's <" + name + ">: the " + FloorName(floor) + " floor has no Qt");
        continue;  // the system's, or made by the build
      }
      // Without a listing the header has no floor, so there is nothing to judge it by.
      const auto listed = build.files.find(*target);
      if (listed == build.files.end()) {
        problems.push_back(where + " includes " + Shown(build, *target) + ", which no library lists");
        continue;
      }
      // Only the direct include is judged; a listed header within the source folders has its own
      // includes checked in its turn.
      if (!MayUse(floor, listed->second))
        problems.push_back(where + " includes " + Shown(build, *target) + " (" + FloorName(listed->second) +
                           "): a file may include its own floor and those below it only");
    }
  }

  // Filled completely before the links are checked, since a library may link one that is listed
  // after it.
  std::map<std::string, Floor> libraryFloor;
  for (const Library& library : build.libraries) libraryFloor.emplace(library.name, library.floor);
  for (const Library& library : build.libraries) {
    for (const std::string& link : library.links) {
      if (IsQtLibrary(link)) {
        if (!MayUseQt(library.floor))
          problems.push_back(library.name + " (" + FloorName(library.floor) + ") links " + link +
                             ": the " + FloorName(library.floor) + " floor has no Qt");
        continue;
      }
      // Links that name no listed library are passed over.
      const auto other = libraryFloor.find(link);
      if (other != libraryFloor.end() && !MayUse(library.floor, other->second))
        problems.push_back(library.name + " (" + FloorName(library.floor) + ") links " + link + " (" +
                           FloorName(other->second) + "): a library may link its own floor and those below it only");
    }
  }

  // A folder holds the files of one floor, so that a file's place tells its
  // floor: the first file of each floor a folder mixes is named.
  std::map<fs::path, std::map<Floor, fs::path>> floorsOfFolder;
  // Grouped by the immediate parent folder, so a subfolder may belong to another floor.
  for (const auto& [file, floor] : build.files)
    if (inSourceFolders(file)) floorsOfFolder[file.parent_path()].emplace(floor, file);
  for (const auto& [folder, byFloor] : floorsOfFolder) {
    if (byFloor.size() < 2) continue;
    std::string text = Shown(build, folder) + " holds files of " + std::to_string(byFloor.size()) + " floors:";
    for (const auto& [floor, file] : byFloor) text += " " + FloorName(floor) + " (" + Shown(build, file) + ")";
    problems.push_back(text + "; a folder holds the files of one floor");
  }

  for (const fs::path& folder : build.sourceFolders) {
    std::error_code ec;
    std::vector<fs::path> unlisted;
    // increment reports errors through ec where ++ would throw. An error ends the walk of this
    // folder; what was found until then is still reported, followed by the error.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && IsSourceFile(it->path()) && !build.files.count(Normal(it->path())))
        unlisted.push_back(it->path());
    // Directory order is unspecified; sorting keeps the messages in the same order from run to
    // run.
    std::sort(unlisted.begin(), unlisted.end());
    for (const fs::path& file : unlisted)
      problems.push_back(Shown(build, file) + " is listed by no library: list it where it belongs, so its floor is known");
    if (ec) problems.push_back("cannot read the folder " + folder.string() + ": " + ec.message());
  }
  return problems;
}

}  // namespace floors

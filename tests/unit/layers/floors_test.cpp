// The floors' rule on small trees of our own: an include or a link against
// the direction is found and named, one along it passes, and a source file
// that no library lists is named too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "floors.h"
#include "test_files.h"

namespace fs = std::filesystem;
using floors::Build;
using floors::Floor;

namespace {

// Pairs a real source tree on disk with the Build that describes it, so a test states each file's
// floor and text in one call and hands build() to floors::Check. Files go below src in a temporary
// folder.
class Tree {
 public:
  Tree() {
    // The temporary folder may be reached through a symbolic link; resolving it once gives the
    // root, the include root and the listed files the same spelling, which matters because
    // Build::files is keyed by path.
    build_.sourceRoot = fs::weakly_canonical(root_.path);
    // One folder serves as include root and as source folder: "core/rule.h" is looked for below
    // src, and a source file written there without being listed is a problem too.
    build_.includeRoots = {build_.sourceRoot / "src"};
    build_.sourceFolders = {build_.sourceRoot / "src"};
  }

  // Writes src/<name> with `text` and lists it on `floor`.
  void Add(const std::string& name, Floor floor, const std::string& text = "") {
    const fs::path p = build_.sourceRoot / "src" / name;
    fs::create_directories(p.parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before Check
    // reads it.
    std::ofstream(p) << text;
    // The path is already absolute, so List needs no folder to resolve it against.
    build_.List(p, {}, floor);
  }
  // Writes src/<name> and lists it nowhere.
  void AddUnlisted(const std::string& name) {
    const fs::path p = build_.sourceRoot / "src" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "";
  }
  // Handed out for changing, so that a test can list a file a second time or set the libraries.
  Build& build() { return build_; }

 private:
  ts::test::TempFolder root_{"floors-test."};
  Build build_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct IncludeCase {
  Floor from;
  Floor to;
  bool allowed;
};

class IncludeDirection : public ::testing::TestWithParam<IncludeCase> {};

// The two files stand in different folders, since a shared one would add the message about a
// folder of two floors. The include is on the third line, hence ":3" in the expected text;
// <string> above it must raise nothing.
TEST_P(IncludeDirection, AnIncludeAgainstTheDirectionIsNamed) {
  const IncludeCase c = GetParam();
  Tree tree;
  tree.Add("below/used.h", c.to);
  tree.Add("above/user.cpp", c.from, "// a user\n#include <string>\n#include \"below/used.h\"\n");
  const std::vector<std::string> problems = floors::Check(tree.build());
  if (c.allowed) {
    EXPECT_TRUE(problems.empty()) << Joined(problems);
  } else {
    // ASSERT, not EXPECT: problems[0] below must not be read from an empty list.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("src/above/user.cpp:3 (" + floors::FloorName(c.from) + ")"), std::string::npos)
        << problems[0];
    EXPECT_NE(problems[0].find("src/below/used.h (" + floors::FloorName(c.to) + ")"), std::string::npos)
        << problems[0];
  }
}

// The order of the enumerators alone does not decide: Cli comes after QtStandIns and Windows yet
// may use neither, and Pastematch comes last yet may not even use Ground.
INSTANTIATE_TEST_SUITE_P(
    Floors, IncludeDirection,
    ::testing::Values(IncludeCase{Floor::Ground, Floor::Ground, true}, IncludeCase{Floor::Ground, Floor::Core, false},
                      IncludeCase{Floor::Ground, Floor::QtStandIns, false},
                      IncludeCase{Floor::Core, Floor::Ground, true}, IncludeCase{Floor::Core, Floor::QtStandIns, false},
                      IncludeCase{Floor::Core, Floor::Windows, false},
                      IncludeCase{Floor::QtStandIns, Floor::Core, true},
                      IncludeCase{Floor::QtStandIns, Floor::Windows, false},
                      IncludeCase{Floor::Windows, Floor::QtStandIns, true},
                      IncludeCase{Floor::Windows, Floor::Ground, true}, IncludeCase{Floor::Cli, Floor::Core, true},
                      IncludeCase{Floor::Cli, Floor::Ground, true}, IncludeCase{Floor::Cli, Floor::QtStandIns, false},
                      IncludeCase{Floor::Cli, Floor::Windows, false}, IncludeCase{Floor::Core, Floor::Cli, false},
                      IncludeCase{Floor::Pastematch, Floor::Ground, false},
                      IncludeCase{Floor::Windows, Floor::Pastematch, false}),
    [](const ::testing::TestParamInfo<IncludeCase>& param) {
      // GoogleTest wants these names unique and made of letters, digits and underscores, so a pair
      // of floors can stand in the table only once.
      return floors::FloorName(param.param.from) + "_includes_" + floors::FloorName(param.param.to);
    });

TEST(Floors, AnIncludeBesideTheFileIsFoundThere) {
  Tree tree;
  tree.Add("core/rule.h", Floor::Core);
  tree.Add("ground/helper.h", Floor::Ground);
  tree.Add("ground/helper.cpp", Floor::Ground, "#include \"helper.h\"\n  #  include \"core/rule.h\"\n");
  const std::vector<std::string> problems = floors::Check(tree.build());
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("helper.cpp:2 (ground) includes src/core/rule.h (core)"), std::string::npos)
      << problems[0];
}

TEST(Floors, QtBelongsToTheQtStandInsTheWindowsAndPastematchOnly) {
  Tree tree;
  tree.Add("ground/a.cpp", Floor::Ground, "#include <QString>\n");
  tree.Add("core/b.cpp", Floor::Core, "#include <QtCore/qglobal.h>\n");
  tree.Add("cli/c.cpp", Floor::Cli, "#include <QByteArray>\n");
  tree.Add("qt/d.cpp", Floor::QtStandIns, "#include <QString>\n");
  tree.Add("windows/e.cpp", Floor::Windows, "#include <QWidget>\n");
  tree.Add("pastematch/f.cpp", Floor::Pastematch, "#include <QWidget>\n");
  // A standard header that begins with a small q must not pass for one of Qt's.
  tree.Add("core/g.cpp", Floor::Core, "#include <queue>\n");
  const std::vector<std::string> problems = floors::Check(tree.build());
  ASSERT_EQ(problems.size(), 3u) << Joined(problems);
  // Named in the order of the files' paths.
  EXPECT_NE(problems[0].find("src/cli/c.cpp:1 (cli) includes Qt's <QByteArray>"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("src/core/b.cpp:1 (core) includes Qt's <QtCore/qglobal.h>"), std::string::npos)
      << problems[1];
  EXPECT_NE(problems[2].find("src/ground/a.cpp:1 (ground) includes Qt's <QString>"), std::string::npos) << problems[2];
}

TEST(Floors, AFileOfTwoLibrariesKeepsTheLowerFloorsRules) {
  Tree tree;
  tree.Add("core/rule.h", Floor::Core);
  tree.Add("ground/shared.cpp", Floor::QtStandIns, "#include \"core/rule.h\"\n");
  tree.build().List(tree.build().sourceRoot / "src/ground/shared.cpp", {}, Floor::Ground);
  const std::vector<std::string> problems = floors::Check(tree.build());
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("shared.cpp:1 (ground)"), std::string::npos) << problems[0];
}

// The orphan gives two messages, one for the include that reaches it and one for the file itself.
// notes.txt gives none, as it is no source file.
TEST(Floors, ASourceFileNoLibraryListsIsNamed) {
  Tree tree;
  tree.Add("core/listed.cpp", Floor::Core, "#include \"core/orphan.h\"\n");
  tree.AddUnlisted("core/orphan.h");
  tree.AddUnlisted("notes.txt");
  const std::vector<std::string> problems = floors::Check(tree.build());
  ASSERT_EQ(problems.size(), 2u) << Joined(problems);
  EXPECT_NE(problems[0].find("listed.cpp:1 (core) includes src/core/orphan.h, which no library lists"),
            std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("src/core/orphan.h is listed by no library"), std::string::npos) << problems[1];
}

// Folders are told apart by their whole path: src/gui/recordings holds windows files only and is
// not counted with src/recordings. The includes run from windows down to core, so the mixed folder
// is the one problem.
TEST(Floors, AFolderOfTwoFloorsIsNamed) {
  Tree tree;
  tree.Add("recordings/rule.cpp", Floor::Core);
  tree.Add("recordings/rule.h", Floor::Core);
  tree.Add("recordings/window.cpp", Floor::Windows, "#include \"recordings/rule.h\"\n");
  tree.Add("gui/recordings/list.cpp", Floor::Windows, "#include \"recordings/rule.h\"\n");
  const std::vector<std::string> problems = floors::Check(tree.build());
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  // The text stops at "rule." because either rule.cpp or rule.h may be the file named for the core
  // floor.
  EXPECT_NE(problems[0].find("src/recordings holds files of 2 floors: core (src/recordings/rule."), std::string::npos)
      << problems[0];
  EXPECT_NE(problems[0].find("windows (src/recordings/window.cpp)"), std::string::npos) << problems[0];
}

TEST(Floors, ALinkAgainstTheDirectionIsNamed) {
  Tree tree;
  tree.Add("core/rule.cpp", Floor::Core);
  // Names that are neither a library of this build nor Qt's, such as dl and ZLIB::ZLIB, pass on
  // any floor here. The messages expected below follow the order of this list.
  tree.build().libraries = {
      {"ground_lib", Floor::Ground, {"dl"}},
      {"core_lib", Floor::Core, {"ground_lib", "ZLIB::ZLIB"}},
      {"qt_lib", Floor::QtStandIns, {"core_lib", "Qt6::Widgets"}},
      {"cli", Floor::Cli, {"core_lib", "qt_lib"}},
      {"bad_core", Floor::Core, {"Qt6::Core"}},
  };
  const std::vector<std::string> problems = floors::Check(tree.build());
  ASSERT_EQ(problems.size(), 2u) << Joined(problems);
  EXPECT_EQ(problems[0], "cli (cli) links qt_lib (qt): a library may link its own floor and those below it only");
  EXPECT_EQ(problems[1], "bad_core (core) links Qt6::Core: the core floor has no Qt");
}

// An empty result means that the floors hold, so a listing that names nothing must give a problem,
// or the check would pass without having looked at a single file.
TEST(Floors, AnEmptyListingFails) {
  Build build;
  EXPECT_FALSE(floors::Check(build).empty());
}

}  // namespace

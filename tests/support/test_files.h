#pragma once
// The tests' own files: a folder of a test's own under the system's
// temporary folder, and a file's bytes. Header only, so that the tests that
// link nothing of ours (the build's floors) use the same ones.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ts::test {

// A new, empty folder under the system's temporary folder, named `prefix`
// and a random number; removed with everything in it when the object goes.
// Tests take rights away from their folders (a read-only guide folder, a
// folder the settings cannot be saved in), so every folder inside is made
// the owner's again before the removal.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "titlesmith-test-") : path(MakeNew(prefix)) {}
  ~TempFolder() {
    MakeOwnersAgain(path);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }

  const std::filesystem::path path;

 private:
  // A folder made here and now: a name already there (another test's) is
  // never taken over.
  static std::filesystem::path MakeNew(const std::string& prefix) {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path folder = base / (prefix + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(folder)) return folder;
    }
    throw std::runtime_error("no new folder could be made in the temporary folder");
  }

  static void MakeOwnersAgain(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code status;
      // A link is not followed: what it names is not the test's.
      if (it->symlink_status(status).type() == std::filesystem::file_type::directory) MakeOwnersAgain(it->path());
    }
  }
};

// A file's bytes as they are; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ts::test

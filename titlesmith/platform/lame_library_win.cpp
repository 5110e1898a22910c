/*
 * Loads the LAME library at run time and keeps it loaded for as long as its Library object lives.
 * Load finds the module, then fills the whole function table, so a Library holds either every
 * function or none, with the reason in error_.
 */
#include <windows.h>


#include "platform/lame_library.h"
#include "platform/path_text.h"
#include "platform/win_error.h"

namespace ts::lame {

namespace {

bool ResolveAll(HMODULE handle, Functions& f, std::string& error) {
  bool all = true;
#define TS_LAME_RESOLVE(name)                                                                \
  f.name = reinterpret_cast<decltype(f.name)>(reinterpret_cast<void*>(::GetProcAddress(handle, #name))); \
  if (!f.name && error.empty()) error = std::string("the library has no function " #name);     \
  all = all && f.name != nullptr;
  // Every name is looked up even after a miss, but error keeps only the first one missing.
  TS_LAME_FUNCTIONS(TS_LAME_RESOLVE)
#undef TS_LAME_RESOLVE
  return all;
}

// A bare name is looked for beside the program and in the system's folder,
// never in the current folder; a path is loaded as it is, its own folder
// serving the libraries it needs.
HMODULE LoadModule(const std::filesystem::path& file, bool bare) {
  const DWORD flags = bare ? LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                           : LOAD_WITH_ALTERED_SEARCH_PATH;
  return ::LoadLibraryExW(file.c_str(), nullptr, flags);
}

}  // namespace

std::filesystem::path RunningProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    // A result as long as the buffer means a cut path, so the buffer doubles, 260 to 520 and on.
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

std::shared_ptr<const Library> Library::Load(const std::string& fileName, std::filesystem::path programFolder) {
  std::shared_ptr<Library> lib(new Library);
  // The colon counts too: C:x.dll is a path and gets no second try in programFolder.
  const bool bare = fileName.find_first_of("/\\:") == std::string::npos;
  HMODULE handle = LoadModule(Utf8ToPath(fileName), bare);
  if (!handle) {
    // This message about the first search stays when the second try finds nothing either.
    lib->error_ = fileName + ": " + win::MessageOf(::GetLastError());
    if (bare && !programFolder.empty()) handle = LoadModule(programFolder / Utf8ToPath(fileName), false);
  }
  if (!handle) return lib;
  auto fns = std::make_unique<Functions>();
  std::string error;
  if (!ResolveAll(handle, *fns, error)) {
    ::FreeLibrary(handle);
    lib->error_ = error;
    return lib;
  }
  lib->error_.clear();
  lib->handle_ = reinterpret_cast<void*>(handle);
  lib->fns_ = std::move(fns);
  return lib;
}

Library::~Library() {
  // The table's pointers lead into the module, so they go before it is unloaded.
  fns_.reset();
  if (handle_) ::FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

}  // namespace ts::lame

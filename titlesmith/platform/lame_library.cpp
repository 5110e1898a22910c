/*
 * Loads LAME with dlopen and fills a table of function pointers, all or nothing: Load returns an
 * object either way, holding the handle and the table or else an error text.
 */
#include "platform/lame_library.h"

#include <dlfcn.h>

#include <system_error>

namespace ts::lame {

namespace {

bool ResolveAll(void* handle, Functions& f, std::string& error) {
  bool all = true;
// Only the first missing name reaches error, but the lookup goes on through the whole table.
#define TS_LAME_RESOLVE(name)                                                            \
  f.name = reinterpret_cast<decltype(f.name)>(::dlsym(handle, #name));                   \
  if (!f.name && error.empty()) error = std::string("the library has no function " #name); \
  all = all && f.name != nullptr;
  TS_LAME_FUNCTIONS(TS_LAME_RESOLVE)
#undef TS_LAME_RESOLVE
  return all;
}

}  // namespace

std::filesystem::path RunningProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::shared_ptr<const Library> Library::Load(const std::string& fileName, std::filesystem::path programFolder) {
  std::shared_ptr<Library> lib(new Library);
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    lib->error_ = why ? why : "cannot load " + fileName;
    if (programFolder.empty()) programFolder = RunningProgramFolder();
    // A bare name is also looked for beside the program.
    if (!programFolder.empty() && fileName.find('/') == std::string::npos) {
      // If this second try fails too, error_ keeps the message of the first one.
      const std::filesystem::path beside = programFolder / fileName;
      handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (!handle) return lib;
  auto fns = std::make_unique<Functions>();
  std::string error;
  if (!ResolveAll(handle, *fns, error)) {
    ::dlclose(handle);
    lib->error_ = error;
    return lib;
  }
  // The first dlopen may have left its text here although the second one succeeded.
  lib->error_.clear();
  lib->handle_ = handle;
  lib->fns_ = std::move(fns);
  return lib;
}

Library::~Library() {
  // The pointers lead into the library's code, so they go before its handle is closed.
  fns_.reset();
  if (handle_) ::dlclose(handle_);
}

}  // namespace ts::lame

// The part of lame_library.h that is the same on every system: the one
// library the process shares, and its version.
#include <mutex>

#include "platform/lame_library.h"

namespace ts::lame {

std::shared_ptr<const Library> Library::Shared() {
  static std::mutex m;
  static std::shared_ptr<const Library> loaded;
  std::lock_guard lock(m);
  if (loaded && loaded->Loaded()) return loaded;
  loaded = Load();
  return loaded;
}

std::string Library::Version() const {
  if (!fns_) return std::string();
  const char* v = fns_->get_lame_version();
  return v ? v : "";
}

}  // namespace ts::lame

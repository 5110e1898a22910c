#include "unprivileged.h"

#include <unistd.h>

namespace ts::test {

namespace {
constexpr uid_t kNobody = 65534;
}

ScopedUnprivileged::ScopedUnprivileged() : previous_(::geteuid()) {
  if (previous_ != 0) return;
  switched_ = ::seteuid(kNobody) == 0;
  ok_ = switched_;
}

ScopedUnprivileged::~ScopedUnprivileged() {
  if (switched_) static_cast<void>(::seteuid(previous_));
}

}  // namespace ts::test

#pragma once
// Tests of files that cannot be written: the superuser writes into any
// folder whatever its permission bits say, so a test that makes a folder
// read-only runs the part that must fail as the unprivileged user "nobody"
// for as long as the object lives. For any other user it does nothing.
#include <sys/types.h>

namespace ts::test {

class ScopedUnprivileged {
 public:
  ScopedUnprivileged();
  ~ScopedUnprivileged();
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;
  // False when the superuser could not become "nobody".
  bool Ok() const { return ok_; }

 private:
  uid_t previous_;
  bool switched_ = false;
  bool ok_ = true;
};

}  // namespace ts::test

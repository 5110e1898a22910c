#pragma once
// The fetch of one guide over the network, as the load of a channel's guide
// (Night::LoadChannel) asks for it. The window fetches on its HTTP component
// and handles its events while it waits; a test fetches from a table of its
// own, without any network. Plain C++, no Qt.
#include <filesystem>
#include <string>

namespace ts {

class GuideFetcher {
 public:
  virtual ~GuideFetcher() = default;
  // Fetches address (Shift-JIS, as the guide settings hold it) into the file
  // target, whose folder exists. True when the guide arrived; false when it
  // did not, the fetcher having told the user why. A fetch that fails must
  // leave a file already at target as it was: the load keeps the old guide.
  virtual bool Fetch(const std::string& address, const std::filesystem::path& target) = 0;
};

}  // namespace ts

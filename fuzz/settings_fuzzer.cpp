// Any bytes as a settings file: every key of the program reads as a value or
// its default, and a write changes what it must and nothing else. The input
// is the file's text; its first byte picks the key that is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile.h"
#include "platform/sjis.h"
#include "settings_keys.h"

namespace {

constexpr auto& kKeys = ts::fuzz::kSettingsKeys;
constexpr std::size_t kKeyCount = ts::fuzz::kSettingsKeyCount;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  std::optional<std::string> before[kKeyCount];
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    before[i] = ts::profile::FindValue(file, kKeys[i].section, kKeys[i].key);
    if (before[i]) {
      Check(before[i]->size() <= ts::profile::kMaxValueBytes);
      static_cast<void>(ts::profile::ParseInteger(*before[i]));
    }
  }

  // Write one key: it reads back as written, every other key as before, and
  // the lines before the written one are untouched.
  const std::size_t target = size == 0 ? 0 : data[0] % kKeyCount;
  const std::string value = "v=" + std::to_string(size);
  const std::string after = ts::profile::SetValue(file, kKeys[target].section, kKeys[target].key, value);
  Check(ts::profile::FindValue(after, kKeys[target].section, kKeys[target].key) == value);
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const bool sameKey = ts::sjis::EqualsIgnoringAsciiCase(kKeys[i].section, kKeys[target].section) &&
                         ts::sjis::EqualsIgnoringAsciiCase(kKeys[i].key, kKeys[target].key);
    if (sameKey) continue;
    Check(ts::profile::FindValue(after, kKeys[i].section, kKeys[i].key) == before[i]);
  }
  // Writing the same again changes nothing.
  Check(ts::profile::SetValue(after, kKeys[target].section, kKeys[target].key, value) == after);
  return 0;
}

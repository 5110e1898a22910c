#pragma once
// JSON output of titlesmith-cli: strings are UTF-8.
#include <string>
#include <string_view>

namespace ts::cli {

// The UTF-8 text as a JSON string, quotes included: '"' and '\' escaped,
// control characters as \n, \t ... or \u00XX.
std::string JsonQuote(std::string_view utf8);

}  // namespace ts::cli

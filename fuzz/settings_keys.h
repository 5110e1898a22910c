#pragma once
// The settings file's keys, for settings_fuzzer and its seeds: every key the
// program reads or writes (the past dates PastDate1 to PastDate1000 by their
// first, second and last), and a name that differs only in case.
#include <cstddef>
#include <string_view>

namespace ts::fuzz {

struct SettingsKey {
  std::string_view section;
  std::string_view key;
};

inline constexpr SettingsKey kSettingsKeys[] = {
    {"ProgramOption", "Top"},       {"ProgramOption", "Left"},        {"ProgramOption", "Width"},
    {"ProgramOption", "Height"},    {"Settings", "PdfPath"},          {"Settings", "CopyOption"},
    {"Settings", "isEncode"},       {"Settings", "DefExt"},           {"Settings", "AutoExt"},
    {"Settings", "Separator"},      {"Settings", "noSpace"},          {"Settings", "Order"},
    {"Settings", "Sort"},           {"Settings", "AutoDetect"},       {"EncodeSettings", "Frequency"},
    {"EncodeSettings", "AvgBytesPerSec"}, {"EncodeSettings", "Resample"}, {"EncodeSettings", "Codec"},
    {"EncodeSettings", "DelWav"},   {"EncodeSettings", "ID3"},        {"PdfSettings", "PastNum"},       {"PdfSettings", "PastDate1"},
    {"PdfSettings", "PastDate2"},   {"PdfSettings", "PastDate1000"},  {"PdfSettings", "NowBase"},       {"PdfSettings", "LastBase"},
    {"PdfSettings", "PastDownload"}, {"PdfSettings", "PastBase"},     {"PdfSettings", "PdfName"},
    {"PdfSeetings", "SaveLocal"},   {"PdfSettings", "PastPath"},      {"settings", "SEPARATOR"},
};
inline constexpr std::size_t kSettingsKeyCount = sizeof kSettingsKeys / sizeof kSettingsKeys[0];

}  // namespace ts::fuzz

/*
 * Keeps the list of commands that the program finds by name, and turns the outcome of a guide load
 * into messages and an exit code. Commands enter the list through RegisterCliCommand, which uses
 * the same lookup as the program to refuse a duplicate name. Both guide readers end in
 * ReportGuideLoad, so a load into a table and one into a night give the same texts and codes for
 * the same result.
 */
#include "cli/commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts::cli {

namespace {

// Built on first use: commands register from static initialisers of other
// files, whose order is not known.
std::vector<std::unique_ptr<CliCommand>>& Registry() {
  static std::vector<std::unique_ptr<CliCommand>> registry;
  return registry;
}

}  // namespace

bool RegisterCliCommand(CliCommand command) {
  if (FindCliCommand(command.name)) return false;
  // The list holds pointers, so a command keeps its address when the vector grows; pointers handed
  // out earlier by the lookup stay valid.
  Registry().push_back(std::make_unique<CliCommand>(std::move(command)));
  return true;
}

std::vector<const CliCommand*> RegisteredCliCommands() {
  std::vector<const CliCommand*> list;
  for (const auto& c : Registry()) list.push_back(c.get());
  // Registration order follows the static initialisers and may differ between builds. Names are
  // unique, so sorting by them gives one fixed order.
  std::sort(list.begin(), list.end(),
            [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
  return list;
}

const CliCommand* FindCliCommand(const std::string& name) {
  for (const auto& c : Registry())
    if (c->name == name) return c.get();
  return nullptr;
}

std::string NotAGuideText(GuideLoadResult::NotAGuide why) {
  using W = GuideLoadResult::NotAGuide;
  switch (why) {
    case W::Empty: return "the file is empty";
    case W::NotPdf: return "it is not a PDF file";
    case W::CutOff: return "it is cut off before its end";
    case W::Damaged: return "its contents are damaged";
    case W::NoTrackList: return "no track list was found in it";
    case W::NoTracks: return "its track list holds no track";
    case W::None: break;
  }
  return "it gave no track";
}

namespace {

// What a load said, on err; nullopt when the guide was read, else the exit code.
std::optional<int> ReportGuideLoad(const std::string& path, const GuideLoadResult& result, std::ostream& err) {
  using F = GuideLoadResult::OpenFailure;
  // An open failure has its own reason and returns here, before the stream failures and the status
  // are looked at.
  if (result.openFailure != F::None) {
    err << "titlesmith-cli: cannot open the guide '" << path << "': ";
    switch (result.openFailure) {
      case F::Missing: err << "there is no such file"; break;
      case F::Folder: err << "it is a folder"; break;
      case F::NoPermission: err << "no permission to read it"; break;
      case F::TooLarge: err << "it is too large (" << sjis::ToUtf8(result.endReason) << ")"; break;
      case F::ReadError: err << result.endReason; break;
      case F::None: break;
    }
    err << '\n';
    return 2;
  }
  // These lines do not decide the exit code: with one failed stream and status Read, err gets one
  // line and the result is still nullopt.
  for (const StreamFailure& f : result.failures)
    err << "titlesmith-cli: stream of object " << f.objectNumber << " failed: " << sjis::ToUtf8(f.reason) << '\n';
  switch (result.status) {
    case GuideLoadResult::Status::CannotOpen:
      // Reached when the status says the guide cannot be opened but openFailure gave no reason, so
      // none is named.
      err << "titlesmith-cli: cannot open the guide '" << path << "'\n";
      return 2;
    case GuideLoadResult::Status::EndedEarly:
      err << "titlesmith-cli: the load of '" << path << "' ended early: " << sjis::ToUtf8(result.endReason) << '\n';
      return 3;
    case GuideLoadResult::Status::NotAGuide:
      err << "titlesmith-cli: '" << path << "' is no guide: " << NotAGuideText(result.notAGuide) << '\n';
      return 3;
    case GuideLoadResult::Status::Read:
      break;
  }
  // Callers test whether a value is present, not what it is; returning 0 here would make them stop
  // as if the load had failed.
  return std::nullopt;
}

}  // namespace

std::optional<int> ReadGuideForCommand(const std::string& path, TrackTable& table, GuideLoadResult& result,
                                       std::ostream& err) {
  result = LoadGuideFile(Utf8ToPath(path), table);
  return ReportGuideLoad(path, result, err);
}

std::optional<int> ReadGuideIntoNight(const std::string& path, const NameRule& rule, Night& night,
                                      std::ostream& err) {
  // The result stays local: the caller gets the exit code and finds what was read in night.
  const GuideLoadResult result = night.LoadGuide(Utf8ToPath(path), rule);
  return ReportGuideLoad(path, result, err);
}

}  // namespace ts::cli

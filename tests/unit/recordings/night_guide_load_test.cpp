// The load of a channel's guide as the night decides it, with no window and
// no network: which file is read, when a guide is out of date and fetched,
// where it is fetched to, what a failed fetch leaves, and which folder a load
// looks in after the guide path or the guide settings changed.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "guide_pdf_writer.h"
#include "platform/sjis.h"
#include "recordings/night.h"
#include "recordings/plain_run_encoder.h"
#include "test_files.h"

namespace fs = std::filesystem;
namespace pdf = ts::guidepdf;
using namespace std::chrono;

namespace {

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

// A one-hour guide whose first track is title / 歌手.
std::string Guide(const char* title) {
  const std::vector<pdf::GuideHour> hours = {{S("1時"), {{S(title), S("歌手")}, {S("次の曲"), S("歌手二")}}}};
  return pdf::WriteGuidePdf(pdf::PagesFromHours(hours, pdf::GuideLayout::Positional, 1, S("以上")));
}

ts::LocalDay Day(int y, unsigned m, unsigned d) { return local_days{year{y} / month{m} / day{d}}; }

// The guide's file, last written at noon of the local day given.
void PutGuide(const fs::path& file, const std::string& bytes, ts::LocalDay modified) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(pdf::WriteFile(file, bytes));
  const year_month_day ymd{modified};
  std::tm local{};
  local.tm_year = static_cast<int>(ymd.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  local.tm_hour = 12;
  local.tm_isdst = -1;
  fs::last_write_time(file, file_clock::from_sys(system_clock::from_time_t(std::mktime(&local))));
}

// Answers from a table of its own: an address it holds arrives whole, any
// other fails and writes nothing. It keeps every address asked for and the
// file it was to go into.
class TableFetcher final : public ts::GuideFetcher {
 public:
  bool Fetch(const std::string& address, const fs::path& target) override {
    asked.push_back({address, target});
    const auto it = answers.find(address);
    if (it == answers.end()) return false;
    return pdf::WriteFile(target, it->second);
  }
  std::map<std::string, std::string> answers;
  std::vector<std::pair<std::string, fs::path>> asked;
};

constexpr const char* kNow = "http://guides.test/now/";
constexpr const char* kLast = "http://guides.test/last/";
constexpr const char* kPast = "http://guides.test/past/";

class NightLoadChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.PdfPath = root_ / "guides" / "";
    settings_.NowBase = kNow;
    settings_.LastBase = kLast;
    settings_.PastBase = kPast;
    settings_.PastPath = root_ / "past" / "";
    fs::create_directories(temporary_);
    // The guide path as it was last taken (the field left, the week chosen).
    night_.ChooseGuideSource(settings_, week_, root_ / "program" / "");
  }

  ts::ChannelLoad Load(const std::string& channel = "401") const {
    ts::ChannelLoad load;
    load.channel = channel;
    load.settings = settings_;
    load.week = week_;
    load.fallback = root_ / "program" / "";
    load.today = today_;
    load.temporaryRoot = temporary_;
    return load;
  }
  std::string FirstTitle() const {
    return night_.Table().TrackCount > 0 ? ts::sjis::ToUtf8(night_.Table().Entries[0].Title) : std::string();
  }
  std::vector<std::string> Addresses() const {
    std::vector<std::string> out;
    for (const auto& a : fetcher_.asked) out.push_back(a.first);
    return out;
  }

  ts::test::TempFolder folder_{"titlesmith-night-load-"};
  fs::path root_ = folder_.path;
  fs::path temporary_ = root_ / "tmp";
  ts::GuideSettings settings_;
  ts::GuideWeek week_ = ts::GuideWeek::Current();
  ts::LocalDay today_ = Day(2001, 12, 13);  // a Thursday; its Monday is 10 December
  TableFetcher fetcher_;
  ts::Night night_;
};

using Outcome = ts::ChannelLoaded::Outcome;

// The current and last week's guides go out of date when a new week begins;
// a past week's never does. Fresh: read where it lies. Out of date: fetched
// anew over the old file and read.
TEST_F(NightLoadChannel, AGuideIsReadWhenPresentAndFetchedWhenOutOfDate) {
  struct Case {
    const char* what;
    ts::GuideWeek week;
    ts::LocalDay modified, today;
    bool fetched;
    std::string address;
    fs::path file;
  };
  const Case cases[] = {
      {"Tuesday's guide on the Sunday of its week", ts::GuideWeek::Current(), Day(2001, 12, 11), Day(2001, 12, 16),
       false, "", "guides/401.pdf"},
      {"Sunday's guide on the following Monday", ts::GuideWeek::Current(), Day(2001, 12, 9), Day(2001, 12, 10), true,
       std::string(kNow) + "401.pdf", "guides/401.pdf"},
      {"last week's guide fetched this week", ts::GuideWeek::Last(), Day(2001, 12, 10), Day(2001, 12, 14), false, "",
       "guides/LastWeek/401.pdf"},
      {"last week's guide fetched the week before", ts::GuideWeek::Last(), Day(2001, 12, 7), Day(2001, 12, 14), true,
       std::string(kLast) + "401.pdf", "guides/LastWeek/401.pdf"},
      {"a past week's guide, months old", ts::GuideWeek::Past("20011203"), Day(2001, 12, 4), Day(2002, 3, 20), false,
       "", "past/20011203/401.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fetcher_ = TableFetcher();
    fetcher_.answers[std::string(kNow) + "401.pdf"] = Guide("新しい曲");
    fetcher_.answers[std::string(kLast) + "401.pdf"] = Guide("新しい曲");
    week_ = c.week;
    today_ = c.today;
    night_.ChooseGuideSource(settings_, week_, root_ / "program" / "");
    PutGuide(root_ / c.file, Guide("手元の曲"), c.modified);

    const ts::ChannelLoaded done = night_.LoadChannel(Load(), fetcher_);

    EXPECT_EQ(done.outcome, Outcome::Read);
    EXPECT_EQ(done.read.status, ts::GuideLoadResult::Status::Read);
    EXPECT_EQ(done.fetched, c.fetched);
    EXPECT_EQ(Addresses(), c.fetched ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    EXPECT_EQ(done.guide, root_ / c.file);
    EXPECT_EQ(ts::test::ReadBytes(root_ / c.file), Guide(c.fetched ? "新しい曲" : "手元の曲"));
    EXPECT_EQ(FirstTitle(), c.fetched ? "新しい曲" : "手元の曲");
    EXPECT_EQ(night_.Channel(), "401");
  }
}

// A missing guide is fetched into its folder, made with its parents; a
// missing past guide only while PastDownload is on.
TEST_F(NightLoadChannel, AMissingGuideIsFetchedIntoItsFolderOrReportedNotFound) {
  settings_.PdfPath = root_ / "a" / "b" / "c" / "";
  night_.ChooseGuideSource(settings_, week_, root_ / "program" / "");
  fetcher_.answers[std::string(kNow) + "401.pdf"] = Guide("届いた曲");
  ts::ChannelLoaded done = night_.LoadChannel(Load(), fetcher_);
  EXPECT_EQ(done.outcome, Outcome::Read);
  EXPECT_EQ(done.guide, root_ / "a" / "b" / "c" / "401.pdf");
  EXPECT_EQ(FirstTitle(), "届いた曲");

  settings_.PastDownload = false;
  week_ = ts::GuideWeek::Past("20011203");
  night_.ChooseGuideSource(settings_, week_, root_ / "program" / "");
  done = night_.LoadChannel(Load(), fetcher_);
  EXPECT_EQ(done.outcome, Outcome::NotFound);
  EXPECT_EQ(fetcher_.asked.size(), 1u);  // the first load's only
  EXPECT_EQ(FirstTitle(), "届いた曲");
}

// The old guide is not deleted before the fetch: a fetch that fails leaves
// it on disk as it was, and the night with the guide it had.
TEST_F(NightLoadChannel, AFailedFetchKeepsTheOldGuideAndTheNight) {
  PutGuide(root_ / "guides" / "402.pdf", Guide("前の曲"), today_);
  ASSERT_EQ(night_.LoadChannel(Load("402"), fetcher_).read.status, ts::GuideLoadResult::Status::Read);
  const ts::TrackTable before = night_.Table();
  PutGuide(root_ / "guides" / "401.pdf", Guide("先々週の曲"), Day(2001, 12, 2));

  const ts::ChannelLoaded done = night_.LoadChannel(Load(), fetcher_);

  EXPECT_EQ(done.outcome, Outcome::FetchFailed);
  EXPECT_EQ(Addresses(), std::vector<std::string>{std::string(kNow) + "401.pdf"});
  EXPECT_EQ(ts::test::ReadBytes(root_ / "guides" / "401.pdf"), Guide("先々週の曲"));
  EXPECT_EQ(night_.Table().TrackCount, before.TrackCount);
  EXPECT_EQ(FirstTitle(), "前の曲");
}

// With SaveLocal off a past week's guide is not kept: it is fetched for
// every load into a folder of ours, which goes once it is read; a guide in
// the past guide path, which would stand in for every week, is not read.
TEST_F(NightLoadChannel, APastWeekNotKeptIsFetchedForEachLoadAndNotKept) {
  settings_.SaveLocal = false;
  week_ = ts::GuideWeek::Past("20011203");
  night_.ChooseGuideSource(settings_, week_, root_ / "program" / "");
  PutGuide(root_ / "past" / "401.pdf", Guide("別の週の曲"), today_);
  const std::string address = std::string(kPast) + "20011203/20011203_401.pdf";
  fetcher_.answers[address] = Guide("過去の曲");

  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    const ts::ChannelLoaded done = night_.LoadChannel(Load(), fetcher_);
    EXPECT_EQ(done.outcome, Outcome::Read);
    EXPECT_EQ(FirstTitle(), "過去の曲");
    EXPECT_EQ(fetcher_.asked.size(), static_cast<std::size_t>(load));
    EXPECT_EQ(fetcher_.asked.back().first, address);
    EXPECT_EQ(fetcher_.asked.back().second.parent_path().parent_path(), temporary_);
    EXPECT_TRUE(fs::is_empty(temporary_));  // the folder of ours is gone
  }
  EXPECT_EQ(ts::test::ReadBytes(root_ / "past" / "401.pdf"), Guide("別の週の曲"));
  EXPECT_EQ(night_.GuideFolder(), root_ / "past" / "");

  // No folder of ours can be made: nothing is fetched.
  ts::ChannelLoad load = Load();
  load.temporaryRoot = root_ / "no such folder";
  EXPECT_EQ(night_.LoadChannel(load, fetcher_).outcome, Outcome::NoTemporaryFolder);
  EXPECT_EQ(fetcher_.asked.size(), 2u);
}

// The guide path changed (browsed to, not yet left) or a guide setting typed
// between two loads: the next load still looks in the folder worked out when
// the guide source was last taken, and only a fetch works the folder out
// anew from the settings as they are then, base address included.
TEST_F(NightLoadChannel, AfterTheGuidePathOrSettingsChangedALoadLooksInThePreviousFolderUntilAFetch) {
  const fs::path before = root_ / "guides" / "";
  PutGuide(before / "401.pdf", Guide("前のフォルダの曲"), today_);
  settings_.PdfPath = root_ / "new" / "";
  settings_.NowBase = "http://other.test/now/";
  PutGuide(root_ / "new" / "401.pdf", Guide("新しいフォルダの曲"), today_);
  fetcher_.answers["http://other.test/now/402.pdf"] = Guide("届いた曲");

  ts::ChannelLoaded done = night_.LoadChannel(Load("401"), fetcher_);
  EXPECT_EQ(done.guide, before / "401.pdf");
  EXPECT_EQ(FirstTitle(), "前のフォルダの曲");
  EXPECT_TRUE(fetcher_.asked.empty());
  EXPECT_EQ(night_.GuideFolder(), before);

  // 402 is not in the previous folder: the fetch works the folder out from
  // the new path and fetches from the new base.
  done = night_.LoadChannel(Load("402"), fetcher_);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"http://other.test/now/402.pdf"});
  EXPECT_EQ(done.guide, root_ / "new" / "402.pdf");
  EXPECT_EQ(FirstTitle(), "届いた曲");
  EXPECT_EQ(night_.GuideFolder(), root_ / "new" / "");

  // From then on the new folder is the one looked in.
  done = night_.LoadChannel(Load("401"), fetcher_);
  EXPECT_EQ(FirstTitle(), "新しいフォルダの曲");
  EXPECT_EQ(fetcher_.asked.size(), 1u);
}

// A guide the user dropped is read as it is, whatever its age and week: not
// found out of date, never fetched over.
TEST_F(NightLoadChannel, ADroppedGuideIsReadAsItIs) {
  const fs::path kept = root_ / "kept" / "409.pdf";
  PutGuide(kept, Guide("取っておいた曲"), Day(2001, 11, 20));
  fetcher_.answers[std::string(kNow) + "409.pdf"] = Guide("サーバーの曲");
  ts::ChannelLoad load = Load("409");
  load.dropped = kept;
  const ts::ChannelLoaded done = night_.LoadChannel(load, fetcher_);
  EXPECT_EQ(done.guide, kept);
  EXPECT_TRUE(fetcher_.asked.empty());
  EXPECT_EQ(FirstTitle(), "取っておいた曲");
  EXPECT_EQ(ts::test::ReadBytes(kept), Guide("取っておいた曲"));
}

// No channel chosen: nothing is looked at, fetched or read.
TEST_F(NightLoadChannel, NoChannelDoesNothing) {
  PutGuide(root_ / "guides" / "401.pdf", Guide("曲"), today_);
  const ts::ChannelLoaded done = night_.LoadChannel(Load(""), fetcher_);
  EXPECT_EQ(done.outcome, Outcome::NoChannel);
  EXPECT_EQ(night_.Table().TrackCount, 0);
  EXPECT_TRUE(fetcher_.asked.empty());
}

// A fetched answer that is no guide (a server's page) is not loaded: the
// night keeps the guide it had.
TEST_F(NightLoadChannel, AFetchedFileThatIsNoGuideLeavesTheNightAsItWas) {
  PutGuide(root_ / "guides" / "402.pdf", Guide("前の曲"), today_);
  ASSERT_EQ(night_.LoadChannel(Load("402"), fetcher_).read.status, ts::GuideLoadResult::Status::Read);
  fetcher_.answers[std::string(kNow) + "401.pdf"] = "<html>Not here</html>";
  const ts::ChannelLoaded done = night_.LoadChannel(Load(), fetcher_);
  EXPECT_EQ(done.outcome, Outcome::Read);
  EXPECT_EQ(done.read.status, ts::GuideLoadResult::Status::NotAGuide);
  EXPECT_EQ(done.read.notAGuide, ts::GuideLoadResult::NotAGuide::NotPdf);
  EXPECT_EQ(FirstTitle(), "前の曲");
  EXPECT_EQ(night_.Rows().Count(), 2);
}

}  // namespace

// While a load waits for its fetch the night is busy with it: another load
// (a channel picked, a guide dropped meanwhile) is asked for and kept, not
// run inside the wait, and no run may start on a table about to be replaced.
TEST_F(NightLoadChannel, ALoadWhileAFetchWaitsIsAskedForAndNoRunStarts) {
  using Self = std::remove_pointer_t<decltype(this)>;
  struct Reentering final : ts::GuideFetcher {
    Self* test = nullptr;
    ts::NightWork busy = ts::NightWork::None;
    Outcome second = Outcome::Read;
    bool runOk = true;
    bool Fetch(const std::string& address, const fs::path& target) override {
      busy = test->night_.Busy();
      ts::ChannelLoad dropped = test->Load("402");
      dropped.dropped = test->root_ / "dropped" / "402.pdf";
      second = test->night_.LoadChannel(dropped, test->fetcher_).outcome;
      // A second pick without a guide of its own keeps the dropped one.
      test->night_.LoadChannel(test->Load("403"), test->fetcher_);
      ts::PlainRunEncoder encoder;
      runOk = test->night_.Run({}, ts::RunSettings{}, encoder, ts::RunRequest{}).ok;
      return test->fetcher_.Fetch(address, target);
    }
  } fetcher;
  fetcher.test = this;
  fetcher_.answers[std::string(kNow) + "401.pdf"] = Guide("届いた曲");

  const ts::ChannelLoaded done = night_.LoadChannel(Load(), fetcher);

  EXPECT_EQ(done.outcome, Outcome::Read);
  EXPECT_EQ(fetcher.busy, ts::NightWork::GuideLoad);
  EXPECT_EQ(fetcher.second, Outcome::Asked);
  EXPECT_FALSE(fetcher.runOk);
  EXPECT_EQ(Addresses(), std::vector<std::string>{std::string(kNow) + "401.pdf"});  // nothing run inside the wait
  EXPECT_EQ(FirstTitle(), "届いた曲");
  EXPECT_EQ(night_.Busy(), ts::NightWork::None);
  const std::optional<ts::AskedLoad> asked = night_.TakeAskedLoad();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->dropped, root_ / "dropped" / "402.pdf");
  EXPECT_FALSE(night_.TakeAskedLoad());  // asked for twice, it runs once
}

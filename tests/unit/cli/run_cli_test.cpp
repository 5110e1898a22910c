// titlesmith-cli run as a recorder's script runs it: a guide, real WAV
// recordings in a temporary folder, the plan, renames, encodes and refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_guide_folder.h"
#include "guide_pdf_writer.h"
#include "mp3_check.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
namespace pdf = ts::guidepdf;

namespace {

using ts::test::S;

// Runs the program's run command on the base fixture's guide, with recordings made in rec_. The
// expectations below show the guide's rows: hour 1 holds the tracks of 歌手A, B and C (rows 0 to 2),
// hour 2 those of D, E and F (rows 3 to 5). A test makes its recordings, calls Run, and compares
// the printed lines with the names Files() then finds. Those lists are in byte order, so Latin
// names stand before Japanese ones.
class RunCommand : public ts::test::CliGuideFolder {
 protected:
  // A failed ASSERT leaves this helper only, and the calling test goes on. The names are taken
  // relative to rec_, so a test that points rec_ elsewhere must do so first.
  void MakeRecordings(const std::vector<std::string>& names, double seconds = 0.3, std::uint32_t rate = 44100) {
    for (const std::string& n : names) {
      ts::test::WavSpec spec;
      spec.seconds = seconds;
      spec.sampleRate = rate;
      ASSERT_TRUE(ts::test::WriteWav(rec_ / n, spec));
    }
  }
  // The guide's full path is put directly after "run", ahead of whatever the test passes. Tests
  // that need another order, another guide or another user build their own command line.
  ts::test::CommandResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"run", guide_.string()});
    return ts::test::RunProgram(TITLESMITH_CLI, args);
  }
};

TEST_F(RunCommand, DryRunPrintsThePlanFromTheHourAndTouchesNothing) {
  MakeRecordings({"a.wav", "b.WAV", "c.wav", "d.wav"});
  // Hour 2 starts at row 3, so the four recordings take rows 3, 4 and 5 and then row 0. The second
  // one checks that ".WAV" keeps its capitals.
  const auto r = Run({"--hour", "2", "--dry-run", Rec("a.wav"), Rec("b.WAV"), Rec("c.wav"), Rec("d.wav")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // From hour 2 on, wrapping to the first track; the recording's extension.
  EXPECT_EQ(r.out, Rec("a.wav") + " -> " + Rec("歌手D - 朝.wav") + "\n" + Rec("b.WAV") + " -> " +
                       Rec("歌手E - 昼.WAV") + "\n" + Rec("c.wav") + " -> " + Rec("歌手F - 夕.wav") + "\n" +
                       Rec("d.wav") + " -> " + Rec("歌手A - 夜空.wav") + "\n");
  // The names are unchanged, so the plan was printed without renaming anything.
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.WAV", "c.wav", "d.wav"}));

  // With --encode the planned name ends in ".mp3" instead of the recording's extension. Title
  // first, "_" and no spaces give 夜空_歌手A.
  const auto library = Run({"--hour", "1", "--dry-run", "--encode", "library", "--order", "title", "--no-space",
                            "--separator", "_", Rec("a.wav")});
  EXPECT_EQ(library.out, Rec("a.wav") + " -> " + Rec("夜空_歌手A.mp3") + "\n");
}

TEST_F(RunCommand, RenamesAndEndsWithTheSummary) {
  MakeRecordings({"a.wav", "b.wav"});
  // --ext takes the place of the recordings' own ".wav", which the plan keeps when the option is
  // not given.
  const auto r = Run({"--hour", "1", "--ext", ".WAV", Rec("a.wav"), Rec("b.wav")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The last line says that everything ended normally. A dry run prints the same kind of lines
  // without this summary.
  EXPECT_EQ(r.out, Rec("a.wav") + " -> " + Rec("歌手A - 夜空.WAV") + "\n" + Rec("b.wav") + " -> " +
                       Rec("歌手B - 海へ.WAV") + "\n変換は全て正常に終了しました\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"歌手A - 夜空.WAV", "歌手B - 海へ.WAV"}));
}

TEST_F(RunCommand, ASlashTypedAsTheSeparatorIsRenamedWithItsFullWidthForm) {
  // "/" would make each name a path into a folder that is not there.
  MakeRecordings({"a.wav"});
  const auto r = Run({"--hour", "1", "--separator", "/", Rec("a.wav")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The spaces around the separator stay, and the slash between them becomes the full-width form.
  EXPECT_EQ(r.out, Rec("a.wav") + " -> " + Rec("歌手A ／ 夜空.wav") + "\n変換は全て正常に終了しました\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"歌手A ／ 夜空.wav"}));
}

TEST_F(RunCommand, ARefusedRenameIsLoggedAndExitsFour) {
  // The second folder's name Shift-JIS cannot hold: the lines show it whole.
  for (const char* folder : {"録音", "été 🎵"}) {
    // Rec, Files and MakeRecordings follow rec_, so changing it moves the whole round into the new
    // folder.
    rec_ = dir_ / folder;
    fs::create_directories(rec_);
    MakeRecordings({"a.wav", "b.wav"});
    // This file already has the name the first recording would get, so that rename has to be
    // refused.
    std::ofstream(rec_ / "歌手A - 夜空.wav") << "someone else's";
    const auto r = Run({"--hour", "1", Rec("a.wav"), Rec("b.wav")});
    // Exit 4 means that the run was carried out but at least one item failed. The second recording
    // is still renamed, and to its own track: a refused item does not shift the ones after it.
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, Rec("a.wav") + " -> " + Rec("歌手A - 夜空.wav") + " に失敗 (同じ名前のファイルがあります)\n" +
                         Rec("b.wav") + " -> " +
                         Rec("歌手B - 海へ.wav") + "\nエラーがありました\n");
    // The file that was in the way must keep its content, not merely its name.
    EXPECT_EQ(ts::test::ReadBytes(rec_ / "歌手A - 夜空.wav"), "someone else's");
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "歌手A - 夜空.wav", "歌手B - 海へ.wav"}));
  }
}

TEST_F(RunCommand, EncodesWithTheLibraryOnSeveralThreadsWithLinesInRowOrder) {
  MakeRecordings({"a.wav", "b.wav", "c.wav", "d.wav"}, 1.0);
  MakeRecordings({"broken.wav"});
  // The valid recording just made is replaced by text, so the name is listed like the others but
  // encoding it has to fail.
  std::ofstream(rec_ / "broken.wav", std::ios::trunc) << "not a recording";
  // Five recordings share three jobs, so they may finish in another order than they were given in.
  const auto r = Run({"--hour", "1", "--encode", "library", "--kbps", "160", "--jobs", "3", "--delete-source",
                      Rec("a.wav"), Rec("broken.wav"), Rec("b.wav"), Rec("c.wav"), Rec("d.wav")});
  EXPECT_EQ(r.exitCode, 4);
  // The lines follow the order of the arguments. The broken recording uses up the second track, so
  // b.wav gets the third one and not the second.
  EXPECT_EQ(r.out, Rec("a.wav") + " -> " + Rec("歌手A - 夜空.mp3") + "\n" + Rec("歌手B - 海へ.wav") +
                       " のエンコードに失敗 (録音 " + Rec("broken.wav") + ": WAVE ファイルではありません)\n" + Rec("b.wav") + " -> " + Rec("歌手C - 風.mp3") + "\n" + Rec("c.wav") +
                       " -> " + Rec("歌手D - 朝.mp3") + "\n" + Rec("d.wav") + " -> " + Rec("歌手E - 昼.mp3") +
                       "\nエラーがありました\n");
  EXPECT_NE(r.err.find("午後DLLを初期化できません"), std::string::npos) << r.err;
  // The recordings that were encoded are gone; the broken one stays.
  EXPECT_EQ(Files(), (std::vector<std::string>{"broken.wav", "歌手A - 夜空.mp3", "歌手C - 風.mp3", "歌手D - 朝.mp3",
                                               "歌手E - 昼.mp3"}));
  const ts::test::Rmp3File file = ts::test::ReadRmp3(ts::test::ReadBytes(rec_ / "歌手D - 朝.mp3"));
  ASSERT_TRUE(file.wellFormed) << file.problem;
  EXPECT_EQ(file.info[0].second, S("朝"));
  EXPECT_EQ(file.info[1].second, S("歌手D"));
  // The upper four bits of an MPEG audio header's third byte are the bitrate index, and 10 stands
  // for 160 kbit/s in MPEG-1 Layer III. The cast comes before the shift because a signed char
  // would be negative here: 0xA0 is -96, and shifted by four that gives -6.
  EXPECT_EQ(static_cast<unsigned char>(file.data[2]) >> 4, 0xA);  // 160 kbit/s
  const ts::test::Decoded decoded = ts::test::DecodeWithMpg123(file.data, dir_);
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  // The decoded length may lie between 0.95 and 1.15 seconds for a recording of 1.0, because MP3
  // holds whole frames of 1152 samples and encoders add padding.
  EXPECT_NEAR(decoded.seconds, 1.05, 0.1);
}

TEST_F(RunCommand, EncodesThroughTheCodecPathNamedAfterTheTrack) {
  MakeRecordings({"a.wav"}, 1.0);
  MakeRecordings({"b48.wav"}, 0.5, 48000);
  // Without --resample the codec path refuses the 48000 Hz recording, and the 44100 Hz one before
  // it is encoded all the same.
  const auto refused = Run({"--hour", "1", "--encode", "acm", Rec("a.wav"), Rec("b48.wav")});
  EXPECT_EQ(refused.exitCode, 4);
  EXPECT_EQ(refused.out, Rec("a.wav") + " -> " + Rec("歌手A - 夜空.mp3") + "\n" + Rec("歌手B - 海へ.wav") +
                             " のエンコードに失敗 (録音 " + Rec("b48.wav") + ": サンプリングレートが入力と出力で異なるため変換できません (録音 48000 Hz、出力 44100 Hz))\nエラーがありました\n");
  EXPECT_NE(refused.err.find("サンプリングレートが入力と出力で異なるため変換できません"), std::string::npos)
      << refused.err;
  const ts::test::Decoded decoded = ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ts::test::ReadBytes(rec_ / "歌手A - 夜空.mp3")).data, dir_);
  ASSERT_TRUE(decoded.ok) << decoded.problem;
  EXPECT_EQ(decoded.rate, 44100u);

  // Resampled, and the recordings deleted once encoded.
  const auto resampled =
      Run({"--hour", "1", "--encode", "acm", "--resample", "--delete-source", "--jobs", "2", Rec("b48.wav")});
  EXPECT_EQ(resampled.exitCode, 0) << resampled.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "歌手A - 夜空.mp3"}));
}

// The two runs use different hours so that their outputs have different names and can be checked
// together at the end.
TEST_F(RunCommand, Id3WritesPlainMp3FilesWithTagsOnBothPaths) {
  MakeRecordings({"a.wav", "b.wav"});
  const auto r = Run({"--hour", "1", "--encode", "acm", "--id3", Rec("a.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto l = Run({"--hour", "2", "--encode", "library", "--id3", Rec("b.wav")});
  ASSERT_EQ(l.exitCode, 0) << l.err;
  const struct {
    std::string file, title, performer;
  } outputs[] = {{"歌手A - 夜空.mp3", "夜空", "歌手A"}, {"歌手D - 朝.mp3", "朝", "歌手D"}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.file);
    // An ID3v2 tag stands at the very start of a file, so these three letters also show that there
    // is no RIFF wrapper around the audio.
    EXPECT_EQ(ts::test::ReadBytes(rec_ / o.file).substr(0, 3), "ID3");
    auto tags = ts::test::ReadTagsWithMutagen(rec_ / o.file);
    EXPECT_EQ(tags["TIT2"], o.title);
    EXPECT_EQ(tags["TPE1"], o.performer);
    EXPECT_EQ(tags["TSSE"], "Kirivox Renamer v1.2 Preview Release");
  }
  // Without --delete-source the recordings stay beside their MP3 files.
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav", "歌手A - 夜空.mp3", "歌手D - 朝.mp3"}));
}

// A night of three in a player's library: the ID3 form gives every file of
// the run the same album (the channel as the guide is named, and the
// night's date), album artist and date, and each its place in the run; the
// RIFF form keeps its three INFO items and nothing more. Both paths.
TEST_F(RunCommand, Id3TagsKeepTheNightTogetherAndInOrder) {
  // Recorded in the evening of 1 December (noon UTC is that day from UTC-11
  // to UTC+11); the second take was written first.
  MakeRecordings({"a.wav", "b.wav", "c.wav"});
  // The date in the tags comes from the recordings' write times, so they are set to a fixed day.
  // Otherwise the expected text would depend on the day the test runs.
  const auto noon = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + std::chrono::hours(12);
  const char* takes[] = {"a.wav", "b.wav", "c.wav"};
  // These are minutes after noon, so by write time the order would be b, a, c. The track numbers
  // checked below follow the order of the arguments instead: a.wav is 1/3.
  const int minutes[] = {10, 0, 20};
  for (int i = 0; i < 3; ++i)
    fs::last_write_time(rec_ / takes[i], std::chrono::file_clock::from_sys(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                             noon + std::chrono::minutes(minutes[i]))));
  for (const char* path : {"acm", "library"}) {
    SCOPED_TRACE(path);
    const auto r = Run({"--hour", "1", "--encode", path, "--id3", Rec("a.wav"), Rec("b.wav"), Rec("c.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* files[] = {"歌手A - 夜空.mp3", "歌手B - 海へ.mp3", "歌手C - 風.mp3"};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(files[i]);
      auto tags = ts::test::ReadTagsWithMutagen(rec_ / files[i]);
      EXPECT_EQ(tags["error"], "");
      // Mutagen gives the date of a version 2.3 tag as TDRC, although that frame itself belongs to
      // version 2.4. The date check below relies on this.
      EXPECT_EQ(tags["version"].substr(0, 3), "2.3");
      EXPECT_EQ(tags["TALB"], guide_.stem().string() + " 2026-12-01");
      EXPECT_EQ(tags["TPE2"], "Kirivox " + guide_.stem().string());
      EXPECT_EQ(tags["TRCK"], std::to_string(i + 1) + "/3");
      EXPECT_EQ(tags["TDRC"], "2026-12-01");
      EXPECT_EQ(tags["TIT2"], std::vector<std::string>({"夜空", "海へ", "風"})[static_cast<std::size_t>(i)]);
      // The file is removed so that the next path has to write its own and cannot pass on what
      // this one left.
      fs::remove(rec_ / files[i]);
    }
  }
  // The RIFF form as ever: title, performer and program text only.
  const auto riff = Run({"--hour", "1", "--encode", "acm", Rec("a.wav")});
  ASSERT_EQ(riff.exitCode, 0) << riff.err;
  const ts::test::Rmp3File file = ts::test::ReadRmp3(ts::test::ReadBytes(rec_ / "歌手A - 夜空.mp3"));
  ASSERT_TRUE(file.wellFormed) << file.problem;
  // The exact count is what shows that no album, date or track number was added. It is an ASSERT
  // because the lines below index the items.
  ASSERT_EQ(file.info.size(), 3u);
  EXPECT_EQ(file.info[0].first, "INAM");
  EXPECT_EQ(file.info[1].first, "IART");
  EXPECT_EQ(file.info[2].first, "ISFT");
}

TEST_F(RunCommand, AutoFindsTheNumberedRecordingsAsTheImportDoes) {
  // rec001 to rec006, one minute apart from 13:56 local time. Hour 2's first
  // track (row 3) would take rec004, written at 13:59 before the hour began:
  // it is surplus, and rows 3 and 4 take rec005 and rec006.
  MakeRecordings({"rec001.wav", "rec002.wav", "rec003.wav", "rec004.wav", "rec005.wav", "rec006.wav"});
  // 13:56 in Japan is 04:56 UTC. With one minute between files, rec004 is stamped 13:59 and rec005
  // exactly 14:00, when hour 2 begins.
  const auto base = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + std::chrono::hours(13 - 9) +
                    std::chrono::minutes(56);  // JST = UTC + 9
  for (int i = 1; i <= 6; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "rec%03d.wav", i);
    const std::chrono::system_clock::time_point at = base + std::chrono::minutes(i - 1);
    fs::last_write_time(rec_ / name, std::chrono::file_clock::from_sys(at));
  }
  // Only the first recording is named, and --auto finds the rest of the series. rec004 is left out
  // of the plan, and the sixth track gets no line because the recordings run out before it.
  const auto plan = Run({"--hour", "1", "--dry-run", "--auto", Rec("rec001.wav")});
  EXPECT_EQ(plan.out, Rec("rec001.wav") + " -> " + Rec("歌手A - 夜空.wav") + "\n" + Rec("rec002.wav") + " -> " +
                          Rec("歌手B - 海へ.wav") + "\n" + Rec("rec003.wav") + " -> " + Rec("歌手C - 風.wav") + "\n" +
                          Rec("rec005.wav") + " -> " + Rec("歌手D - 朝.wav") + "\n" + Rec("rec006.wav") + " -> " +
                          Rec("歌手E - 昼.wav") + "\n");
  const auto r = Run({"--hour", "1", "--auto", Rec("rec001.wav")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The real run pairs files and tracks as the plan did, and the surplus rec004.wav keeps its
  // name.
  EXPECT_EQ(Files(), (std::vector<std::string>{"rec004.wav", "歌手A - 夜空.wav", "歌手B - 海へ.wav", "歌手C - 風.wav",
                                               "歌手D - 朝.wav", "歌手E - 昼.wav"}));
}

TEST_F(RunCommand, WrongUsageTouchesNothing) {
  MakeRecordings({"a.wav", "b.wav", "c.wav", "d.wav", "take.wav", "rec01.wav", "rec02.wav"});
  fs::create_directory(rec_ / "folder");
  // A pipe of our own, not a device of the system's: a run that took it for
  // a recording would rename it.
  ASSERT_EQ(::mkfifo((rec_ / "pipe").c_str(), 0600), 0);
  // Taken after the folder and the pipe are made, so the comparison at the end covers them too.
  const std::vector<std::string> before = Files();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // In the first case seven recordings meet a guide of six tracks: wrapping from hour 2 reaches
  // each track once and leaves nothing for the seventh. In the cases with a folder, a pipe or a
  // missing file the refusal names that item, even where a good recording stands before it.
  const std::vector<Case> cases = {
      {{"--hour", "2", Rec("a.wav"), Rec("b.wav"), Rec("c.wav"), Rec("d.wav"), Rec("a.wav"), Rec("b.wav"),
        Rec("c.wav")},
       "only 6 tracks"},
      {{"--hour", "3", Rec("a.wav")}, "not hour 3"},
      {{Rec("a.wav")}, "--hour is needed"},
      {{"--hour", "1"}, "no recordings given"},
      {{"--hour", "1", "--auto", Rec("a.wav"), Rec("b.wav")}, "--auto takes no further recordings"},
      {{"--hour", "1", "--encode", "gogo", Rec("a.wav")}, "--encode takes"},
      {{"--hour", "1", "--resample", "--encode", "library", Rec("a.wav")}, "belong to --encode acm"},
      {{"--hour", "1", "--jobs", "0", "--encode", "library", Rec("a.wav")}, "--jobs"},
      {{"--hour", "1", "--id3", Rec("a.wav")}, "--id3 belongs to --encode"},
      {{"--hour", "1", "--auto", Rec("missing.wav")}, "cannot read the first recording"},
      // Only files are recordings: a folder would be renamed and every later
      // recording would go one track off.
      {{"--hour", "1", Rec("a.wav"), Rec("folder"), Rec("b.wav")}, Rec("folder") + ": a folder"},
      {{"--hour", "1", Rec("a.wav"), Rec("pipe")}, Rec("pipe") + ": not a regular file"},
      {{"--hour", "1", Rec("a.wav"), Rec("gone.wav")}, Rec("gone.wav") + ": no such file"},
      {{"--hour", "1", "--encode", "library", Rec("folder")}, "a folder"},
      // --auto searches the series of a first recording whose name does not
      // end in three digits from 000, as a drop on the window does; finding
      // none, it says why as the window does.
      {{"--hour", "1", "--auto", Rec("take.wav")}, "連番の録音が見つかりません（ファイル名の最後が3桁の数字ではありません）"},
      {{"--hour", "1", "--auto", Rec("rec01.wav")}, "rec01.wav: 連番の録音が見つかりません（ファイル名の最後が3桁の数字ではありません）"},
      {{"--hour", "1", "--auto", Rec("folder")}, "a folder"},
      // A guide that begins with "-" is taken for an option unless "--" comes first.
      {{"--hour", "1", "-x.pdf", Rec("a.wav")}, "unknown option -x.pdf"},
  };
  for (const Case& c : cases) {
    // Run puts the real guide first, so the "-x.pdf" case has a valid guide and fails on the
    // option alone.
    const auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked once after all the cases: a rename made by any one of them would show here.
  EXPECT_EQ(Files(), before);
}

// A recorder cut off before it wrote the "data" size leaves 0 there, or a
// size past the end of the file, while the audio follows; one that wrote the
// size early and went on recording leaves more audio than the size says.
TEST_F(RunCommand, AnUnfinishedRecordingIsEncodedWholeAndKeptWhenAudioWasLeftUnread) {
  struct Case {
    const char* name;
    std::int64_t declared;  // the "data" size written
    double mp3Seconds;      // the audio the MP3 holds
    bool recordingKept;
  };
  // The recordings use four bytes for each sample frame, so one second at 44100 Hz is 176400
  // bytes.
  const std::uint32_t bytesPerSecond = 44100 * 4;
  // The last case declares 176400 / 4 = 44100 bytes, which is 0.25 seconds. Only that much is
  // encoded, so the recording is kept in spite of --delete-source, as it still holds audio the MP3
  // does not. In the other two the whole second is read and the recording may go.
  const Case cases[] = {
      {"size 0", 0, 1.0, false},
      {"size past the end", 0x7FFFFFF0, 1.0, false},
      {"size written early", bytesPerSecond / 4, 0.25, true},
  };
  for (const char* path : {"acm", "library"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + ": " + c.name);
      ts::test::WavSpec spec;
      spec.seconds = 1.0;
      spec.declaredDataSize = c.declared;
      ASSERT_TRUE(ts::test::WriteWav(rec_ / "take.wav", spec));
      const auto r = Run({"--hour", "1", "--encode", path, "--delete-source", Rec("take.wav")});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(fs::exists(rec_ / "take.wav"), c.recordingKept);
      const ts::test::Rmp3File file = ts::test::ReadRmp3(ts::test::ReadBytes(rec_ / "歌手A - 夜空.mp3"));
      ASSERT_TRUE(file.wellFormed) << file.problem;
      const ts::test::Decoded decoded = ts::test::DecodeWithMpg123(file.data, dir_);
      ASSERT_TRUE(decoded.ok) << decoded.problem;
      EXPECT_NEAR(decoded.seconds, c.mp3Seconds, 0.1);
      // The right length alone could also come from silence or noise, so the tone itself has to be
      // found in the decoded audio.
      EXPECT_GT(decoded.ToneShare(440.0), 0.5);
      // The program may have deleted the recording already. fs::remove returns false for a missing
      // file and does not throw.
      fs::remove(rec_ / "take.wav");
      fs::remove(rec_ / "歌手A - 夜空.mp3");
    }
  }
}

// Every command, as the program lists them, takes --help and -h: its usage
// on standard output, exit 0, whatever else is on the line.
TEST_F(RunCommand, EveryCommandTakesHelp) {
  const auto all = ts::test::RunProgram(TITLESMITH_CLI, {"--help"});
  ASSERT_EQ(all.exitCode, 0);
  std::vector<std::string> commands;
  // If the heading is missing, find gives npos and substr throws, which fails the test.
  std::istringstream lines(all.out.substr(all.out.find("Commands:\n")));
  // A command's line is indented by exactly two spaces, and deeper lines are skipped as continued
  // text. For "  run GUIDE" the next space is at 5, so 5 - 2 = 3 characters are taken: "run".
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  // A command added to the program has to be added here as well, in the order the help lists it.
  EXPECT_EQ(commands, (std::vector<std::string>{"encode", "guide", "names", "run", "undo"}));
  for (const std::string& command : commands) {
    for (const std::vector<std::string>& rest : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {guide_.string(), "-h"}}) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), rest.begin(), rest.end());
      const auto r = ts::test::RunProgram(TITLESMITH_CLI, args);
      SCOPED_TRACE(command + " " + rest.back());
      EXPECT_EQ(r.exitCode, 0) << r.err;
      // rfind with position 0 can match only at the start, so the usage must be the first thing
      // printed.
      EXPECT_EQ(r.out.rfind("usage: titlesmith-cli " + command + " ", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST_F(RunCommand, AutoRefusesAFirstRecordingThatCannotBeRead) {
  MakeRecordings({"rec001.wav", "rec002.wav"});
  fs::permissions(rec_ / "rec001.wav", fs::perms::none);
  // The superuser reads any file: the command then runs as "nobody".
  const std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Written out for the shell instead of through Run, because the user switch has to stand before
  // the program. Each path is quoted, since the shell splits this line into words.
  const auto r = ts::test::RunShellCommand(as + ts::test::ShellQuote(TITLESMITH_CLI) + " run " +
                                           ts::test::ShellQuote(guide_.string()) + " --hour 1 --auto " +
                                           ts::test::ShellQuote(Rec("rec001.wav")));
  fs::permissions(rec_ / "rec001.wav", fs::perms::owner_read | fs::perms::owner_write);
  // An unreadable first recording counts as wrong usage, so the run ends with 1 before any work.
  // It is not an item that failed, which would give 4.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Files(), (std::vector<std::string>{"rec001.wav", "rec002.wav"}));
}

// A listed recording is refused by the same rule: a file that cannot be read
// is no recording, and nothing is renamed.
TEST_F(RunCommand, ARecordingThatCannotBeReadIsRefusedAndNothingIsDone) {
  MakeRecordings({"a.wav", "b.wav"});
  fs::permissions(rec_ / "b.wav", fs::perms::none);
  const std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto r = ts::test::RunShellCommand(as + ts::test::ShellQuote(TITLESMITH_CLI) + " run " +
                                           ts::test::ShellQuote(guide_.string()) + " --hour 1 " +
                                           ts::test::ShellQuote(Rec("a.wav")) + " " + ts::test::ShellQuote(Rec("b.wav")));
  fs::permissions(rec_ / "b.wav", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(Rec("b.wav") + ": cannot be read"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // a.wav is readable and listed first, yet it keeps its name: the whole list is checked before
  // the first rename.
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(RunCommand, DoubleDashEndsTheOptionsSoAGuideMayBeginWithADash) {
  MakeRecordings({"a.wav"});
  fs::copy_file(guide_, dir_ / "-x.pdf");
  // The guide has to be given by its bare name for the dash to come first, so the command changes
  // into its folder. Here the options stand before the guide, while Run puts them after it.
  const auto r = ts::test::RunShellCommand("cd " + ts::test::ShellQuote(dir_.string()) + " && " +
                                           ts::test::ShellQuote(TITLESMITH_CLI) + " run --hour 2 --dry-run -- -x.pdf " +
                                           ts::test::ShellQuote(Rec("a.wav")));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Rec("a.wav") + " -> " + Rec("歌手D - 朝.wav") + "\n");
}

TEST_F(RunCommand, AGuideWithoutTracksSaysSo) {
  MakeRecordings({"a.wav"});
  const fs::path empty = dir_ / "402.pdf";
  // The hour has a heading but no rows. This gives another message than a PDF in which no track
  // list is found, though both exit with 3.
  ASSERT_TRUE(pdf::WriteFile(empty, pdf::WriteGuidePdf(pdf::PagesFromHours({{S("1時"), {}}}, pdf::GuideLayout::Positional, 1))));
  const auto r = ts::test::RunProgram(TITLESMITH_CLI, {"run", empty.string(), "--hour", "1", Rec("a.wav")});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "titlesmith-cli: '" + empty.string() + "' is no guide: its track list holds no track\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"a.wav"});
}

TEST_F(RunCommand, EveryMessageNamesItsRecordingWhenJobsRunAtOnce) {
  MakeRecordings({"a.wav", "c.wav"}, 0.5);
  MakeRecordings({"b48.wav"}, 0.5, 48000);
  MakeRecordings({"broken.wav"});
  std::ofstream(rec_ / "broken.wav", std::ios::trunc) << "not a recording";
  // Two of the four recordings fail, each for a different reason, while three jobs run at once.
  const auto r = Run({"--hour", "1", "--encode", "acm", "--jobs", "3", Rec("b48.wav"), Rec("a.wav"),
                      Rec("broken.wav"), Rec("c.wav")});
  EXPECT_EQ(r.exitCode, 4);
  std::istringstream lines(r.err);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const bool names48 = line.find(Rec("b48.wav") + ": ") != std::string::npos;
    const bool namesBroken = line.find(Rec("broken.wav") + ": ") != std::string::npos;
    // Exactly one of the two names must appear. A line with neither could not be traced to its
    // recording, and one with both would be two messages run together.
    EXPECT_TRUE(names48 != namesBroken) << line;
    if (names48) {
      EXPECT_NE(line.find("サンプリングレートが入力と出力で異なるため変換できません"), std::string::npos) << line;
    }
  }
  // Each failing recording has to be reported at least once. Without this check an empty standard
  // error would pass, as the loop would have nothing to look at.
  EXPECT_GE(count, 2) << r.err;
}

TEST_F(RunCommand, AnEncodeFailureShowsItsFolderWhole) {
  // A folder name Shift-JIS cannot hold.
  rec_ = dir_ / "été 🎵";
  fs::create_directories(rec_);
  MakeRecordings({"c48.wav"}, 0.3, 48000);
  const auto encoded = Run({"--hour", "1", "--encode", "acm", Rec("c48.wav")});
  EXPECT_EQ(encoded.exitCode, 4);
  // Both paths in the line must show the folder's name unchanged. The name that was not written
  // appears with the recording's ".wav", not with ".mp3".
  EXPECT_EQ(encoded.out, Rec("歌手A - 夜空.wav") + " のエンコードに失敗 (録音 " + Rec("c48.wav") +
                            ": サンプリングレートが入力と出力で異なるため変換できません (録音 48000 Hz、出力 44100 Hz))\nエラーがありました\n");
  EXPECT_NE(encoded.err.find(Rec("c48.wav") + ": "), std::string::npos) << encoded.err;
}

// A file that is no recording: the line names it, not the name it would
// have had, and says what is wrong with it; both paths alike.
TEST_F(RunCommand, AnEncodeFailureNamesTheRecordingAndWhy) {
  // The empty file and the text file are told apart by their reasons: the first is reported as
  // empty with 0 bytes, the second as not being a WAVE file.
  ASSERT_TRUE(ts::test::WriteBytes(rec_ / "empty.wav", ""));
  ASSERT_TRUE(ts::test::WriteBytes(rec_ / "text.wav", "not a recording, only text"));
  for (const char* path : {"acm", "library"}) {
    SCOPED_TRACE(path);
    const auto r = Run({"--hour", "1", "--encode", path, Rec("empty.wav"), Rec("text.wav")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, Rec("歌手A - 夜空.wav") + " のエンコードに失敗 (録音 " + Rec("empty.wav") +
                         ": 空のファイルです (0 バイト))\n" + Rec("歌手B - 海へ.wav") + " のエンコードに失敗 (録音 " +
                         Rec("text.wav") + ": WAVE ファイルではありません)\nエラーがありました\n");
    // No MP3 file is left behind for either recording, and both stay where they were.
    EXPECT_EQ(Files(), (std::vector<std::string>{"empty.wav", "text.wav"}));
  }
}

// One hour that plays «Sign» twice.
class RunRepeatedSong : public RunCommand {
 protected:
  void SetUp() override {
    // The base sets up the folder and its own guide first. The guide at guide_ is then replaced
    // with the one below, so the order cannot be turned round.
    RunCommand::SetUp();
    const std::vector<pdf::GuideHour> hours = {
        {S("1時"), {{S("Sign"), S("Mr.Children")}, {S("木"), S("歌手B")}, {S("Sign"), S("Mr.Children")}, {S("月"), S("歌手C")}}},
    };
    ASSERT_TRUE(pdf::WriteFile(guide_, pdf::WriteGuidePdf(pdf::PagesFromHours(hours, pdf::GuideLayout::Positional, 1, S("以上")))));
  }
};

TEST_F(RunRepeatedSong, TheDryRunShowsTheItemThatWillNotBeEncoded) {
  MakeRecordings({"rec1.wav", "rec2.wav", "rec3.wav"});
  // The plan already marks the third recording as refused, because its name is the one an earlier
  // item of this run will write. The exit code is still 0, as a dry run has not failed at
  // anything.
  const auto r = Run({"--hour", "1", "--encode", "library", "--dry-run", Rec("rec1.wav"), Rec("rec2.wav"), Rec("rec3.wav")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Rec("rec1.wav") + " -> " + Rec("Mr.Children - Sign.mp3") + "\n" + Rec("rec2.wav") + " -> " +
                       Rec("歌手B - 木.mp3") + "\n" + Rec("rec3.wav") + " -> " + Rec("Mr.Children - Sign.mp3") +
                       " に失敗 (この変換で先に書き出すファイルと同じ名前です)\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"rec1.wav", "rec2.wav", "rec3.wav"}));
}

TEST_F(RunRepeatedSong, ARenameRunRefusesTheSecondRecordingOfOneNameInThePlanAndTheRun) {
  MakeRecordings({"rec1.wav", "rec2.wav", "rec3.wav"});
  const std::vector<std::string> args = {"--hour", "1", Rec("rec1.wav"), Rec("rec2.wav"), Rec("rec3.wav")};
  // The plan and the run have to print this line word for word. The reason given is a clash within
  // the run, not that the file already exists, although by then the first rename has created it.
  const std::string refused =
      Rec("rec3.wav") + " -> " + Rec("Mr.Children - Sign.wav") + " に失敗 (この変換で先に書き出すファイルと同じ名前です)\n";
  std::vector<std::string> dry = args;
  dry.push_back("--dry-run");
  const auto plan = Run(dry);
  EXPECT_EQ(plan.exitCode, 0) << plan.err;
  EXPECT_EQ(plan.out, Rec("rec1.wav") + " -> " + Rec("Mr.Children - Sign.wav") + "\n" + Rec("rec2.wav") + " -> " +
                          Rec("歌手B - 木.wav") + "\n" + refused);

  const auto r = Run(args);
  // The same refusal that left the dry run at 0 gives 4 here, because now a recording really was
  // left undone.
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.out, Rec("rec1.wav") + " -> " + Rec("Mr.Children - Sign.wav") + "\n" + Rec("rec2.wav") + " -> " +
                       Rec("歌手B - 木.wav") + "\n" + refused + "エラーがありました\n");
  // rec3.wav keeps its old name, and the first recording keeps the shared one.
  EXPECT_EQ(Files(), (std::vector<std::string>{"Mr.Children - Sign.wav", "rec3.wav", "歌手B - 木.wav"}));
}

TEST_F(RunRepeatedSong, NoRecordingIsLostOnEitherPathAtAnyNumberOfJobs) {
  struct Take {
    std::string name;
    double seconds, tone;
    std::string bytes;
  };
  for (const char* path : {"acm", "library"}) {
    for (const char* jobs : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string(path) + " --jobs " + jobs);
      // Each combination of path and jobs starts from an empty folder, so that outputs of the
      // round before cannot satisfy the checks.
      fs::remove_all(rec_);
      fs::create_directories(rec_);
      std::vector<Take> takes;
      for (int i = 0; i < 4; ++i) {
        ts::test::WavSpec spec;
        // Every take has its own length and tone: 0.4, 0.6, 0.8 and 1.0 seconds at 300, 450, 600
        // and 750 Hz. An output can thus be traced to the take it was made from.
        spec.seconds = 0.4 + 0.2 * i;
        spec.frequency = 300.0 + 150.0 * i;
        takes.push_back({"rec" + std::to_string(i + 1) + ".wav", spec.seconds, spec.frequency, ts::test::WavBytes(spec)});
        ASSERT_TRUE(ts::test::WriteBytes(rec_ / takes.back().name, takes.back().bytes));
      }

      // --delete-source makes a mistake costly: if the third take were encoded over the first
      // one's MP3, both recordings would be gone and only one would survive.
      const auto r = Run({"--hour", "1", "--encode", path, "--delete-source", "--jobs", jobs, Rec("rec1.wav"),
                          Rec("rec2.wav"), Rec("rec3.wav"), Rec("rec4.wav")});

      EXPECT_EQ(r.exitCode, 4) << r.err;
      EXPECT_EQ(r.out, Rec("rec1.wav") + " -> " + Rec("Mr.Children - Sign.mp3") + "\n" + Rec("rec2.wav") + " -> " +
                           Rec("歌手B - 木.mp3") + "\n" + Rec("rec3.wav") + " -> " + Rec("Mr.Children - Sign.mp3") +
                           " に失敗 (この変換で先に書き出すファイルと同じ名前です)\n" + Rec("rec4.wav") + " -> " +
                           Rec("歌手C - 月.mp3") + "\nエラーがありました\n");
      // The second «Sign» is not encoded; every take's audio is somewhere.
      EXPECT_EQ(Files(), (std::vector<std::string>{"Mr.Children - Sign.mp3", "rec3.wav", "歌手B - 木.mp3", "歌手C - 月.mp3"}));
      // The refused take must still be there byte for byte, since no MP3 holds its audio.
      EXPECT_EQ(ts::test::ReadBytes(rec_ / "rec3.wav"), takes[2].bytes);
      // Pairs of an index into takes and the file made from it. Index 2 is missing because that
      // take is not encoded.
      const std::pair<int, std::string> encoded[] = {
          {0, "Mr.Children - Sign.mp3"}, {1, "歌手B - 木.mp3"}, {3, "歌手C - 月.mp3"}};
      for (const auto& [take, file] : encoded) {
        const ts::test::Decoded d = ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ts::test::ReadBytes(rec_ / file)).data, dir_);
        ASSERT_TRUE(d.ok) << file << ": " << d.problem;
        // The tolerance of 0.1 is half the step of 0.2 between the takes, so audio from a
        // neighbouring take would not pass.
        EXPECT_NEAR(d.seconds, takes[take].seconds, 0.1) << file;
        EXPECT_GT(d.ToneShare(takes[take].tone), 0.8) << file;
      }
    }
  }
}

TEST_F(RunRepeatedSong, ARecordingNamedLikeAnEarlierOutputIsNotWrittenOver) {
  // A take the user saved under the name the first track's MP3 file takes.
  for (const char* path : {"acm", "library"}) {
    SCOPED_TRACE(path);
    fs::remove_all(rec_);
    fs::create_directories(rec_);
    ts::test::WavSpec spec;
    spec.seconds = 0.5;
    const std::string take = ts::test::WavBytes(spec);
    ASSERT_TRUE(ts::test::WriteBytes(rec_ / "rec1.wav", take));
    ASSERT_TRUE(ts::test::WriteBytes(rec_ / "Mr.Children - Sign.mp3", take));
    // The second recording is also the file that the first one's encode would write to. With two
    // jobs the first could overwrite it while the second is still reading it.
    const auto r = Run({"--hour", "1", "--encode", path, "--delete-source", "--jobs", "2", Rec("rec1.wav"),
                        Rec("Mr.Children - Sign.mp3")});
    EXPECT_EQ(r.exitCode, 4);
    // The reason differs from that for a repeated track: the name belongs to one of this run's
    // recordings, not to an earlier output.
    EXPECT_EQ(r.out, Rec("rec1.wav") + " -> " + Rec("Mr.Children - Sign.mp3") +
                         " に失敗 (この変換の録音ファイルと同じ名前です)\n" + Rec("Mr.Children - Sign.mp3") + " -> " +
                         Rec("歌手B - 木.mp3") + "\nエラーがありました\n");
    // The second recording was encoded under its own track's name and then deleted as asked.
    // rec1.wav was refused, so it stays.
    EXPECT_EQ(Files(), (std::vector<std::string>{"rec1.wav", "歌手B - 木.mp3"}));
    EXPECT_EQ(ts::test::ReadBytes(rec_ / "rec1.wav"), take);
  }
}

}  // namespace

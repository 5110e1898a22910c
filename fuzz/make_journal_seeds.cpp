// make_journal_seeds DIR: the seed corpus of journal_fuzzer: real journals
// of every kind of run, written by the run itself on real recordings in a
// temporary folder: renames (one refused, one onto a taken name), codec
// encodes in both file forms with a resampled copy and deleted recordings,
// library encodes with a recording that is none, a run killed half-way, a
// run undone, an undo cut off after it began, a line cut short by a full
// disk and closed by an undo, and paths whose bytes must be escaped.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "encoding/mp3_library.h"
#include "platform/sjis.h"
#include "recordings/conversion_run.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

// One night: a track per recording, every row checked.
struct Night {
  ts::TrackTable table;
  ts::RecordingRowVector rows;
};

Night NightOf(const fs::path& folder, const std::vector<std::string>& takes, double seconds = 0.2,
              std::uint32_t rate = 44100) {
  Night n;
  const char* titles[] = {"夜空", "海へ", "風", "朝", "昼", "夕"};
  for (std::size_t i = 0; i < takes.size(); ++i) {
    ts::TrackEntry e;
    e.Title = S(titles[i % 6]);
    e.Performer = S("歌手") + static_cast<char>('A' + i);
    e.SourcePath = folder / takes[i];
    if (!fs::exists(e.SourcePath)) {
      ts::test::WavSpec spec;
      spec.seconds = seconds;
      spec.sampleRate = rate;
      ts::test::WriteWav(e.SourcePath, spec);
    }
    n.table.Entries.push_back(e);
    n.rows.Add(e.Performer + " - " + e.Title + ".wav", true);
  }
  n.table.TrackCount = static_cast<int>(takes.size());
  return n;
}

// Runs the night with a journal in runs; returns the journal's file.
fs::path Run(Night& n, const ts::RunSettings& settings, const fs::path& runs, unsigned workers = 1) {
  ts::RunJournalFile journal(runs, "titlesmith-cli");
  ts::PlainRunEncoder encoder(ts::mp3lib::LameLibrary::Load());
  ts::RunCallbacks callbacks;
  callbacks.journal = &journal;
  ts::RunConversion(n.table, 0, n.rows, settings, encoder, ts::RunExecutor::Workers(workers), callbacks);
  journal.Finish();
  return journal.Path();
}

int written = 0;
void Keep(const fs::path& journal, const fs::path& out, const std::string& name) {
  if (journal.empty() || !fs::exists(journal)) {
    std::cerr << "make_journal_seeds: no journal for " << name << '\n';
    return;
  }
  fs::copy_file(journal, out / (name + ".journal"), fs::copy_options::overwrite_existing);
  ++written;
}

void Append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_journal_seeds DIR\n";
    return 1;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const ts::test::TempFolder work("ts_journal_seeds_");
  const fs::path runs = work.path / "runs";
  int n = 0;
  auto folder = [&]() {
    const fs::path f = work.path / ("night" + std::to_string(++n));
    fs::create_directories(f);
    return f;
  };

  // Renames: all well; one onto a taken name and a song the guide repeats.
  {
    const fs::path f = folder();
    Night night = NightOf(f, {"rec001.wav", "rec002.wav", "rec003.wav"});
    Keep(Run(night, {}, runs), out, "rename");
    const fs::path g = folder();
    Night taken = NightOf(g, {"rec001.wav", "rec002.wav", "rec003.wav"});
    taken.rows.SetText(2, taken.rows.Text(0));
    std::ofstream(g / ts::NativeName(taken.rows.Text(1))) << "someone else's";
    Keep(Run(taken, {}, runs), out, "rename-refused");
  }
  // The codec path: RIFF with deleted recordings and a resampled copy, a
  // recording that is none; then the ID3 form on two workers.
  for (const bool id3 : {false, true}) {
    const fs::path f = folder();
    NightOf(f, {"rec003.wav"}, 0.2, 48000);
    std::ofstream(f / "rec004.wav") << "not a recording";
    Night all = NightOf(f, {"rec001.wav", "rec002.wav", "rec003.wav", "rec004.wav"});
    ts::RunSettings settings;
    settings.encode = true;
    settings.deleteSource = true;
    settings.resample = true;
    settings.form = id3 ? ts::Mp3Form::Id3Mp3 : ts::Mp3Form::RiffRmp3;
    Keep(Run(all, settings, runs, id3 ? 2 : 1), out, id3 ? "codec-id3" : "codec-riff");
  }
  // The library path, an old MP3 file replaced.
  {
    const fs::path f = folder();
    Night night = NightOf(f, {"rec001.wav", "rec002.wav"});
    std::ofstream(f / ts::NativeName(ts::ReplaceExtension(night.rows.Text(0), ".mp3"))) << "an old file";
    ts::RunSettings settings;
    settings.encode = true;
    settings.path = ts::EncodePath::Library;
    Keep(Run(night, settings, runs), out, "library");
  }
  // Paths whose bytes the journal escapes: a tab, a line break, a backslash
  // and a byte that is no UTF-8.
  {
    const fs::path f = folder() / "a\tb\nc\\d \xff";
    fs::create_directories(f);
    Night night = NightOf(f, {"rec\t001.wav"});
    Keep(Run(night, {}, runs), out, "escaped");
  }
  // A run killed half-way: its last action has no outcome, no "end".
  {
    const fs::path f = folder();
    ts::test::WriteWav(f / "a.wav", ts::test::WavSpec{});
    ts::RunJournalFile journal(runs, "window");
    journal.After(journal.Before(0, ts::JournalActionKind::Rename, f / "a.wav", f / "A.wav"), true);
    journal.Before(1, ts::JournalActionKind::Mp3, f / "B.mp3");
    Keep(journal.Path(), out, "killed");
    journal.Finish();
  }
  // Undone: every action put back, what could not be kept, the mark.
  {
    const fs::path f = folder();
    Night night = NightOf(f, {"rec001.wav", "rec002.wav"});
    ts::RunSettings settings;
    settings.encode = true;
    settings.deleteSource = true;
    const fs::path journal = Run(night, settings, runs);
    ts::UndoNewestRun(runs);
    Keep(journal, out, "undone");
  }
  // An undo cut off after it began and put one action back; then a line cut
  // short by a full disk that the next undo's first line closed.
  {
    const fs::path f = folder();
    Night night = NightOf(f, {"rec001.wav", "rec002.wav"});
    const fs::path journal = Run(night, {}, runs);
    if (std::FILE* file = std::fopen(journal.c_str(), "r+b")) {
      ts::WriteUndoBegun(file, 1765840000);
      ts::WriteRevertedMark(file, 2);
      ts::WriteUndoNote(file, (f / "rec002.wav").string() + " は別のファイルが使っているため戻せません");
      std::fclose(file);
    }
    Keep(journal, out, "undo-cut-off");
    Append(journal, "action\t3\t2\trename\t" + (f / "rec003.wav").string() + "\t" + f.string() + "/歌");
    if (std::FILE* file = std::fopen(journal.c_str(), "r+b")) {
      ts::WriteUndoBegun(file, 1765840100);
      std::fclose(file);
    }
    Keep(journal, out, "half-line-closed");
  }
  std::cout << "make_journal_seeds: " << written << " journals in " << out.string() << '\n';
  return written > 0 ? 0 : 1;
}

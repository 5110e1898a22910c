// hostile_guides_bench [FOLDER]: writes guides made to freeze or exhaust the
// reader into FOLDER (a temporary folder unless named), loads each one in a
// child process of its own as a channel load does (LoadGuideFile), and prints
// for each the wall time of the load, the child's peak memory and how the
// load ended. Every one must end within the load's budget (about a second,
// a few hundred megabytes) with a clear reason.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "guide_pdf_writer.h"
#include "guide_reader/guide_load.h"

namespace {

namespace fs = std::filesystem;
namespace g = ts::guidepdf;

// A guide whose content streams are these (compressed) data, each under
// "<< /Length n+1 /Filter /FlateDecode >>" as the service writes them.
std::string GuideOfStreams(const std::string& compressed, int streams) {
  // Nothing in the page tree refers to the streams: they are plain objects numbered from 10, clear
  // of the catalog (1) and pages (2), so 300 streams take 10 to 309. All carry the same compressed
  // bytes, deflated once by the caller.
  g::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Count 1 >>");
  const std::string dictionary = "<< /Length " + std::to_string(compressed.size() + 1) + " /Filter /FlateDecode >>";
  for (int i = 0; i < streams; ++i) b.StreamObject(10 + i, dictionary, compressed);
  b.EndSection(1);
  return b.Bytes();
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string s;
  // Reserved in full because the results are large: 32,000,000 times "0 " is 64 MB in one string.
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

struct Hostile {
  std::string name;
  // Runs only when its turn comes in Measure, so one guide is built at a time. The path may lie
  // outside the folder, as /dev/zero does.
  std::function<fs::path(const fs::path& folder)> write;  // returns the guide to load
};

fs::path Write(const fs::path& path, const std::string& bytes) {
  g::WriteFile(path, bytes);
  return path;
}

// The guide is written before the fork, so neither the child's clock nor its CPU time includes
// making it. The child prints the first line, the parent the second once the child has ended.
void Measure(const Hostile& h, const fs::path& folder) {
  const fs::path guide = h.write(folder);
  std::error_code ec;
  // A device has no file size, so /dev/zero is listed with 0.0 KB.
  const auto size = fs::is_regular_file(guide, ec) ? fs::file_size(guide, ec) : 0;
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    ts::TrackTable table;
    const auto start = std::chrono::steady_clock::now();
    const ts::GuideLoadResult r = ts::LoadGuideFile(guide, table);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const char* status = r.status == ts::GuideLoadResult::Status::Read        ? "read"
                         : r.status == ts::GuideLoadResult::Status::EndedEarly ? "ended early"
                         : r.status == ts::GuideLoadResult::Status::NotAGuide  ? "no guide"
                                                                               : "cannot open";
    // The reader's own reason stays for a load that ended early or could not open the file; the
    // other two outcomes get a count of failed streams and tracks instead.
    std::string why = r.endReason;
    if (r.status == ts::GuideLoadResult::Status::Read || r.status == ts::GuideLoadResult::Status::NotAGuide)
      why = std::to_string(r.failures.size()) + " stream(s) failed" +
            (r.failures.empty() ? std::string() : ", first: " + r.failures[0].reason) + "; " +
            std::to_string(table.TrackCount) + " tracks";
    std::printf("%-44s %10.1f KB  %6.3f s  ", h.name.c_str(), static_cast<double>(size) / 1024, seconds);
    std::printf("%s: %s\n", status, why.c_str());
    // _exit does not flush stdio, so without this the child's line would be lost when the output
    // is a pipe or file.
    std::fflush(stdout);
    _exit(0);
  }
  int wstatus = 0;
  rusage usage{};
  // wait4 reports this child alone; RUSAGE_CHILDREN would carry the highest peak of earlier guides
  // into later rows.
  wait4(child, &wstatus, 0, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%-44s CPU %.3f s, peak memory %.1f MB%s\n", "", cpu, static_cast<double>(usage.ru_maxrss) / 1024,
              WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 ? "" : "  (the child did not end cleanly)");
  // Only a file written straight into the folder is deleted, which spares /dev/zero.
  if (guide.parent_path() == folder) fs::remove(guide, ec);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1])
                                   : fs::temp_directory_path() / ("hostile_guides_" + std::to_string(::getpid()));
  fs::create_directories(folder);

  // 67,108,864 - 4096 = 67,104,768 bytes; 300 such streams inflate to nearly 18.75 GiB in total.
  const std::size_t justUnder64MiB = (std::size_t{64} << 20) - 4096;
  const std::vector<Hostile> guides = {
      {"32 million \"0 \" tokens in one stream",
       [](const fs::path& f) {
         return Write(f / "tokens.pdf", GuideOfStreams(g::Deflate("BT " + Repeat("0 ", 32'000'000) + "ET"), 1));
       }},
      {"300 streams inflating to just under 64 MiB",
       [&](const fs::path& f) {
         return Write(f / "streams300.pdf", GuideOfStreams(g::Deflate(std::string(justUnder64MiB, ' ')), 300));
       }},
      {"100 streams inflating to just under 64 MiB",
       [&](const fs::path& f) {
         return Write(f / "streams100.pdf", GuideOfStreams(g::Deflate(std::string(justUnder64MiB, ' ')), 100));
       }},
      {"one stream of 5 million array rows",
       [](const fs::path& f) {
         // Each repeated piece is 11 bytes, so the stream inflates to about 55 MB, also below 64
         // MiB.
         return Write(f / "rows.pdf",
                      GuideOfStreams(g::Deflate("BT /F9 1 Tf [<8a798bc8835e83438367838b>]TJ " + Repeat("<41><42>TJ ", 5'000'000) + "ET"), 1));
       }},
      {"200 MB file",
       [](const fs::path& f) {
         const fs::path p = f / "large.pdf";
         std::ofstream out(p, std::ios::binary);
         const std::string block(1 << 20, ' ');
         for (int i = 0; i < 200; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
         return p;
       }},
      {"/dev/zero", [](const fs::path&) { return fs::path("/dev/zero"); }},
  };
  std::printf("%-44s %13s  %8s  %s\n", "guide", "size", "time", "how the load ended");
  for (const Hostile& h : guides) Measure(h, folder);
  // A folder named by the user is kept, since it may hold other files.
  if (argc <= 1) fs::remove_all(folder);
  return 0;
}

// Any bytes as a recording through the codec path (with resampling on, so
// PCM at any rate goes through both converters): the result is false with
// nothing left behind, or a complete "RMP3" file whose chunks add up. Never a
// crash, never a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "encoding/codec_encode.h"
#include "encoding/riff.h"
#include "table_checks.h"

namespace fs = std::filesystem;

namespace {

std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// "RIFF", size = length − 8, "RMP3", "data" with its pad byte, then exactly
// one "LIST" of type "INFO" with INAM, IART, ISFT.
void CheckRmp3(const std::string& b) {
  ts::fuzz::Check(b.size() >= 20 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 8, "RMP3data") == 0);
  ts::fuzz::Check(U32(b, 4) == b.size() - 8);
  const std::uint64_t n = U32(b, 16);
  const std::uint64_t list = 20 + n + (n & 1);
  ts::fuzz::Check(list + 12 <= b.size());
  if (n & 1) ts::fuzz::Check(b[20 + n] == '\0');
  ts::fuzz::Check(b.compare(list, 4, "LIST") == 0 && b.compare(list + 8, 4, "INFO") == 0);
  ts::fuzz::Check(list + 8 + U32(b, list + 4) == b.size());
  std::size_t at = list + 12;
  for (const char* id : {"INAM", "IART", "ISFT"}) {
    ts::fuzz::Check(at + 8 <= b.size() && b.compare(at, 4, id) == 0);
    const std::uint32_t size = U32(b, at + 4);
    ts::fuzz::Check(size >= 1 && b[at + 8 + size - 1] == '\0');
    at += 8 + size + (size & 1);
  }
  ts::fuzz::Check(at == b.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A scratch folder of this process, removed when the fuzzer exits.
  static const struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("wav_encode_fuzzer_" + std::to_string(getpid()));
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } scratch;
  const fs::path& dir = scratch.dir;
  static const bool made = fs::create_directories(dir) || fs::is_directory(dir);
  ts::fuzz::Check(made);
  const fs::path recording = dir / "rec.wav";
  const fs::path destination = dir / "out.mp3";
  {
    std::ofstream out(recording, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The reading alone, on the bytes in memory, agrees with the file.
  ts::riff::WaveInfo fromMemory, fromFile;
  const auto memoryStatus =
      ts::riff::ReadWaveInfo(std::string_view(reinterpret_cast<const char*>(data), size), fromMemory);
  ts::fuzz::Check(memoryStatus == ts::riff::ReadWaveInfo(recording, fromFile));
  if (memoryStatus == ts::riff::WaveStatus::Ok) {
    ts::fuzz::Check(fromMemory.dataOffset <= size && fromMemory.header.size() >= 18);
    const std::uint64_t held = size - fromMemory.dataOffset;
    ts::fuzz::Check(fromMemory.dataAvailable <= held);
    // A declared size the file holds is the audio; 0, or a size past the end
    // (a recorder cut off before it wrote the size), means the rest of the
    // file in whole frames.
    if (fromMemory.dataSize != 0 && fromMemory.dataSize <= held)
      ts::fuzz::Check(fromMemory.dataAvailable == fromMemory.dataSize);
  }

  ts::codec::EncodeJob job;
  job.recording = recording;
  job.destination = destination;
  job.title = "T";
  job.performer = "P";
  job.resample = true;
  const auto result = ts::codec::EncodeRecording(job, {});
  if (result.ok()) {
    std::ifstream in(destination, std::ios::binary);
    CheckRmp3(std::string(std::istreambuf_iterator<char>(in), {}));
  } else {
    ts::fuzz::Check(!fs::exists(destination));
    ts::fuzz::Check(memoryStatus != ts::riff::WaveStatus::Ok || result.status != ts::codec::EncodeStatus::BadSource);
  }
  // Nothing else is left in the folder: no ".tmp.wav", no half-written file.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  ts::fuzz::Check(files == (result.ok() ? 2 : 1));
  fs::remove(destination);
  return 0;
}

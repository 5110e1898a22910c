#pragma once
// RIFF WAVE fixtures for the tests: PCM (8, 16, 24, 32 bits) or IEEE float
// recordings of a sine tone, with the "fmt " chunk and the "data" chunk as a
// test wants them (a 16- or 18-byte "fmt ", extra chunks between, a "data"
// chunk that claims more than the file holds ...), and a reader that walks
// the chunks of any RIFF file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"  // ReadBytes, with which the tests read back what they wrote

namespace ts::test {

struct WavSpec {
  std::uint16_t formatTag = 1;   // 1 PCM, 3 IEEE float
  std::uint16_t channels = 2;
  std::uint32_t sampleRate = 44100;
  std::uint16_t bitsPerSample = 16;
  double seconds = 1.0;          // length of the tone
  double frequency = 440.0;      // of the tone; both channels alike
  double amplitude = 0.5;        // of full scale
  bool fmt18 = false;            // an 18-byte "fmt " chunk (cbSize 0) instead of 16 bytes
  // Chunks written between "fmt " and "data" (id, bytes), e.g. "LIST" or "fact".
  std::vector<std::pair<std::string, std::string>> chunksBeforeData;
  // When set, the size the "data" chunk claims (the bytes written stay those of the tone).
  std::int64_t declaredDataSize = -1;
  // Bytes written at the end of the "fmt " data (after the cbSize when
  // fmt18): the extension of a WAVE_FORMAT_EXTENSIBLE header, or stray bytes
  // that give the chunk an odd size (it then gets its pad byte).
  std::string fmtExtension;
  // Chunks written after "data" (id, bytes), as recorders add "LIST" there.
  std::vector<std::pair<std::string, std::string>> chunksAfterData;
};

// The sample bytes of the tone (what the "data" chunk holds).
std::string WavSamples(const WavSpec& spec);
// The whole file's bytes.
std::string WavBytes(const WavSpec& spec);
// Writes the file; false when it cannot be written.
bool WriteWav(const std::filesystem::path& path, const WavSpec& spec);
// Writes bytes as they are.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// A stereo 16-bit recording of the given length at rate, music-like (tones
// and noise, varied by seed) so that an encoder works as hard as on a real
// recording; written block by block, so a long one costs little memory.
bool WriteMusicWav(const std::filesystem::path& path, int seconds, unsigned seed, std::uint32_t rate = 44100);
// The names of the entries of a folder, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

std::uint32_t U32At(const std::string& s, std::size_t at);
std::uint16_t U16At(const std::string& s, std::size_t at);
std::string U32Le(std::uint32_t v);

// One chunk found by walking a RIFF container.
struct Chunk {
  std::string id;
  std::uint32_t size = 0;      // as written
  std::size_t offset = 0;      // of its data
  std::string data;
  bool padOk = true;           // the pad byte of an odd size is there and zero
};

// The chunks inside bytes[begin, end), walked by their sizes and pad bytes;
// ok false when a size runs past end or the walk does not end exactly at end.
std::vector<Chunk> WalkChunks(const std::string& bytes, std::size_t begin, std::size_t end, bool& ok);

}  // namespace ts::test

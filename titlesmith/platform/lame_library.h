#pragma once
// LAME (libmp3lame), loaded at run time. Nothing in the program links it:
// without it both programs start, rename and read guides, and only an MP3
// encode fails, with a message that says what to install. One loader serves
// the codec manager stand-in and the MP3 library core. Plain C++, no Qt.
#include <lame/lame.h>  // the functions' types only

#include <filesystem>
#include <memory>
#include <string>

namespace ts::lame {

#ifdef _WIN32
// The library's file name: looked for beside the program, then in the
// system's folder.
inline constexpr const char* kDefaultFileName = "libmp3lame.dll";

// What an encode says when the library is missing (English, for logs and
// the CLI; the windows keep their own texts).
inline std::string NotInstalledText() {
  return std::string("the MP3 encoder (LAME) is not installed: put the 64-bit ") + kDefaultFileName +
         " in the folder of the program";
}
#else
// The library's file name as the dynamic loader looks it up.
inline constexpr const char* kDefaultFileName = "libmp3lame.so.0";
// The Debian package that installs it.
inline constexpr const char* kPackage = "libmp3lame0";

// What an encode says when the library is missing (English, for logs and
// the CLI; the windows keep their own texts).
inline std::string NotInstalledText() {
  return std::string("the MP3 encoder (LAME) is not installed: install the Debian package ") + kPackage;
}
#endif

// Every entry point the encoders call, each required. To use another one,
// add a line here: it is then looked up with the others and reached as
// Fns().name.
#define TS_LAME_FUNCTIONS(X)                   \
  X(lame_init)                                 \
  X(lame_close)                                \
  X(lame_set_in_samplerate)                    \
  X(lame_set_out_samplerate)                   \
  X(lame_set_num_channels)                     \
  X(lame_set_num_samples)                      \
  X(lame_set_mode)                             \
  X(lame_set_brate)                            \
  X(lame_set_VBR)                              \
  X(lame_set_bWriteVbrTag)                     \
  X(lame_set_write_id3tag_automatic)           \
  X(lame_init_params)                          \
  X(lame_get_frameNum)                         \
  X(lame_get_totalframes)                      \
  X(lame_encode_buffer)                        \
  X(lame_encode_buffer_interleaved)            \
  X(lame_encode_buffer_int)                    \
  X(lame_encode_buffer_interleaved_int)        \
  X(lame_encode_buffer_ieee_float)             \
  X(lame_encode_buffer_interleaved_ieee_float) \
  X(lame_encode_flush)                         \
  X(get_lame_version)                          \
  X(id3tag_init)                               \
  X(id3tag_set_textinfo_utf16)                 \
  X(lame_get_id3v2_tag)                        \
  X(lame_get_lametag_frame)

struct Functions {
#define TS_LAME_MEMBER(name) decltype(&::name) name = nullptr;
  TS_LAME_FUNCTIONS(TS_LAME_MEMBER)
#undef TS_LAME_MEMBER
};

// The library, loaded once and shared by every encode that uses it.
// Loaded() is true only when every function of the table was found;
// otherwise the library is released again and nothing can be encoded.
class Library {
 public:
  // Looks for fileName on the library search path first, then in
  // programFolder (the folder of the running program when empty).
  static std::shared_ptr<const Library> Load(const std::string& fileName = kDefaultFileName,
                                             std::filesystem::path programFolder = {});
  // The library under its usual name, loaded on first use and kept for the
  // rest of the program; looked for again while it cannot be loaded.
  static std::shared_ptr<const Library> Shared();

  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return fns_ != nullptr; }
  // Why loading failed (the loader's text, or the first missing function).
  const std::string& Error() const { return error_; }
  // The library's own version text, empty when not loaded.
  std::string Version() const;
  const Functions& Fns() const { return *fns_; }

 private:
  Library() = default;
  void* handle_ = nullptr;
  std::unique_ptr<Functions> fns_;
  std::string error_;
};

// The folder the running program lies in (empty when it cannot be found).
std::filesystem::path RunningProgramFolder();

}  // namespace ts::lame

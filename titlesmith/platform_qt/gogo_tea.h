#pragma once
// The MP3 encoder component: it loads the MP3 library (LAME) when it is
// created, takes the settings of one encode as properties and INFO items,
// encodes on a worker thread of its own, and reports progress, an error and
// the finish as signals delivered on the thread it lives on (the GUI thread).
//
// Contract the program relies on:
// - SourceFile, DestinationFile, BitRate, EncodeFormat (and the other
//   settings) can be changed only while no encode runs; a change during an
//   encode throws.
// - SetFileJob(job) sets the per-file properties and INFO items from one
//   job, as the setters and AddRiffInfo do one by one.
// - AddRiffInfo(size, block): block is the four characters of the id, the
//   text and one zero byte. The component keeps a copy; the items go with the
//   next StartEncode, in the order added, and are dropped then. The plain MP3
//   form with ID3 tags takes its tags from the same items. A size of 0
//   or less throws.
// - StartEncode() throws when the library is not loaded or refuses the
//   settings (or the recording); otherwise IsEncoding() is true until the
//   finish has been delivered.
// - OnProgress(sender, now, all): 0 at the start, every Frequency frames,
//   and all frames after a normal end. OnError(sender, code): IsEncoding()
//   already false, an OnFinish(sender, true) follows. OnFinish(sender,
//   aborted) ends every encode.
#include <QObject>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "encoding/mp3_library.h"

namespace ts {

// What StartEncode, AddRiffInfo and the property setters throw.
class GogoTeaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TGogoTea : public QObject {
  Q_OBJECT
 public:
  // _FORMAT_OF_MP3_ID3 is our own: the plain MP3 file with an ID3v2 tag made
  // of the INFO items and the encoder's Info frame.
  enum TEncodeFormat { _FORMAT_OF_MP3, _FORMAT_OF_RIFF_WAVE, _FORMAT_OF_RIFF_RMP, _FORMAT_OF_MP3_ID3 };
  enum TEncodeType { _JOINT, _MONO, _STEREO, _MSSTEREO, _DUALCHANNEL };
  enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

  // Loads the library by the current library file name.
  explicit TGogoTea(QObject* parent = nullptr);
  // Stops a running encode (its output is removed), ends the worker thread
  // and releases the library.
  ~TGogoTea() override;

  // The file name the library is loaded from ("libmp3lame.so.0" unless
  // changed): looked up on the library search path, then beside the program.
  static std::string LibraryFileName();
  static void SetLibraryFileName(std::string name);
  // Loads the library again by the current file name (no encode may run).
  void ReloadLibrary();
  // The library, by the file name the component was made with, is loaded
  // when it is first asked for (these two, an encode), not when the
  // component is made: the program's start needs no LAME.
  bool LibraryLoaded() const;
  // The library this component encodes with (loaded or not), for encodes
  // the window runs on workers of its own.
  std::shared_ptr<const mp3lib::LameLibrary> Library() const;

  // ---- properties ----
  std::filesystem::path SourceFile() const { return job_.source; }
  void SetSourceFile(const std::filesystem::path& file);
  std::filesystem::path DestinationFile() const { return job_.destination; }
  void SetDestinationFile(const std::filesystem::path& file);
  int BitRate() const { return job_.bitRate; }
  void SetBitRate(int kbps);
  TEncodeFormat EncodeFormat() const { return format_; }
  void SetEncodeFormat(TEncodeFormat format);
  TEncodeType EncodeType() const { return type_; }
  void SetEncodeType(TEncodeType type);
  // Frames between two progress events (not a sample rate).
  int Frequency() const { return job_.frequency; }
  void SetFrequency(int frames);
  TThreadPriority Priority() const { return priority_; }
  void SetPriority(TThreadPriority priority);
  bool IsEncoding() const { return encoding_; }
  // The last encode ended normally and read all of the audio its recording's
  // file holds (see LibraryEncoder::ReadAll).
  bool ReadWholeSource() const { return readAll_; }

  void AddRiffInfo(int size, const char* block);
  // The settings of one file at once, from a job built by the core
  // (mp3lib::LibraryJobFor): source, destination, bit rate, output form and
  // the INFO items in their order. The component's own settings (frequency,
  // channel mode, priority) stay. Throws as the setters do during an encode.
  void SetFileJob(const mp3lib::LibraryJob& job);
  void StartEncode();
  // Asks a running encode to stop; its output is removed and OnFinish comes
  // with aborted true. Returns at once.
  void StopEncode();
  // Stops a running encode and waits for its worker; the pending events are
  // delivered before it returns. For a program that is ending.
  void AbortAndWait();

 signals:
  void OnProgress(QObject* Sender, int nowFrames, int AllFrames);
  void OnError(QObject* Sender, int ErrorCode);
  void OnFinish(QObject* Sender, bool IsAborted);
  // The worker's reports, raised on the worker and delivered queued on this
  // object's thread (a signal's arguments travel by value in the event).
  void WorkerProgressed(int now, int all, QPrivateSignal);
  void WorkerEnded(int error, bool stopped, bool readAll, QPrivateSignal);

 private:
  void CheckIdle(const char* what) const;
  void Ended(int error, bool stopped, bool readAll = false);
  void Progressed(int now, int all);

  std::string libraryName_;  // the file name when the component was made (or reloaded)
  mutable std::shared_ptr<const mp3lib::LameLibrary> library_;  // loaded on first use
  mp3lib::LibraryJob job_;
  TEncodeFormat format_ = _FORMAT_OF_MP3;
  TEncodeType type_ = _JOINT;
  TThreadPriority priority_ = tpNormal;
  std::vector<riff::InfoItem> info_;
  bool encoding_ = false;
  bool readAll_ = false;
  std::jthread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace ts

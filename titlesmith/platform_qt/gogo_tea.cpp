#include "platform_qt/gogo_tea.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <pthread.h>
#include <sched.h>

#include <mutex>

namespace ts {

namespace {

std::mutex& NameMutex() {
  static std::mutex m;
  return m;
}
std::string& LibraryName() {
  static std::string name = mp3lib::kDefaultLameFileName;
  return name;
}

// The priority of the worker, as it is on Linux: the normal time-sharing
// policy has a single level, so only the idle priority changes anything (the
// worker runs only when nothing else wants the processor); the others run
// it as a normal thread. Windows' idle priority means the same.
void TakePriority(TGogoTea::TThreadPriority p) {
  if (p != TGogoTea::tpIdle) return;
#ifdef SCHED_IDLE
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);  // a refusal leaves it normal
#else
  // Windows has no such policy; Qt gives the thread Windows' idle priority.
  QThread::currentThread()->setPriority(QThread::IdlePriority);
#endif
}

mp3lib::ChannelMode ToMode(TGogoTea::TEncodeType t) {
  switch (t) {
    case TGogoTea::_JOINT: return mp3lib::ChannelMode::JointStereo;
    case TGogoTea::_MONO: return mp3lib::ChannelMode::Mono;
    case TGogoTea::_STEREO: return mp3lib::ChannelMode::Stereo;
    // LAME has no separate mid/side mode: its joint stereo is mid/side.
    case TGogoTea::_MSSTEREO: return mp3lib::ChannelMode::JointStereo;
    case TGogoTea::_DUALCHANNEL: return mp3lib::ChannelMode::DualChannel;
  }
  return mp3lib::ChannelMode::JointStereo;
}

}  // namespace

std::string TGogoTea::LibraryFileName() {
  std::lock_guard lock(NameMutex());
  return LibraryName();
}

void TGogoTea::SetLibraryFileName(std::string name) {
  std::lock_guard lock(NameMutex());
  LibraryName() = std::move(name);
}

TGogoTea::TGogoTea(QObject* parent) : QObject(parent), libraryName_(LibraryFileName()) {
  connect(this, &TGogoTea::WorkerProgressed, this, &TGogoTea::Progressed, Qt::QueuedConnection);
  connect(this, &TGogoTea::WorkerEnded, this, &TGogoTea::Ended, Qt::QueuedConnection);
}

TGogoTea::~TGogoTea() {
  if (worker_.joinable()) {
    stop_->store(true);
    worker_.join();
  }
}

void TGogoTea::ReloadLibrary() {
  CheckIdle("the library");
  libraryName_ = LibraryFileName();
  library_ = mp3lib::LameLibrary::Load(libraryName_);
}

std::shared_ptr<const mp3lib::LameLibrary> TGogoTea::Library() const {
  if (!library_) library_ = mp3lib::LameLibrary::Load(libraryName_);
  return library_;
}

bool TGogoTea::LibraryLoaded() const { return Library()->Loaded(); }

void TGogoTea::CheckIdle(const char* what) const {
  if (encoding_) throw GogoTeaError(std::string("cannot change ") + what + " while encoding");
}

void TGogoTea::SetSourceFile(const std::filesystem::path& file) {
  CheckIdle("SourceFile");
  job_.source = file;
}
void TGogoTea::SetDestinationFile(const std::filesystem::path& file) {
  CheckIdle("DestinationFile");
  job_.destination = file;
}
void TGogoTea::SetBitRate(int kbps) {
  CheckIdle("BitRate");
  job_.bitRate = kbps;
}
void TGogoTea::SetEncodeFormat(TEncodeFormat format) {
  CheckIdle("EncodeFormat");
  format_ = format;
}
void TGogoTea::SetEncodeType(TEncodeType type) {
  CheckIdle("EncodeType");
  type_ = type;
}
void TGogoTea::SetFrequency(int frames) {
  CheckIdle("Frequency");
  job_.frequency = frames;
}
void TGogoTea::SetPriority(TThreadPriority priority) {
  CheckIdle("Priority");
  priority_ = priority;
}

void TGogoTea::AddRiffInfo(int size, const char* block) {
  if (size <= 0 || !block) throw GogoTeaError("an INFO item of no size");
  CheckIdle("the INFO items");
  if (size < 4) throw GogoTeaError("an INFO item without its four-character id");
  riff::InfoItem item;
  item.id.assign(block, 4);
  item.text.assign(block + 4, static_cast<std::size_t>(size - 4));
  // The block ends with the text's zero byte; the writer adds it again.
  if (!item.text.empty() && item.text.back() == '\0') item.text.pop_back();
  info_.push_back(std::move(item));
}

void TGogoTea::SetFileJob(const mp3lib::LibraryJob& job) {
  CheckIdle("the file settings");
  switch (job.form) {
    case mp3lib::OutputForm::Stream: format_ = _FORMAT_OF_MP3; break;
    case mp3lib::OutputForm::RiffRmp3: format_ = _FORMAT_OF_RIFF_RMP; break;
    case mp3lib::OutputForm::Id3Mp3: format_ = _FORMAT_OF_MP3_ID3; break;
  }
  job_.source = job.source;
  job_.destination = job.destination;
  job_.bitRate = job.bitRate;
  info_.insert(info_.end(), job.info.begin(), job.info.end());
}

void TGogoTea::StartEncode() {
  CheckIdle("the encode");
  mp3lib::LibraryJob job = job_;
  job.info = std::move(info_);
  info_.clear();
  job.mode = ToMode(type_);
  if (!LibraryLoaded())
    throw GogoTeaError("the MP3 library " + libraryName_ + " is not loaded" +
                       (library_ && !library_->Error().empty() ? ": " + library_->Error() : std::string()));
  switch (format_) {
    case _FORMAT_OF_MP3: job.form = mp3lib::OutputForm::Stream; break;
    case _FORMAT_OF_RIFF_RMP: job.form = mp3lib::OutputForm::RiffRmp3; break;
    case _FORMAT_OF_MP3_ID3: job.form = mp3lib::OutputForm::Id3Mp3; break;
    case _FORMAT_OF_RIFF_WAVE: throw GogoTeaError("the RIFF WAVE form is not written");
  }
  auto encoder = std::make_shared<mp3lib::LibraryEncoder>(Library());
  // The recording's problem in the user's words, else the library's.
  if (!encoder->Prepare(job)) throw GogoTeaError(encoder->Reason());

  auto stop = std::make_shared<std::atomic<bool>>(false);
  stop_ = stop;
  encoding_ = true;
  readAll_ = false;
  // Every report is queued to this object: the signals are raised on its
  // thread, in the order the worker made them, the finish last.
  worker_ = std::jthread([this, encoder, stop, priority = priority_] {
    TakePriority(priority);
    const mp3lib::LibraryError error =
        encoder->Run([this](int now, int all) { emit WorkerProgressed(now, all, QPrivateSignal()); }, stop.get());
    emit WorkerEnded(static_cast<int>(error), encoder->Stopped(), encoder->ReadAll(), QPrivateSignal());
  });
}

void TGogoTea::StopEncode() {
  if (encoding_ && stop_) stop_->store(true);
}

void TGogoTea::AbortAndWait() {
  if (!encoding_) return;
  stop_->store(true);
  if (worker_.joinable()) worker_.join();
  // The reports the worker posted, the finish among them.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  if (encoding_) Ended(0, true);
}

void TGogoTea::Progressed(int now, int all) {
  if (encoding_) emit OnProgress(this, now, all);
}

void TGogoTea::Ended(int error, bool stopped, bool readAll) {
  if (!encoding_) return;
  if (worker_.joinable()) worker_.join();
  encoding_ = false;
  readAll_ = error == 0 && !stopped && readAll;
  if (error != 0) {
    emit OnError(this, error);
    emit OnFinish(this, true);
  } else {
    emit OnFinish(this, stopped);
  }
}

}  // namespace ts

#pragma once
// What the main window is busy with, one state for all of it: a load waiting
// for its guide's download, or a conversion run. A load asked for meanwhile
// (a channel picked, a guide dropped on the window) is kept and runs once
// the window is free again: the run relies on the track table not changing
// under it, and a load run inside another load's wait would take the
// download component from under the waiting one. The window itself stays
// usable while a load waits.
#include <utility>

namespace ts {

class WindowBusy {
 public:
  enum class Work { None, GuideWait, Run };

  // Marks the window busy with one piece of work for as long as it lives.
  class [[nodiscard]] Scope {
   public:
    Scope(WindowBusy& busy, Work work) : busy_(busy), previous_(std::exchange(busy.work_, work)) {}
    ~Scope() { busy_.work_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    WindowBusy& busy_;
    Work previous_;
  };

  Work Current() const { return work_; }
  bool IsBusy() const { return work_ != Work::None; }

  // A load asked for while the window is busy; asked twice, it runs once.
  void AskLoad() { loadAsked_ = true; }
  // True once for every load asked for since the last call.
  bool TakeAskedLoad() { return std::exchange(loadAsked_, false); }

 private:
  Work work_ = Work::None;
  bool loadAsked_ = false;
};

}  // namespace ts

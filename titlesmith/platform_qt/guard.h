#pragma once
// The central guard: an error that escapes an event handler is shown in a
// message box (through Prompts) and the program keeps running; the state the
// interrupted handler left stays as it is.
#include <QObject>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ts {

// Shows the error of the exception currently being handled.
void ShowHandlerError(std::exception_ptr error);

// Runs f; an exception it throws is shown and swallowed. Returns false then.
bool Guarded(const std::function<void()>& f);

// connect() with the guard around the slot: every handler of every window is
// connected through this. The slot may take the signal's arguments or none
// (a member function of receiver, or any callable).
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Slot slot) {
  return QObject::connect(sender, signal, receiver, [receiver, slot](auto... args) {
    Guarded([&] {
      if constexpr (std::is_member_function_pointer_v<Slot>) {
        if constexpr (std::is_invocable_v<Slot, Receiver*, decltype(args)...>)
          std::invoke(slot, receiver, args...);
        else
          std::invoke(slot, receiver);
      } else {
        if constexpr (std::is_invocable_v<Slot, decltype(args)...>)
          std::invoke(slot, args...);
        else
          std::invoke(slot);
      }
    });
  });
}

}  // namespace ts

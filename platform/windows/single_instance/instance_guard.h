// The single-instance guard on Windows: a named mutex tells a second start that a copy runs; the
// second start hands its working directory and command line to that copy's hand-over window and
// ends.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/single_instance/hand_over_client.h"
#include "platform/windows/single_instance/guard_names.h"
#include "platform/windows/single_instance/hand_over_window.h"

namespace platform::windows::single_instance {

// The search for the window (attempts and pause) and the wait for the first copy to take the
// hand-over are those of every form of the hand-over.
using platform::single_instance::kHandOverTiming;

// The first copy's hold on the mutex and the hand-over window, kept until the shell's clean-up.
class InstanceLock {
 public:
  InstanceLock(HANDLE mutex, HWND window) : mutex_(mutex), window_(window) {}
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { release(); }

  // ReleaseMutex and CloseHandle on the mutex, then DestroyWindow, so that a copy started after
  // this finds neither. Runs once; on the thread that created the lock.
  void release() noexcept;

  [[nodiscard]] HWND window() const { return window_; }

 private:
  HANDLE mutex_;
  HWND window_;
};

// A second start that has handed over (or found no window to hand over to): the caller runs the
// clean-up and ends the process with exit code 0.
struct HandedOver {};

// Runs while the shell is built, before any window of the program exists.
[[nodiscard]] std::variant<InstanceLock, HandedOver> start_guard(
    std::string_view identifier, SecondInstanceCallback on_second_instance);

// The steps of start_guard.

struct InstanceMutex {
  HANDLE handle;  // owned by the caller; may be null when the creation failed
  bool already_exists;
};
// Created initially owned. Any outcome but ERROR_ALREADY_EXISTS makes this copy the first.
[[nodiscard]] InstanceMutex create_instance_mutex(const GuardNames& names);

// FindWindowW up to kHandOverTiming.search_attempts times, pausing after each failed attempt.
[[nodiscard]] std::optional<HWND> find_hand_over_window(const GuardNames& names);

// This process's hand-over payload: its working directory (empty when unreadable) and its
// command line as Windows splits it, program path first.
[[nodiscard]] std::string own_payload();

// Lets the window's owner come to the front, then sends the payload with WM_COPYDATA and waits
// for it to be taken, at most kHandOverTiming.answer_wait. The outcome is not examined.
void send_hand_over(HWND window, const std::string& payload);

}  // namespace platform::windows::single_instance

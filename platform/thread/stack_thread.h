// A thread with a reserved stack size and a name, for work that needs more stack than the main
// thread's.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/app/result.h"

namespace platform::thread {

class StackThread {
 public:
  StackThread(StackThread&&) noexcept;
  StackThread& operator=(StackThread&&) noexcept;
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;
  ~StackThread();  // a thread never joined is fatal to forget, so it is joined here

  // Starts `work` on a new thread whose stack is `stack_bytes` long. The error is the system's
  // text for the failure (for instance "Resource temporarily unavailable").
  [[nodiscard]] static Result<StackThread> spawn(const std::string& name, std::size_t stack_bytes,
                                                 std::function<void()> work);

  // Waits for the thread to end. The error is the system's text.
  [[nodiscard]] Result<void> join();

 // What the new thread runs from; opaque outside the implementation.
  struct State;

 private:
  explicit StackThread(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform::thread

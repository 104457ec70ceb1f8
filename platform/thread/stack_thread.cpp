/*
 * Starts a named thread with a chosen stack size through pthreads, and joins it. spawn builds a
 * heap State holding the name and the work, hands its pointer to the new thread and returns a
 * StackThread that owns it. join clears joinable before pthread_join, so neither a second join nor
 * the destructor joins again.
 */
#include "platform/thread/stack_thread.h"

#include <pthread.h>

#include <cstring>
#include <utility>

#include "platform/app/fatal.h"

namespace platform::thread {

namespace {

// Linux limits a thread name to 15 bytes plus the terminator.
constexpr std::size_t kMaxThreadNameLength = 15;

std::string system_error_text(int code) {
  return std::strerror(code);
}

}  // namespace

struct StackThread::State {
  pthread_t thread{};
  bool joinable = false;
  std::string name;
  std::function<void()> work;
};

namespace {

// Runs on the new thread. raw is the State the StackThread owns on the heap, so it stays at the
// same address when the StackThread is moved.
extern "C" void* stack_thread_main_cb(void* raw) noexcept {
  auto* state = static_cast<StackThread::State*>(raw);
  // The name is cut to 15 bytes to fit the Linux limit; a 20-byte name keeps its first 15.
  const std::string name = state->name.substr(0, kMaxThreadNameLength);
  pthread_setname_np(pthread_self(), name.c_str());
  try {
    state->work();
  } catch (const std::exception& error) {
    fatal(std::string("thread '") + state->name + "' failed: " + error.what());
  } catch (...) {
    fatal(std::string("thread '") + state->name + "' failed");
  }
  return nullptr;
}

}  // namespace

StackThread::StackThread(std::unique_ptr<State> state) : state_(std::move(state)) {}
StackThread::StackThread(StackThread&&) noexcept = default;
StackThread& StackThread::operator=(StackThread&&) noexcept = default;

StackThread::~StackThread() {
  // A moved-from StackThread has a null state_ and is skipped.
  if (state_ && state_->joinable) {
    (void)join();
  }
}

Result<StackThread> StackThread::spawn(const std::string& name, std::size_t stack_bytes,
                                       std::function<void()> work) {
  auto state = std::make_unique<State>();
  state->name = name;
  state->work = std::move(work);

  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) {
    return std::unexpected(system_error_text(rc));
  }
  struct AttrDestroy {
    void operator()(pthread_attr_t* a) const noexcept { pthread_attr_destroy(a); }
  };
  // The guard destroys attr on every later return, failures included.
  const std::unique_ptr<pthread_attr_t, AttrDestroy> attr_guard(&attr);
  if (const int rc = pthread_attr_setstacksize(&attr, stack_bytes); rc != 0) {
    return std::unexpected(system_error_text(rc));
  }
  if (const int rc = pthread_create(&state->thread, &attr, &stack_thread_main_cb, state.get());
      rc != 0) {
    return std::unexpected(system_error_text(rc));
  }
  // Set only once pthread_create has succeeded, so a failed spawn leaves no thread to join.
  state->joinable = true;
  return StackThread(std::move(state));
}

Result<void> StackThread::join() {
  if (!state_ || !state_->joinable) {
    return std::unexpected(system_error_text(EINVAL));
  }
  // Cleared before the call, so a failed join is not retried.
  state_->joinable = false;
  if (const int rc = pthread_join(state_->thread, nullptr); rc != 0) {
    return std::unexpected(system_error_text(rc));
  }
  return {};
}

}  // namespace platform::thread

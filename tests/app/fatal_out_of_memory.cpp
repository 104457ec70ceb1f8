// The fail-fast where memory has run out: an uncaught std::bad_alloc must still end the process
// with the fatal status and its message, not recurse through std::terminate. A program of its
// own, as it replaces the global operator new.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "platform/app/fatal.h"

namespace {

// Once set, every allocation of the process fails, as when memory is exhausted.
std::atomic<bool> refuse_allocations = false;

}  // namespace

void* operator new(std::size_t size) {
  if (!refuse_allocations.load(std::memory_order_relaxed)) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
      return memory;
    }
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

[[noreturn]] void exhaust_and_fail() {
  platform::fail_fast_on_terminate();
  refuse_allocations = true;
  throw std::bad_alloc();
}
void escape() noexcept { exhaust_and_fail(); }

TEST(FatalDeathTest, AnUncaughtBadAllocEndsWithTheFatalStatusAndItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(escape(), ::testing::ExitedWithCode(platform::kFatalExitStatus),
              "^unexpected failure: std::bad_alloc\n$");
}

}  // namespace

/*
 * Keeps at most one shared-owned, type-erased value per type, keyed by std::type_index. insert
 * refuses a duplicate fatally, and find returns the stored pointer or null for the header
 * templates to cast back.
 */
#include "platform/app/state_store.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/app/fatal.h"

namespace platform {

std::string type_display_name(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void StateStore::insert(const std::type_info& type, std::shared_ptr<void> value) {
  // try_emplace leaves an existing entry untouched, so the first value stays and the new one is
  // released.
  const auto [it, inserted] = values_.try_emplace(std::type_index(type), std::move(value));
  if (!inserted) {
    fatal("state for type '" + type_display_name(type) + "' is already being managed");
  }
}

void* StateStore::find(const std::type_info& type) const {
  const auto found = values_.find(std::type_index(type));
  return found == values_.end() ? nullptr : found->second.get();
}

}  // namespace platform

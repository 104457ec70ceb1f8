// The shell's managed state: at most one value per type, owned until the process ends.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace platform {

// The readable name of a type ("korvana::AppState"), as fatal messages show it.
[[nodiscard]] std::string type_display_name(const std::type_info& type);

class StateStore {
 public:
  // Constructs a T in place (managed values hold mutexes and atomics, so they never move).
  // A second value of a type already held is fatal:
  // "state for type '{}' is already being managed".
  template <class T, class... Args>
  void manage(Args&&... args) {
    insert(typeid(T), std::make_shared<T>(std::forward<Args>(args)...));
  }

  // The held value of type T, or null.
  template <class T>
  [[nodiscard]] T* find() const {
    return static_cast<T*>(find(typeid(T)));
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;

  void insert(const std::type_info& type, std::shared_ptr<void> value);
  [[nodiscard]] void* find(const std::type_info& type) const;
};

}  // namespace platform

// The answer to one page call.
#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

namespace platform::ipc {

// Answers a call: (true, value) fulfils the page's promise, (false, error) rejects it. Keys keep
// the order the command gave them.
using Reply = std::function<void(bool ok, nlohmann::ordered_json value)>;

// Passes on the first answer only; copies share the one guard, so whichever copy answers first
// wins and later answers are dropped.
class OnceReply {
 public:
  explicit OnceReply(Reply reply);

  void operator()(bool ok, nlohmann::ordered_json value) const;
  [[nodiscard]] bool answered() const;

 private:
  struct Shared {
    Reply reply;
    bool answered = false;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::ipc

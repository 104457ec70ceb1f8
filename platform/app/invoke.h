// The page bridge as the command dispatcher sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class AppHandle;

// Answers one page call; the first resolve or reject wins, later ones are ignored.
class Responder {
 public:
  // `reply` receives (true, value) on resolve and (false, error) on reject; object keys keep
  // the order the command gave them.
  using Reply = std::function<void(bool ok, nlohmann::ordered_json value)>;

  explicit Responder(Reply reply);

  void resolve(nlohmann::ordered_json value);
  void reject(nlohmann::ordered_json error);
  [[nodiscard]] bool responded() const;

 private:
  struct Shared {
    Reply reply;
    bool done = false;
  };
  std::shared_ptr<Shared> shared_;

  void finish(bool ok, nlohmann::ordered_json value);
};

using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Invoke {
  std::string command;
  InvokeBody body;  // a JSON object, or raw bytes
  std::string window_label;
  std::string webview_label;
  Responder responder;
};

// Returns whether it handled the call; an unhandled call is answered by the shell.
using CommandDispatcher = std::function<bool(AppHandle app, Invoke& invoke)>;

}  // namespace platform

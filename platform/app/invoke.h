// The page bridge as the command dispatcher sees it.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ipc/args.h"
#include "platform/ipc/reply.h"

namespace platform {

class AppHandle;

// Answers one page call; the first resolve or reject wins, later ones are ignored.
class Responder {
 public:
  // `reply` receives (true, value) on resolve and (false, error) on reject; object keys keep
  // the order the command gave them.
  using Reply = ipc::Reply;

  explicit Responder(Reply reply);

  void resolve(nlohmann::ordered_json value);
  void reject(nlohmann::ordered_json error);
  [[nodiscard]] bool responded() const;

 private:
  ipc::OnceReply reply_;
};

using InvokeBody = ipc::Body;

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

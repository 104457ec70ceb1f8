#include "platform/single_instance/single_instance.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/app/exit_codes.h"
#include "platform/single_instance/frame.h"
#include "platform/single_instance/hand_over_client.h"
#include "platform/single_instance/hand_over_server.h"
#include "platform/single_instance/instance_lock.h"
#include "platform/single_instance/payload.h"

namespace platform::single_instance {

namespace {

// Connections being read at once; a further one ends the oldest, so peers that never finish
// cannot keep later second starts from being heard.
constexpr std::size_t kMaxPendingHandOvers = 8;

std::string current_directory() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string() : cwd.string();
}

// What the first instance holds, from the build until the clean-up.
class Guard : public std::enable_shared_from_this<Guard> {
 public:
  Guard(AppHandle app, Settings settings) : app_(app), settings_(std::move(settings)) {}

  // Takes the lock, or hands this start over and ends the process.
  void start() {
    auto folders = app_.known_folders();
    if (!folders) {
      return;  // nowhere to hold a lock: this copy runs as the first
    }
    const std::filesystem::path& dir = folders->runtime_dir;
    // Without XDG_RUNTIME_DIR the folder is the cache home, which a new account may not have
    // yet; unmade, the lock would fail and a later start, once it exists, would be a second first.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string& identifier = app_.identifier();
    auto attempt = try_instance_lock(dir / (identifier + std::string(kLockSuffix)));
    const std::filesystem::path socket_path = dir / (identifier + std::string(kSocketSuffix));
    if (std::holds_alternative<LockHeldElsewhere>(attempt)) {
      hand_over_and_end(socket_path);
      return;
    }
    if (auto* taken = std::get_if<LockTaken>(&attempt)) {
      lock_ = std::move(taken->fd);
      listen(socket_path);
    }
    // Any other failure: the first instance, without a socket (it could replace a live one).
  }

  void release() {
    for (auto& [fd, pending] : pending_) {
      app_.unwatch(pending.watch);
    }
    pending_.clear();
    if (listener_watch_) {
      app_.unwatch(*std::exchange(listener_watch_, std::nullopt));
    }
    if (listener_) {
      // Before the lock goes: the next holder's socket must never be the one removed.
      ::unlink(socket_path_.c_str());
      listener_.reset();
      spare_.reset();
    }
    lock_.reset();
  }

 private:
  struct Pending {
    IncomingHandOver incoming;
    WatchId watch = 0;
  };

  AppHandle app_;
  Settings settings_;
  posix::UniqueFd lock_;
  posix::UniqueFd listener_;
  posix::UniqueFd spare_;  // see accept_hand_over
  std::filesystem::path socket_path_;
  std::optional<WatchId> listener_watch_;
  std::map<int, Pending> pending_;  // by descriptor
  std::vector<int> arrival_order_;

  void hand_over_and_end(const std::filesystem::path& socket_path) {
    const std::string frame =
        encode_frame(kPayloadKind, encode_payload(current_directory(), app_.arguments()));
    // Whatever the outcome, this start ends here.
    (void)hand_over(socket_path, frame);
    app_.exit(kDefaultExitCode);
  }

  void listen(const std::filesystem::path& socket_path) {
    auto listener = listen_for_hand_overs(socket_path);
    if (!listener) {
      return;  // later starts find nobody and give up after their search
    }
    std::weak_ptr<Guard> weak = weak_from_this();
    auto watch = app_.watch_input(listener->get(), [weak] {
      const auto guard = weak.lock();
      return guard && guard->accept_waiting();
    });
    if (!watch) {
      ::unlink(socket_path.c_str());
      return;
    }
    listener_ = std::move(*listener);
    spare_ = reserve_descriptor();
    socket_path_ = socket_path;
    listener_watch_ = *watch;
  }

  bool accept_waiting() {
    while (auto connection = accept_hand_over(listener_.get(), spare_)) {
      if (pending_.size() >= kMaxPendingHandOvers) {
        drop(arrival_order_.front(), /*unwatch=*/true);
      }
      const int fd = connection->get();
      std::weak_ptr<Guard> weak = weak_from_this();
      auto watch = app_.watch_input(fd, [weak, fd] {
        const auto guard = weak.lock();
        return guard && guard->read(fd);
      });
      if (!watch) {
        continue;  // closed as it goes out of scope
      }
      pending_.emplace(fd, Pending{IncomingHandOver{std::move(*connection), {}}, *watch});
      arrival_order_.push_back(fd);
    }
    return true;
  }

  // False when the connection is done (its watch ends with it).
  bool read(int fd) {
    const auto found = pending_.find(fd);
    if (found == pending_.end()) {
      return false;
    }
    const HandOverRead step = read_hand_over(found->second.incoming);
    if (std::holds_alternative<AwaitMore>(step)) {
      return true;
    }
    if (const auto* frame = std::get_if<Frame>(&step)) {
      // A kind this program does not know is answered and ignored.
      if (auto handed = decode_payload(frame->kind, frame->payload);
          handed && settings_.on_second_instance) {
        settings_.on_second_instance(app_, handed->args, handed->cwd);
      }
      // The callback may have released the guard; answer only a connection still held.
      if (const auto still = pending_.find(fd); still != pending_.end()) {
        answer_hand_over(fd);
      }
    }
    drop(fd, /*unwatch=*/false);
    return false;
  }

  void drop(int fd, bool unwatch) {
    const auto found = pending_.find(fd);
    if (found != pending_.end()) {
      if (unwatch) {
        app_.unwatch(found->second.watch);
      }
      pending_.erase(found);
    }
    std::erase(arrival_order_, fd);
  }
};

}  // namespace

Facility make_facility(Settings settings) {
  auto guard = std::make_shared<std::shared_ptr<Guard>>();
  return Facility{
      .name = kFacilityName,
      .initialize = [guard, settings = std::move(settings)](AppHandle app,
                                                            const nlohmann::json&) -> Result<void> {
        *guard = std::make_shared<Guard>(app, settings);
        (*guard)->start();
        return {};
      },
      .on_event = {},
      .on_exit = {},
      .release = [guard] {
        if (*guard) {
          (*guard)->release();
        }
      },
      .on_window_created = {},
  };
}

}  // namespace platform::single_instance

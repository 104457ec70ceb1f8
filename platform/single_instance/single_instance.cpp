#include "platform/single_instance/single_instance.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/app/exit_codes.h"
#include "platform/app/fatal.h"
#include "platform/single_instance/frame.h"
#include "platform/single_instance/hand_over_client.h"
#include "platform/single_instance/hand_over_server.h"
#include "platform/single_instance/instance_lock.h"
#include "platform/single_instance/payload.h"
#include "platform/single_instance/private_folder.h"
#include "platform/single_instance/stray_entry.h"

namespace platform::single_instance {

namespace {

constexpr std::string_view kMessagePrefix = "single instance: ";

std::string current_directory() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string() : cwd.string();
}

// What the first instance holds, from the build until the clean-up.
class Guard : public std::enable_shared_from_this<Guard> {
 public:
  Guard(AppHandle app, Settings settings) : app_(app), settings_(std::move(settings)) {}

  // Takes the lock, or hands this start over and ends the process. Whatever stands at the lock's
  // or the socket's path is replaced; where that cannot be, the start ends rather than run as a
  // second first copy on the same profile.
  void start() {
    auto folders = app_.known_folders();
    if (!folders) {
      return;  // nowhere to hold a lock: this copy runs as the first
    }
    const std::string& identifier = app_.identifier();
    const std::string lock_name = identifier + std::string(kLockSuffix);
    const std::string socket_name = identifier + std::string(kSocketSuffix);
    // The program's own folder in the cache home stands in for a runtime folder that is not set
    // or cannot serve, as GLib has the cache home stand in. Made by the guard with mode 0700, it
    // does not depend on how the user's cache home is shared, linked or made.
    const std::filesystem::path fallback =
        folders->cache_home.empty() ? std::filesystem::path() : folders->cache_home / identifier;
    const std::array candidates{FolderCandidate{folders->runtime_dir, OthersMay::Nothing},
                                FolderCandidate{fallback, OthersMay::Read}};
    LockFolderChoice choice = choose_lock_folder(candidates, socket_name);
    for (const SkippedFolder& skipped : choice.skipped) {
      write_error_line(
          {kMessagePrefix, "skipped the folder ", skipped.path.native(), ": ", skipped.reason});
    }
    if (!choice.chosen) {
      if (folders->cache_home.empty()) {
        write_error_line({kMessagePrefix, "no folder for the lock; this copy runs as the first"});
        return;
      }
      fatal_joined({kMessagePrefix, "no folder of this user's own to hold the lock in"});
    }
    const LockFolder& folder = *choice.chosen;
    const std::filesystem::path socket_path = folder.path / socket_name;
    auto attempt = take_lock(folder, lock_name);
    if (std::holds_alternative<LockHeldElsewhere>(attempt)) {
      hand_over_and_end(socket_path);
      return;
    }
    lock_ = std::move(std::get<LockTaken>(attempt).fd);
    if (auto cleared = remove_stray_entry(folder, socket_name, EntryKind::Socket); !cleared) {
      fatal_joined({kMessagePrefix, cleared.error()});
    }
    listen(socket_path);
  }

  void release() {
    for (auto& [fd, open] : open_) {
      app_.unwatch(open.watch);
    }
    open_.clear();
    if (timer_watch_) {
      app_.unwatch(*std::exchange(timer_watch_, std::nullopt));
    }
    timer_.reset();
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
  using Clock = std::chrono::steady_clock;

  // A connection whose frame is not whole yet.
  struct Open {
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
  posix::UniqueFd timer_;  // at the earliest idle limit of the open connections
  std::optional<WatchId> timer_watch_;
  std::map<int, Open> open_;  // by descriptor

  // Taken or held elsewhere; a stray entry at the path is replaced first.
  static LockAttempt take_lock(const LockFolder& folder, const std::string& name) {
    auto attempt = try_instance_lock(folder.fd.get(), name);
    if (!std::holds_alternative<LockUnavailable>(attempt)) {
      return attempt;
    }
    {
      const auto held = hold_for_repair(folder);
      if (!held) {
        fatal_joined({kMessagePrefix, held.error()});
      }
      if (auto cleared = remove_stray_entry(folder, name, EntryKind::RegularFile); !cleared) {
        fatal_joined({kMessagePrefix, cleared.error()});
      }
      attempt = try_instance_lock(folder.fd.get(), name);
    }
    if (const auto* unavailable = std::get_if<LockUnavailable>(&attempt)) {
      fatal_joined({kMessagePrefix, (folder.path / name).native(), " cannot be locked: ",
                    unavailable->reason});
    }
    return attempt;
  }

  void hand_over_and_end(const std::filesystem::path& socket_path) {
    const std::string payload = encode_payload(current_directory(), app_.arguments());
    // Whatever the outcome, this start ends here; one that hands nothing over says so.
    if (payload.size() > kMaxPayloadBytes) {
      write_error_line({kMessagePrefix, "the command line (", std::to_string(payload.size()),
                        " bytes) is too large to hand over; it is lost"});
    } else {
      switch (hand_over(socket_path, encode_frame(kPayloadKind, payload))) {
        case HandOverOutcome::Answered:
          break;
        case HandOverOutcome::NoFirstInstance:
          write_error_line({kMessagePrefix, "no running copy listens at ", socket_path.native(),
                            "; the command line is lost"});
          break;
        case HandOverOutcome::NoAnswer:
          write_error_line({kMessagePrefix, "the running copy at ", socket_path.native(),
                            " did not take the command line"});
          break;
      }
    }
    app_.exit(kDefaultExitCode);
  }

  void listen(const std::filesystem::path& socket_path) {
    auto listener = listen_for_hand_overs(socket_path);
    if (!listener) {
      fatal_joined({kMessagePrefix, "no hand-over socket: ", listener.error()});
    }
    std::weak_ptr<Guard> weak = weak_from_this();
    auto watch = app_.watch_input(listener->get(), [weak] {
      const auto guard = weak.lock();
      return guard && guard->accept_waiting();
    });
    if (!watch) {
      ::unlink(socket_path.c_str());
      fatal_joined({kMessagePrefix, "the hand-over socket cannot be watched: ", watch.error()});
    }
    listener_ = std::move(*listener);
    spare_ = reserve_descriptor();
    socket_path_ = socket_path;
    listener_watch_ = *watch;
  }

  // Takes every waiting connection and reads what each has sent already, so that a burst whose
  // frames are all there is handled whole before any connection has to give way.
  bool accept_waiting() {
    while (listener_) {
      auto accepted = accept_hand_over(listener_.get(), spare_);
      if (!accepted) {
        break;
      }
      IncomingHandOver incoming{std::move(*accepted), {}};
      const HandOverRead step = read_hand_over(incoming);
      if (std::holds_alternative<AwaitMore>(step)) {
        keep_open(std::move(incoming));
      } else {
        finish(incoming, step);
      }
    }
    restart_timer();
    return true;
  }

  void keep_open(IncomingHandOver incoming) {
    if (open_.size() >= kMaxOpenHandOvers) {
      const auto first_to_go = std::ranges::min_element(
          open_, gives_way_before, [](const auto& entry) -> const IncomingHandOver& {
            return entry.second.incoming;
          });
      end(first_to_go->first);
    }
    const int fd = incoming.fd.get();
    std::weak_ptr<Guard> weak = weak_from_this();
    auto watch = app_.watch_input(fd, [weak, fd] {
      const auto guard = weak.lock();
      return guard && guard->read(fd);
    });
    if (watch) {
      open_.emplace(fd, Open{std::move(incoming), *watch});
    }  // else closed as it goes out of scope
  }

  // False when the connection is done (its watch ends with it).
  bool read(int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) {
      return false;
    }
    const HandOverRead step = read_hand_over(found->second.incoming);
    if (std::holds_alternative<AwaitMore>(step)) {
      return true;
    }
    // Taken out first: the callback may release the guard, and with it every open connection.
    const auto done = open_.extract(found);
    finish(done.mapped().incoming, step);
    restart_timer();
    return false;
  }

  // A whole frame goes to the callback and is answered; anything else ends unanswered.
  void finish(const IncomingHandOver& incoming, const HandOverRead& step) {
    const auto* frame = std::get_if<Frame>(&step);
    if (frame == nullptr) {
      return;
    }
    // A kind this program does not know is answered and ignored.
    if (auto handed = decode_payload(frame->kind, frame->payload);
        handed && settings_.on_second_instance) {
      settings_.on_second_instance(app_, handed->args, handed->cwd);
    }
    answer_hand_over(incoming.fd.get());
  }

  bool end_idle() {
    const auto now = Clock::now();
    for (auto it = open_.begin(); it != open_.end();) {
      if (now - it->second.incoming.last_heard >= kHandOverIdleLimit) {
        app_.unwatch(it->second.watch);
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
    restart_timer();
    return true;
  }

  // Set to the earliest idle limit, and watched only while a connection is open; a peer heard
  // since only makes the timer come early.
  void restart_timer() {
    if (open_.empty()) {
      if (timer_watch_) {
        app_.unwatch(*std::exchange(timer_watch_, std::nullopt));
        set_timer(timer_.get(), std::nullopt);
      }
      return;
    }
    if (!timer_watch_ && !watch_timer()) {
      return;  // the connections stay bounded in number, only not in time
    }
    auto earliest = Clock::time_point::max();
    for (const auto& [fd, open] : open_) {
      earliest = std::min(earliest, open.incoming.last_heard + kHandOverIdleLimit);
    }
    set_timer(timer_.get(), earliest);
  }

  bool watch_timer() {
    if (!timer_) {
      auto timer = make_timer();
      if (!timer) {
        write_error_line({kMessagePrefix, "no timer for idle hand-overs: ", timer.error()});
        return false;
      }
      timer_ = std::move(*timer);
    }
    std::weak_ptr<Guard> weak = weak_from_this();
    auto watch = app_.watch_input(timer_.get(), [weak] {
      const auto guard = weak.lock();
      return guard && guard->end_idle();
    });
    if (!watch) {
      write_error_line({kMessagePrefix, "the timer for idle hand-overs cannot be watched: ",
                        watch.error()});
      return false;
    }
    timer_watch_ = *watch;
    return true;
  }

  void end(int fd) {
    const auto found = open_.find(fd);
    if (found != open_.end()) {
      app_.unwatch(found->second.watch);
      open_.erase(found);
    }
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

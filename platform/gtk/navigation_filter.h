// The engine's own check of top-level loads: a content rule list, per set of URL patterns, that
// blocks every top-level document whose URL none of the patterns matches, before its request
// leaves. Frames are left alone.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::gtk {

// The rule list for `patterns` in WebKit's content rule list JSON: block every top-frame
// document, then lift the block for each pattern (case-sensitive, as URLs are serialised).
[[nodiscard]] std::string top_level_rules(const std::vector<std::string>& patterns);

class NavigationFilters {
 public:
  // Compiled lists are stored below `store_dir` (the engine writes them there).
  explicit NavigationFilters(std::filesystem::path store_dir);

  // Puts the list for `patterns` into `view`'s user content manager, then calls `on_done` with
  // true; with false when the list could not be compiled. A list compiled before is put in at
  // once, so `on_done` runs before this returns; otherwise from the main loop once compiled,
  // the view kept alive until then.
  void apply(WebKitWebView* view, const std::vector<std::string>& patterns,
             std::function<void(bool in_place)> on_done);

  struct Lists;  // the compiled and the compiling lists; shared with the engine's callbacks

 private:
  std::shared_ptr<Lists> lists_;
};

}  // namespace platform::gtk

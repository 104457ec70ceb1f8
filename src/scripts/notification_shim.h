// The script injected into the main frame of workspace windows.
#pragma once

#include <string_view>

namespace korvana {

// Every occurrence of kOriginPlaceholder is replaced by the workspace origin as a JSON string
// literal before the script is injected, so it stands where a string literal belongs.
inline constexpr std::string_view kOriginPlaceholder = "__KORVANA_ORIGIN__";

// The page's Notification becomes one that the shell shows as a desktop notification: each is
// numbered from 1 per page load and sent through "notify"; the shell calls
// window.__korvanaNotificationClick(number) when its desktop notification is clicked.
inline constexpr std::string_view notification_shim_script =
    R"js(// Korvana notification shim. __KORVANA_ORIGIN__ is the workspace origin, a JSON string.
(function () {
  "use strict";
  var workspaceOrigin = __KORVANA_ORIGIN__;
  if (location.origin !== workspaceOrigin || window.top !== window) {
    return;
  }
  var bridge = window.__korvanaBridge;
  if (!bridge || typeof bridge.invoke !== "function") {
    return;
  }

  // Older notifications are forgotten first: a click on their desktop notification then reaches
  // nothing.
  var MAX_LIVE = 200;
  var live = new Map();
  var seq = 0;

  // Listeners first, then the on<type> property.
  function fire(notification, type) {
    var event = new Event(type);
    notification.dispatchEvent(event);
    var handler = notification["on" + type];
    if (typeof handler === "function") {
      handler.call(notification, event);
    }
  }

  class KorvanaNotification extends EventTarget {
    constructor(title, options) {
      super();
      var given = options === undefined || options === null ? {} : options;
      this.title = String(title);
      this.body = given.body ? String(given.body) : "";
      this.tag = given.tag ? String(given.tag) : "";
      this.data = given.data;
      this.onclick = null;
      this.onshow = null;
      this.onclose = null;
      this.onerror = null;
      seq += 1;
      this._id = seq;
      live.set(this._id, this);
      if (live.size > MAX_LIVE) {
        live.delete(live.keys().next().value);
      }
      var self = this;
      bridge.invoke("notify", { id: this._id, title: this.title, body: this.body }).then(
        function () {
          fire(self, "show");
        },
        function () {
          live.delete(self._id);
          fire(self, "error");
        });
    }

    static get permission() {
      return "granted";
    }

    static requestPermission(callback) {
      if (typeof callback === "function") {
        callback("granted");
      }
      return Promise.resolve("granted");
    }

    // The desktop notification stays; only the page forgets it.
    close() {
      if (live.delete(this._id)) {
        fire(this, "close");
      }
    }
  }

  window.__korvanaNotificationClick = function (id) {
    var notification = live.get(id);
    if (notification !== undefined) {
      fire(notification, "click");
    }
  };

  Object.defineProperty(window, "Notification", {
    value: KorvanaNotification,
    writable: true,
    configurable: true,
    enumerable: false
  });
})();
)js";

}  // namespace korvana

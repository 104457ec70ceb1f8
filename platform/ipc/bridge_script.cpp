/*
 * Holds the page bridge script as one string built on first use and returned by reference for the
 * rest of the program; its endpoint, kind paths, encodeURIComponent and status 200 match what the
 * bridge protocol parses and answers.
 */
#include "platform/ipc/bridge_script.h"

namespace platform::ipc {

// The script returns early when the global already exists. ArrayBuffers and views become byte
// bodies (a view sends only its own byte range), null or undefined arguments become {}, and
// arguments JSON.stringify cannot turn into a string are rejected before anything is sent. A
// non-200 answer rejects with its parsed JSON, an unparsable answer or failed fetch with a fixed
// text, and the frozen global cannot be reassigned.
const std::string& bridge_script() {
  // fetch and JSON are taken before any page script can replace them. A string body and a
  // body without type keep the request a simple CORS request (no preflight).
  static const std::string script = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__korvanaBridge')) return;
  var send = window.fetch.bind(window);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var isView = ArrayBuffer.isView;
  var endpoint = 'korvana-ipc://localhost/';

  function request(command, args) {
    if (args instanceof ArrayBuffer) return { kind: 'bytes', body: new Uint8Array(args) };
    if (isView(args)) return { kind: 'bytes', body: new Uint8Array(args.buffer, args.byteOffset, args.byteLength) };
    var text = stringify(args === undefined || args === null ? {} : args);
    if (typeof text !== 'string') throw new TypeError('not JSON');
    return { kind: 'json', body: text };
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      if (typeof command !== 'string') {
        reject('Invalid page bridge request: the command name must be a string');
        return;
      }
      var call;
      try {
        call = request(command, args);
      } catch (e) {
        reject('Invalid page bridge request: the arguments are not JSON');
        return;
      }
      send(endpoint + call.kind + '/' + encodeURIComponent(command),
           { method: 'POST', body: call.body, cache: 'no-store', credentials: 'omit', mode: 'cors' })
        .then(function (response) {
          return response.text().then(function (text) {
            var value;
            try {
              value = parse(text);
            } catch (e) {
              reject('Invalid answer from the page bridge');
              return;
            }
            if (response.status === 200) resolve(value); else reject(value);
          });
        }, function () {
          reject('The page bridge could not be reached');
        });
    });
  }

  Object.defineProperty(window, '__korvanaBridge', {
    value: Object.freeze({ invoke: invoke }),
    enumerable: false, configurable: false, writable: false
  });
})();
)JS";
  return script;
}

}  // namespace platform::ipc

#pragma once

#include <string>
#include <string_view>

namespace orvane_desktop::shell {

/// The request header that carries a window's bridge token.
inline constexpr char bridge_token_header[] = "X-Orvane-Bridge";

/// Defines `window.__ORVANE__` in the top frame of a launcher window: `invoke` posts a call to
/// the `ipc:` scheme, `listen` subscribes to events, and `receive` is what the native side runs
/// to deliver an event (the page's bridge may wrap it to route channel messages).
///
/// Each call carries `token`, which only this script holds: the scheme answers no request
/// without it, so a frame inside the page (even one of the same origin) cannot post calls of its
/// own. The token lives in the closure, never on an object the page can reach, and the request's
/// option objects have no prototype, so a getter planted on `Object.prototype` cannot read it.
/// `fetch` is the one the window had when the script ran, before any page script.
inline std::string bridge_script(std::string_view token) {
    std::string script = R"js((() => {
  if (window.__ORVANE__ || location.origin !== "app://localhost" || window.top !== window) return;
  const token = ")js";
    script += token;
    script += R"js(";
  const send = window.fetch.bind(window);
  const listeners = new Map();
  const bridge = {
    async invoke(name, args) {
      const response = await send("ipc://localhost/" + encodeURIComponent(name), {
        __proto__: null,
        method: "POST",
        headers: { __proto__: null, "Content-Type": "application/json", ")js";
    script += bridge_token_header;
    script += R"js(": token },
        body: JSON.stringify(args ?? {}),
      });
      const text = await response.text();
      if (response.status === 200) return text ? JSON.parse(text) : null;
      if (response.status === 400) throw JSON.parse(text);
      throw text ? JSON.parse(text) : `Command ${name} failed with status ${response.status}`;
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return () => listeners.get(event)?.delete(handler);
    },
    receive(message) {
      for (const handler of [...(listeners.get(message?.event) ?? [])]) {
        try { handler(message.payload); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, "__ORVANE__", { value: bridge, enumerable: false });
})();)js";
    return script;
}

} // namespace orvane_desktop::shell

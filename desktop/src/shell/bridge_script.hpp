#pragma once

namespace orvane_desktop::shell {

/// Defines `window.__ORVANE__` in the launcher's own pages: `invoke` posts a call to the `ipc:`
/// scheme, `listen` subscribes to events, and `receive` is what the native side runs to deliver
/// an event (the page's bridge may wrap it to route channel messages).
inline constexpr char bridge_script[] = R"js((() => {
  if (window.__ORVANE__ || location.origin !== "app://localhost") return;
  const listeners = new Map();
  const bridge = {
    async invoke(name, args) {
      const response = await fetch("ipc://localhost/" + encodeURIComponent(name), {
        method: "POST",
        headers: { "Content-Type": "application/json" },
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

} // namespace orvane_desktop::shell

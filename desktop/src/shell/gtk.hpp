#pragma once

// What the shell's own files share of GTK and WebKit; nothing outside shell/ includes this.

#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace orvane_desktop::shell {

struct Shell::Gtk {
    WebKitWebContext* context = nullptr; // the launcher pages' context
    std::map<WebKitWebView*, std::uint64_t> views;
    std::map<std::string, AppIndicator*> trays;
    std::string tray_icon_folder;
    bool sandbox = false;
};

/// A function pointer as GLib's signal callback type (G_CALLBACK, without the macro's trouble
/// with commas in a lambda's body).
template <class Function>
GCallback to_callback(Function function) {
    return reinterpret_cast<GCallback>(function);
}

/// Lets `view` load pages whose certificate chains to the authority in `pem` (a test build's
/// stand-in services).
void trust_test_authority(WebKitWebView* view, const std::filesystem::path& pem);
/// Sends the HTTPS requests of the pages that keep their data in `data` through the proxy that
/// `HTTPS_PROXY` names, as the core's own requests go; without the variable the system's settings
/// stand.
void use_environment_proxy(WebKitWebsiteDataManager* data);

/// The GLib error as an `Error`, and frees it.
[[noreturn]] void throw_gerror(const std::string& message, GError* error);

} // namespace orvane_desktop::shell

#pragma once

#include "shell/shell.hpp"
#include "support/json.hpp"

#include <span>
#include <string>
#include <vector>

namespace orvane_desktop {

/// The application as it is compiled in: identity, windows, page policy, plugins, grants and
/// the front end's files. Immutable once built.
struct Context {
    std::string product_name;
    std::string version;
    std::string identifier;
    /// The configured windows, in order; the shell opens none of them by itself.
    std::vector<shell::WindowConfig> windows;
    /// The content-security policy of the launcher's pages.
    std::string policy;
    /// Plugin configuration by name; "updater" is present only when updates are signed.
    orvane::json::Object plugins;
    /// Which platform operations each window may call.
    std::vector<shell::Grant> grants;
    /// The 32 × 32 application icon as RGBA pixels.
    std::string icon;
    std::span<const shell::EmbeddedFile> files;
};

Context build_context(std::span<const shell::EmbeddedFile> files);

} // namespace orvane_desktop

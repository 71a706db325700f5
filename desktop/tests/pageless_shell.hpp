#pragma once

#include "shell/shell.hpp"

#include <filesystem>
#include <utility>

namespace orvane_desktop {

/// The options of a shell that serves no front end, for tests that need its windows, channels
/// or states but no page; the web views keep their data in `storage`.
inline shell::ShellOptions pageless_shell(std::filesystem::path storage) {
    return {.product_name = "Project Orvane",
            .identifier = "app.orvane.tests",
            .storage = std::move(storage),
            .files = shell::AppFiles({}, "")};
}

} // namespace orvane_desktop

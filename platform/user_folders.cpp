#include "platform/user_folders.hpp"

#include "platform/build_settings.hpp"
#include "support/error.hpp"

#include <glib.h>

#include <cstdlib>
#include <optional>

namespace orvane::platform {

namespace {

namespace fs = std::filesystem;

/// An absolute folder named by an environment variable; a relative one is ignored, as the XDG
/// base directory rules ask.
std::optional<fs::path> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

/// `HOME`, or the account's home when it is unset; nothing when neither is an absolute folder.
std::optional<fs::path> find_home() {
    if (auto home = absolute_variable("HOME")) return home;
    fs::path home(g_get_home_dir());
    if (!home.is_absolute()) return std::nullopt;
    return home;
}

} // namespace

fs::path home_folder() {
    if (auto home = find_home()) return *home;
    throw Error("Could not find the user's home folder");
}

fs::path data_home() {
    return absolute_variable("XDG_DATA_HOME").value_or(home_folder() / ".local/share");
}

fs::path data_folder() {
    return data_home() / std::string(build::application_id());
}

std::optional<fs::path> downloads_folder() {
    // GLib reads `user-dirs.dirs` of the XDG configuration folder.
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder != nullptr && fs::path(folder).is_absolute()) return fs::path(folder);
    if (auto home = find_home()) return *home / "Downloads";
    return std::nullopt;
}

} // namespace orvane::platform

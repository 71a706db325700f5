/*
 * Redirects the home and XDG variables on the first call; later calls just return the same path.
 */
#include "tests/testing/user_folders.hpp"

#include "tests/testing/temp_dir.hpp"

#include <cstdlib>

namespace orvane::testing {

const std::filesystem::path& private_user_folders() {
    static const auto home = [] {
        // Static so that the folder outlives this lambda; a plain local would be deleted on
        // return, leaving the variables pointing nowhere.
        static TempDir folder;
        const auto set = [&](const char* name, const char* below) {
            const auto path = folder / below;
            std::filesystem::create_directories(path);
            ::setenv(name, path.c_str(), 1);
        };
        set("HOME", "home");
        set("XDG_DATA_HOME", "home/.local/share");
        set("XDG_CONFIG_HOME", "home/.config");
        set("XDG_CACHE_HOME", "home/.cache");
        return folder.path() / "home";
    }();
    return home;
}

} // namespace orvane::testing

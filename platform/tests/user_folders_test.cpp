/*
 * Checks how the environment decides the home, data and downloads folders. The data test changes
 * variables in its own process, while each downloads case runs in a child that writes a temporary
 * `user-dirs.dirs`, sets its own environment and reports through its exit code.
 */
#include "platform/build_settings.hpp"
#include "platform/user_folders.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using orvane::testing::TempDir;
using orvane::testing::write_file;

TEST(UserFolders, DataFolderFollowsTheXdgBaseDirectoryRules) {
    ::setenv("HOME", "/home/player", 1);
    // A relative value and an empty one both count as unset, so both rows expect the folder below
    // `HOME`.
    const std::pair<const char*, const char*> cases[] = {
        {"/xdg/data", "/xdg/data"},
        {"relative/data", "/home/player/.local/share"},
        {"", "/home/player/.local/share"},
    };
    for (const auto& [variable, base] : cases) {
        ::setenv("XDG_DATA_HOME", variable, 1);
        EXPECT_EQ(data_folder(), std::filesystem::path(base) / std::string(build::application_id()))
            << variable;
    }
    EXPECT_EQ(home_folder(), "/home/player");
}

// GLib settles the home and the user directories once in a process, so each case runs in a
// fresh one.
TEST(UserFolders, DownloadsAreTheConfiguredFolderTheHomesOrNone) {
    // This style runs the test binary anew for each child, so folders that GLib has already cached
    // in this process cannot reach it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* home;
        const char* user_dirs;
        std::optional<fs::path> downloads;
    };
    // In the second row the configured folder wins although `HOME` is unusable; in the third
    // neither source gives an absolute path.
    const Case cases[] = {
        {"/home/player", "", "/home/player/Downloads"},
        {"relative", "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n", "/srv/downloads"},
        {"relative", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The inner block ends before `std::exit`, which does not unwind the stack, so `config` is
        // still destroyed.
        EXPECT_EXIT(
            {
                bool expected = false;
                {
                    const TempDir config;
                    write_file(config / "user-dirs.dirs", c.user_dirs);
                    ::setenv("HOME", c.home, 1);
                    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
                    expected = downloads_folder() == c.downloads;
                }
                std::exit(expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.home << " " << c.user_dirs;
    }
}

} // namespace
} // namespace orvane::platform

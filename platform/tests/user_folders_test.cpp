#include "platform/build_settings.hpp"
#include "platform/user_folders.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane::platform {
namespace {

TEST(UserFolders, DataFolderFollowsTheXdgBaseDirectoryRules) {
    ::setenv("HOME", "/home/player", 1);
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

} // namespace
} // namespace orvane::platform

// The platform operations that the compiled-in context grants each launcher window.

#include "app/context.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ranges>

namespace orvane_desktop {
namespace {

TEST(ContextGrants, LetTheMainWindowOpenFilesAndHttpsLinksAndMoveItselfAndNothingElse) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const auto context = build_context({});
    orvane::testing::TempDir data;
    auto options = pageless_shell(data / "webview");
    options.grants = context.grants;
    const shell::Shell shell(std::move(options));

    struct Case {
        const char* command;
        const char* window;
        bool allowed;
    };
    for (const auto& [command, window, allowed] : {
             Case{"shell.open_dialog", "main", true},
             Case{"shell.open_url", "main", true},
             Case{"shell.window_minimize", "main", true},
             Case{"shell.window_toggle_maximize", "main", true},
             Case{"shell.window_close", "main", true},
             Case{"shell.window_start_dragging", "main", true},
             // No message, ask, confirm or save dialog, no title change.
             Case{"shell.save_dialog", "main", false},
             Case{"shell.message_dialog", "main", false},
             Case{"shell.window_set_title", "main", false},
             // A detached log window moves and closes through the launcher's own commands only.
             Case{"shell.open_dialog", "logs-0b8f6f0e", false},
             Case{"shell.open_url", "logs-0b8f6f0e", false},
             Case{"shell.window_minimize", "logs-0b8f6f0e", false},
             Case{"shell.window_start_dragging", "logs-0b8f6f0e", false},
         }) {
        EXPECT_EQ(shell.allowed(command, window), allowed) << command << " from " << window;
    }
    const auto opener = std::ranges::find(context.grants, "shell.open_url", &shell::Grant::command);
    ASSERT_NE(opener, context.grants.end());
    EXPECT_EQ(opener->schemes, std::vector<std::string>{"https"});
}

} // namespace
} // namespace orvane_desktop

// The platform operations that the compiled-in context grants each launcher window.

#include "app/context.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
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

    const auto expect_grants = [&](const char* window, std::initializer_list<const char*> commands,
                                   bool allowed) {
        for (const auto* command : commands)
            EXPECT_EQ(shell.allowed(command, window), allowed) << command << " from " << window;
    };
    expect_grants("main",
                  {"shell.open_dialog", "shell.open_url", "shell.window_minimize",
                   "shell.window_toggle_maximize", "shell.window_close",
                   "shell.window_start_dragging"},
                  true);
    // No message, ask, confirm or save dialog, no title change.
    expect_grants("main", {"shell.save_dialog", "shell.message_dialog", "shell.window_set_title"},
                  false);
    // A detached log window moves and closes through the launcher's own commands only.
    expect_grants("logs-0b8f6f0e",
                  {"shell.open_dialog", "shell.open_url", "shell.window_minimize",
                   "shell.window_start_dragging"},
                  false);
    const auto opener = std::ranges::find(context.grants, "shell.open_url", &shell::Grant::command);
    ASSERT_NE(opener, context.grants.end());
    EXPECT_EQ(opener->schemes, std::vector<std::string>{"https"});
}

} // namespace
} // namespace orvane_desktop

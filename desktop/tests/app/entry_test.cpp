// Opening the windows from the start-up update's thread when the event loop cannot take it.

#include "app/entry.hpp"
#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_desktop {
namespace {

using orvane::testing::FailsWith;

TEST(StartUpWindows, WorkForTheMainThreadFailsWithTheReasonTheLoopCannotTakeIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    orvane::testing::TempDir data;
    // Its own process, where the event loop never ran.
    EXPECT_EXIT(
        {
            shell::Shell shell(pageless_shell(data.path() / "webview"));
            open_launcher_windows_later(shell, Context{});
        },
        ::testing::ExitedWithCode(1),
        "Could not open Project Orvane: The event loop has not started yet\n");

    shell::Shell shell(pageless_shell(data.path() / "webview"));
    testing::run_until(
        shell, [] {}, [] { return true; });
    EXPECT_THAT([&] { shell.schedule([] {}); }, FailsWith("The launcher is closing"));
}

} // namespace
} // namespace orvane_desktop

// Opening the core on the data directory, the windows from the start-up update's thread when the
// event loop cannot take it, and the end of a run.

#include "app/entry.hpp"
#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "launcher/launcher.hpp"
#include "tests/testing/environment.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_desktop {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::ScopedVariable;

TEST(OpeningTheCore, StartsOnARelativeDataDirectoryThatDoesNotExistYetAndNamesOneItCannotOpen) {
    orvane::testing::private_user_folders();
    const orvane::testing::TempDir work;
    const orvane::testing::WorkingFolder inside(work.path());
    const Context context{.identifier = "app.orvane.tests"};
    for (int start = 1; start <= 2; ++start) {
        const ScopedVariable data("ORVANE_DATA_DIR", "a/b/c");
        const auto root = open_core(context).get()->root();
        EXPECT_EQ(root, fs::canonical(work / "a/b/c")) << start;
    }
    orvane::testing::write_file(work / "file", "");
    const ScopedVariable blocked("ORVANE_DATA_DIR", "file/data");
    EXPECT_THAT([&] { open_core(context).get(); },
                FailsWith("Could not open the data directory " + (work / "file/data").string() +
                          ": Not a directory"));
}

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

// Work that outlasted the wind-down still reaches the shell and the commands: a run that leaves
// with such work, a failed restart included, must end the process without returning from `main`.
TEST(LeavingARun, EndsTheProcessAtOnceWhenWorkStillRunsAndReturnsOnlyWhenNoneDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::optional<fs::path> missing_program = "/nonexistent/orvane-desktop";
    const struct {
        bool settled;
        std::optional<fs::path> restart_into;
        int exit_code; // a run that returns `code` exits here with 10 + `code`
        const char* printed;
    } cases[] = {
        {true, std::nullopt, 10 + 3, "^$"},
        {false, std::nullopt, 3, "^Project Orvane closed before its last work had ended\n$"},
        {true, missing_program, 10 + 1,
         "^Could not restart Project Orvane: No such file or directory\n$"},
        {false, missing_program, 1,
         "^Could not restart Project Orvane: No such file or directory\n"
         "Project Orvane closed before its last work had ended\n$"},
    };
    for (const auto& [settled, restart_into, exit_code, printed] : cases) {
        EXPECT_EXIT(
            {
                std::optional<shell::Shell> no_shell;
                std::exit(10 + leave_run(no_shell, settled, 3, restart_into));
            },
            ::testing::ExitedWithCode(exit_code), printed)
            << "settled " << settled << ", restart " << restart_into.value_or("none");
    }
}

} // namespace
} // namespace orvane_desktop

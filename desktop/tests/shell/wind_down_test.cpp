// The end of the application: after its event loop, the windows go and the work still running
// is waited for, within a limit, before the shell itself goes.

#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <future>
#include <latch>

namespace orvane_desktop::shell {
namespace {

using namespace std::chrono_literals;

class WindDown : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        shell.emplace(pageless_shell(data / "webview"));
    }

    /// Runs the event loop once, with `ready`, and lets it end.
    void run_briefly(const std::function<void()>& ready) {
        testing::run_until(*shell, ready, [] { return true; });
    }

    bool wind_down(std::chrono::milliseconds limit) {
        return shell->wind_down([this] { return pool.wait_idle(20ms); }, limit);
    }

    orvane::testing::TempDir data;
    std::optional<Shell> shell;
    // Declared last, so destroyed first: the work ends before the shell it reaches.
    orvane::TaskPool pool;
};

TEST_F(WindDown, ClosesEveryWindowAndWaitsForTheWorkThatWaitedOnOne) {
    std::promise<void> gone;
    run_briefly([&] {
        auto& window = shell->build_foreign({.label = "main", .url = "about:blank"},
                                            {.allow_navigation = [](auto) { return true; }});
        window.on_event([&](WindowEvent event) {
            if (event == WindowEvent::destroyed) gone.set_value();
        });
        // As a sign-in waits for its window.
        pool.submit([closed = gone.get_future().share()] { closed.wait(); });
    });
    ASSERT_EQ(shell->labels(), std::vector<std::string>{"main"}) << "the loop's end closes none";
    EXPECT_FALSE(pool.wait_idle(0ms));

    EXPECT_TRUE(wind_down(testing::loaded_machine_limit));
    EXPECT_TRUE(shell->labels().empty());
}

TEST_F(WindDown, GivesUpOnWorkThatOutlastsItsLimit) {
    std::latch release(1);
    run_briefly([&] { pool.submit([&] { release.wait(); }); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(wind_down(300ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    release.count_down();
    EXPECT_TRUE(pool.wait_idle(testing::loaded_machine_limit));
}

} // namespace
} // namespace orvane_desktop::shell

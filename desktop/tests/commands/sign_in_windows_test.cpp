// The sign-in windows of the account commands: each attempt's end closes its own window alone.

#include "app/sign_in.hpp"
#include "commands/accounts.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/tests/commands/microsoft_launcher.hpp"
#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "support/task_pool.hpp"

#include <gmock/gmock.h>

#include <future>

namespace orvane_desktop {
namespace {

struct SignInWindows : ::testing::Test, MicrosoftLauncher {
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        shell.emplace(pageless_shell(data / "webview"));
        // The loop goes on with no window open, as beside the launcher's own windows.
        shell->on_last_window_closed = [] { return true; };
        shell->states().add(launcher);
        commands.emplace(pool, shell->states());
        add_account_commands(*commands, *shell);
    }

    /// Calls `name` as the main window's page does; the answer comes to the future.
    std::shared_future<shell::Answer> call(const std::string& name) {
        auto promise = std::make_shared<std::promise<shell::Answer>>();
        std::shared_future<shell::Answer> answer = promise->get_future();
        commands->dispatch(Call{name, orvane::json::Object(), Caller{"main", 1},
                                shell::Reply([promise](shell::Answer given) {
                                    promise->set_value(std::move(given));
                                })});
        return answer;
    }

    /// The labels of the open sign-in windows of the current attempt (on the main thread).
    std::vector<std::string> sign_in_labels() const {
        std::vector<std::string> found;
        for (const auto& label : shell->labels()) {
            if (label.starts_with(sign_in::label_prefix(*launcher->sign_in_attempt())))
                found.push_back(label);
        }
        return found;
    }

    std::optional<shell::Shell> shell;
    orvane::TaskPool pool;
    std::optional<Commands> commands;
};

bool answered(const std::shared_future<shell::Answer>& answer) {
    return answer.valid() && answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A sign-out drops the pending sign-in without a new attempt number, so the next sign-in's
// window shares the first one's label prefix.
TEST_F(SignInWindows, TheEndOfOneSignInClosesItsOwnWindowAndNotTheNextOnesOfTheSameAttempt) {
    std::shared_future<shell::Answer> first, second, signed_out, cancelled;
    std::string first_window;
    bool queue_passed = false;
    std::optional<bool> second_open_after_first_ended;
    std::optional<bool> second_answered_after_first_ended;
    enum { first_open, second_open, first_ended, queue_drained, second_ended } step = first_open;
    testing::run_until(
        *shell, [&] { first = call("begin_sign_in"); },
        [&] {
            const auto windows = sign_in_labels();
            switch (step) {
            case first_open:
                if (windows.size() != 1) return false;
                first_window = windows[0];
                signed_out = call("sign_out");
                step = second_open;
                return false;
            case second_open:
                if (answered(signed_out) && !second.valid()) second = call("begin_sign_in");
                if (windows.size() != 2) return false;
                shell->find(first_window)->close(); // as the player's close button
                step = first_ended;
                return false;
            case first_ended:
                if (!answered(first)) return false;
                // Whatever the first sign-in's end asked of the main thread is queued by now.
                shell->post([&] { queue_passed = true; });
                step = queue_drained;
                return false;
            case queue_drained:
                if (!queue_passed) return false;
                second_open_after_first_ended = windows.size() == 1 && windows[0] != first_window;
                second_answered_after_first_ended = answered(second);
                cancelled = call("cancel_sign_in");
                step = second_ended;
                return false;
            case second_ended: return answered(second) && answered(cancelled);
            }
            return true;
        });
    ASSERT_EQ(step, second_ended) << "the sign-ins did not get that far";
    EXPECT_TRUE(first.get().value.is_null()) << "the first sign-in ends as cancelled";
    EXPECT_EQ(second_open_after_first_ended, true);
    EXPECT_EQ(second_answered_after_first_ended, false);
    EXPECT_TRUE(second.get().ok);
    EXPECT_TRUE(second.get().value.is_null());
}

} // namespace
} // namespace orvane_desktop

// The account commands wake the social heartbeat, and its pass revokes the backend session of
// an account that stopped being selected: accounts signed in through the Microsoft stand-in,
// sessions opened at the makers' stand-in with the game tokens those services issued.

#include "app/entry.hpp"
#include "app/presence.hpp"
#include "commands/accounts.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/tests/commands/microsoft_launcher.hpp"
#include "desktop/tests/commands/page_calls.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "support/task_pool.hpp"
#include "tests/standins/makers.hpp"

#include <gmock/gmock.h>

#include <future>
#include <thread>

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
namespace json = orvane::json;
namespace core = orvane_core;

class AccountPresence : public ::testing::Test, protected MicrosoftLauncher {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        makers.trust(microsoft);
        steve = microsoft.add_player({.name = "Steve"});
        alex = microsoft.add_player({.name = "Alex"});
        orvane::standins::sign_in(*launcher, microsoft, "Steve");
        orvane::standins::sign_in(*launcher, microsoft, "Alex");

        shell.emplace(pageless_shell(data / "webview"));
        shell->states().add(launcher);
        shell->states().add(presence);
        // Only a wake starts a pass within the test.
        heartbeat.emplace(launcher, presence, std::chrono::hours(1));
        commands.emplace(pool, shell->states());
        add_account_commands(*commands, *shell);
        page.emplace(*commands);
    }
    void TearDown() override {
        if (heartbeat) heartbeat->stop();
    }

    /// Waits until the backend holds one session for each of `players`, and no other.
    void until_sessions_of(std::vector<std::string> players) {
        std::vector<orvane::Uuid> expected;
        for (const auto& player : players) expected.push_back(*orvane::parse_uuid_any_form(player));
        std::ranges::sort(expected);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (makers.session_players() != expected &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(makers.session_players(), expected);
    }
    std::size_t revocations() const {
        return std::ranges::count(makers.log(), std::string("DELETE /api/v1/session"));
    }

    orvane::standins::MakersService makers{services};
    std::optional<shell::Shell> shell;
    std::shared_ptr<presence::Presence> presence = std::make_shared<presence::Presence>();
    std::optional<presence::Heartbeat> heartbeat;
    orvane::TaskPool pool;
    std::optional<Commands> commands;
    std::optional<PageCalls> page;
    std::string alex, steve;
};

TEST_F(AccountPresence, SwitchingRemovingOrSigningOutRevokesTheOldAccountsBackendSession) {
    presence->wake();
    until_sessions_of({alex});

    page->ok("select_account", {{"uuid", steve}});
    until_sessions_of({steve});
    EXPECT_EQ(revocations(), 1u);

    page->ok("sign_out");
    until_sessions_of({});
    EXPECT_EQ(revocations(), 2u);

    orvane::standins::sign_in(*launcher, microsoft, "Steve");
    presence->wake();
    until_sessions_of({steve});
    page->ok("remove_account", {{"uuid", steve}});
    until_sessions_of({});
    EXPECT_EQ(revocations(), 3u);
}

TEST_F(AccountPresence, AnExitAbandonsAPassThatWaitsOnTheBackendAndSendsNothingMore) {
    heartbeat->stop();
    heartbeat.reset();
    const auto beating = std::make_shared<presence::Heartbeat>(launcher, presence, 1h);
    shell->states().add(beating);
    // Far beyond the pass's own request limit: only abandoning the request ends the wait early.
    makers.fail_next("/api/v1/online", {.body = "3", .delay = 60s});
    presence->wake();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (makers.log().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_THAT(makers.log(), ::testing::ElementsAre("GET /api/v1/online"));

    const auto started = std::chrono::steady_clock::now();
    put_in_order_before_exit(*shell);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_THAT(makers.log(), ::testing::ElementsAre("GET /api/v1/online"))
        << "no session is opened and no presence sent once the launcher closes";
    EXPECT_TRUE(makers.session_players().empty());
}

} // namespace
} // namespace orvane_desktop

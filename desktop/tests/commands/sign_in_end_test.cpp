// The end of a sign-in attempt after its window: the sentence of a failed finish, the heartbeat
// wake for an added account, and a cancel that overtakes either.

#include "auth/failure.hpp"
#include "auth/microsoft.hpp"
#include "commands/accounts.hpp"
#include "desktop/tests/commands/microsoft_launcher.hpp"

#include <gmock/gmock.h>

namespace orvane_desktop {
namespace {

namespace core = orvane_core;
using core::auth::AuthView;

struct SignIn : MicrosoftLauncher {
    int wakes = 0;

    SignIn() {
        microsoft.add_player({.name = "Alex"});
        microsoft.at_keyboard("Alex");
    }
    std::uint64_t attempt() const { return *launcher->sign_in_attempt(); }
    std::string begin() {
        return launcher->accounts().with([&](core::auth::accounts::Accounts& accounts) {
            return accounts.begin(core::auth::Microsoft(launcher->network()), attempt());
        });
    }
    /// Begins attempt `attempt()` and follows its page to the login redirect.
    std::string redirect() { return microsoft.open_sign_in_page(begin()); }
    std::optional<AuthView> end(SignInStage stage) {
        return end_sign_in(*launcher, attempt(), std::move(stage), [this] { ++wakes; });
    }
};

TEST(SignInEnd, AFailedFinishRejectsWithTheSignInFailuresSentenceAsKindOther) {
    SignIn s;
    const auto redirect = s.redirect();
    s.services.untrusted("login.live.com");
    const auto stage = finish_sign_in(*s.launcher, s.attempt(), redirect);
    ASSERT_TRUE(std::holds_alternative<std::string>(stage));
    EXPECT_EQ(std::get<std::string>(stage),
              "Couldn’t reach the sign-in service. Check your connection.");
    try {
        s.end(stage);
        ADD_FAILURE() << "no rejection";
    } catch (const Rejection& rejection) {
        EXPECT_EQ(orvane::json::write(rejection.answer()),
                  R"({"kind":"other","message":"Couldn’t reach the sign-in service. Check your )"
                  R"(connection.","retry_after_seconds":null})");
    }
    EXPECT_EQ(s.wakes, 0);
    EXPECT_NO_THROW(s.begin()) << "the failed attempt left no pending sign-in";
}

TEST(SignInEnd, AnAddedAccountWakesTheHeartbeatEvenWhenACancelOvertakesTheAnswer) {
    SignIn s;
    const auto stage = finish_sign_in(*s.launcher, s.attempt(), s.redirect());
    ASSERT_TRUE(std::holds_alternative<AuthView>(stage));
    EXPECT_TRUE(s.end(stage)) << "a finished sign-in answers its account";
    EXPECT_EQ(s.wakes, 1);

    // The account was added; the player cancelled before the answer came back.
    s.launcher->sign_in_attempt()->fetch_add(1);
    EXPECT_FALSE(end_sign_in(*s.launcher, s.attempt() - 1, stage, [&] { ++s.wakes; }));
    EXPECT_EQ(s.wakes, 2);

    EXPECT_FALSE(s.end(SignInCancelled{}));
    EXPECT_THROW(s.end(std::string("Microsoft sign-in timed out; try again")), Rejection);
    EXPECT_EQ(s.wakes, 2) << "only an added account wakes the heartbeat";
}

} // namespace
} // namespace orvane_desktop

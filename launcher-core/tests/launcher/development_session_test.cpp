// The facade's development session for the selected account of a real catalogue: accounts
// signed in through the Microsoft stand-in, sessions granted by the makers' stand-in.

#include "launcher/launcher.hpp"
#include "support/uuid.hpp"
#include "tests/standins/makers.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin_game_version.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core {
namespace {

using orvane::testing::FailsWith;
using ::testing::ElementsAre;

constexpr auto post = "POST /development/session";

struct Catalogue {
    orvane::standins::StandIn services;
    orvane::standins::MicrosoftServices microsoft{services};
    orvane::standins::MakersService makers{services};
    orvane::testing::TempDir data;
    net::Connection connection{services.authority_pem(), services.proxy()};
    // Kept as a member so that a test can pass the same saved sign-ins to restart, or a new vault
    // to lose them.
    auth::accounts::StoreFor vault = orvane::standins::memory_vault();
    std::shared_ptr<Launcher> launcher = Launcher::open(data.path(), connection, vault);
    std::string alex = microsoft.add_player({.name = "Alex"});
    std::string steve = microsoft.add_player({.name = "Steve"});

    Catalogue() {
        makers.trust(microsoft);
        for (const auto& id : {alex, steve}) makers.development(*orvane::parse_uuid_any_form(id));
    }
    /// The launcher started again on the same data directory, with `vault` as its saved
    /// sign-ins: the selected account keeps its profile but holds no live session.
    void restart(auth::accounts::StoreFor saved) {
        // The old launcher has to go first. A plain assignment would open the new one while the
        // old still holds the directory, and a second opener is refused.
        launcher.reset();
        launcher = Launcher::open(data.path(), connection, std::move(saved));
    }
    auth::AuthView state() {
        return launcher->accounts().with([](auth::accounts::Accounts& a) { return a.state(); });
    }
};

TEST(DevelopmentSession, IsForTheSelectedAccountAndEndsWithItsSelection) {
    Catalogue c;
    // With nobody selected the answer is empty, not an error, and the empty log shows that no
    // request was sent.
    EXPECT_FALSE(c.launcher->development_session()) << "no account selected";
    EXPECT_TRUE(c.makers.log().empty());

    orvane::standins::sign_in(*c.launcher, c.microsoft, "Steve");
    // The later sign-in becomes the selected account, so the first session is expected for Alex.
    orvane::standins::sign_in(*c.launcher, c.microsoft, "Alex");
    const auto first = c.launcher->development_session();
    ASSERT_TRUE(first);
    // Both sides are parsed, so a UUID written with and without dashes compares equal.
    EXPECT_EQ(orvane::parse_uuid_any_form(first->account), orvane::parse_uuid_any_form(c.alex));

    // Switching the selection must not hand out the session granted for Alex; the next call yields
    // Steve's account and a different token.
    c.launcher->accounts().with([&](auth::accounts::Accounts& accounts) {
        accounts.select(auth::Microsoft(c.launcher->network()), c.steve);
    });
    const auto second = c.launcher->development_session();
    ASSERT_TRUE(second);
    EXPECT_EQ(orvane::parse_uuid_any_form(second->account), orvane::parse_uuid_any_form(c.steve));
    EXPECT_NE(second->token, first->token);

    c.launcher->accounts().with([](auth::accounts::Accounts& accounts) { accounts.sign_out(); });
    EXPECT_FALSE(c.launcher->development_session());
    // Two grants, two requests: the calls without a selected account added none. Alex is not used
    // in place of the signed-out Steve.
    EXPECT_THAT(c.makers.log(), ElementsAre(post, post));
}

TEST(DevelopmentSession, ASelectedProfileWithoutALiveSessionUsesItsSavedSignInOrFails) {
    Catalogue c;
    orvane::standins::sign_in(*c.launcher, c.microsoft, "Alex");

    // The same vault is passed again, so the sign-in survives the restart although the live
    // session does not.
    c.restart(c.vault);
    ASSERT_TRUE(c.state().profile);
    EXPECT_FALSE(c.state().account) << "no live session yet";
    const auto restored = c.launcher->development_session();
    ASSERT_TRUE(restored) << "the saved sign-in is loaded and renewed for the request";
    EXPECT_EQ(orvane::parse_uuid_any_form(restored->account), orvane::parse_uuid_any_form(c.alex));

    // A new, empty vault: the profile comes back from the data directory, but nothing can renew
    // it. Unlike having no selection, this is an error.
    c.restart(orvane::standins::memory_vault());
    ASSERT_TRUE(c.state().profile);
    EXPECT_THAT([&] { c.launcher->development_session(); },
                FailsWith("Sign in before launching Minecraft"));
    // The single entry belongs to the restored session above.
    EXPECT_THAT(c.makers.log(), ElementsAre(post)) << "nothing is asked without a sign-in";
}

} // namespace
} // namespace orvane_core

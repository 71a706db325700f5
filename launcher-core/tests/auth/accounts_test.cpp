/*
 * Runs account sign-in, restoring, switching, removal and appearance changes end to end against
 * simulated Microsoft, Xbox and Minecraft services, with credentials kept in an in-memory vault.
 * Each test builds its own `Services`, whose network reaches those services through a proxy, and
 * drives `Accounts` through the same `begin` and `finish` pair as the sign-in window. Opening
 * `Accounts` again over the same data directory and vault plays the part of a launcher restart, so
 * the tests can tell what was persisted from what was only held in memory. Failures are provoked
 * by queuing replies, locking the vault or damaging files, and are checked by their exact message
 * and, where it matters, their kind. The wardrobe tests reuse the same setup for skins, capes and
 * player lookups.
 */
#include "auth/accounts.hpp"
#include "auth/failure.hpp"
#include "support/base64.hpp"
#include "support/guarded.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <map>

namespace orvane_core::auth::accounts {
namespace {

using failure::AuthFailure;
using failure::Kind;
using orvane::standins::MicrosoftServices;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;

/// A credential vault in memory, shared by every catalogue a test opens.
class MemoryVault {
public:
    // One named entry of the vault. The interface's methods are const, yet they can change the map
    // because it is reached through a shared pointer; two stores with the same key therefore see
    // each other's writes at once.
    class Store final : public credentials::CredentialStore {
    public:
        Store(std::shared_ptr<orvane::Guarded<std::map<std::string, std::string>>> secrets,
              std::string key)
            : secrets_(std::move(secrets)), key_(std::move(key)) {}
        // Copies the value out while the lock is held, so the result stays valid after another
        // store overwrites or erases the entry. An absent key gives nothing rather than an error.
        std::optional<std::string> read() const override {
            auto secrets = secrets_->lock();
            const auto found = secrets->find(key_);
            if (found == secrets->end()) return std::nullopt;
            return found->second;
        }
        // An entry named "locked" acts as the switch for refusing writes. It is looked up under
        // the same lock as the assignment, and the throw comes before the map is touched, so a
        // refused write leaves the old secret in place.
        void write(std::string_view secret) const override {
            auto secrets = secrets_->lock();
            if (secrets->contains("locked")) throw orvane::Error("The vault is locked");
            (*secrets)[key_] = std::string(secret);
        }
        // Ignores the "locked" entry, so deleting works even while writes are refused. Erasing a
        // key that isn't there does nothing.
        void remove() const override { secrets_->lock()->erase(key_); }

    private:
        std::shared_ptr<orvane::Guarded<std::map<std::string, std::string>>> secrets_;
        std::string key_;
    };

    // The returned factory captures the shared pointer by value and so co-owns the map: stores
    // made from it keep working even if the `MemoryVault` itself is gone.
    StoreFor stores() const {
        return [secrets = secrets_](const std::string& key) {
            return std::make_shared<const Store>(secrets, key);
        };
    }
    // Reads through a fresh `Store`, so a test sees exactly what `Accounts` would read under that
    // key.
    std::optional<std::string> secret(const std::string& key) const {
        return Store(secrets_, key).read();
    }
    /// Every later write fails, as a vault that refuses access.
    void lock() { put("locked", ""); }
    // Goes through `Store::write`, so it throws too once `lock` has been called. Tests have to
    // plant their entries before locking; `lock` itself succeeds the first time because its marker
    // isn't there yet.
    void put(const std::string& key, const std::string& secret) {
        Store(secrets_, key).write(secret);
    }

private:
    std::shared_ptr<orvane::Guarded<std::map<std::string, std::string>>> secrets_ =
        std::make_shared<orvane::Guarded<std::map<std::string, std::string>>>();
};

// Dereferences the result without checking it, so `id` has to be one that `account_key` accepts,
// such as the ids `add_player` returns.
std::string key_of(const std::string& id) {
    return *account_key(id);
}

// The members build on one another in declaration order: the network needs the authority and proxy
// of `services`, `microsoft` needs the network, and the two keys need `microsoft_services`.
// Reordering them would use members before they are constructed.
struct Services {
    StandIn services;
    MicrosoftServices microsoft_services{services};
    // Trusting the simulated authority's certificate and going through its proxy lets the tested
    // code keep using the real host names, such as login.live.com, without leaving the test. The
    // callback discards the text it is given.
    net::Network network{[](const std::string&) {},
                         net::Connection{services.authority_pem(), services.proxy()}};
    Microsoft microsoft{network};
    TempDir data;
    MemoryVault vault;
    // The xuid is set explicitly because a test compares it with the launched account's, and the
    // cape is there for the wardrobe test to wear. Steve below gets neither, which makes him the
    // player without a published skin.
    std::string alex = key_of(microsoft_services.add_player({.name = "Alex",
                                                             .id = {},
                                                             .xuid = "2535405290870001",
                                                             .has_profile = true,
                                                             .capes = {{"cape-1", "Migrator"}}}));
    std::string steve = key_of(microsoft_services.add_player({.name = "Steve"}));

    // Each call yields a separate `Accounts` with no session in memory, over the same files and
    // vault. Calling it again is how a test restarts the launcher.
    Accounts open() const { return Accounts::open(data.path(), vault.stores()); }

    /// Signs `name` in as the sign-in window would: the page, then its redirect.
    AuthView sign_in(Accounts& accounts, const std::string& name) {
        // Chooses which player answers the next sign-in page, so it has to come before the page is
        // opened.
        microsoft_services.at_keyboard(name);
        // The counter is read once and the same number is handed to `begin` and `finish`. If
        // something raised it in between, `finish` would report the sign-in as cancelled.
        const auto attempt = accounts.sign_in_attempt()->load();
        const auto page = accounts.begin(microsoft, attempt);
        return accounts.finish(microsoft, microsoft_services.open_sign_in_page(page), attempt);
    }
};

// Turns whatever `work` throws into an `AuthFailure`, so that a test can check its kind and retry
// delay as well as its message.
AuthFailure failure_of(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        // Has to be called inside the handler, where the exception being converted is still the
        // current one.
        return AuthFailure::from_current();
    }
    // Marks the test as failed without stopping it; the empty failure returned next then goes
    // through the caller's own expectations.
    ADD_FAILURE() << "no error was thrown";
    return {};
}

// Follows one complete sign-in through to the view, the JSON sent to the interface, the account
// used for launching, the vault entry and the catalogue file.
TEST(Accounts, SignsInThroughMicrosoftXboxAndMinecraft) {
    Services s;
    auto accounts = s.open();
    const auto view = s.sign_in(accounts, "Alex");

    ASSERT_TRUE(view.account);
    EXPECT_EQ(view.account->name, "Alex");
    EXPECT_EQ(view.account->uuid, s.alex);
    EXPECT_EQ(view.profile, view.account);
    EXPECT_TRUE(view.remembered);
    EXPECT_TRUE(view.remember_enabled);
    EXPECT_FALSE(view.notice);
    ASSERT_EQ(view.accounts.size(), 1u);
    EXPECT_FALSE(view.accounts[0].needs_sign_in);
    EXPECT_EQ(view.account->capes.at(0).name, "Migrator");
    // Pins the whole document, including field order, snake_case names and explicit nulls, because
    // the interface reads this form. The cape's address is taken from the view since the simulated
    // service chooses it.
    EXPECT_EQ(orvane::json::write(view),
              R"({"recent_skins":[],"accounts":[{"profile":{"name":"Alex","uuid":")" + s.alex +
                  R"(","skin":null,"capes":[{"id":"cape-1","name":"Migrator","url":")" +
                  view.account->capes[0].url +
                  R"(","active":false}]},"remembered":true,"needs_sign_in":false}],"account":)" +
                  orvane::json::write(*view.account) + R"(,"profile":)" +
                  orvane::json::write(*view.account) +
                  R"(,"remembered":true,"remember_enabled":true,"notice":null})");

    // Asks for the account as a launch would. The token from the sign-in is still fresh, so no
    // refresh may be counted below.
    const auto account = accounts.account(s.microsoft);
    EXPECT_EQ(account.key(), s.alex);
    EXPECT_EQ(account.xuid, "2535405290870001");
    EXPECT_EQ(account.client_id, "00000000402b5328");
    EXPECT_THAT(account.session(), ::testing::StartsWith("token:" + account.access_token + ":"));
    EXPECT_EQ(s.microsoft_services.refreshes(), 0) << "a fresh game token is used as it is";

    // Only the refresh token is kept, and only in the vault.
    const auto saved = orvane::json::parse_value(*s.vault.secret(s.alex));
    // Searches the entire serialized entry rather than one field, so the game token would be found
    // under whatever name it was stored.
    EXPECT_EQ(orvane::json::write_value(saved).find(account.access_token), std::string::npos);
    EXPECT_EQ(saved.at("schema"), 1);
    EXPECT_EQ(saved.at("client_id"), "00000000402b5328");
    // The catalogue is an ordinary file in the data directory, so neither the game token nor the
    // refresh token may appear in it; it holds just the list and the active key.
    const auto catalog = orvane::testing::read_file(s.data / "accounts.json");
    EXPECT_EQ(catalog.find(account.access_token), std::string::npos);
    EXPECT_EQ(catalog.find(std::string(saved.at("refresh_token").as_string())), std::string::npos);
    EXPECT_THAT(catalog, ::testing::StartsWith(R"({"schema":1,"active":")" + s.alex + "\""));
    EXPECT_EQ(accounts.backend_identity(*orvane::parse_uuid(s.alex), false), s.alex);
}

// A refresh token works once, so each restore has to save its successor before the next run. Two
// runs are needed to show this: the second can succeed only with the token that the first one
// saved.
TEST(Accounts, ReopensAndRefreshesFromTheVaultSavingEachRotatedToken) {
    Services s;
    {
        auto accounts = s.open();
        s.sign_in(accounts, "Alex");
    }
    for (int run = 1; run <= 2; ++run) {
        auto accounts = s.open();
        // Before `restore`, the view is built from the catalogue alone: the profile is known and
        // can be shown, but there is no account to launch with.
        const auto before = accounts.state();
        EXPECT_FALSE(before.account) << "no session before the vault is read";
        ASSERT_TRUE(before.profile);
        EXPECT_FALSE(before.accounts.at(0).needs_sign_in);
        // Taken before `restore`, for comparison with the rotated entry afterwards.
        const auto token = s.vault.secret(s.alex);

        const auto restored = accounts.restore(s.microsoft);
        ASSERT_TRUE(restored.account);
        EXPECT_EQ(restored.account->uuid, s.alex);
        // Each reopened run costs exactly one refresh, so the total equals the run number: 1 after
        // the first pass, 2 after the second.
        EXPECT_EQ(s.microsoft_services.refreshes(), run);
        EXPECT_NE(s.vault.secret(s.alex), token) << "the rotated refresh token is saved";
        // The used token no longer works at Microsoft, so the next run needs the new one.
    }
}

// Covers both sources of a session: the one in memory, which has priority, and the vault entry,
// whose profile has to match the key it was stored under.
TEST(Accounts, HoldsItsSessionInsteadOfTheVaultsAndChecksWhoseProfileCameBack) {
    Services s;
    auto accounts = s.open();
    s.sign_in(accounts, "Steve");
    // Kept as a genuine, working credential of another player. Stored under Alex's key later, it
    // signs in successfully, so only the comparison of profiles can reject it.
    const auto steve_secret = *s.vault.secret(s.steve);
    s.sign_in(accounts, "Alex");

    // A held session wins over whatever the vault holds now.
    s.vault.put(s.alex, "not a saved session");
    s.microsoft_services.game_token_lifetime(60);
    EXPECT_TRUE(accounts.restore(s.microsoft).account);

    // A vault entry that signs in someone else is refused.
    s.vault.put(s.alex, steve_secret);
    // A new instance holds no session and is forced to read the vault entry, unlike `accounts`
    // above.
    auto reopened = s.open();
    EXPECT_THAT([&] { reopened.restore(s.microsoft); },
                FailsWith("Saved sign-in belongs to a different account; add this account again"));
    // The mismatch has to be found before the session is adopted; otherwise the launcher would run
    // as Steve under Alex's entry.
    EXPECT_FALSE(reopened.state().account);
}

// A vault entry in a form that isn't supported is reported in the view instead of thrown, so the
// interface can still show the accounts and offer to remove the entry.
TEST(Accounts, AnUnreadableSavedSessionBecomesTheNotice) {
    Services s;
    {
        auto accounts = s.open();
        s.sign_in(accounts, "Alex");
    }
    // The three entries fail for different reasons: no fields at all, a schema other than 1, and a
    // client id other than the launcher's own. All of them lead to the same notice.
    for (const auto* secret :
         {"{}", R"({"schema":2,"client_id":"00000000402b5328","refresh_token":"x"})",
          R"({"schema":1,"client_id":"other","refresh_token":"x"})"}) {
        s.vault.put(s.alex, secret);
        auto accounts = s.open();
        const auto view = accounts.restore(s.microsoft);
        EXPECT_EQ(view.notice,
                  "Saved sign-in is unsupported. Remove saved sign-in and sign in again.")
            << secret;
        EXPECT_FALSE(view.account);
    }
}

// When Microsoft rejects the refresh token for good, keeping it would make every later start fail
// the same way. The vault entry is therefore deleted, while the account stays in the list marked
// as needing sign-in.
TEST(Accounts, ARejectedSessionIsForgottenAndNeedsSigningInAgain) {
    Services s;
    {
        auto accounts = s.open();
        s.sign_in(accounts, "Alex");
    }
    s.microsoft_services.revoke("Alex");
    // Reopened after the revocation so that `restore` has to present the saved refresh token; the
    // earlier instance's session ended with its scope.
    auto accounts = s.open();
    const auto failure = failure_of([&] { accounts.restore(s.microsoft); });
    EXPECT_EQ(failure.kind, Kind::sign_in_required);
    EXPECT_FALSE(s.vault.secret(s.alex));
    const auto view = accounts.state();
    EXPECT_FALSE(view.remembered);
    EXPECT_TRUE(view.accounts.at(0).needs_sign_in);
    EXPECT_THAT([&] { accounts.account(s.network); },
                FailsWith("Sign in before launching Minecraft"));
    // The change also has to reach the file, or the next start would look for a vault entry that
    // no longer exists.
    EXPECT_THAT(orvane::testing::read_file(s.data / "accounts.json"),
                ::testing::HasSubstr(R"("remembered":false)"));
}

// Each case makes one service refuse one request and checks the kind, message and retry delay that
// come out. These refusals are not a verdict on the saved session, so the account has to work
// again right afterwards.
TEST(Accounts, RefusalsOfTheServicesReachTheInterfaceByKind) {
    struct Case {
        const char* host;
        const char* path;
        Reply reply;
        Kind kind;
        std::string message;
        std::optional<std::uint64_t> retry;
    };
    // The header's 30 seconds come back as `retry_after_seconds`; the cases without this header
    // expect no delay.
    auto limited = Reply::refuse(429);
    limited.headers.push_back({"Retry-After", "30"});
    // For Xbox refusals the code in X-Err decides the message. This one has its own text, while
    // the code used for `expired_user` has none and falls back to the general message with the
    // HTTP status.
    auto banned = Reply::refuse(401);
    banned.headers.push_back({"X-Err", "2148916227"});
    auto expired_user = Reply::refuse(401);
    expired_user.headers.push_back({"X-Err", "2148916258"});
    const Case cases[] = {
        {"login.live.com", "/oauth20_token.srf", limited, Kind::rate_limited,
         "Too many sign-in requests. Try again later.", 30},
        {"xsts.auth.xboxlive.com", "/xsts/authorize", Reply::refuse(503), Kind::service,
         "The sign-in service is temporarily unavailable.", std::nullopt},
        {"sisu.xboxlive.com", "/authorize", Reply::refuse(408), Kind::service,
         "The sign-in service is temporarily unavailable.", std::nullopt},
        {"xsts.auth.xboxlive.com", "/xsts/authorize", banned, Kind::other,
         "This Microsoft account is banned from Xbox.", std::nullopt},
        {"xsts.auth.xboxlive.com", "/xsts/authorize", expired_user, Kind::other,
         "Xbox Live security check failed (HTTP 401). Check your account and try again.",
         std::nullopt},
        {"sisu.xboxlive.com", "/authorize", Reply::json(R"({"XErr":2148916233})"), Kind::other,
         "This Microsoft account has no Xbox profile yet. Create one at xbox.com, then try again.",
         std::nullopt},
        {"api.minecraftservices.com", "/authentication/login_with_xbox", Reply::refuse(403),
         Kind::other, "Minecraft sign-in failed (HTTP 403). Check your account and try again.",
         std::nullopt},
        {"api.minecraftservices.com", "/minecraft/profile", Reply::refuse(404), Kind::other,
         "Microsoft did not return a Minecraft profile", std::nullopt},
        {"login.live.com", "/oauth20_token.srf", Reply::refuse(400, R"({"error":"invalid_scope"})"),
         Kind::other, "Microsoft sign-in failed (HTTP 400). Check your account and try again.",
         std::nullopt},
    };
    Services s;
    s.microsoft_services.game_token_lifetime(60); // every request for the account renews it
    auto accounts = s.open();
    s.sign_in(accounts, "Alex");
    for (auto refusal : cases) {
        // The case whose error code is in a JSON body is built as a successful reply, which would
        // not count as a refusal, so its status becomes 401. The loop copies each case because the
        // table is const.
        if (refusal.reply.status == 200) refusal.reply.status = 401;
        // Affects just the next matching request, which is why the second `restore` at the end of
        // the loop gets through.
        s.microsoft_services.fail_next(refusal.host, refusal.path, refusal.reply);
        const auto failure = failure_of([&] { accounts.restore(s.microsoft); });
        EXPECT_EQ(failure.kind, refusal.kind) << refusal.message;
        EXPECT_EQ(failure.message, refusal.message);
        EXPECT_EQ(failure.retry_after_seconds, refusal.retry);
        EXPECT_TRUE(accounts.restore(s.microsoft).account) << "the session survives a refusal";
    }
}

// Walks through the states of a pending sign-in. Only one can be pending at a time, it belongs to
// the attempt number it began with, and `finish`, `cancel` and `sign_out` decide when it is
// dropped.
TEST(Accounts, SignInIsRefusedUnlessItsOwnAttemptFinishesIt) {
    Services s;
    auto accounts = s.open();
    // Shared with `Accounts`: raising it from outside makes attempts begun under a lower number
    // stale without a call into `Accounts`.
    const auto counter = accounts.sign_in_attempt();

    EXPECT_THAT(
        [&] { accounts.finish(s.microsoft, "https://login.live.com/oauth20_desktop.srf", 0); },
        FailsWith("Start sign-in first"));
    const auto page = accounts.begin(s.microsoft, 0);
    EXPECT_THAT(page, ::testing::StartsWith("https://login.live.com/oauth20_authorize.srf?"));
    EXPECT_THAT([&] { accounts.begin(s.microsoft, 0); },
                FailsWith("A sign-in is already in progress"));
    // Switching accounts is refused while a sign-in is pending, before the key is even looked up:
    // Alex isn't in the list at this point, yet the message is about the pending sign-in.
    EXPECT_THAT([&] { accounts.select(s.microsoft, s.alex); },
                FailsWith("Finish or cancel adding an account first"));

    // A cancel raises the counter: the attempt that began is stale.
    s.microsoft_services.at_keyboard("Alex");
    const auto redirect = s.microsoft_services.open_sign_in_page(page);
    // The counter goes from 0 to 1, so the valid redirect for attempt 0 is now refused.
    ++*counter;
    EXPECT_THAT([&] { accounts.finish(s.microsoft, redirect, 0); },
                FailsWith("Sign-in was cancelled"));
    // The stale `finish` did not clear the pending sign-in. Being busy is also checked before the
    // attempt number, so this doesn't report a cancelled sign-in yet.
    EXPECT_THAT([&] { accounts.begin(s.microsoft, 0); },
                FailsWith("A sign-in is already in progress"));
    // Drops the pending sign-in of attempt 0. Now `begin` gets as far as comparing numbers and
    // refuses 0, because the counter stands at 1.
    accounts.cancel(0);
    EXPECT_THAT([&] { accounts.begin(s.microsoft, 0); }, FailsWith("Sign-in was cancelled"));

    // Signing out drops the pending sign-in; its redirect then has nothing to finish.
    const auto dropped = accounts.begin(s.microsoft, 1);
    // No account is signed in here; the call matters for its effect on the pending sign-in of
    // attempt 1.
    accounts.sign_out();
    EXPECT_THAT(
        [&] { accounts.finish(s.microsoft, s.microsoft_services.open_sign_in_page(dropped), 1); },
        FailsWith("Start sign-in first"));

    // The redirect must carry a code and this attempt's state.
    const auto fails = [&](const std::function<std::string(const std::string&)>& answer,
                           const std::string& message) {
        // Loaded anew on each call so that the attempt is current, which leaves the redirect
        // itself as the only possible cause of the failure.
        const auto attempt = counter->load();
        const auto address = accounts.begin(s.microsoft, attempt);
        EXPECT_THAT([&] { accounts.finish(s.microsoft, answer(address), attempt); },
                    FailsWith(message));
        // A redirect that was examined and refused uses up the pending sign-in, so a second try
        // has nothing to finish. This differs from the stale attempt above, which stayed pending.
        EXPECT_THAT([&] { accounts.finish(s.microsoft, answer(address), attempt); },
                    FailsWith("Start sign-in first"));
    };
    fails(
        [&](const std::string& address) {
            // Set inside the callback because `answer` runs twice, once for each `finish`, and
            // declining applies to one page.
            s.microsoft_services.decline_next();
            return s.microsoft_services.open_sign_in_page(address);
        },
        "Microsoft sign-in was cancelled or declined; try again");
    fails(
        [&](const std::string& address) {
            const auto real = s.microsoft_services.open_sign_in_page(address);
            // Keeps the genuine code and replaces everything from the state onwards, so the state
            // is the only thing wrong with the redirect.
            return real.substr(0, real.find("&state=")) + "&state=forged";
        },
        "Microsoft sign-in could not be verified; try again");
    // Both the code and a matching state are absent, and the missing code is what gets reported.
    fails([](const std::string&) { return "https://login.live.com/oauth20_desktop.srf?state=x"; },
          "Microsoft did not return a sign-in code; try again");

    // A player without a Minecraft profile is not added.
    s.microsoft_services.add_player({.name = "Nobody", .id = {}, .has_profile = false});
    EXPECT_THAT([&] { s.sign_in(accounts, "Nobody"); },
                FailsWith("Microsoft did not return a Minecraft profile"));
    EXPECT_TRUE(accounts.state().accounts.empty());

    // An empty object is well-formed JSON without a session. The failure must leave nothing
    // pending, or the next `begin` would complain about a sign-in in progress.
    s.microsoft_services.fail_next("sisu.xboxlive.com", "/authenticate", Reply::json("{}"));
    EXPECT_THAT([&] { accounts.begin(s.microsoft, counter->load()); },
                FailsWith("Xbox did not return a sign-in session; try again"));
    // Makes the connection to the device service fail, so the error carries no HTTP status and
    // gets the message about reaching Xbox.
    s.services.untrusted("device.auth.xboxlive.com");
    // `s.microsoft` has already been through the device step in earlier sign-ins. A new object has
    // nothing from them and must contact the device service, where the failure is waiting.
    const Microsoft new_device(
        net::Network([](const std::string&) {}, {s.services.authority_pem(), s.services.proxy()}));
    const auto unreachable = failure_of([&] { accounts.begin(new_device, counter->load()); });
    EXPECT_EQ(unreachable.kind, Kind::other);
    EXPECT_EQ(unreachable.message,
              "Cannot reach Xbox to start sign-in. Check your connection and try again.");
}

// Xbox requests are signed with a timestamp, so a computer whose clock is wrong would be refused.
// The client has to learn the offset from the refusal and sign again.
TEST(Accounts, SignsRequestsByTheServicesClock) {
    Services s;
    MicrosoftServices::clock_skew(2 * 3600);
    auto accounts = s.open();
    const auto view = s.sign_in(accounts, "Alex");
    // The skew is static and would carry over into later tests, so it is reset before the
    // expectations.
    MicrosoftServices::clock_skew(0);
    EXPECT_TRUE(view.account);
    const auto devices = s.services.requests("device.auth.xboxlive.com", "/device/authenticate");
    EXPECT_EQ(devices.size(), 2u) << "refused once, then signed with the corrected time";
}

TEST(Accounts, SwitchesRemovesAndSignsOut) {
    Services s;
    auto accounts = s.open();
    s.sign_in(accounts, "Alex");
    s.sign_in(accounts, "Steve");
    EXPECT_EQ(accounts.state().profile->name, "Steve");
    // The position in the account list, in the order of signing in: Alex is 0 and Steve, added
    // last and now active, is 1.
    EXPECT_EQ(accounts.selected(), 1u);

    const auto switched = accounts.select(s.microsoft, s.alex);
    EXPECT_EQ(switched.account->name, "Alex");
    EXPECT_EQ(accounts.selected(), 0u);
    // Gives the named account without making it active; Alex remains selected.
    EXPECT_EQ(accounts.account_for(s.network, s.steve).name, "Steve");
    // With false, only the active account's id is answered, so Steve gives nothing; with true,
    // another account in the list is accepted too.
    EXPECT_EQ(accounts.backend_identity(*orvane::parse_uuid(s.steve), false), std::nullopt);
    EXPECT_EQ(accounts.backend_identity(*orvane::parse_uuid(s.steve), true), s.steve);
    // A well-formed id that isn't in the list, so the refusal is about membership and not about
    // its format.
    EXPECT_THAT([&] { accounts.select(s.microsoft, "0f8fad5b-d9cb-469f-a165-70867728950e"); },
                FailsWith("Account is no longer available; add it again"));
    EXPECT_THAT([&] { accounts.account_for(s.network, "0f8fad5b-d9cb-469f-a165-70867728950e"); },
                FailsWith("Account is no longer available; add it again"));

    // Removing another account keeps the active one; signing out removes the active one.
    const auto removed = accounts.remove(s.steve);
    EXPECT_EQ(removed.accounts.size(), 1u);
    EXPECT_EQ(removed.profile->name, "Alex");
    EXPECT_FALSE(s.vault.secret(s.steve));
    accounts.sign_out();
    EXPECT_FALSE(accounts.state().profile);
    EXPECT_TRUE(accounts.state().accounts.empty());
    EXPECT_FALSE(s.vault.secret(s.alex));
    EXPECT_THAT([&] { accounts.account(s.network); },
                FailsWith("Sign in before launching Minecraft"));
    EXPECT_THAT([&] { accounts.remember(); }, FailsWith("Select an account first"));
    accounts.sign_out(); // nothing to do

    // Opened from disk to show that the removals were saved and not just applied in memory.
    const auto reopened = s.open().state();
    EXPECT_TRUE(reopened.accounts.empty());
    EXPECT_FALSE(reopened.profile);
}

// Deleting the secret must not depend on the preferences file. If it did, a missing, damaged or
// remember-off file would leave a working credential behind after the account was removed.
TEST(Accounts, RemovingAnAccountDeletesItsVaultEntryWhateverItsPreferencesSay) {
    for (const auto* preferences : {"", "{", R"({"remember":false,"recent_skins":[]})"}) {
        Services s;
        {
            auto accounts = s.open();
            s.sign_in(accounts, "Alex");
        }
        ASSERT_TRUE(s.vault.secret(s.alex));
        const auto file = s.data / "accounts" / (s.alex + ".json");
        // Text is written as the file's content; without text the file is removed, which covers an
        // account that has no preferences.
        if (*preferences) {
            orvane::testing::write_file(file, preferences);
        } else {
            std::filesystem::remove(file);
        }
        // Opened after the file was changed, so the preferences come from disk and not from the
        // instance that signed in.
        auto accounts = s.open();
        accounts.remove(s.alex);
        EXPECT_FALSE(s.vault.secret(s.alex)) << "preferences: " << preferences;
    }
}

// `remember` writes the entry from the session in memory, whatever the vault contains, so the
// useless value planted here is replaced.
TEST(Accounts, RemembersAgainAfterTheVaultFailed) {
    Services s;
    auto accounts = s.open();
    s.sign_in(accounts, "Alex");
    s.vault.put(s.alex, "stale");
    const auto view = accounts.remember();
    EXPECT_TRUE(view.remembered);
    EXPECT_NE(s.vault.secret(s.alex), "stale");
}

// Saving has two targets, the vault and the catalogue, and each can fail alone. A failed sign-in
// save only produces a notice, since the session itself is good, while a failed switch is an error
// and changes nothing.
TEST(Accounts, SaysWhatCouldNotBeSavedAndKeepsTheSessionForThisRun) {
    Services s;
    auto accounts = s.open();
    // Signed in before the vault is locked, so Steve has a session to switch to further down.
    s.sign_in(accounts, "Steve");
    s.vault.lock();
    auto view = s.sign_in(accounts, "Alex");
    EXPECT_TRUE(view.account);
    EXPECT_FALSE(view.remembered);
    EXPECT_EQ(view.notice, "Signed in for this session. Sign-in could not be saved in secure "
                           "storage. Retry saving to stay signed in after restarting.");
    // An explicit request to save reports the vault's own error, unlike the sign-in, which turns
    // it into a notice.
    EXPECT_THAT([&] { accounts.remember(); }, FailsWith("The vault is locked"));

    // An account list that cannot be written keeps the active account as it was.
    std::filesystem::remove(s.data / "accounts.json");
    // A directory in the file's place makes writing the catalogue fail without depending on file
    // permissions.
    std::filesystem::create_directory(s.data / "accounts.json");
    EXPECT_THAT([&] { accounts.select(s.microsoft, s.steve); },
                FailsWith("Could not save the selected account"));
    EXPECT_EQ(accounts.state().profile->name, "Alex");
    EXPECT_EQ(failure_of([&] { accounts.select(s.microsoft, s.steve); }).message,
              "Could not save the selected account");
    // A successful reply without a profile. Treating it as the new state would wipe the name,
    // skins and capes shown, so it has to be an error.
    s.microsoft_services.fail_next("api.minecraftservices.com", "/minecraft/profile/skins",
                                   Reply::json("{}"));
    EXPECT_THAT(
        [&] {
            const auto png = MicrosoftServices::png(64, 64);
            accounts.change_wardrobe(
                s.network, s.alex,
                {wardrobe::SkinUpload{{png.begin(), png.end()}, SkinModel::classic}});
        },
        FailsWith("Minecraft returned an invalid updated profile"));
    // The vault is still locked, so both saves fail here; the notice shown is the one about the
    // account list.
    EXPECT_EQ(s.sign_in(accounts, "Alex").notice,
              "Signed in, but the account list could not be saved. Check that the launcher data "
              "folder is writable.");
    std::filesystem::remove(s.data / "accounts.json");
    EXPECT_FALSE(accounts.select(s.microsoft, s.steve).notice) << "a later save clears it";
}

// A catalogue that can't be understood is refused rather than replaced by an empty one, because
// overwriting it would lose the user's list of accounts.
TEST(Accounts, OpeningRefusesADamagedCatalogueWithoutTouchingIt) {
    // A missing schema counts as unsupported, just like 2. A key also forms the name of the
    // account's preferences file, so one that isn't a proper account key, such as a relative path,
    // is rejected on opening.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"schema":2,"active":null,"accounts":[]})", "Unsupported account catalog"},
        {R"({"active":null,"accounts":[]})", "Unsupported account catalog"},
        {R"({"schema":1,"active":null,"accounts":[{"key":"0f8fad5b-d9cb-469f-a165-70867728950e","profile":null,"remembered":false},{"key":"0f8fad5b-d9cb-469f-a165-70867728950e","profile":null,"remembered":true}]})",
         "Duplicate account key"},
        {R"({"schema":1,"active":null,"accounts":[{"key":"../../escape","profile":null,"remembered":false}]})",
         "Invalid saved account catalog"},
        {R"({"schema":1,"active":null,"accounts":[{"profile":null}]})",
         "Invalid saved account catalog"},
        {"{", "Invalid saved account catalog"},
    };
    for (const auto& [text, message] : cases) {
        const TempDir data;
        orvane::testing::write_file(data / "accounts.json", text);
        EXPECT_THAT([&] { Accounts::open(data.path(), MemoryVault().stores()); },
                    FailsWith(message))
            << text;
        // Compares the exact text, so even rewriting the file in a tidier form would fail.
        EXPECT_EQ(orvane::testing::read_file(data / "accounts.json"), text);
    }
}

// Applies each kind of change in turn and checks both sides: the view handed to the interface and
// what the simulated service has recorded for the player.
TEST(Accounts, ChangesSkinAndCapeOfTheActiveAccount) {
    Services s;
    auto accounts = s.open();
    s.sign_in(accounts, "Alex");
    const auto png = MicrosoftServices::png(64, 64);
    const wardrobe::WardrobeChange upload{
        wardrobe::SkinUpload{{png.begin(), png.end()}, SkinModel::slim}};

    auto view = accounts.change_wardrobe(s.network, s.alex, upload);
    ASSERT_TRUE(view.profile->skin);
    EXPECT_EQ(view.profile->skin->model, SkinModel::slim);
    EXPECT_THAT(view.profile->skin->url,
                ::testing::StartsWith("https://textures.minecraft.net/texture/"));
    EXPECT_EQ(s.microsoft_services.skin_variant_of("Alex"), "SLIM");
    // Copied, because `view` is assigned again below and this skin is expected later among the
    // recent ones.
    const auto uploaded = *view.profile->skin;
    // Downloads the published texture and compares it byte for byte, so the upload must not
    // re-encode the image.
    EXPECT_EQ(wardrobe::skin_png(s.network, uploaded),
              std::vector<std::uint8_t>(png.begin(), png.end()));

    // The old 64 × 32 layout has no separate arm textures for the slim model, so it is accepted
    // with the classic model alone.
    const auto other = s.microsoft_services.publish_texture(MicrosoftServices::png(64, 32));
    EXPECT_THAT(
        [&] {
            accounts.change_wardrobe(s.network, s.alex,
                                     {wardrobe::TextureSkin{other, SkinModel::slim}});
        },
        FailsWith("Legacy 64 × 32 skins require the Classic model"));
    view = accounts.change_wardrobe(s.network, s.alex,
                                    {wardrobe::TextureSkin{other, SkinModel::classic}});
    // The refused slim attempt left no trace: there are two entries, the newest first, followed by
    // the earlier upload.
    EXPECT_EQ(view.recent_skins.size(), 2u);
    EXPECT_EQ(view.recent_skins[0].url, *texture_url(other));
    EXPECT_EQ(view.recent_skins[1], uploaded);

    view = accounts.change_wardrobe(s.network, s.alex, {wardrobe::CapeChoice{"cape-1"}});
    EXPECT_TRUE(view.profile->capes.at(0).active);
    EXPECT_EQ(s.microsoft_services.active_cape_of("Alex"), "cape-1");
    // An empty choice takes the cape off; the player still owns it, so it stays in the list as
    // inactive.
    view = accounts.change_wardrobe(s.network, s.alex, {wardrobe::CapeChoice{std::nullopt}});
    EXPECT_FALSE(view.profile->capes.at(0).active);
    EXPECT_EQ(view.recent_skins.size(), 2u) << "a cape is no skin";

    EXPECT_THAT(
        [&] { accounts.change_wardrobe(s.network, s.alex, {wardrobe::CapeChoice{"cape-9"}}); },
        FailsWith("This account does not own that cape"));
    // The caller names the account the change was made for. If another one has become active
    // since, the change is refused instead of landing on the wrong player.
    EXPECT_THAT([&] { accounts.change_wardrobe(s.network, s.steve, upload); },
                FailsWith("Your selected account changed; try again"));
    EXPECT_THAT(
        [&] {
            accounts.change_wardrobe(
                s.network, s.alex,
                {wardrobe::TextureSkin{"https://example.com/texture/ab", SkinModel::slim}});
        },
        FailsWith("Invalid Minecraft skin texture"));
    s.microsoft_services.fail_next("api.minecraftservices.com", "/minecraft/profile/skins",
                                   Reply::refuse(500));
    EXPECT_THAT([&] { accounts.change_wardrobe(s.network, s.alex, upload); },
                FailsWith("Minecraft could not update your appearance (HTTP 500)"));

    // The recent skins are the account's own and outlive the run.
    EXPECT_EQ(s.open().state().recent_skins.size(), 2u);
    // With no active account the message asks for a sign-in, not about a changed selection, so
    // that check comes first.
    accounts.sign_out();
    EXPECT_THAT([&] { accounts.change_wardrobe(s.network, s.alex, upload); },
                FailsWith("Sign in to edit your appearance"));
}

// Covers looking up a player by name, finding the published skin and downloading it, with each
// step checking the reply it gets.
TEST(Wardrobe, LooksUpPlayersAndTheirPublishedSkins) {
    Services s;
    auto accounts = s.open();
    s.sign_in(accounts, "Alex");
    const auto png = MicrosoftServices::png(64, 64);
    accounts.change_wardrobe(s.network, s.alex,
                             {wardrobe::SkinUpload{{png.begin(), png.end()}, SkinModel::slim}});

    // Surrounding spaces are trimmed and letter case doesn't matter, as with Minecraft usernames.
    const auto player = wardrobe::lookup_player(s.network, "  alex ");
    ASSERT_TRUE(player);
    EXPECT_EQ(orvane::to_string(player->id), s.alex);
    EXPECT_EQ(wardrobe::lookup_skin(s.network, "Alex").model, SkinModel::slim);
    // A player without a skin is an ordinary answer here, whereas `lookup_skin` below turns the
    // same situation into an error because its caller asked for a skin.
    EXPECT_FALSE(wardrobe::player_skin(s.network, *orvane::parse_uuid(s.steve)));
    EXPECT_FALSE(wardrobe::lookup_player(s.network, "Herobrine"));
    EXPECT_THAT([&] { wardrobe::lookup_skin(s.network, "Herobrine"); },
                FailsWith("No Java player found with that username."));
    EXPECT_THAT([&] { wardrobe::lookup_skin(s.network, "Steve"); },
                FailsWith("This player has no published skin."));
    // An id the service doesn't know is an error, which keeps it apart from a known player without
    // a skin.
    EXPECT_THAT([&] { wardrobe::player_skin(s.network, orvane::random_uuid()); },
                FailsWith("Minecraft could not find this player's profile."));
    // Rejected before a request is made for them: a space, a name of 17 characters where 16 is the
    // limit, and letters outside ASCII.
    for (const auto* name : {"", "a b", "seventeen_letters", "ünï"}) {
        EXPECT_THAT([&] { wardrobe::lookup_player(s.network, name); },
                    FailsWith("Enter a Java username using letters, numbers or underscores."));
    }

    // Besides refusals and unreadable bodies, a well-formed reply is checked against the question:
    // an all-zero id, or the name Alex2 when Alex was asked for, counts as a different player.
    const std::pair<Reply, const char*> refusals[] = {
        {Reply::refuse(429), "Too many username lookups. Try again later."},
        {Reply::refuse(500), "Minecraft couldn’t look up this player right now."},
        {Reply::json("not json"), "Minecraft returned an unreadable profile."},
        {Reply::json(R"({"id":"x"})"), "Invalid Minecraft player profile"},
        {Reply::json(R"({"id":"00000000000000000000000000000000","name":"Alex"})"),
         "Minecraft returned a different player."},
        {Reply::json(R"({"id":"0f8fad5bd9cb469fa16570867728950e","name":"Alex2"})"),
         "Minecraft returned a different player."},
    };
    for (const auto& [reply, message] : refusals) {
        s.microsoft_services.fail_next("api.minecraftservices.com",
                                       "/minecraft/profile/lookup/name/Alex", reply);
        EXPECT_THAT([&] { wardrobe::lookup_player(s.network, "Alex"); }, FailsWith(message));
    }
    // The session service takes the id without hyphens. The pieces follow the 8-4-4-4-12 layout,
    // so they start at 0, 9, 14, 19 and 24, skipping the hyphens at 8, 13, 18 and 23.
    const auto profile = "/session/minecraft/profile/" + s.alex.substr(0, 8) + s.alex.substr(9, 4) +
                         s.alex.substr(14, 4) + s.alex.substr(19, 4) + s.alex.substr(24);
    // Wraps a texture document as the service does, Base64-encoded inside the "textures" property,
    // so a case can break the inner document while the outer one stays valid.
    const auto textures = [](const std::string& document) {
        return Reply::json(R"({"id":"x","name":"Alex","properties":[{"name":"textures","value":")" +
                           orvane::base64_encode(document) + "\"}]}");
    };
    // Each case gets one layer further before failing: the property list, the Base64 text, the
    // textures object, the type of the skin's address, and finally the address itself.
    const std::pair<Reply, const char*> broken[] = {
        {Reply::json(R"({"properties":{}})"), "Invalid Minecraft profile properties"},
        {Reply::json(R"({"properties":[{"name":"textures","value":"%%%"}]})"),
         "Invalid Minecraft texture data"},
        {textures(R"({"textures":[]})"), "Invalid Minecraft textures"},
        {textures(R"({"textures":{"SKIN":{"url":7}}})"), "Invalid Minecraft skin texture"},
        {textures(R"({"textures":{"SKIN":{"url":"http://evil.example/texture/ab"}}})"),
         "Invalid Minecraft texture address"},
    };
    for (const auto& [reply, message] : broken) {
        s.microsoft_services.fail_next("sessionserver.mojang.com", profile, reply);
        EXPECT_THAT([&] { wardrobe::player_skin(s.network, *orvane::parse_uuid(s.alex)); },
                    FailsWith(message));
    }

    // The address has a valid form but nothing was published there, so the download fails and not
    // the check of the address.
    const SkinView missing{"https://textures.minecraft.net/texture/abcdef", SkinModel::classic};
    EXPECT_THAT([&] { wardrobe::skin_png(s.network, missing); },
                FailsWith("Couldn’t download the skin. Try again."));
    // Begins with a valid 64 × 64 image, so its header alone would pass; the 1 MiB of padding
    // behind it is what gets the file refused.
    const auto big = s.microsoft_services.publish_texture(png + std::string(1024 * 1024, '\0'));
    EXPECT_THAT(
        [&] {
            wardrobe::skin_png(s.network, {*texture_url(big), SkinModel::classic});
        },
        FailsWith("Choose a 64 × 64 or 64 × 32 Minecraft skin PNG"));
    EXPECT_THAT(
        [&] {
            wardrobe::skin_png(s.network, {"https://example.com/texture/ab", SkinModel::classic});
        },
        FailsWith("Invalid Minecraft texture address"));
    // A texture address that redirects elsewhere is not followed there.
    s.services.route("GET", "textures.minecraft.net", "/texture/abcd12",
                     Reply::redirect("https://example.com/texture/ab"));
    // The target would deliver a valid skin, so the download can only fail because the redirect
    // isn't followed.
    s.services.route("GET", "example.com", "/texture/ab", Reply::bytes(png));
    EXPECT_THAT(
        [&] {
            wardrobe::skin_png(
                s.network, {"https://textures.minecraft.net/texture/abcd12", SkinModel::classic});
        },
        FailsWith("Couldn’t download the skin. Try again."));
    // Confirms that no request reached the other host, rather than one being made and its answer
    // thrown away.
    EXPECT_TRUE(s.services.requests("example.com", "/texture/ab").empty());
}

} // namespace
} // namespace orvane_core::auth::accounts

// Development-channel updates for accounts signed in through the Microsoft stand-in, against the
// makers' stand-in, which takes the game tokens that the game services issued.

#include "desktop/tests/updates/program_facility.hpp"
#include "model/settings.hpp"
#include "support/file_io.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"
#include "tests/standins/makers.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin_game_version.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/minisign_signer.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/self_update.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <thread>

namespace orvane_desktop::updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::standins::makers_host;
using orvane::standins::Recorded;
using orvane::standins::Reply;
using orvane::testing::FailsWith;
using orvane::testing::MinisignSigner;
using orvane_core::settings::Settings;

// The path lies under the development release path; a package offered from /packages/ on the same
// host is refused on this channel, as the release path test shows.
constexpr auto package_path = "/development/releases/orvane-desktop-1.1.0";
constexpr auto package = "the new launcher 1.1.0";
// A download asked for directly throws this text as it stands, while a check puts "Couldn't check
// or download the launcher update: " in front of it.
constexpr auto account_changed = "The selected Minecraft account changed. Check for updates again.";

// Builds the smallest release document the tests need: the version and one platform entry, keyed
// by the second of the updater's platform keys. The version 1.1.0 is newer than the 1.0.0 that the
// fixture runs as, so the release counts as an update.
std::string document(const std::string& url, const std::string& signature) {
    return R"({"version":"1.1.0","platforms":{")" + updater::platform_keys()[1] + R"(":{"url":")" +
           url + R"(","signature":")" + signature + R"("}}})";
}

class DevelopmentUpdate : public ::testing::Test {
protected:
    // The signer must exist before facility_for reads its public key and before offer signs the
    // package. A skipped test leaves the signer empty.
    void SetUp() override {
        if (!MinisignSigner::available()) GTEST_SKIP() << "minisign is not installed";
        signer.emplace();
        facility_for(*facility, *signer, program, connection);
        // Does nothing with the restart it is given, so a restart would end here without touching
        // the test process.
        facility->restart = [](update_activity::Restart) {};

        makers.trust(microsoft);
        steve = microsoft.add_player({.name = "Steve"});
        alex = microsoft.add_player({.name = "Alex"});
        orvane::standins::sign_in(*launcher, microsoft, "Steve");
        // Alex signs in last and is therefore the selected account when a test begins. The tests
        // rely on this: selecting Steve is a change of account, and revoking Alex takes access
        // from the account in use.
        orvane::standins::sign_in(*launcher, microsoft, "Alex");
        // Both accounts get development access, so a failure after switching from one to the other
        // comes from the change itself and not from a missing right.
        makers.development(*orvane::parse_uuid_any_form(alex));
        makers.development(*orvane::parse_uuid_any_form(steve));
        makers.package(package_path, package);
        offer(std::string("https://") + makers_host + package_path);
    }

    // The signature covers the same bytes and version whatever the URL is, so when a test offers a
    // bad URL the refusal can come from the URL alone.
    void offer(const std::string& url) {
        makers.release("development", document(url, signer->sign(package, "version:1.1.0")));
    }
    // Puts the channel in both places that hold it: the settings file and the update state. A
    // check follows the saved settings, as the test that saves the stable channel without touching
    // the state relies on.
    void follow_development(bool automatic) {
        auto settings = Settings::load(launcher->root());
        settings.update_channel = Channel::development;
        settings.automatic_update_downloads = automatic;
        settings.save(launcher->root());
        updates->set_initial_channel(Channel::development);
    }
    // A name other than "Alex" selects Steve.
    void select(const std::string& name) {
        const auto id = name == "Alex" ? alex : steve;
        launcher->accounts().with([&](auto& accounts) {
            accounts.select(orvane_core::auth::Microsoft(launcher->network()), id);
        });
    }
    /// A fresh update state on the development channel, as after a restart of the launcher.
    void restart_launcher() {
        // The new state holds no download and no earlier result, but the settings and any saved
        // package stay on disk. The second argument says that this build has an updater; with
        // false the state would stay disabled.
        updates = std::make_unique<Updates>("1.0.0", true);
        updates->set_initial_channel(Channel::development);
    }
    std::vector<Recorded> package_requests() const {
        return services.requests(makers_host, package_path);
    }
    View view() const { return updates->status(); }

    orvane::standins::StandIn services;
    orvane::standins::MicrosoftServices microsoft{services};
    orvane::standins::MakersService makers{services};
    orvane_core::net::Connection connection{services.authority_pem(), services.proxy()};
    orvane::testing::TempDir data;
    fs::path program = data / "orvane-desktop";
    std::optional<MinisignSigner> signer;
    std::shared_ptr<orvane_core::Launcher> launcher = orvane_core::Launcher::open(
        data / "launcher", connection, orvane::standins::memory_vault());
    // Starts out blank and is filled in by SetUp, after `environment` has been built with the
    // pointer to it.
    std::shared_ptr<Facility> facility = std::make_shared<Facility>();
    std::unique_ptr<Updates> updates = std::make_unique<Updates>("1.0.0", true);
    Environment environment{launcher, facility, [](const View&) {}};
    update_cache::Cache cache{launcher->root()};
    std::string alex, steve;
};

TEST_F(DevelopmentUpdate, TheDevelopmentTokenGoesToTheServiceHostOnly) {
    follow_development(true);
    check(*updates, environment, false, false);
    ASSERT_EQ(view().phase, Phase::ready) << view().error.value_or("");
    ASSERT_EQ(package_requests().size(), 1u);
    const auto bearer = package_requests()[0].header("Authorization");
    ASSERT_TRUE(bearer);
    // Cuts off the seven characters of "Bearer ", so the searches below find the bare token even
    // where it stands without that prefix.
    const auto token = bearer->substr(std::string("Bearer ").size());
    // The folder holds the launcher's root, with its settings and the saved package, as well as
    // the program, so a token written to any of them is found.
    for (const auto& entry : fs::recursive_directory_iterator(data.path())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(orvane::read_file(entry.path()).find(token), std::string::npos)
            << "written to " << entry.path();
    }
    EXPECT_EQ(orvane::json::write(view()).find(token), std::string::npos) << "shown";

    // A redirect of the package to another host is refused before it is followed, and a
    // release served from one is refused too.
    services.route("GET", "mirror.example", "/orvane-desktop", Reply::bytes(package));
    // Replaces the next answer for the package. The saved copy is cleared and the state renewed
    // before the check, because a package already held or saved would make a request unnecessary
    // and the redirect would never be met.
    makers.fail_next(package_path, Reply::redirect("https://mirror.example/orvane-desktop"));
    cache.clear();
    restart_launcher();
    check(*updates, environment, true, false);
    EXPECT_EQ(view().error, "Couldn't check or download the launcher update: Invalid private "
                            "update URL");
    EXPECT_NE(view().phase, Phase::ready);
    restart_launcher();
    // This time the release document itself names the other host. The signature still fits the
    // package, so it is the host that is refused.
    offer("https://mirror.example/orvane-desktop");
    check(*updates, environment, true, false);
    EXPECT_EQ(view().error, "Couldn't check or download the launcher update: Invalid private "
                            "update URL");

    // Looks through the requests to all hosts, the sign-in ones included: a header holding the
    // token must be Authorization, and its request must have gone to the makers' host.
    for (const auto& request : services.requests()) {
        for (const auto& [name, value] : request.headers) {
            if (value.find(token) == std::string::npos) continue;
            EXPECT_EQ(request.host, makers_host) << request.method << " " << request.path;
            EXPECT_EQ(name, "Authorization") << request.host << request.path;
        }
    }
    // The mirror has a working route, so a followed redirect would have been answered and recorded
    // here.
    EXPECT_TRUE(services.requests("mirror.example", "/orvane-desktop").empty());
}

TEST_F(DevelopmentUpdate, AChangeOfAccountMakesADevelopmentDownloadFailInsteadOfBecomingReady) {
    // Offered, then another account is selected before the player asks for the download.
    follow_development(false);
    // With automatic downloads off, the check stops at the offer and fetches nothing.
    check(*updates, environment, false, false);
    ASSERT_EQ(view().phase, Phase::available) << view().error.value_or("");
    select("Steve");
    EXPECT_THAT([&] { download_launcher_update(*updates, environment); },
                FailsWith(account_changed));
    EXPECT_EQ(view().phase, Phase::available);
    EXPECT_TRUE(package_requests().empty());

    // Another account is selected while the package streams in.
    select("Alex");
    follow_development(true);
    auto slow = Reply::bytes(package);
    // The reply itself is good but stalls for 1.5 s, which leaves the polling thread, looking
    // every 10 ms, time to switch accounts before the package is complete.
    slow.stall = 1500ms;
    makers.fail_next(package_path, slow);
    // The switch needs its own thread because check does not return until the download has ended.
    // The deadline of 10 s lets the thread finish even if the package is never requested.
    std::jthread switching([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (package_requests().empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        select("Steve");
    });
    // The true lets the check run although the same state was checked a moment ago.
    check(*updates, environment, true, false);
    switching.join();
    EXPECT_EQ(view().phase, Phase::error);
    EXPECT_EQ(view().error,
              std::string("Couldn't check or download the launcher update: ") + account_changed);
    EXPECT_FALSE(cache.exists()) << "nothing saved for the next start";
    EXPECT_FALSE(updates->lock()->download) << "nothing held for a restart";
}

TEST_F(DevelopmentUpdate, OnlyTheDevelopmentChannelAsksForASessionAndSendsItsToken) {
    follow_development(false);
    check(*updates, environment, false, false);
    ASSERT_EQ(view().phase, Phase::available) << view().error.value_or("");
    // An offer on the development channel remembers the account it was found with, which is what a
    // later change of account is compared against.
    EXPECT_TRUE(updates->lock()->account);

    auto settings = Settings::load(launcher->root());
    settings.update_channel = Channel::stable;
    settings.save(launcher->root());
    // The stable release equals the running version 1.0.0, so the result is "current" and the URL
    // and signature need not be real.
    makers.release("stable", R"({"version":"1.0.0","url":"https://x/y","signature":"s"})");
    check(*updates, environment, true, false);
    EXPECT_EQ(view().phase, Phase::current) << view().error.value_or("");
    EXPECT_FALSE(updates->lock()->account) << "cleared on another channel";
    const auto stable = services.requests(makers_host, "/channels/stable/latest.json");
    ASSERT_EQ(stable.size(), 1u);
    EXPECT_FALSE(stable[0].header("Authorization"));

    makers.revoke_development(*orvane::parse_uuid_any_form(alex));
    follow_development(false);
    // The first check of this test has already asked for this document, so the count is taken
    // before the next check and compared with the count after it.
    const auto asked = services.requests(makers_host, "/channels/development/latest.json").size();
    check(*updates, environment, true, false);
    EXPECT_EQ(view().error, "Couldn't check or download the launcher update: Development access "
                            "is not available for the selected Minecraft account.");
    EXPECT_EQ(services.requests(makers_host, "/channels/development/latest.json").size(), asked)
        << "no request without a session";
}

TEST_F(DevelopmentUpdate, TheStartUpLimitCoversTheDevelopmentSessionBeforeTheQuery) {
    follow_development(false);
    // Holds back the session answer for 60 s, far beyond the limit, so the check can only end by
    // its own timeout.
    makers.fail_next("/development/session", {.status = 500, .delay = 60s});
    const auto started = std::chrono::steady_clock::now();
    check(*updates, environment, false, true);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(view().error,
              "Couldn't check or download the launcher update: The startup update check timed out");
    // The lower bound shows that the check waited out its limit of about 10 s, and the upper one
    // leaves 4 s for a slow machine, well short of the 60 s the answer would take.
    EXPECT_GE(took, 10s);
    EXPECT_LT(took, 14s);
    EXPECT_TRUE(services.requests(makers_host, "/channels/development/latest.json").empty());
}

TEST_F(DevelopmentUpdate, ADevelopmentPackageMustComeFromTheServersReleasePath) {
    follow_development(false);
    const std::string host = makers_host;
    // Each URL departs from the good one in a single respect: the port, the scheme, a user name, a
    // query, a fragment, or a path outside the releases.
    for (const auto& url :
         {"https://" + host + ":8443" + package_path, "http://" + host + package_path,
          "https://dev@" + host + package_path, "https://" + host + package_path + "?mirror=1",
          "https://" + host + package_path + "#top",
          "https://" + host + "/packages/orvane-desktop-1.1.0"}) {
        offer(url);
        check(*updates, environment, true, false);
        EXPECT_EQ(view().error,
                  "Couldn't check or download the launcher update: Invalid private update URL")
            << url;
    }
    // 443 is the default port of https, so naming it gives the same address and the offer is
    // accepted.
    offer("https://" + host + ":443" + package_path);
    check(*updates, environment, true, false);
    EXPECT_EQ(view().phase, Phase::available) << view().error.value_or("");
}

TEST_F(DevelopmentUpdate, LosingDevelopmentAccessStopsADownloadAndWithdrawsOnlyADevelopmentUpdate) {
    follow_development(true);
    check(*updates, environment, false, false);
    ASSERT_EQ(view().phase, Phase::ready) << view().error.value_or("");
    const auto revision = view().revision;
    EXPECT_TRUE(development_access(*updates, environment));
    EXPECT_EQ(view().revision, revision) << "a granted access changes nothing";

    makers.revoke_development(*orvane::parse_uuid_any_form(alex));
    // Copies the update out; the lock ends with this statement, so it is not held while download
    // runs.
    const auto held = updates->lock()->download->update;
    EXPECT_THAT([&] { download(*updates, environment, held); },
                FailsWith("Development access is no longer available for this account"));
    // The one request is that of the first check, made while access was still granted.
    EXPECT_EQ(package_requests().size(), 1u) << "no byte requested without access";

    // A refusal returns false and also withdraws the update: the phase turns to error, and the
    // version, the notes and the held package are cleared.
    EXPECT_FALSE(development_access(*updates, environment));
    EXPECT_EQ(view().phase, Phase::error);
    EXPECT_EQ(view().error,
              "Development access is not available for the selected Minecraft account.");
    EXPECT_FALSE(view().version);
    EXPECT_FALSE(view().notes);
    EXPECT_FALSE(updates->lock()->download) << "the package is dropped";

    // On another channel the answer only republishes the view.
    updates = std::make_unique<Updates>("1.0.0", true);
    EXPECT_FALSE(development_access(*updates, environment));
    // One publication takes the revision of the fresh state to 1, while the phase and the error
    // stay as they were.
    EXPECT_EQ(view().revision, 1u);
    EXPECT_EQ(view().phase, Phase::current);
    EXPECT_FALSE(view().error);
}

} // namespace
} // namespace orvane_desktop::updates

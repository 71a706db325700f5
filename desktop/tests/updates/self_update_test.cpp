// The self-update against the makers' stand-in, with packages signed by the real minisign.

#include "desktop/tests/updates/program_facility.hpp"
#include "support/file_io.hpp"
#include "tests/standins/makers.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/minisign_signer.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/self_update.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <thread>

namespace orvane_desktop::updates {
namespace {

namespace fs = std::filesystem;
using orvane::standins::MakersService;
using orvane::standins::Reply;
using orvane::testing::FailsWith;
using orvane::testing::MinisignSigner;

constexpr auto package_path = "/packages/orvane-desktop-1.1.0";

// The fields of the signature's comment are separated by tabs, and the version field is the one
// compared with the version of the release.
std::string comment(const std::string& version) {
    return "timestamp:1700000000\tfile:orvane-desktop\tversion:" + version;
}

std::string document(const std::string& version, const std::string& url,
                     const std::string& signature) {
    // The version is written with a leading "v", which the update state drops: "v1.1.0" here is
    // shown as "1.1.0" in the view.
    return R"({"version":"v)" + version +
           R"(","notes":"Faster starts","pub_date":"2025-01-02T03:04:05Z","platforms":{")" +
           updater::platform_keys()[1] + R"(":{"url":")" + url + R"(","signature":")" + signature +
           R"("}}})";
}

class SelfUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        if (!MinisignSigner::available()) GTEST_SKIP() << "minisign is not installed";
        signer.emplace();
        facility_for(*facility, *signer, program, {services.authority_pem(), services.proxy()});
        // The restart it receives is destroyed when the call returns, which lets operations start
        // again. A test that needs the restart to stay in force replaces this callback.
        facility->restart = [this](update_activity::Restart) { ++restarts; };
    }

    /// Serves release 1.1.0 on the preview channel, signed as `signed_version`.
    void offer(const std::string& bytes, const std::string& signed_version = "1.1.0",
               const std::string& version = "1.1.0") {
        // The signed version and the announced version are separate parameters, so a test can make
        // them disagree. No test here saves settings, so the checks run on the default channel,
        // which is preview.
        makers.package(package_path, bytes);
        makers.release("preview", document(version,
                                           std::string("https://") + orvane::standins::makers_host +
                                               package_path,
                                           signer->sign(bytes, comment(signed_version))));
    }
    // Counts the requests for the package alone, which tells a download from the reuse of a saved
    // package.
    std::size_t package_requests() const {
        return services.requests(orvane::standins::makers_host, package_path).size();
    }
    /// A fresh update state, as after a restart of the launcher.
    void restart_launcher() { updates = std::make_unique<Updates>("1.0.0", true); }
    View view() const { return updates->status(); }

    orvane::standins::StandIn services;
    MakersService makers{services};
    orvane::testing::TempDir data;
    fs::path program = data / "orvane-desktop";
    std::optional<MinisignSigner> signer;
    std::shared_ptr<orvane_core::Launcher> launcher = orvane_core::Launcher::open(
        data / "launcher",
        orvane_core::net::Connection{services.authority_pem(), services.proxy()});
    std::shared_ptr<Facility> facility = std::make_shared<Facility>();
    std::unique_ptr<Updates> updates = std::make_unique<Updates>("1.0.0", true);
    std::vector<View> published;
    // Collects the published views in order, so a test can follow the phases a check went through.
    Environment environment{launcher, facility, [this](const View& v) { published.push_back(v); }};
    int restarts = 0;
    update_cache::Cache cache{launcher->root()};
};

TEST_F(SelfUpdate, DownloadsKeepsAcrossARestartWithoutFetchingAgainAndReplacesTheProgram) {
    const std::string package = "the new launcher 1.1.0";
    offer(package);
    check(*updates, environment, false, false);
    EXPECT_EQ(view().phase, Phase::ready) << view().error.value_or("");
    EXPECT_EQ(view().version, "1.1.0");
    EXPECT_EQ(view().downloaded, package.size());
    EXPECT_EQ(package_requests(), 1u);
    // Checking, then downloading (with progress views while the transfer lasts longer than the
    // progress interval, which a loaded machine may make it), then ready.
    std::vector<Phase> phases;
    // Folds neighbouring views of the same phase into one, so checking, downloading, downloading,
    // ready becomes checking, downloading, ready however many progress views there were.
    for (const auto& published_view : published) {
        if (phases.empty() || phases.back() != published_view.phase) {
            phases.push_back(published_view.phase);
        }
    }
    EXPECT_THAT(phases, ::testing::ElementsAre(Phase::checking, Phase::downloading, Phase::ready));
    // Each published view must have a higher revision than the one before it, so that an older
    // view can be told from a newer one.
    for (std::size_t i = 1; i < published.size(); ++i) {
        EXPECT_GT(published[i].revision, published[i - 1].revision);
    }

    restart_launcher();
    // The saved package is offered for the channel, program and running version it was saved for.
    ASSERT_TRUE(cache.startup_candidate("preview", program, "1.0.0"));
    // A start-up check installs the saved package and calls for the restart, all without another
    // package request.
    check(*updates, environment, false, true);
    EXPECT_EQ(package_requests(), 1u) << "the saved package is used";
    EXPECT_EQ(orvane::read_file(program), package);
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(cache.exists()) << "removed after the install";
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0"));
}

TEST_F(SelfUpdate, NeverInstallsATamperedForeignMisversionedOrOlderPackage) {
    const std::string package = "the new launcher 1.1.0";
    MinisignSigner stranger;
    auto flipped = Reply::bytes(package);
    // Spoils the byte at offset 3 in transit; the signature was made over the intact bytes and no
    // longer fits.
    flipped.corrupt_at = 3;
    // Each entry sets up one bad release: spoiled bytes, a valid signature by an unknown key, a
    // signature whose comment says 1.2.0 while the document says 1.1.0, and a correctly signed
    // 0.9.0, which is older than the running 1.0.0.
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"flipped byte",
         [&] {
             offer(package);
             makers.fail_next(package_path, flipped);
         }},
        {"another key",
         [&] {
             makers.package(package_path, package);
             makers.release("preview", document("1.1.0",
                                                std::string("https://") +
                                                    orvane::standins::makers_host + package_path,
                                                stranger.sign(package, comment("1.1.0"))));
         }},
        {"another signed version", [&] { offer(package, "1.2.0"); }},
        {"an older release", [&] { offer(package, "0.9.0", "0.9.0"); }},
    };
    for (const auto& [name, serve] : cases) {
        // Begins each case with a fresh state, so a result of the case before cannot stand in for
        // this one.
        restart_launcher();
        serve();
        check(*updates, environment, true, false);
        EXPECT_NE(view().phase, Phase::ready) << name;
        EXPECT_FALSE(cache.exists()) << name;
        // Nothing was kept, so an install asked for directly has nothing to work on and the
        // program stays as it was.
        EXPECT_THAT([&] { install(*updates, environment); },
                    FailsWith("No downloaded update is ready."))
            << name;
        EXPECT_EQ(orvane::read_file(program), "the running launcher 1.0.0") << name;
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(SelfUpdate, AFailedInstallKeepsTheOldProgramAndIsNotTriedAgainAtStartUp) {
    offer("the new launcher 1.1.0");
    check(*updates, environment, false, false);
    ASSERT_EQ(view().phase, Phase::ready);
    // A folder where the program should be makes the rename fail.
    fs::remove(program);
    // A file cannot be renamed over a folder, so the install fails at its last step and the folder
    // is still there afterwards.
    fs::create_directory(program);

    EXPECT_THAT([&] { install(*updates, environment); },
                FailsWith("Couldn't install the launcher update: "));
    EXPECT_EQ(view().phase, Phase::ready) << "the package is held again";
    EXPECT_THAT(*view().error, ::testing::StartsWith("Couldn't install the launcher update: "));
    EXPECT_TRUE(fs::is_directory(program));
    // The package is still held for another try by hand, but the start-up no longer picks it,
    // which keeps a failing install from being repeated at each start.
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0")) << "marked attempted";
    // While a restart is in force, operation throws; that it does not throw here shows that the
    // failed install released its claim.
    EXPECT_NO_THROW(update_activity::operation("installing content")) << "restart given up";
    EXPECT_EQ(restarts, 0);
}

TEST_F(SelfUpdate, ARestartIsRefusedWhileAnOperationRunsNamingTheOldest) {
    offer("the new launcher 1.1.0");
    check(*updates, environment, false, false);
    {
        // Both operations last until the end of the block. The refusal names the first one, since
        // it started earlier.
        const auto first = update_activity::operation("installing content");
        const auto second = update_activity::operation("preparing Minecraft");
        EXPECT_THAT([&] { install(*updates, environment); },
                    FailsWith("The launcher is installing content. Try again when it finishes."));
        EXPECT_EQ(view().phase, Phase::ready);
        EXPECT_EQ(view().error, "The launcher is installing content. Try again when it finishes.");
    }
    // The scan starts before the install, so that the restart finds it running; unlike an
    // operation it does not block the restart but is told to stop.
    const auto scan = update_activity::storage_scan();
    std::optional<update_activity::Restart> kept;
    // Moves the restart out of the callback, which keeps it in force after install has returned.
    facility->restart = [&](update_activity::Restart restart) { kept.emplace(std::move(restart)); };
    install(*updates, environment);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(scan.still_current()) << "a running storage scan stops";
    EXPECT_THAT([] { update_activity::operation("importing content"); },
                FailsWith("The launcher is restarting to update."));
    // Ends the restart. The activity is shared by the whole process, so a restart left in force
    // would refuse the operations of later tests.
    kept.reset();
}

TEST_F(SelfUpdate, TheStartUpCheckNeverDownloadsAndAFirstCheckRunsAtOnceAfterIt) {
    offer("the new launcher 1.1.0");
    // Nothing has been saved, so the start-up check has no package to install, and it leaves the
    // offered one alone.
    check(*updates, environment, false, true);
    EXPECT_EQ(view().phase, Phase::current);
    EXPECT_EQ(package_requests(), 0u);
    // The start-up check does not count as a recent check, so an ordinary one may begin without
    // waiting.
    EXPECT_TRUE(updates->begin_check(false, std::chrono::steady_clock::now()));
}

TEST_F(SelfUpdate, AFailureThatIsNotTheLaunchersOwnErrorStillEndsTheCheckInError) {
    // Neither type derives from the launcher's own error. A system_error built from a code alone
    // carries just the message of that code, which is the text expected in the view.
    const std::vector<std::pair<std::function<void()>, std::string>> failures{
        {[] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {[] {
             throw std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again));
         },
         "Resource temporarily unavailable"},
    };
    for (const auto& [fail, text] : failures) {
        restart_launcher();
        offer("the new launcher 1.1.0");
        check(*updates, environment, true, false);
        ASSERT_EQ(view().phase, Phase::ready) << text;
        // The start-up check installs the saved package, and the restart after it fails.
        restart_launcher();
        // The callback runs after the program has been replaced, so the exception comes out of the
        // last step of the start-up check.
        facility->restart = [&](update_activity::Restart) { fail(); };
        EXPECT_NO_THROW(check(*updates, environment, false, true)) << text;
        EXPECT_EQ(view().phase, Phase::error) << text;
        EXPECT_EQ(view().error, "Couldn't check or download the launcher update: " + text);
        // A check can begin again, so the failed one did not leave the state marked as busy.
        EXPECT_TRUE(updates->begin_check(true, std::chrono::steady_clock::now())) << text;
        EXPECT_NO_THROW(update_activity::operation("installing content")) << "restart given up";
        // The install went through before the restart failed, so the old program is written back
        // for the next round.
        std::ofstream(program, std::ios::binary) << "the running launcher 1.0.0";
    }
}

TEST_F(SelfUpdate, ASavedPackageThatNoLongerVerifiesIsDiscarded) {
    offer("the new launcher 1.1.0");
    check(*updates, environment, false, false);
    // Changes the bytes but leaves the saved signature, so the two no longer belong together.
    std::ofstream(cache.path("package.bin"), std::ios::binary) << "tampered";
    restart_launcher();
    testing::internal::CaptureStderr();
    check(*updates, environment, false, false);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("Discarding invalid saved launcher update: Saved update "
                                     "signature is invalid"));
    EXPECT_EQ(view().phase, Phase::ready);
    // One request from the first check and one from the check that discarded the saved package.
    EXPECT_EQ(package_requests(), 2u) << "fetched again";
}

TEST_F(SelfUpdate, AFailedDownloadShowsItsStatusAndAFailedSaveStillMakesTheUpdateReady) {
    offer("the new launcher 1.1.0");
    const auto folder = launcher->root() / "launcher-update";
    for (const auto& [status, text] :
         {std::pair{404, "404 Not Found"}, std::pair{410, "410 Gone"}}) {
        // The refusal answers a single request, so each round and the check after the loop set up
        // their own outcome.
        makers.fail_next(package_path, Reply::refuse(status));
        check(*updates, environment, true, false);
        EXPECT_EQ(view().phase, Phase::error);
        // The status is quoted in backquotes with its reason, so 404 ends in "status: 404 Not
        // Found" and a closing backquote.
        EXPECT_EQ(view().error, std::string("Couldn't check or download the launcher update: "
                                            "`Download request failed with status: ") +
                                    text + "`");
        EXPECT_FALSE(fs::exists(folder)) << "nothing saved";
    }

    // A file where the folder should be: the package cannot be saved, yet it is held.
    std::ofstream(folder) << "";
    check(*updates, environment, true, false);
    EXPECT_EQ(view().phase, Phase::ready);
    EXPECT_THAT(view().error,
                ::testing::Optional(::testing::AllOf(
                    ::testing::StartsWith("Couldn't save the update for next startup: "),
                    ::testing::EndsWith(". You can still restart to update now."))));
    ASSERT_TRUE(updates->lock()->download);
    // The package is held in memory and can be installed now, but it is not marked as saved, so it
    // would not be there after a restart.
    EXPECT_FALSE(updates->lock()->download->saved);
}

TEST_F(SelfUpdate, AnAutomaticDownloadEndsSoonAfterTheLauncherStartsClosing) {
    offer("the new launcher 1.1.0");
    // Far beyond what a closing launcher waits: only the ended transfer ends the wait early.
    auto late = Reply::bytes("the new launcher 1.1.0");
    // The reply is held back for 120 s while the test waits 10 s at most, so a check that ended in
    // time cannot have received it.
    late.delay = std::chrono::seconds(120);
    makers.fail_next(package_path, late);
    std::stop_source closing;
    // The connection watches this token; the stop requested below is what ends its transfer.
    facility->connection.closing = closing.get_token();
    // check blocks until the transfer ends, so it runs beside the test. The future waits for it
    // when destroyed, so the check has ended before the fixture goes, even if an assertion returns
    // early.
    auto checking =
        std::async(std::launch::async, [&] { check(*updates, environment, false, false); });
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the package has been requested, so that the stop meets a transfer under way and
    // not a check that has yet to start one. The 30 s limit keeps the loop from running on if no
    // request comes.
    while (package_requests() == 0 && std::chrono::steady_clock::now() < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(package_requests(), 1u);

    closing.request_stop();
    ASSERT_EQ(checking.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(view().phase, Phase::error);
    EXPECT_THAT(view().error, ::testing::Optional(::testing::HasSubstr("cancelled")));
    EXPECT_FALSE(fs::exists(launcher->root() / "launcher-update")) << "nothing saved";
}

TEST(UpdateSignatures, BothMinisignFormsVerifyAndTheSignedVersionMustMatch) {
    if (!MinisignSigner::available()) GTEST_SKIP() << "minisign is not installed";
    const MinisignSigner signer;
    const std::string package = "package bytes";
    for (const bool prehashed : {true, false}) {
        // Signed as "v1.1.0" and verified as "1.1.0", so a leading "v" makes no difference to the
        // comparison.
        const auto signature = signer.sign(package, comment("v1.1.0"), prehashed);
        EXPECT_NO_THROW(
            update_cache::verify(package, signature, signer.public_key(), "1.1.0", true));
        EXPECT_THAT(
            [&] {
                // One byte more than was signed is enough to fail, whether or not a signed version
                // is required.
                update_cache::verify(package + "!", signature, signer.public_key(), "1.1.0", false);
            },
            FailsWith("Saved update signature is invalid"));
        // The last argument does not excuse a mismatch: a version that is present in the signature
        // must match even when none is required.
        EXPECT_THAT(
            [&] { update_cache::verify(package, signature, signer.public_key(), "1.2.0", false); },
            FailsWith("Saved update version does not match its signature"));
    }
    // This comment has no version field. Such a signature passes when the last argument is false
    // and is refused when it is true.
    const auto unversioned = signer.sign(package, "timestamp:1700000000");
    EXPECT_NO_THROW(
        update_cache::verify(package, unversioned, signer.public_key(), "1.1.0", false));
    EXPECT_THAT(
        [&] { update_cache::verify(package, unversioned, signer.public_key(), "1.1.0", true); },
        FailsWith("Saved update has no signed version"));
}

} // namespace
} // namespace orvane_desktop::updates

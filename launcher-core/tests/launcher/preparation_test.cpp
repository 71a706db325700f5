/*
 * Drives `Launcher::prepare_with_recent` with `LaunchCalls` whose install and account steps are
 * wrapped or replaced to suit the test. The fixture supplies working defaults and collects the
 * statuses published for an instance, so a test can compare the returned plan or error with the
 * sequence of statuses, the stored instance and the state of the locks. Tests that launch wait for
 * a process phase before they look at the outcome. The final test stands apart and feeds instances
 * directly to `playing_pack`.
 */
#include "content/managed_list.hpp"
#include "files/verification.hpp"
#include "fixture.hpp"
#include "model/memory.hpp"
#include "model/settings.hpp"
#include "model/system_memory.hpp"
#include "support/digest.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvane_core::testing {
namespace {

using orvane::Error;
using orvane::testing::FailsWith;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// What the pipeline saw of the preparation.
struct Seen {
    // Starts false, so finding it true also proves that the install step ran; finding it false
    // proves nothing about that by itself.
    bool rechecks = false;
    // The instance as the install step received it, which may differ from the stored one in its
    // memory limits.
    model::Instance instance;
};

// Wraps the install step and leaves the others alone. The previous step is copied into the closure
// before the member is overwritten, since calling through the member would recurse. `seen` is held
// by reference and must outlive the returned calls.
LaunchCalls recording(LaunchCalls calls, Seen& seen) {
    calls.install = [&seen, install = calls.install](
                        const net::Network& network, const model::Instance& instance,
                        const std::filesystem::path& root, process::Processes& processes,
                        const std::optional<quick_play::RecentPlay>& destination) {
        seen.rechecks = network.verification && network.verification->rechecks();
        seen.instance = instance;
        // Reported before the real step runs, so tests can look for this text and this progress
        // among the published statuses.
        network.status("Downloading libraries");
        network.progress({.label = "Libraries", .completed = 1, .total = 2, .unit = "files"});
        return install(network, instance, root, processes, destination);
    };
    return calls;
}

TEST(LaunchPreparation, WithoutLaunchChecksEveryFileAgainAndNeverAsksForAnAccount) {
    LauncherFixture fixture;
    const auto instance = fixture.launcher->mutate(std::nullopt, [](store::Store& store) {
        return store.create_version("Auto", "1.21", [](model::Instance& created) {
            settings::Settings::defaults().apply(created);
        });
    });
    // Guards the memory comparison below: in another mode nothing would be fitted and the check
    // would be empty.
    ASSERT_EQ(instance.memory_mode, model::MemoryMode::auto_);
    Seen seen;
    auto calls = recording(fixture.calls(), seen);
    // Records a failure and throws as well: the recorded failure counts even if the launcher were
    // to catch the error.
    calls.account = [](const net::Network&) -> auth::Account {
        ADD_FAILURE() << "asked for an account";
        throw Error("no account");
    };

    const auto plan =
        Launcher::prepare_with_recent(fixture.launcher, instance.id, false, std::nullopt, calls);

    EXPECT_TRUE(seen.rechecks);
    // The expected limit depends on the machine's memory, so it is computed the same way here
    // instead of being written as a number.
    auto fitted = instance;
    memory::apply_auto(fitted, system_memory::total_mib());
    EXPECT_EQ(seen.instance.memory_max_mb, fitted.memory_max_mb);
    EXPECT_EQ(fixture.launcher->list().front(), instance); // the fitted limits are not stored
    EXPECT_THAT(fixture.statuses_of(instance.id),
                ElementsAre("preparing: Checking installed files",
                            "preparing: Resolving game and loader metadata",
                            "preparing: Downloading libraries",
                            "ready: Files verified; ready to launch after sign-in"));
    // Session 0 means that no game log was begun; the launching test below expects 1. The progress
    // is the one `recording` reported, still present in the ready status.
    const auto status = fixture.launcher->processes()->status(instance.id);
    EXPECT_EQ(status.log_session, 0u);
    EXPECT_EQ(status.progress->label, "Libraries");
    EXPECT_THAT(plan.args, Contains("<account>"));
    EXPECT_NO_THROW(fixture.launcher->check_launch_priority());
}

TEST(LaunchPreparation, LaunchStartsTheGameWithTheRefreshedAccountAndReturnsARedactedPlan) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Play");
    Seen seen;
    auto calls = recording(fixture.calls(), seen);
    std::optional<orvane::Uuid> refreshed_key;
    // Returns an account whose name is changed to "Alex". Finding that name in the game's output
    // shows that this second account, and not the one fetched first, reached the process; the key
    // shows it was asked for by the same player's id.
    calls.account_for = [&](const net::Network&, const orvane::Uuid& key) {
        refreshed_key = key;
        auto account = fixture.signed_in;
        account.name = "Alex"; // the refreshed sign-in is the one that starts the game
        return account;
    };

    const auto plan =
        Launcher::prepare_with_recent(fixture.launcher, instance.id, true, std::nullopt, calls);
    // The logs are read below, so the game must have finished first.
    fixture.wait_for_phase(instance.id, "exited");

    EXPECT_FALSE(seen.rechecks);
    EXPECT_EQ(refreshed_key, fixture.signed_in.uuid);
    EXPECT_THAT(plan.args, Contains("<account>"));
    // The returned plan must hold neither an unfilled account variable nor the real token;
    // `<account>` stands in their place.
    for (const auto& argument : plan.args) {
        EXPECT_THAT(argument, Not(HasSubstr("${auth")));
        EXPECT_THAT(argument, Not(HasSubstr(account_token)));
    }
    const auto status = fixture.launcher->processes()->status(instance.id);
    EXPECT_EQ(status.log_session, 1u);
    ASSERT_FALSE(status.logs.empty());
    // The launcher's own timing line comes before any output of the game.
    EXPECT_THAT(status.logs.front().text, HasSubstr("Launch preflight took"));
    std::string text;
    for (const auto& message : status.logs) text += message.text + "\n";
    EXPECT_THAT(text, HasSubstr("=Alex\n"));
    EXPECT_THAT(fixture.statuses_of(instance.id), Contains("running: "));
}

TEST(LaunchPreparation, AFailureAfterTheChecksEndsFailedWithTheErrorAndItsCauses) {
    // Accepts any arguments, so one helper can replace both `account`, which takes a network, and
    // `account_for`, which also takes a key.
    const auto failing = [](const char* message) {
        return [message](auto&&...) -> auth::Account { throw Error(message); };
    };
    const struct {
        const char* name;
        std::function<void(LaunchCalls&)> breaks;
        std::string message;
    } cases[] = {
        {"no account",
         [&](LaunchCalls& calls) { calls.account = failing("Sign in before launching Minecraft"); },
         "Sign in before launching Minecraft"},
        {"install",
         [](LaunchCalls& calls) {
             // The cause travels as a nested exception and must appear in the text after a colon:
             // "Could not install the game: Disk full".
             calls.install = [](auto&&...) -> install::Prepared {
                 throw Error("Could not install the game",
                             std::make_exception_ptr(Error("Disk full")));
             };
         },
         "Could not install the game: Disk full"},
        {"second refresh",
         [&](LaunchCalls& calls) {
             // The expected text starts with a prefix that this error does not have, so the
             // launcher must add it and thereby tell the second sign-in from the first.
             calls.account_for = failing("Account changed during installation; launch again");
         },
         "Sign-in expired during installation: Account changed during installation; launch again"},
        {"java",
         [](LaunchCalls& calls) {
             calls.install = [](const net::Network&, const model::Instance& instance, auto&&...) {
                 // A valid plan apart from the Java path: installation succeeds and the failure
                 // comes when the process is started.
                 auto plan = LauncherFixture::plan(instance, "exit");
                 plan.java.path = "/nonexistent/java";
                 return plan;
             };
         },
         "Java game process could not start"},
    };
    for (const auto& test : cases) {
        // A new fixture for each case keeps the statuses and the single stored instance free of
        // traces from the case before.
        LauncherFixture fixture;
        const auto instance = fixture.create("Failing");
        auto calls = fixture.calls();
        test.breaks(calls);
        const auto error = orvane::testing::error_of([&] {
            Launcher::prepare_with_recent(fixture.launcher, instance.id, true, std::nullopt, calls);
        });
        EXPECT_THAT(error, HasSubstr(test.message)) << test.name;
        const auto seen = fixture.statuses_of(instance.id);
        // `front` and `back` need a non-empty list, and two entries ensure that they are different
        // statuses. A failed assertion ends the whole test, so later cases are not run.
        ASSERT_GE(seen.size(), 2u) << test.name;
        EXPECT_EQ(seen.front(), "preparing: Checking installed files") << test.name;
        // The published status must carry exactly the text that was thrown, causes included.
        EXPECT_EQ(seen.back(), "failed: " + error) << test.name;
        EXPECT_EQ(fixture.launcher->list().front(), instance) << test.name;
        fixture.expect_locks_free();
    }
}

TEST(LaunchPreparation, RefusesWhileAnyGameRunsAndLeavesEveryStatusAsItWas) {
    LauncherFixture fixture;
    const auto running = fixture.create("Running");
    const auto other = fixture.create("Other");
    // The "hang" game keeps running until it is stopped, so the refusals below are made against a
    // live process.
    Launcher::prepare_with_recent(fixture.launcher, running.id, true, std::nullopt,
                                  fixture.calls("hang"));
    fixture.wait_for_phase(running.id, "running");
    // An unchanged revision at the end shows that the refused calls did not touch the running
    // game's status, even briefly.
    const auto before = fixture.launcher->processes()->status(running.id).revision;

    EXPECT_THAT(
        [&] {
            Launcher::prepare_with_recent(fixture.launcher, other.id, false, std::nullopt,
                                          fixture.calls());
        },
        FailsWith("Stop running games before preparing another installation"));
    EXPECT_THAT(
        [&] {
            // Both rules apply to this instance, and the message about the instance itself must
            // win over the general one.
            Launcher::prepare_with_recent(fixture.launcher, running.id, true, std::nullopt,
                                          fixture.calls());
        },
        FailsWith("Instance is already running"));
    EXPECT_THAT(
        [&] {
            // An unknown id is refused for the running game and not for being unknown, so that
            // check comes before the lookup. The same call after the stop gets "Instance not
            // found".
            Launcher::prepare_with_recent(fixture.launcher, orvane::random_uuid(), true,
                                          std::nullopt, fixture.calls());
        },
        FailsWith("Stop running games before preparing another installation"));
    EXPECT_TRUE(fixture.statuses_of(other.id).empty());
    EXPECT_EQ(fixture.launcher->processes()->status(other.id).phase, "idle");
    EXPECT_EQ(fixture.launcher->processes()->status(running.id).revision, before);
    fixture.expect_locks_free();

    fixture.launcher->processes()->stop(running.id);
    fixture.wait_for_phase(running.id, "stopped");
    EXPECT_THAT(
        [&] {
            Launcher::prepare_with_recent(fixture.launcher, orvane::random_uuid(), true,
                                          std::nullopt, fixture.calls());
        },
        FailsWith("Instance not found"));
}

TEST(LaunchPreparation, OpensOnlyARecentPlayOfTheSameInstance) {
    LauncherFixture fixture;
    const auto mine = fixture.create("Mine");
    const auto other = fixture.create("Other");
    orvane::testing::write_file(other.directory / "saves/Castle/level.dat", "level");
    // The recent play is made for `other` by writing a world and a log at the path its game
    // version uses; `mine` has none.
    orvane::testing::write_file(
        other.directory / quick_play::log_path(other.game_version),
        R"([{"id":"Castle","name":"Castle","type":"singleplayer","lastPlayedTime":"2024-05-01T12:00:00Z"}])");
    const auto plays = fixture.launcher->recent_plays();
    ASSERT_EQ(plays.size(), 1u);

    // One id exists but belongs to another instance, the other matches nothing; both must give the
    // same refusal before any status is published.
    for (const auto& recent : {plays[0].id, orvane::random_uuid()}) {
        EXPECT_THAT(
            [&] {
                Launcher::prepare_with_recent(fixture.launcher, mine.id, true, recent,
                                              fixture.calls());
            },
            FailsWith(
                "This recent destination no longer belongs to the selected instance/version"));
    }
    EXPECT_TRUE(fixture.statuses_of(mine.id).empty());
    EXPECT_EQ(fixture.launcher->processes()->status(mine.id).log_session, 0u);
    fixture.expect_locks_free();

    std::optional<quick_play::RecentPlay> opened;
    auto calls = fixture.calls();
    // Does not call the default step: it keeps the destination it was given and returns a ready
    // plan. The same recent play that `mine` was refused must arrive here unchanged for its own
    // instance.
    calls.install = [&](const net::Network&, const model::Instance& instance,
                        const std::filesystem::path&, process::Processes&,
                        const std::optional<quick_play::RecentPlay>& destination) {
        opened = destination;
        return LauncherFixture::plan(instance, "exit");
    };
    Launcher::prepare_with_recent(fixture.launcher, other.id, false, plays[0].id, calls);
    EXPECT_EQ(opened, plays[0]);
}

TEST(LaunchPreparation, KeepsTheReceiptsOfManagedFilesCheckedBeforeOneWasFoundModified) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Managed");
    // The file always holds "pack " plus its name, while the recorded hash is made from
    // `recorded`. "pack Intact.zip" matches the bytes of the first file; "what was installed"
    // differs from "pack Changed.zip", so the second counts as modified.
    const auto place = [&](const std::string& name, const std::string& recorded) {
        const auto path = instance.directory / "resourcepacks" / name;
        orvane::testing::write_file(path, "pack " + name);
        modpack::record_shared(instance,
                               {.path = "resourcepacks/" + name,
                                .sha512 = orvane::digest_hex(orvane::DigestKind::sha512, recorded),
                                .storage = "copy"});
        return path;
    };
    // Placed and recorded before the changed file, so that it has been checked by the time the
    // preparation fails.
    const auto intact = place("Intact.zip", "pack Intact.zip");
    place("Changed.zip", "what was installed");

    EXPECT_THAT(
        [&] {
            Launcher::prepare_with_recent(fixture.launcher, instance.id, false, std::nullopt,
                                          fixture.calls());
        },
        FailsWith("resourcepacks/Changed.zip was modified; remove and reinstall this mod"));
    // Read from disk, since the point is that the receipts were saved although the preparation
    // threw. The keys are canonical paths, so the lookup must resolve the path as well.
    const auto receipts = verification::read_receipts(
        orvane::testing::read_file(fixture.data.path() / "cache/verification-v1.json"));
    EXPECT_TRUE(receipts.contains(std::filesystem::canonical(intact).string()));
    EXPECT_EQ(fixture.statuses_of(instance.id).back(),
              "failed: resourcepacks/Changed.zip was modified; remove and reinstall this mod");
}

// Without a usable name there is no pack, whatever the icon. Control characters are dropped and
// outer blanks trimmed, Unicode ones included: a name made only of these becomes empty and gives
// no pack, while "Pack", a delete character, a space, another control character and "One" give
// "Pack One". A refused icon leaves the name standing.
TEST(PlayingPack, ShowsATidyPackNameAndOnlyAShortCatalogueIcon) {
    const std::string icon = "https://cdn.modrinth.com/data/abc/icon.png";
    // The prefix has 25 characters, so 2024 more make 2049. The host is accepted in the short icon
    // above, so length alone is what rules this one out.
    const std::string long_icon = "https://cdn.modrinth.com/" + std::string(2049 - 25, 'a');
    ASSERT_EQ(long_icon.size(), 2049u);
    const struct {
        std::optional<std::string> name;
        std::optional<std::string> icon_url;
        std::optional<std::string> shown_name;
        std::optional<std::string> shown_icon;
    } cases[] = {
        {std::nullopt, icon, std::nullopt, std::nullopt},
        {" \t\x01\u3000\xc2\x85\n ", icon, std::nullopt, std::nullopt},
        {"  Pack\x7f \xc2\x9fOne\u00a0", icon, "Pack One", icon},
        {std::string(200, 'x'), std::nullopt, std::string(160, 'x'), std::nullopt},
        {[] {
             std::string text;
             // Each "é" takes two bytes: 200 of them are 400 bytes, and the expected 160 are 320.
             // The limit therefore counts characters, and a cut by bytes would keep too few.
             for (int i = 0; i < 200; ++i) text += "é";
             return text;
         }(),
         std::nullopt,
         [] {
             std::string text;
             for (int i = 0; i < 160; ++i) text += "é";
             return text;
         }(),
         std::nullopt},
        {"Pack", long_icon, "Pack", std::nullopt},
        {"Pack", "https://example.com/icon.png", "Pack", std::nullopt},
    };
    for (const auto& test : cases) {
        model::Instance instance("Instance", "/games/x");
        if (test.name) instance.pack = model::PackOrigin{.name = *test.name};
        instance.icon_url = test.icon_url;
        const auto pack = playing_pack(instance);
        // Stops the test on a mismatch, so the dereferences below happen only when both the pack
        // and the expected name exist.
        ASSERT_EQ(pack.has_value(), test.shown_name.has_value()) << test.name.value_or("(none)");
        if (!pack) continue;
        EXPECT_EQ(pack->name, *test.shown_name);
        EXPECT_EQ(pack->icon_url, test.shown_icon);
    }
}

} // namespace
} // namespace orvane_core::testing

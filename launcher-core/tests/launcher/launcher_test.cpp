/*
 * Drives a launcher on temporary data directories and checks what callers get when operations
 * collide: a second opener, a change to an instance that is running or being prepared, an install
 * queued behind another, a launch waiting for a storage walk. The concurrent tests park one
 * operation, mostly at a gate in a second thread, and try the competing calls meanwhile, so a
 * refusal does not depend on lucky timing. Several then check that the locks are free, since a
 * leaked lock would show only in a later call. The last tests read logs and recent plays through
 * the same launcher.
 */
#include "fixture.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvane_core::testing {
namespace {

namespace fs = std::filesystem;
using orvane::Error;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using ::testing::ContainsRegex;

TEST(LauncherOpen, RefusesASecondOpenerAndADamagedLibraryAndReleasesTheLockOnFailure) {
    TempDir data;
    {
        const auto first = Launcher::open(data.path());
        EXPECT_THAT([&] { Launcher::open(data.path()); },
                    FailsWith("Another Project Orvane process is using this data directory"));
        EXPECT_NO_THROW(first->list()); // the first opener keeps working
    }
    // The first launcher went with its block, so the directory can be opened again.
    EXPECT_NO_THROW(Launcher::open(data.path()));

    TempDir damaged;
    // The array is cut off, so the library cannot be parsed.
    write_file(damaged / "instances.json", "{\"schema\": 1, \"instances\": [");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second attempt meets the same library, not a held lock.
        EXPECT_THAT([&] { Launcher::open(damaged.path()); },
                    FailsWith("Could not read the instance library. Restore instances.json from "
                              "a backup. The original file has been preserved"));
    }
    // A failed open must leave the damaged file byte for byte as it was, since it may be all the
    // user has left to repair.
    EXPECT_EQ(read_file(damaged / "instances.json"), "{\"schema\": 1, \"instances\": [");
}

TEST(LauncherOpen, StartsOnADataDirectoryThatDoesNotExistYetAndAgainOnTheNextStart) {
    TempDir work;
    // Makes the relative paths below resolve inside the temporary directory instead of wherever
    // the tests were started.
    const orvane::testing::WorkingFolder inside(work.path());
    // One missing folder, several missing levels, a leading dot and an absolute path: all missing
    // folders have to be created.
    for (const auto& given :
         {fs::path("newdata"), fs::path("a/b/c"), fs::path("./dot/data"), work / "deep/er/data"}) {
        {
            const auto first = Launcher::open(given);
            // The root is absolute and canonical even for a relative argument, so a later change
            // of the working folder cannot move it: a/b/c becomes the real path of a/b/c below the
            // temporary directory.
            EXPECT_EQ(first->root(), fs::canonical(work / given)) << given;
            first->mutate(std::nullopt, [](store::Store& store) {
                return store.create_version("First", "1.21", [](model::Instance&) {});
            });
        }
        // Finding exactly the one instance shows that the second start reached the same directory
        // and did not begin a new library.
        const auto second = Launcher::open(given);
        ASSERT_EQ(second->list().size(), 1u) << given;
        EXPECT_EQ(second->list()[0].name, "First");
    }
}

TEST(LauncherOpen, ADataDirectoryThatCannotBeOpenedIsNamedWithTheReason) {
    TempDir work;
    const orvane::testing::WorkingFolder inside(work.path());
    write_file(work / "file", "");
    // A plain file stands in the way, once as the parent and once as the data directory itself.
    // The second path of each pair is the one the message must show: absolute, even when the
    // argument was relative.
    const std::pair<fs::path, fs::path> cases[] = {
        {"file/data", work / "file/data"},
        {work / "file/data", work / "file/data"},
        {"file", work / "file"},
    };
    for (const auto& [given, shown] : cases) {
        const auto expected =
            "Could not open the data directory " + shown.string() + ": Not a directory";
        EXPECT_THAT([&] { Launcher::open(given); }, FailsWith(expected)) << given;
    }
}

TEST(LauncherMutate, RefusesToChangeARunningInstanceButCreatesAndChangesOthers) {
    LauncherFixture fixture;
    const auto running = fixture.create("Running");
    const auto other = fixture.create("Other");
    fixture.launcher->processes()->start(running.id, LauncherFixture::plan(running, "hang"),
                                         fixture.signed_in, {});
    fixture.wait_for_phase(running.id, "running");

    // The change is made on a copy; the name in the launcher's list must stay "Running" once the
    // save is refused.
    auto renamed = running;
    renamed.name = "Renamed";
    EXPECT_THAT(
        [&] {
            fixture.launcher->mutate(
                running.id, [&](store::Store& store) { return store.save(renamed, false); });
        },
        FailsWith("Stop this instance before changing its settings or mods"));
    EXPECT_EQ(fixture.launcher->list().front().name, "Running");
    fixture.expect_locks_free();

    // Creating passes no instance id. A running game blocks changes to its own instance only, so
    // both this and the rename of the other one go through.
    EXPECT_NO_THROW(fixture.create("Created while a game runs"));
    auto other_renamed = other;
    other_renamed.name = "Other renamed";
    EXPECT_NO_THROW(fixture.launcher->mutate(
        other.id, [&](store::Store& store) { return store.save(other_renamed, false); }));
    fixture.launcher->processes()->stop(running.id);
}

TEST(LauncherMutate, RefusesAtOnceWhileAPreparationHoldsTheInstallGuard) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Busy");
    Gate gate;
    auto calls = fixture.calls();
    // Replaces the install step with one that stops at the gate, which freezes the preparation in
    // the middle of its work.
    calls.install = [&](const net::Network&, const model::Instance& prepared,
                        const std::filesystem::path&, process::Processes&,
                        const std::optional<quick_play::RecentPlay>&) {
        gate.pass();
        return LauncherFixture::plan(prepared, "exit");
    };
    // Declared after gate and calls, which it uses by reference, so it would be joined before they
    // are destroyed.
    std::jthread preparation([&] {
        Launcher::prepare_with_recent(fixture.launcher, instance.id, false, std::nullopt, calls);
    });
    // Until the thread has entered the gate the guard may not be held yet, and the changes below
    // could succeed.
    gate.wait_entered();

    bool touched = false;
    // Tried with an instance and with none: unlike a running game, a preparation also holds up
    // changes that name no instance, such as creating one.
    for (const std::optional<orvane::Uuid> scope :
         {std::optional(instance.id), std::optional<orvane::Uuid>()}) {
        EXPECT_THAT(
            [&] { fixture.launcher->mutate(scope, [&](store::Store&) { touched = true; }); },
            FailsWith("Wait for the current installation to finish"));
    }
    // Both refusals came before the callback ran, so the store was never handed out.
    EXPECT_FALSE(touched);
    EXPECT_THAT([&] { fixture.launcher->exclusive_storage(); },
                FailsWith("Wait for downloads and installations to finish"));
    EXPECT_EQ(fixture.launcher->list().size(), 1u);

    // The gate must open before the join, or both threads would wait for each other. The join then
    // ensures the preparation has ended before the locks are checked.
    gate.open();
    preparation.join();
    fixture.expect_locks_free();
}

TEST(LauncherMutate, RefusesOnlyTheInstanceWithQueuedInstallsUntilTheLastOneEnds) {
    LauncherFixture fixture;
    const auto busy = fixture.create("Busy");
    const auto other = fixture.create("Other");
    Gate gate;
    // Holds an install open for one instance only; the refusals below must name that instance's
    // installs, not the launcher-wide installation.
    std::jthread install(
        [&] { fixture.launcher->with_content_install(busy.id, [&] { gate.pass(); }); });
    gate.wait_entered();

    const auto no_change = [](store::Store&) {};
    EXPECT_THAT([&] { fixture.launcher->mutate(busy.id, no_change); },
                FailsWith("Wait for this instance’s mod installations to finish"));
    EXPECT_THAT(
        [&] {
            Launcher::prepare_with_recent(fixture.launcher, busy.id, false, std::nullopt,
                                          fixture.calls());
        },
        FailsWith("Wait for this instance’s mod installations to finish"));
    // The launch was refused before it reported any status, so listeners never see a phase for it.
    EXPECT_TRUE(fixture.statuses_of(busy.id).empty());
    EXPECT_NO_THROW(fixture.launcher->mutate(other.id, no_change));
    bool installed = false; // an install into another instance does not wait for this one
    fixture.launcher->with_content_install(other.id, [&] { installed = true; });
    EXPECT_TRUE(installed);

    gate.open();
    install.join();
    // The block ends with the last install, and the same change that was refused above now passes.
    EXPECT_NO_THROW(fixture.launcher->mutate(busy.id, no_change));
}

TEST(LauncherMutate, AFailingChangeReleasesEveryLockAndKeepsItsError) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Kept");
    EXPECT_THAT(
        [&] {
            // The declared return type gives mutate a callback with a result although it only
            // throws, so the failure also covers changes that return a value.
            fixture.launcher->mutate(instance.id,
                                     [](store::Store&) -> int { throw Error("change failed"); });
        },
        FailsWith("change failed"));
    fixture.expect_locks_free();
    EXPECT_THAT(
        [&] {
            // Neither the scope nor the instance to remove exists, so this error comes from the
            // library's own lookup and not from a throw in the test.
            fixture.launcher->mutate(orvane::random_uuid(), [](store::Store& store) {
                store.remove(orvane::random_uuid());
            });
        },
        FailsWith("Instance not found"));
    fixture.expect_locks_free();
}

TEST(LauncherInstalls, RunOneAtATimePerInstanceAndRefuseAnUnknownInstance) {
    LauncherFixture fixture;
    const auto first = fixture.create("First");
    const auto second = fixture.create("Second");
    std::atomic<int> active_first = 0;
    std::atomic<int> most_first = 0;
    {
        // The threads join at the end of this block, so the counters are final when they are
        // compared.
        std::vector<std::jthread> installs;
        for (int index = 0; index < 6; ++index) {
            installs.emplace_back([&, index] {
                // Indexes 0, 2 and 4 install into the first instance, 1, 3 and 5 into the second,
                // so three installs compete for each.
                const auto& target = index % 2 == 0 ? first : second;
                fixture.launcher->with_content_install(target.id, [&] {
                    // Installs into the second instance may overlap with these and are left out of
                    // the count.
                    if (&target != &first) return;
                    // The increment yields the number now inside. In turn, three installs give 1,
                    // 1 and 1; if two overlapped, the second would see 2 and the maximum would
                    // keep it. The yield gives another thread the chance to slip in.
                    most_first = std::max(most_first.load(), ++active_first);
                    std::this_thread::yield();
                    --active_first;
                });
            });
        }
    }
    EXPECT_EQ(most_first, 1);
    EXPECT_NO_THROW(fixture.launcher->mutate(first.id, [](store::Store&) {}));

    bool ran = false;
    EXPECT_THAT(
        [&] { fixture.launcher->with_content_install(orvane::random_uuid(), [&] { ran = true; }); },
        FailsWith("Instance not found"));
    EXPECT_FALSE(ran);
    fixture.expect_locks_free();
}

TEST(LauncherStorage, AWaitingLaunchMakesWalksGiveWayAndLogsItsWait) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Launch");
    EXPECT_NO_THROW(fixture.launcher->check_launch_priority());
    // Stands for a storage walk: while this lock is held, the launch below cannot get past its
    // wait for storage.
    auto walk = fixture.launcher->exclusive_storage();
    std::jthread launch([&] {
        Launcher::prepare_with_recent(fixture.launcher, instance.id, true, std::nullopt,
                                      fixture.calls());
    });

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The launch thread needs a moment to start waiting. From then on the check throws, which is
    // how a walk learns that it should give way, and that ends the loop.
    while (![&] {
        try {
            fixture.launcher->check_launch_priority();
            return false;
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), "Storage refresh deferred while Minecraft starts.");
            return true;
        }
    }() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(fixture.launcher->list().size(), 1u); // listing never waits for a walk
    EXPECT_THAT([&] { fixture.launcher->exclusive_storage(); },
                FailsWith("Wait for downloads and installations to finish"));
    // The pattern below accepts 40 to 99, or any number of three or more digits, so the wait has
    // to last at least 40 ms after the launch began to wait.
    std::this_thread::sleep_for(40ms); // a wait long enough to show in the log
    // The launch needs this lock to go on, so joining first would never return.
    walk.unlock();
    launch.join();

    EXPECT_NO_THROW(fixture.launcher->check_launch_priority());
    fixture.wait_for_phase(instance.id, "exited");
    // The timing is expected as the very first line of the log, ahead of anything the game prints.
    const auto log = fixture.launcher->processes()->status(instance.id).logs;
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(
        log.front().text,
        ContainsRegex(
            R"(^Launch preflight took [0-9]+ ms \(([4-9][0-9]|[0-9]{3,}) ms waiting for storage\)\.$)"));
}

TEST(LauncherLogs, ReadSavedLogsOfAnInstanceAndRefuseAnUnknownOne) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Logs");
    // The second line carries a token as a game command line would; reading the log through the
    // launcher must not give it back.
    write_file(instance.directory / "logs" / "latest.log",
               "started\n--accessToken eyJhbGciOi.secret.part\n");
    const auto files = fixture.launcher->log_files(instance.id);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().name, "latest.log");
    const auto saved = fixture.launcher->read_log_file(instance.id, "latest.log");
    // The final newline does not produce an empty third line.
    ASSERT_EQ(saved.lines.size(), 2u);
    EXPECT_THAT(saved.lines[1], ::testing::Not(::testing::HasSubstr("secret")));

    const auto unknown = orvane::random_uuid();
    EXPECT_THAT([&] { fixture.launcher->log_files(unknown); }, FailsWith("Instance not found"));
    EXPECT_THAT([&] { fixture.launcher->read_log_file(unknown, "latest.log"); },
                FailsWith("Instance not found"));
}

TEST(LauncherRecentPlays, MergeTheInstancesQuickPlayLogsAndRefuseSharingAnUnknownInstance) {
    LauncherFixture fixture;
    EXPECT_TRUE(fixture.launcher->recent_plays().empty());
    const auto instance = fixture.create("Worlds");
    // The file is named after the game version, here 1.21.json, in the instance's own folder.
    write_file(instance.directory / "quickPlay" / "orvane" / (instance.game_version + ".json"),
               R"([{"type":"multiplayer","id":"play.example.org:25566","name":"My server",)"
               R"("lastPlayedTime":"2024-05-01T18:22:07.123456Z"}])");
    const auto plays = fixture.launcher->recent_plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays.front().instance_id, instance.id);
    EXPECT_EQ(plays.front().target, "play.example.org:25566");
    // Reading the plays also leaves this file in the data directory; the list is not only built in
    // memory.
    EXPECT_TRUE(std::filesystem::exists(fixture.data.path() / "recent-play.json"));
    EXPECT_THAT(
        [&] {
            fixture.launcher->share_log(orvane::random_uuid(),
                                        logs::LogSource{logs::SavedSource{"latest.log"}});
        },
        FailsWith("Instance not found"));
}

} // namespace
} // namespace orvane_core::testing

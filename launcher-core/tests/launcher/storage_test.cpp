/*
 * Exercises how the launcher surveys and cleans its stored downloads while installs, launches,
 * running games and shutdown compete for the same storage. Each test opens a launcher on its own
 * data directory, plants unused mods there with small helpers, and sets how many days an unused
 * download is kept. Competing work is timed with gates, or by conditions polled inside the walk's
 * own check callback, instead of by sleeping. A report signals trouble by throwing, while the
 * automatic cleanup returns a variant of result, skip or error, so the tests read the two
 * differently. The last test drives both through one table of stopping points.
 */
#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "launcher-core/tests/launcher/fixture.hpp"
#include "model/settings.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <future>

namespace orvane_core::testing {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::write_file;

constexpr auto busy = "Wait for downloads and installations to finish";

// Goes through load and save on disk, so the other settings keep their values. In these tests no
// value leaves the unused mod alone, while 0 lets the next automatic cleanup remove it at once.
void set_retention(const Launcher& launcher, std::optional<std::uint32_t> days) {
    auto settings = settings::Settings::load(launcher.root());
    settings.cache_retention_days = days;
    settings.save(launcher.root());
}

/// Stores an unused mod whose source is recorded, which a cleanup may remove.
std::string unused_mod(const Launcher& launcher, const std::string& text = "unused mod") {
    write_file(launcher.root() / "incoming", text);
    // The returned name is the hash of the content, so the same text gives the same name twice.
    // Callers that need several objects must pass different texts.
    const auto name =
        content::object_hash(content::import(launcher.root(), launcher.root() / "incoming"));
    std::filesystem::remove(launcher.root() / "incoming");
    mod_cache::Source{mod_cache::ModrinthSource{"p", "v"}}.remember(launcher.root(), name);
    return name;
}

// The expectations here are deliberately not fatal ones: an early return would destroy the future
// before the gate, and a future from std::async waits for its task, which would still be held at
// the closed gate.
TEST(LauncherStorageMaintenance, WalksAreRefusedOrSkippedWhileAnInstallHoldsTheStorage) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Busy");
    set_retention(*fixture.launcher, 30);
    Gate gate;
    auto install = std::async(std::launch::async, [&] {
        fixture.launcher->with_content_install(instance.id, [&] { gate.pass(); });
    });
    // Without this wait the walks could run before the install has taken hold of the storage, and
    // nothing would refuse them.
    gate.wait_entered();
    EXPECT_THAT([&] { fixture.launcher->storage_report_while({}); }, FailsWith(busy));
    EXPECT_THAT([&] { fixture.launcher->cleanup_storage(storage::CleanupKind::mods, {}); },
                FailsWith(busy));
    EXPECT_TRUE(std::holds_alternative<storage::Skipped>(
        fixture.launcher->cleanup_expired_downloads_while({})));
    // The gate must open before get(), since the install cannot finish while it is held there.
    gate.open();
    install.get();
    EXPECT_NO_THROW(fixture.launcher->storage_report_while({}));
}

TEST(LauncherStorageMaintenance, AReportGivesWayToALaunchAndTheLaunchGoesOn) {
    LauncherFixture fixture;
    const auto instance = fixture.create("Play");
    Gate walking;
    auto report = std::async(std::launch::async, [&] {
        // The first call tells the test that the walk is under way, then waits at the gate. After
        // that the callback keeps asking about launch priority until that call throws, which ends
        // the report.
        return fixture.launcher->storage_report_while([&, first = true]() mutable {
            if (std::exchange(first, false)) walking.pass();
            // The limit turns a missed launch into a failed expectation instead of an endless
            // loop.
            const auto limit = std::chrono::steady_clock::now() + 60s;
            while (std::chrono::steady_clock::now() < limit)
                fixture.launcher->check_launch_priority();
        });
    });
    walking.wait_entered();
    auto launch = std::async(std::launch::async, [&] {
        return Launcher::prepare_with_recent(fixture.launcher, instance.id, true, std::nullopt,
                                             fixture.calls());
    });
    // The launch task may not have started yet when the gate opens. The polling loop above covers
    // that gap, so no exact order between the two threads is needed.
    walking.open();
    EXPECT_THAT([&] { report.get(); },
                FailsWith("Storage refresh deferred while Minecraft starts."));
    EXPECT_NO_THROW(launch.get());
    fixture.wait_for_phase(instance.id, "exited");
}

// Takes one unused mod through every outcome in turn: no retention and 30 days both remove
// nothing, 0 days is skipped while a game runs, and the same 0 days removes it once the game has
// stopped.
TEST(LauncherStorageMaintenance, TheAutomaticCleanupFollowsTheRetentionAndStopsForARunningGame) {
    LauncherFixture fixture;
    const auto& launcher = *fixture.launcher;
    const auto name = unused_mod(launcher);
    const auto object = content::object_path(launcher.root(), name);

    set_retention(launcher, std::nullopt);
    auto outcome = fixture.launcher->cleanup_expired_downloads_while({});
    EXPECT_EQ(std::get<storage::Cleanup>(outcome), storage::Cleanup{});

    set_retention(launcher, 30);
    outcome = fixture.launcher->cleanup_expired_downloads_while({});
    EXPECT_EQ(std::get<storage::Cleanup>(outcome), storage::Cleanup{}); // only just unused
    EXPECT_TRUE(std::filesystem::exists(object));

    const auto instance = fixture.create("Running");
    Launcher::prepare_with_recent(fixture.launcher, instance.id, true, std::nullopt,
                                  fixture.calls("hang"));
    fixture.wait_for_phase(instance.id, "running");
    // With 0 days the age of the mod can no longer be what protects it, so the skip below can only
    // come from the running game.
    set_retention(launcher, 0);
    EXPECT_TRUE(std::holds_alternative<storage::Skipped>(
        fixture.launcher->cleanup_expired_downloads_while({})));
    // The manual cleanup fails with a message where the automatic one reports a skip, even though
    // the mod is named explicitly.
    EXPECT_THAT([&] { fixture.launcher->cleanup_storage(storage::CleanupKind::mods, {name}); },
                FailsWith("Close Minecraft before cleaning cached files"));
    fixture.launcher->processes()->stop_all();
    // Asking the processes to stop is not enough; the cleanup below counts on the stopped phase
    // having been reached.
    fixture.wait_for_phase(instance.id, "stopped");

    outcome = fixture.launcher->cleanup_expired_downloads_while({});
    EXPECT_EQ(std::get<storage::Cleanup>(outcome).removed_files, 1u);
    EXPECT_FALSE(std::filesystem::exists(object));
}

TEST(LauncherStorageMaintenance, TheAutomaticCleanupKeepsTheModsOfAnInstanceWhoseFolderIsAway) {
    LauncherFixture fixture;
    const auto& launcher = *fixture.launcher;
    orvane::testing::TempDir drive;
    const auto instance = fixture.launcher->mutate(std::nullopt, [&](store::Store& store) {
        // The instance folder lies in a second temporary directory, outside the launcher's root,
        // so it can vanish while the store still lists the instance.
        model::Instance away("Away", drive / "Away");
        away.game_version = "1.21";
        return store.save(away, true);
    });
    const auto name = unused_mod(launcher);
    const auto object = content::object_path(launcher.root(), name);
    // This link is what makes the mod used. While the folder is away the link cannot be seen, and
    // the mod would look unused.
    content::link(object, instance.directory / "mods" / "kept.jar", false);
    set_retention(launcher, 0);

    std::filesystem::rename(drive / "Away", drive / "Unplugged");
    const auto outcome = fixture.launcher->cleanup_expired_downloads_while({});
    // The cleanup hands the error back as a value, while the report below throws it with the same
    // text. Either way one unreadable instance stops the whole walk, so nothing is removed on
    // partial knowledge.
    ASSERT_TRUE(std::holds_alternative<orvane::Error>(outcome));
    EXPECT_THAT(std::get<orvane::Error>(outcome).what(),
                ::testing::HasSubstr("Cannot inspect " + instance.directory.string()));
    EXPECT_THAT([&] { fixture.launcher->storage_report_while({}); },
                FailsWith("Cannot inspect " + instance.directory.string()));
    EXPECT_TRUE(std::filesystem::exists(object));

    std::filesystem::rename(drive / "Unplugged", drive / "Away");
    // With the folder back the walk completes and finds the link, so even 0 days removes nothing.
    EXPECT_EQ(std::get<storage::Cleanup>(fixture.launcher->cleanup_expired_downloads_while({})),
              storage::Cleanup{});
    EXPECT_TRUE(std::filesystem::exists(object));
}

TEST(LauncherStorageMaintenance, AManualCleanupRemovesOnlyWhatTheFreshScanOffers) {
    LauncherFixture fixture;
    const auto name = unused_mod(*fixture.launcher);
    const auto report = fixture.launcher->storage_report_while({});
    // The mod is a candidate straight after import, with no retention set by this test: an offer
    // for manual cleanup does not wait for an age.
    ASSERT_THAT(report.mods.candidates, ::testing::ElementsAre(name));
    // Making a report also stores it, and reading it back must give an equal one.
    EXPECT_EQ(storage::cached_report(fixture.launcher->root()), report);
    // The name is valid but was offered under mods, not archives. A name outside the offers of the
    // requested kind is passed over without an error.
    const auto removed =
        fixture.launcher->cleanup_storage(storage::CleanupKind::archives, {name}); // wrong kind
    EXPECT_EQ(removed, storage::Cleanup{});
    EXPECT_EQ(fixture.launcher->cleanup_storage(storage::CleanupKind::mods, {name}).removed_files,
              1u);
}

TEST(LauncherStorageMaintenance, OnlyAListedPendingInstallPausesCleanup) {
    LauncherFixture fixture;
    const auto& root = fixture.launcher->root();
    const auto name = unused_mod(*fixture.launcher);
    // What a journal's removal cut short leaves behind, and a stray file.
    std::filesystem::create_directories(root / "pack-installs" /
                                        orvane::to_string(orvane::random_uuid()));
    write_file(root / "pack-installs" / "notes.txt", "");
    set_retention(*fixture.launcher, 0);
    // Neither the empty folder with a random id nor the stray file counts as a pending install, so
    // the report shows no pause and the cleanup below really removes the mod.
    EXPECT_FALSE(fixture.launcher->storage_report_while({}).cleanup_paused);
    EXPECT_EQ(std::get<storage::Cleanup>(fixture.launcher->cleanup_expired_downloads_while({}))
                  .removed_files,
              1u);
    EXPECT_FALSE(std::filesystem::exists(content::object_path(root, name)));
}

/// How many entries `folder` holds; none when it does not exist.
std::size_t entries(const std::filesystem::path& folder) {
    // The error code keeps a missing folder from throwing, which matters because the folder of
    // marks may not exist before the first mark is written.
    std::error_code missing;
    std::filesystem::directory_iterator listing(folder, missing);
    return missing ? 0 : static_cast<std::size_t>(std::distance(listing, {}));
}

/// The unused downloads of a data directory and what a walk has done to them.
struct Downloads {
    std::filesystem::path root;
    std::vector<std::string> names;

    std::size_t marked() const { return entries(root / "cache/storage/unused"); }
    std::size_t stored() const {
        // Counts by looking for each known object on disk, so other files in the store do not
        // affect the figure.
        return std::ranges::count_if(names, [&](const auto& name) {
            return std::filesystem::exists(content::object_path(root, name));
        });
    }
};

/// A walk over the storage with a continue check: how it ended short, or nothing.
using StorageWalk =
    std::function<std::optional<std::string>(Launcher&, const storage::ContinueCheck&)>;

// Turns the thrown error into text, so that both walks fit one signature and can share the table
// below.
std::optional<std::string> report_walk(Launcher& launcher, const storage::ContinueCheck& check) {
    try {
        launcher.storage_report_while(check);
        return std::nullopt;
    } catch (const orvane::Error& error) {
        return error.text();
    }
}

std::optional<std::string> cleanup_walk(Launcher& launcher, const storage::ContinueCheck& check) {
    const auto outcome = launcher.cleanup_expired_downloads_while(check);
    // A skip has no text of its own, so it gets a fixed word that the table can compare. Finishing
    // normally gives no value, which no case expects.
    if (std::holds_alternative<storage::Skipped>(outcome)) return "skipped";
    const auto* failed = std::get_if<orvane::Error>(&outcome);
    return failed ? std::optional(failed->text()) : std::nullopt;
}

TEST(LauncherStorageMaintenance, AWalkEndsAtTheStepItIsInWhenItsCheckFailsOrTheLauncherCloses) {
    constexpr std::size_t mods = 20;
    using Moment = bool (*)(const Downloads&);
    const Moment at_once = [](const Downloads&) { return true; };
    const Moment once_marked = [](const Downloads& downloads) { return downloads.marked() > 0; };
    // The count of mods is a constexpr, so this lambda can use it without a capture and still
    // convert to a plain function pointer.
    const Moment once_removed = [](const Downloads& downloads) {
        return downloads.stored() < mods;
    };
    // A failing check ends the walk where it stands; the closing, asked for from the check,
    // comes while the next step begins, which ends before the walk stops.
    enum class Stop { check_fails, launcher_closes };
    using Left = std::pair<std::size_t, std::size_t>; // downloads marked unused, and stored
    // With 20 mods, a check that throws after seeing the first mark leaves 1 marked and 20 stored.
    // If it asks for closing instead, it returns normally, the second mark is still written, and
    // the walk stops at 2. Removal works the same way: all 20 are marked first, then one removal
    // leaves 19 and 19, or 18 and 18 when closing. A removed download loses its mark too, so both
    // figures fall together.
    const struct {
        const char* walk;
        StorageWalk run;
        Stop stop;
        const char* moment;
        Moment reached;
        std::string ended;
        Left left;
    } cases[] = {
        {"report", report_walk, Stop::check_fails, "at once", at_once, "Closing", {0, mods}},
        {"report",
         report_walk,
         Stop::check_fails,
         "once marking",
         once_marked,
         "Closing",
         {1, mods}},
        {"report",
         report_walk,
         Stop::launcher_closes,
         "once marking",
         once_marked,
         "Launcher is closing",
         {2, mods}},
        {"cleanup", cleanup_walk, Stop::check_fails, "at once", at_once, "Closing", {0, mods}},
        {"cleanup",
         cleanup_walk,
         Stop::check_fails,
         "once marking",
         once_marked,
         "Closing",
         {1, mods}},
        {"cleanup",
         cleanup_walk,
         Stop::check_fails,
         "once removing",
         once_removed,
         "Closing",
         {mods - 1, mods - 1}},
        {"cleanup",
         cleanup_walk,
         Stop::launcher_closes,
         "once marking",
         once_marked,
         "skipped",
         {2, mods}},
        {"cleanup",
         cleanup_walk,
         Stop::launcher_closes,
         "once removing",
         once_removed,
         "skipped",
         {mods - 2, mods - 2}},
    };
    for (const auto& [walk, run, stop, moment, reached, ended, left] : cases) {
        orvane::testing::TempDir data;
        std::stop_source closing;
        const auto launcher = Launcher::open(data.path(), {.closing = closing.get_token()});
        Downloads downloads{.root = launcher->root()};
        for (std::size_t i = 0; i < mods; ++i)
            downloads.names.push_back(unused_mod(*launcher, "mod " + std::to_string(i)));
        // Zero days makes every mod due at once, without which the cleanup cases would never reach
        // the removing stage.
        set_retention(*launcher, 0);

        // The check is consulted from the walk's inspection threads as well.
        std::mutex mutex;
        // Stays true once set, so every later call fails as well, whichever thread makes it.
        bool stopped = false;
        bool consulted_once_closed = false;
        const auto failure = run(*launcher, [&] {
            const std::lock_guard lock(mutex);
            // Read before this call can itself request the stop, so it becomes true only when the
            // walk consults the check again after closing. The walk must notice the closing by
            // itself.
            consulted_once_closed = consulted_once_closed || closing.stop_requested();
            stopped = stopped || reached(downloads);
            if (!stopped) return;
            if (stop == Stop::check_fails) throw orvane::Error("Closing");
            closing.request_stop();
        });
        EXPECT_EQ(failure, ended) << walk << ' ' << moment;
        EXPECT_FALSE(consulted_once_closed) << walk << ' ' << moment;
        EXPECT_EQ(Left(downloads.marked(), downloads.stored()), left)
            << walk << ' ' << moment << ": the downloads marked unused, and stored";
    }
}

} // namespace
} // namespace orvane_core::testing

#include "content/linking.hpp"
#include "launcher-core/tests/instances/fault_run.hpp"
#include "launcher-core/tests/packs/pack_world.hpp"
#include "packs/pack_journal.hpp"
#include "packs/pack_update.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <map>
#include <utility>

namespace orvane_core::testing {
namespace {

using orvane::testing::file_entry;

const Served one{"mods/one.jar", "mod one bytes"};
const Served two{"mods/two.jar", "mod two bytes"};
const Served version_one{"config/version.txt", "1"};
const Served version_two{"config/version.txt", "2"};

/// What the player made in the instance, which no pack change may touch.
const std::map<std::string, std::string> player_files{
    {"saves/World/level.dat", "the player's world"},
    {"saves/World/region/r.0.0.mca", std::string(5000, 'r')},
    {"options.txt", "fov:70\n"},
    {"mods/own.jar", "my own mod"},
};

std::string run_child(const fs::path& data, const std::vector<std::string>& args, long at,
                      std::string_view action, FaultRun* run_out = nullptr, long power_at = 0) {
    std::string command = fmt::format("'{}' '{}'", ORVANE_PACK_OPERATION, data.string());
    for (const auto& arg : args) command += fmt::format(" '{}'", arg);
    auto run = run_with_faults(command, data.parent_path() / "calls.log", at, action, 1, power_at);
    if (run_out) *run_out = run;
    return run.output;
}

/// The pack-related state: the library, the journals and the games folder, every file with
/// its bytes and every link with its target.
std::map<std::string, std::string> snapshot(const fs::path& data) {
    std::map<std::string, std::string> state;
    if (fs::exists(data / "instances.json"))
        state["instances.json"] = read_bytes(data / "instances.json");
    for (const auto* top : {"games", "pack-installs"}) {
        if (!fs::exists(data / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(data / top)) {
            const auto relative = fs::relative(entry.path(), data).string();
            if (entry.is_symlink()) {
                state[relative] = "-> " + fs::read_symlink(entry.path()).string();
            } else if (entry.is_regular_file()) {
                state[relative] = read_bytes(entry.path());
            } else {
                state[relative] = "/";
            }
        }
    }
    return state;
}

struct CrashWorld {
    orvane::testing::TempDir dir;
    fs::path data = dir / "data";
    fs::path v1, v2;
    orvane::Uuid id = orvane::random_uuid();

    /// A pack of served files whose objects are in the store already, so no run needs a network.
    /// Its overrides add a private file and a mod that the install itself stores.
    fs::path pack(const std::string& file, const std::string& version,
                  const std::vector<Served>& files) {
        PackWorld addresses; // only its index writing
        std::vector<std::string> listed;
        for (const auto& served : files) {
            listed.push_back(addresses.entry(served));
            const auto source = dir / "seed" / served.path;
            write_bytes(source, served.bytes);
            content::import(fs::canonical(data), source);
        }
        const auto path = dir / file;
        orvane::testing::write_zip(
            path, {file_entry("modrinth.index.json", addresses.index("Pack", version, listed)),
                   file_entry("overrides/config/pack.txt", "pack " + version),
                   file_entry("overrides/mods/extra.jar", "extra mod " + version)});
        return path;
    }

    CrashWorld() {
        Launcher::open(data); // creates the data directory
        v1 = pack("v1.mrpack", "1", {one, version_one});
        v2 = pack("v2.mrpack", "2", {two, version_two});
    }

    /// Keeps the data directory as it is now; `restore` brings it back, at the same path, so
    /// that the links into the store stay valid.
    void keep() {
        fs::remove_all(dir / "kept");
        fs::copy(data, dir / "kept", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    void restore() {
        fs::remove_all(data);
        fs::copy(dir / "kept", data, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    fs::path games() const { return fs::canonical(data) / "games"; }
    fs::path folder() const { return games() / orvane::to_string(id); }

    /// Installs v1 as the instance `id` and adds the player's files.
    void install_v1_with_player_files() {
        const auto out =
            run_child(data, {"install", v1.string(), orvane::to_string(id)}, 0, "kill");
        ASSERT_THAT(out, ::testing::HasSubstr("installed")) << out;
        for (const auto& [path, bytes] : player_files) write_bytes(folder() / path, bytes);
    }
};

std::vector<model::Instance> instances_of(const fs::path& data) {
    return store::Store::open(data).instances();
}

/// No staging or backup folder is left beside the instances.
void expect_no_leftovers(const fs::path& data) {
    if (!fs::exists(data / "games")) return;
    for (const auto& entry : fs::directory_iterator(data / "games")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".pack")) << entry.path();
    }
}

/// The instance folder holds exactly the files of one version of the pack.
void expect_whole_version(const fs::path& folder, const std::string& version) {
    EXPECT_EQ(read_bytes(folder / "config/version.txt"), version);
    EXPECT_EQ(read_bytes(folder / "config/pack.txt"), "pack " + version);
    EXPECT_EQ(read_bytes(folder / "mods/extra.jar"), "extra mod " + version);
    EXPECT_EQ(read_bytes(folder / (version == "1" ? one : two).path),
              (version == "1" ? one : two).bytes);
    EXPECT_FALSE(fs::exists(folder / (version == "1" ? two : one).path));
}

/// After a recovery: a second recovery changes nothing.
void expect_settled(const fs::path& data) {
    const auto before = snapshot(data);
    const auto out = run_child(data, {"open"}, 0, "kill");
    ASSERT_THAT(out, ::testing::HasSubstr("opened")) << out;
    EXPECT_EQ(snapshot(data), before) << "a second recovery changed the disk";
}

/// Recovers the data directory, faulting the recovery at every call until it completes.
void recover_through_faults(const fs::path& data, std::string_view action) {
    for (long at = 1; at < 400; at += fault_stride()) {
        FaultRun run;
        const auto out = run_child(data, {"open"}, at, action, &run);
        if (!run.faulted) {
            ASSERT_THAT(out, ::testing::HasSubstr("opened")) << out;
            return;
        }
    }
    FAIL() << "recovery never completed";
}

/// The three ways into a pack change that the crash tests interrupt.
enum class Road { install, import, update };

std::string_view mode_of(Road road) {
    switch (road) {
    case Road::install: return "install";
    case Road::import: return "import";
    case Road::update: return "update";
    }
    return {};
}

/// Whether the fault can take what was not synced: a power cut at the fault or, after a failed
/// call, when the run ends.
bool loses_unsynced(std::string_view action) {
    return action == "power" || action == "fail-then-power";
}

/// Whether the interrupted run passed the point after which the change must stand: the staged
/// folder renamed into place (a journal finishes the rest), made durable by a sync of its
/// folder when the power went; on the road without a journal, and where a failed call makes
/// the run undo what it did (any failure but an install's that the power then cuts, whose
/// undo is not synced), the library written too, and synced when the power goes.
bool committed(const CrashWorld& world, const FaultRun& run, std::string_view action, Road road) {
    if (!run.faulted) return true;
    const bool lossy = loses_unsynced(action);
    const auto games = world.games();
    const auto placed = first_call(run, [&](const auto& call) {
        if (call[1] != "rename" || call.size() < 4) return false;
        const fs::path from = call[2], to = call[3];
        return from.filename().string().starts_with(".pack-") &&
               !from.filename().string().starts_with(".pack-backup-") &&
               to.parent_path() == games && !to.filename().string().starts_with(".");
    });
    if (!placed) return false;
    if (action == "fail" || road == Road::import ||
        (action == "fail-then-power" && road == Road::update)) {
        const auto library = fs::canonical(world.data) / "instances.json";
        const auto written = first_call(
            run,
            [&](const auto& call) {
                return call[1] == "rename" && call.size() > 3 && call[3] == library.string();
            },
            *placed);
        if (!written) return false;
        return !lossy || folder_sync(run, library.parent_path(), *written);
    }
    return !lossy || folder_sync(run, games, *placed).has_value();
}

/// Whether the run's request reached its journal, to stay there through the fault.
bool request_saved(const CrashWorld& world, const FaultRun& run, std::string_view action) {
    const auto request =
        pack_journal::file(fs::canonical(world.data), world.id, pack_journal::request_name);
    const auto written = first_call(run, [&](const auto& call) {
        return call[1] == "rename" && call.size() > 3 && call[3] == request.string();
    });
    if (!written) return false;
    return !loses_unsynced(action) || folder_sync(run, request.parent_path(), *written);
}

/// Every instance the library names has its whole folder, marked as its own.
void expect_library_names_whole_folders(const fs::path& data) {
    for (const auto& instance : instances_of(data)) {
        ASSERT_TRUE(fs::is_directory(instance.directory)) << instance.directory;
        EXPECT_EQ(read_bytes(instance.directory / ".orvane-instance"),
                  orvane::to_string(instance.id));
    }
}

/// The install still pending after a reopening: the run's, exactly when its request was saved
/// and it did not finish.
void expect_pending(const CrashWorld& world, bool saved, bool done) {
    const auto pending = pack_journal::list(fs::canonical(world.data));
    if (done || !saved) {
        EXPECT_TRUE(pending.empty())
            << (done ? "a finished install is pending" : "an install pending without its request");
        return;
    }
    ASSERT_EQ(pending.size(), 1u) << "an interrupted install with its request saved is not pending";
    EXPECT_EQ(pending[0].id, world.id);
}

/// What the reopened data directory must show after an interrupted install.
void expect_install_outcome(const CrashWorld& world, Road road, bool done) {
    const auto instances = instances_of(world.data);
    if (!done) {
        EXPECT_TRUE(instances.empty()) << "an install interrupted before its commit stands";
        return;
    }
    ASSERT_EQ(instances.size(), 1u) << "an install interrupted after its commit is not there";
    if (road == Road::install) {
        EXPECT_EQ(instances[0].id, world.id);
    }
    expect_whole_version(instances[0].directory, "1");
}

/// What the reopened data directory must show after an interrupted update.
void expect_update_outcome(const CrashWorld& world, bool done) {
    const auto instances = instances_of(world.data);
    ASSERT_EQ(instances.size(), 1u);
    const auto version = instances[0].pack.value().version.value();
    EXPECT_EQ(version, done ? "2" : "1")
        << "the update was interrupted " << (done ? "after" : "before") << " its commit";
    expect_whole_version(world.folder(), version);
    for (const auto& [path, bytes] : player_files) {
        EXPECT_EQ(read_bytes(world.folder() / path), bytes) << path;
    }
    EXPECT_NO_THROW(pack_journal::ensure_settled(fs::canonical(world.data), world.id))
        << "no journal may lock the instance after a recovery";
}

/// Faults each counted call of the operation in turn until it runs to its end, reopening the
/// data directory after each run (with the recovery faulted too when asked).
void at_every_call(std::string_view action, Road road, bool fault_recovery) {
    CrashWorld world;
    if (road == Road::update) world.install_v1_with_player_files();
    world.keep();
    for (long at = 1;; at += fault_stride()) {
        SCOPED_TRACE(fmt::format("{} at call {}", action, at));
        world.restore();
        const auto& pack = road == Road::update ? world.v2 : world.v1;
        FaultRun run;
        const auto out = run_child(
            world.data, {std::string(mode_of(road)), pack.string(), orvane::to_string(world.id)},
            at, action, &run);
        const bool reported = out.find("installed") != std::string::npos;
        const bool done = committed(world, run, action, road);
        const bool saved = road != Road::import && request_saved(world, run, action);
        if (reported) {
            EXPECT_TRUE(done) << "success was reported before the change was made to last";
        }
        if (fault_recovery) recover_through_faults(world.data, action);
        const auto reopened = run_child(world.data, {"open"}, 0, "kill");
        ASSERT_THAT(reopened, ::testing::HasSubstr("opened")) << reopened;

        expect_library_names_whole_folders(world.data);
        if (road == Road::update) {
            expect_update_outcome(world, done);
        } else {
            expect_install_outcome(world, road, done);
        }
        expect_pending(world, saved, done);
        expect_no_leftovers(world.data);
        expect_settled(world.data);
        if (action == "kill" || action == "power") {
            EXPECT_EQ(run.killed, run.faulted) << out;
        }
        if (!run.faulted) {
            EXPECT_TRUE(reported) << out;
            ASSERT_GT(at, 20) << "the operation changed almost no files";
            return;
        }
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "the calls up to the fault:\n" << last_calls(run.log);
            return;
        }
        ASSERT_LT(at, 2500) << "the operation never completed";
    }
}

TEST(PackCrash, AKillAtAnyFileChangeOfAnInstallLeavesNothingOrTheWholePack) {
    at_every_call("kill", Road::install, false);
}

TEST(PackCrash, AFailedFileChangeOfAnInstallIsNeverReportedAsSuccess) {
    at_every_call("fail", Road::install, false);
}

TEST(PackCrash, APowerCutDuringAnInstallLeavesNothingOrTheWholePack) {
    at_every_call("power", Road::install, false);
}

TEST(PackCrash, APowerCutDuringAOneCallImportLeavesNothingOrTheWholePack) {
    at_every_call("power", Road::import, false);
}

// A failed call the program goes on from, and then a power cut: what it did after the failure
// may only count on what a completed sync made last.
TEST(PackCrash, APowerCutAfterAFailedFileChangeOfAnInstallLeavesNothingOrTheWholePack) {
    at_every_call("fail-then-power", Road::install, false);
}

TEST(PackCrash, AKillAtAnyFileChangeOfAnUpdateKeepsOneWholeVersionAndThePlayersFiles) {
    at_every_call("kill", Road::update, false);
}

TEST(PackCrash, AFailedFileChangeOfAnUpdateKeepsOneWholeVersionAndThePlayersFiles) {
    at_every_call("fail", Road::update, false);
}

TEST(PackCrash, APowerCutDuringAnUpdateKeepsOneWholeVersionAndThePlayersFiles) {
    at_every_call("power", Road::update, false);
}

TEST(PackCrash, APowerCutAfterAFailedFileChangeOfAnUpdateKeepsOneWholeVersion) {
    at_every_call("fail-then-power", Road::update, false);
}

// Interrupt the operation at every call, then interrupt the recovery at every call too.
TEST(PackCrash, RecoveryItselfSurvivesKillsOfAnUpdate) {
    at_every_call("kill", Road::update, true);
}

TEST(PackCrash, RecoveryItselfSurvivesFailuresOfAnInstall) {
    at_every_call("fail", Road::install, true);
}

TEST(PackCrash, RecoveryItselfSurvivesPowerCutsOfAnUpdate) {
    at_every_call("power", Road::update, true);
}

TEST(PackCrash, RecoveryItselfSurvivesPowerCutsOfAnInstall) {
    at_every_call("power", Road::install, true);
}

TEST(PackCrash, AFailedRecordReplaceOfAnUpdatePutsTheOldFolderBackAndReportsItsError) {
    CrashWorld world;
    world.install_v1_with_player_files();
    const std::vector<std::string> update{"update", world.v2.string(), orvane::to_string(world.id)};
    // The request stays pending for another try; the instance and its folder are as before.
    const auto instance_state = [&] {
        auto state = snapshot(world.data);
        std::erase_if(state, [](const auto& entry) { return entry.first.starts_with("pack-"); });
        return state;
    };
    const auto swap = fs::canonical(world.data) / "pack-installs" / orvane::to_string(world.id) /
                      pack_journal::swap_name;
    const auto before = instance_state();
    world.keep();

    FaultRun counting;
    run_child(world.data, update, 0, "kill", &counting);
    const auto library = (fs::canonical(world.data) / "instances.json").string();
    const auto swapped = first_call(counting, [&](const auto& call) {
        return call[1] == "rename" && call.size() > 3 && call[3] == world.folder().string() &&
               fs::path(call[2]).filename().string().starts_with(".pack-");
    });
    ASSERT_TRUE(swapped) << counting.log;
    const auto replaced = first_call(
        counting,
        [&](const auto& call) {
            return call[1] == "rename" && call.size() > 3 && call[3] == library;
        },
        *swapped);
    ASSERT_TRUE(replaced) << "the record is replaced after the swap:\n" << counting.log;

    world.restore();
    FaultRun run;
    const auto out = run_child(world.data, update, *replaced, "fail", &run);
    ASSERT_TRUE(run.faulted) << out;
    EXPECT_THAT(out, ::testing::HasSubstr("error: ")) << out;
    EXPECT_THAT(out, ::testing::HasSubstr(std::strerror(EIO))) << "the replace error is shown";
    EXPECT_EQ(instance_state(), before) << "the old folder is back, and no backup or staged folder";
    EXPECT_FALSE(fs::exists(swap)) << "the swap journal would finish the undone update";

    ASSERT_THAT(run_child(world.data, {"open"}, 0, "kill"), ::testing::HasSubstr("opened"));
    EXPECT_EQ(instances_of(world.data).at(0).pack.value().version, "1");
    EXPECT_EQ(instance_state(), before) << "the next start changed the instance";
}

/// The first rename of a run's log after call `after` that `matches` (from, to): its number
/// and where it went.
template <class Match>
std::optional<std::pair<long, fs::path>> rename_call(const FaultRun& run, Match&& matches,
                                                     long after = 0) {
    fs::path to;
    const auto number = first_call(
        run,
        [&](const auto& call) {
            if (call[1] != "rename" || call.size() < 4 || !matches(fs::path(call[2]), call[3]))
                return false;
            to = call[3];
            return true;
        },
        after);
    if (!number) return std::nullopt;
    return std::pair{*number, to};
}

// The sync after a document's write fails, the run goes on, and the power goes once the next
// step is on disk: that step must have waited until the document that finishes or undoes it
// was on disk too.
TEST(PackCrash, AStepWaitsUntilTheDocumentThatFinishesItIsOnDisk) {
    using Renamed = std::function<bool(const CrashWorld&, const fs::path&, const fs::path&)>;
    const auto named = [](std::string_view name) {
        return [name](const CrashWorld& world, const fs::path&, const fs::path& to) {
            return to == pack_journal::file(fs::canonical(world.data), world.id, name);
        };
    };
    const auto staged = [](const fs::path& path) {
        return path.filename().string().starts_with(".pack-") &&
               !path.filename().string().starts_with(".pack-backup-");
    };
    struct Case {
        const char* what;
        Road road;
        Renamed document; // the rename whose folder sync fails
        Renamed step;     // the step after which the power goes
        bool done;        // whether the change stands after the power cut
    };
    const std::vector<Case> cases{
        {"the old folder moves aside only once the swap journal is on disk", Road::update,
         named(pack_journal::swap_name),
         [](const CrashWorld& world, const fs::path& from, const fs::path&) {
             return from == world.folder();
         },
         false},
        {"the new folder moves in only once its revision is on disk", Road::update,
         [&](const CrashWorld&, const fs::path&, const fs::path& to) {
             return to.filename() == pack_update::revision_name && staged(to.parent_path());
         },
         [&](const CrashWorld& world, const fs::path& from, const fs::path& to) {
             return to == world.folder() && staged(from);
         },
         true},
        {"an installed folder moves into place only once its commit record is on disk",
         Road::install, named(pack_journal::profile_name),
         [&](const CrashWorld& world, const fs::path& from, const fs::path& to) {
             return to == world.folder() && staged(from);
         },
         true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        CrashWorld world;
        if (item.road == Road::update) world.install_v1_with_player_files();
        world.keep();
        const auto& pack = item.road == Road::update ? world.v2 : world.v1;
        const std::vector<std::string> args{std::string(mode_of(item.road)), pack.string(),
                                            orvane::to_string(world.id)};
        FaultRun dry;
        run_child(world.data, args, 0, "kill", &dry);
        const auto matching = [&](const Renamed& renamed) {
            return
                [&](const fs::path& from, const fs::path& to) { return renamed(world, from, to); };
        };
        const auto written = rename_call(dry, matching(item.document));
        ASSERT_TRUE(written) << last_calls(dry.log);
        const auto failing = folder_sync(dry, written->second.parent_path(), written->first);
        ASSERT_TRUE(failing) << last_calls(dry.log);
        const auto step = rename_call(dry, matching(item.step), *failing);
        ASSERT_TRUE(step) << last_calls(dry.log);
        const auto step_synced = folder_sync(dry, world.games(), step->first);
        ASSERT_TRUE(step_synced) << last_calls(dry.log);

        world.restore();
        FaultRun run;
        run_child(world.data, args, *failing, "fail-then-power", &run, *step_synced + 1);
        ASSERT_TRUE(run.killed) << run.output;
        const auto reopened = run_child(world.data, {"open"}, 0, "kill");
        ASSERT_THAT(reopened, ::testing::HasSubstr("opened")) << reopened;
        expect_library_names_whole_folders(world.data);
        if (item.road == Road::update) {
            expect_update_outcome(world, item.done);
        } else {
            expect_install_outcome(world, item.road, item.done);
        }
        expect_no_leftovers(world.data);
    }
}

TEST(PackCrash, TheSwapJournalIsSyncedBeforeTheFolderMoves) {
    CrashWorld world;
    world.install_v1_with_player_files();
    FaultRun run;
    run_child(world.data, {"update", world.v2.string(), orvane::to_string(world.id)}, 0, "kill",
              &run);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto calls = calls_of(run.log);
    const auto journal_folder =
        (fs::canonical(world.data) / "pack-installs" / orvane::to_string(world.id)).string();
    const auto swap = journal_folder + "/swap.json";
    const auto folder = world.folder().string();
    std::optional<std::size_t> journal_written, folder_moved;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto& call = calls[i];
        if (call.size() < 4 || call[1] != "rename") continue;
        if (call[3] == swap && !journal_written) {
            journal_written = i;
            const auto synced = std::ranges::any_of(
                calls.begin(), calls.begin() + static_cast<long>(i), [&](const auto& c) {
                    return (c[1] == "fdatasync" || c[1] == "fsync") && c.size() > 2 &&
                           c[2] == call[2];
                });
            EXPECT_TRUE(synced) << "the swap journal was renamed before it was synced";
        }
        if (call[2] == folder && !folder_moved) folder_moved = i;
    }
    ASSERT_TRUE(journal_written);
    ASSERT_TRUE(folder_moved);
    EXPECT_LT(*journal_written, *folder_moved);
    const auto folder_synced =
        std::ranges::any_of(calls.begin() + static_cast<long>(*journal_written),
                            calls.begin() + static_cast<long>(*folder_moved), [&](const auto& c) {
                                return c[1] == "fsync" && c.size() > 2 && c[2] == journal_folder;
                            });
    EXPECT_TRUE(folder_synced) << "the journal's folder was not synced before the swap";
}

} // namespace
} // namespace orvane_core::testing

/*
 * Runs the operation program in its own process on a small prepared library, with a fault injected
 * at one file call, then reopens the library and compares what is stored with what the program
 * reported. The fault moves further along on each pass, and a pass that meets no fault ends the
 * loop. Two other tests run the program without a fault, to read the order of its calls and to
 * check the lock on the data directory. A store object held in the test process would shut the
 * program out, so the helpers let theirs go before they return.
 */
#include "files/ownership.hpp"
#include "instances/store.hpp"
#include "launcher-core/tests/instances/fault_run.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <sstream>

namespace orvane_core::store {
namespace {

namespace fs = std::filesystem;
using model::Instance;
using orvane::testing::TempDir;

using Run = testing::FaultRun;

/// Runs the operation program on `data` with the injector faulting call `at` (0: none).
Run run_operation(const fs::path& data, long at, std::string_view action) {
    // The call log lies beside the data directory, not in it, so logging adds nothing to the
    // library under test.
    return testing::run_with_faults(fmt::format("'{}' '{}'", ORVANE_STORE_OPERATION, data.string()),
                                    data.parent_path() / "calls.log", at, action);
}

/// A library holding one instance, as the operation finds it.
Instance prepare_library(const fs::path& data) {
    auto store = Store::open(data);
    Instance existing("Existing", data.parent_path() / "existing");
    existing.game_version = "1.19.4";
    return store.save(existing, true);
}

// Read from the disk alone: one instance is `before`, a second one is `saved` if its name is
// "Saved" and `created` under another name.
enum class Stage { before, created, saved };

/// The stage the library on disk is at; fails the test when it is none of them.
Stage stage_on_disk(const fs::path& data, const Instance& existing, std::string_view created_id) {
    const auto store = Store::open(data); // a mix or a lost library fails here
    const auto& instances = store.instances();
    EXPECT_FALSE(instances.empty());
    // The expectation above does not stop the test, so this return keeps `instances[0]` from being
    // read on an empty list.
    if (instances.empty()) return Stage::before;
    // The operation only adds a second instance; the first must keep its place and its values.
    EXPECT_EQ(instances[0], existing);
    for (const auto& instance : instances) {
        EXPECT_TRUE(fs::is_regular_file(instance.directory / marker_name))
            << "the library names a folder that is not on disk: " << instance.directory;
    }
    if (instances.size() == 1) return Stage::before;
    EXPECT_EQ(instances.size(), 2u);
    // A process that died before its report leaves no id to compare, though the second instance
    // may already be stored.
    if (!created_id.empty()) {
        EXPECT_EQ(orvane::to_string(instances[1].id), created_id);
    }
    return instances[1].name == "Saved" ? Stage::saved : Stage::created;
}

// Takes the 36 characters of a UUID after the 8 of "created "; with the word at position 0, the id
// is read from 8 to 43. Without a report the result is empty, which the callers take as "not
// reported".
std::string created_id_of(const std::string& output) {
    const auto at = output.find("created ");
    return at == std::string::npos ? std::string() : output.substr(at + 8, 36);
}

/// Faults each counted call in turn until the operation runs to its end.
void crash_at_every_call(std::string_view action) {
    // Counting starts at 1, because 0 means no fault. A new folder on each pass keeps the damage
    // of one fault out of the next.
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("{} at call {}", action, at));
        TempDir dir;
        const auto data = dir / "data";
        const auto existing = prepare_library(data);
        const auto run = run_operation(data, at, action);
        const auto created_id = created_id_of(run.output);
        const auto stage = stage_on_disk(data, existing, created_id);
        const bool reported_created = !created_id.empty();
        // The line break is part of the search, so a report cut off in the middle does not count
        // as success.
        const bool reported_saved = run.output.find("saved\n") != std::string::npos;

        if (reported_saved) {
            EXPECT_EQ(run.exit_code, 0) << run.output;
            EXPECT_EQ(stage, Stage::saved) << "success was reported, but not stored";
        } else if (reported_created) {
            // Not compared with `created` alone: the process can die after the second save is
            // stored but before it is reported, which leaves `saved` on disk.
            EXPECT_NE(stage, Stage::before) << "creation was reported, but not stored";
        }
        if (run.exit_code == 1) {
            // A failure leaves the library as the step before it left it.
            EXPECT_EQ(stage, reported_created ? Stage::created : Stage::before) << run.output;
        }
        if (action != "fail") {
            // These faults end the process, so it must have been killed exactly when the fault was
            // reached.
            EXPECT_EQ(run.killed, run.faulted) << run.output;
        } else {
            // A failed call does not end the process. It may tolerate the failure and finish with
            // 0, or give up with 1, but it must not crash.
            EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.output;
        }
        if (!run.faulted) {
            EXPECT_TRUE(reported_saved) << run.output;
            // Guards against an empty pass: if no calls were counted, the first run would meet no
            // fault and the test would prove nothing.
            ASSERT_GT(at, 5) << "the operation changed almost no files";
            return;
        }
        ASSERT_LT(at, 200) << "the operation never completed";
    }
}

TEST(StoreCrash, AKillAtAnyFileChangeLeavesTheOldOrTheNewLibrary) {
    crash_at_every_call("kill");
}

TEST(StoreCrash, AFailedFileChangeIsNeverReportedAsSuccess) {
    crash_at_every_call("fail");
}

TEST(StoreCrash, APowerCutLeavesTheOldOrTheNewLibraryNamingOnlyFoldersOnDisk) {
    crash_at_every_call("power");
}

// The library's own write may fail to sync and still count as done, but it never names an
// instance folder whose marker a power cut could take.
TEST(StoreCrash, APowerCutAfterAFailedFileChangeLeavesALibraryNamingOnlyFoldersOnDisk) {
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("fail-then-power at call {}", at));
        TempDir dir;
        const auto data = dir / "data";
        const auto existing = prepare_library(data);
        const auto run = run_operation(data, at, "fail-then-power");
        // Only the state on disk is judged here; the stage is not compared with what the run
        // reported.
        stage_on_disk(data, existing, created_id_of(run.output));
        if (!run.faulted) {
            EXPECT_THAT(run.output, ::testing::HasSubstr("saved\n"));
            return;
        }
        ASSERT_LT(at, 200) << "the operation never completed";
    }
}

using testing::calls_of;

// Searches the log rows below index `before`, where column 1 is the call and column 2 its path.
// Passing `calls.size()` searches the whole log.
bool synced(const std::vector<std::vector<std::string>>& calls, std::size_t before,
            const std::string& path, std::initializer_list<std::string_view> kinds) {
    for (std::size_t i = 0; i < before; ++i) {
        for (const auto kind : kinds)
            if (calls[i][1] == kind && calls[i][2] == path) return true;
    }
    return false;
}

TEST(StoreCrash, EveryDocumentIsSyncedBeforeItsRenameAndItsFolderAfter) {
    TempDir dir;
    const auto data = dir / "data";
    prepare_library(data);
    const auto run = run_operation(data, 0, "kill");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto calls = calls_of(run.log);
    // Log paths are compared as text, so the expected ones must have their symlinks resolved
    // first.
    const auto library = (fs::canonical(data) / "instances.json").string();
    int renames = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i][1] != "rename") continue;
        ++renames;
        // Column 2 of a rename is the file being moved, column 3 its new name. Unsynced contents
        // could be lost in a power cut although the new name survived.
        EXPECT_TRUE(synced(calls, i, calls[i][2], {"fdatasync", "fsync"}))
            << calls[i][2] << " was renamed before it was synced";
        EXPECT_EQ(calls[i][3], library);
        EXPECT_TRUE(synced(calls, calls.size(), fs::canonical(data).string(), {"fsync"}));
        // The search starts at the rename, so an earlier sync of the folder cannot satisfy it;
        // only a later one makes the new name durable.
        const auto folder_synced_after = std::ranges::any_of(
            calls.begin() + static_cast<long>(i), calls.end(), [&](const auto& call) {
                return call[1] == "fsync" && call[2] == fs::canonical(data).string();
            });
        EXPECT_TRUE(folder_synced_after) << "the library's folder was not synced after its rename";
    }
    EXPECT_EQ(renames, 2); // one for creating, one for saving
    const auto marker_written = std::ranges::any_of(calls, [](const auto& call) {
        return call[1] == "fdatasync" && call[2].ends_with("/.orvane-instance");
    });
    EXPECT_TRUE(marker_written);
}

TEST(StoreCrash, AnotherProcessCannotOpenALockedDataDirectory) {
    TempDir dir;
    const auto data = dir / "data";
    prepare_library(data);
    const auto before = orvane::testing::read_file(data / "instances.json");
    {
        // The inner block limits the life of this lock: the run inside must be refused, and the
        // one after it must succeed.
        const auto holder = Store::open(data);
        const auto run = run_operation(data, 0, "kill");
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_THAT(run.output, ::testing::HasSubstr(
                                    "failed: Another Project Orvane process is using this data "
                                    "directory"));
    }
    EXPECT_EQ(orvane::testing::read_file(data / "instances.json"), before);
    EXPECT_EQ(run_operation(data, 0, "kill").exit_code, 0); // the lock ends with its holder
}

} // namespace
} // namespace orvane_core::store

/*
 * Interrupts a mod update at one file-system call after another and checks that the instance ends
 * up wholly old or wholly new. The update and the recovery run in a child process under
 * run_with_faults, while the test prepares the data, reads the call log and compares the result.
 * Whether a run passed its commit is worked out from that log, which decides which of two
 * reference states must be found after recovery. The loops raise the call number until a run
 * finishes without meeting the fault. A last test reads the log of an undisturbed run to check the
 * order of syncs and renames.
 */
#include "launcher-core/tests/instances/fault_run.hpp"
#include "launcher-core/tests/mod_updates/update_fixture.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace orvane_core::mod_updates {
namespace {

namespace fs = std::filesystem;
using orvane::testing::read_file;
using orvane::testing::TempDir;

/// The mod files (name and content) and the managed-content entries of the instance; staging
/// folders left by a process that stopped before its journal are not part of it.
struct State {
    std::vector<std::pair<std::string, std::string>> files;
    std::string list;
    bool operator==(const State&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of State. Twelve digits of a digest are enough to tell the files apart in a
// message.
void PrintTo(const State& state, std::ostream* out) {
    for (const auto& [name, digest] : state.files)
        *out << name << " " << digest.substr(0, 12) << "; ";
    *out << state.list;
}

State state(const model::Instance& instance) {
    State found;
    for (const auto& entry : fs::directory_iterator(instance.directory / "mods")) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(".orvane-mod-update-")) continue;
        found.files.emplace_back(name, content::digest(entry.path()));
    }
    // A directory is listed in no fixed order, so without sorting two equal folders could compare
    // as different.
    std::ranges::sort(found.files);
    // A failed symbolic link falls back to a hard link or a copy: the same update.
    auto list = modpack::shared_files(instance);
    for (auto& entry : list) entry.storage.clear();
    found.list = orvane::json::write(list);
    return found;
}

// Anything in the folder counts, including a temporary file from a journal that was not yet
// renamed. The folder may not exist before the first update, hence the check for a directory
// first.
bool journal_left(const fs::path& data) {
    std::error_code code;
    return fs::is_directory(data / "mod-updates") && !fs::is_empty(data / "mod-updates", code);
}

std::string command(const fs::path& data, std::string_view operation) {
    return fmt::format("'{}' '{}' {}", ORVANE_MOD_UPDATE_OPERATION, data.string(), operation);
}

struct Reference {
    State old_state;
    State new_state;
};

// Call number 0 with an empty action means that nothing is interrupted. The states hold names,
// digests and relative paths, so they can be compared with instances in other temporary folders
// after this one is gone.
Reference reference() {
    TempDir dir;
    const auto instance = fixture::prepare(dir / "data");
    // The old state must be read before the child runs, since the update changes the same
    // instance.
    Reference states{.old_state = state(instance), .new_state = {}};
    const auto run = testing::run_with_faults(command(dir / "data", "apply"), dir / "log", 0, "");
    EXPECT_EQ(run.output, "applied\n");
    states.new_state = state(instance);
    return states;
}

/// Whether the interrupted update passed its commit: the new managed list renamed into place
/// and, when the power went (at the fault, or after a failed call as the run ended), made
/// durable by a sync of the instance folder after it.
bool committed(const testing::FaultRun& run, const model::Instance& instance,
               std::string_view action) {
    if (!run.faulted) return true;
    // The log is compared as text, so the folder has to be in its canonical form; a symbolic link
    // in the temporary path would otherwise hide the rename.
    const auto folder = fs::canonical(instance.directory);
    const auto list = (folder / modpack::managed_list_name).string();
    const auto renamed = testing::first_call(run, [&](const auto& call) {
        // Field 1 is the name of the call and field 3 the target of the rename. The size is
        // checked first because a call may have fewer fields.
        return call[1] == "rename" && call.size() > 3 && call[3] == list;
    });
    if (!renamed) return false;
    // After a kill or a failed call the running system still has the rename, so the rename alone
    // is the commit. Once power is lost, a rename without a later folder sync may be gone.
    const bool lossy = action == "power" || action == "fail-then-power";
    return !lossy || testing::folder_sync(run, folder, *renamed).has_value();
}

/// Opens the data directory as the next start does, and checks that the instance is wholly old
/// when the update was interrupted before its commit and wholly new after it, and that a second
/// recovery changes nothing.
void reopen(const fs::path& data, const model::Instance& instance, const Reference& states,
            bool done) {
    const auto run = testing::run_with_faults(command(data, "recover"), data / "../r.log", 0, "");
    EXPECT_EQ(run.output, "recovered\n");
    const auto after = state(instance);
    EXPECT_EQ(after, done ? states.new_state : states.old_state)
        << "the update was interrupted " << (done ? "after" : "before") << " its commit";
    testing::run_with_faults(command(data, "recover"), data / "../r.log", 0, "");
    EXPECT_EQ(state(instance), after) << "a second recovery changed the instance";
}

/// Interrupts the update at the same call again, then faults the recovery at each of its
/// calls in turn.
void recover_with_faults(long apply_at, std::string_view action, const Reference& states) {
    // Calls are counted from 1, since 0 means no fault. A stride above 1 tests a sample of the
    // calls, which shortens the run at the cost of coverage.
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("recovery {} at call {}", action, at));
        TempDir dir;
        const auto data = dir / "data";
        const auto instance = fixture::prepare(data);
        const auto applied =
            testing::run_with_faults(command(data, "apply"), dir / "calls.log", apply_at, action);
        // The outcome is settled by the interrupted update, before recovery runs. A recovery that
        // is itself interrupted must not switch the instance to the other side, so reopen gets
        // this same value.
        const bool done = committed(applied, instance, action);
        const auto run =
            testing::run_with_faults(command(data, "recover"), dir / "calls.log", at, action);
        reopen(data, instance, states, done);
        // Without a fault the recovery made fewer calls than the number asked for, so there are no
        // further calls to try. This comes after reopen, so the complete recovery is checked too.
        if (!run.faulted) return;
        ASSERT_LT(at, 200) << "the recovery never completed";
    }
}

void apply_with_faults(std::string_view action) {
    const auto states = reference();
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("{} at call {}", action, at));
        TempDir dir;
        const auto data = dir / "data";
        const auto instance = fixture::prepare(data);
        const auto run =
            testing::run_with_faults(command(data, "apply"), dir / "calls.log", at, action);
        // These two actions end the child at the chosen call. With the failing actions it runs on
        // and has to deal with the error, so the checks on its output below matter most there.
        if (action == "kill" || action == "power") {
            EXPECT_EQ(run.killed, run.faulted) << run.output;
        }
        const bool done = committed(run, instance, action);
        if (run.output == "applied\n") {
            EXPECT_TRUE(done) << "success was reported before the update was made to last";
        }
        // Exit code 1 without the request to restart tells the user that the old mods still stand,
        // so the commit must not have happened. With that request the outcome is left to recovery,
        // and either side is allowed.
        if (run.exit_code == 1 && run.output.find("Restart the launcher") == std::string::npos) {
            EXPECT_FALSE(done) << "a failure was reported, but the update stands: " << run.output;
        }
        // This must be asked before reopen, whose recovery clears the journal. The nested runs use
        // temporary folders of their own, so the instance here stays as the update left it.
        if (journal_left(data)) recover_with_faults(at, action, states);
        reopen(data, instance, states, done);
        // A failed ASSERT in a helper returns from that helper alone, so failures are looked up
        // here. Stopping at once keeps the printed calls tied to the first call number that went
        // wrong.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "the calls up to the fault:\n" << testing::last_calls(run.log);
            return;
        }
        if (!run.faulted) {
            EXPECT_EQ(run.output, "applied\n");
            return;
        }
        // The bound stops the test if an update keeps meeting its fault, for example because it
        // retries for ever.
        ASSERT_LT(at, 300) << "the update never completed";
    }
}

TEST(ModUpdateCrash, AKillAtAnyFileChangeLeavesTheModsWhollyOldOrWhollyNew) {
    apply_with_faults("kill");
}

TEST(ModUpdateCrash, AFailedFileChangeIsNeverReportedAsSuccess) {
    apply_with_faults("fail");
}

TEST(ModUpdateCrash, APowerCutLeavesTheModsWhollyOldOrWhollyNew) {
    apply_with_faults("power");
}

// The child first handles the failed call, and the power goes as the run ends. This catches
// clean-up work after an error that was done but not synced.
TEST(ModUpdateCrash, APowerCutAfterAFailedFileChangeLeavesTheModsWhollyOldOrWhollyNew) {
    apply_with_faults("fail-then-power");
}

TEST(ModUpdateCrash, TheJournalIsSyncedBeforeAnyModMovesAndTheFoldersBeforeTheList) {
    TempDir dir;
    fixture::prepare(dir / "data");
    const auto run =
        testing::run_with_faults(command(dir / "data", "apply"), dir / "calls.log", 0, "");
    ASSERT_EQ(run.output, "applied\n");
    std::vector<std::string> lines;
    std::istringstream log(run.log);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    // Gives the index of the first matching line, or the number of lines if none matches.
    const auto first = [&](auto&& predicate) {
        return std::ranges::find_if(lines, predicate) - lines.begin();
    };
    // The journal is written and synced under a temporary name, then renamed, so a journal under
    // its final name is complete.
    const auto journal_sync = first([](const std::string& line) {
        return line.find("sync") != std::string::npos &&
               line.find("mod-updates/.tmp") != std::string::npos;
    });
    const auto journal_rename = first([](const std::string& line) {
        return line.find("rename") != std::string::npos &&
               line.find(".json") != std::string::npos &&
               line.find("mod-updates/") != std::string::npos;
    });
    const auto first_move = first([](const std::string& line) {
        return line.find("rename") != std::string::npos &&
               line.find("/mods/a.jar") != std::string::npos;
    });
    // The search starts at the first move, because an earlier sync of the folder would not cover
    // it. The ending "/mods -" picks a sync of the folder itself rather than of a file in it.
    const auto mods_sync = std::find_if(lines.begin() + first_move, lines.end(),
                                        [](const std::string& line) {
                                            return line.find("fsync") != std::string::npos &&
                                                   line.ends_with("/mods -");
                                        }) -
                           lines.begin();
    const auto list_rename = first([](const std::string& line) {
        return line.find("rename") != std::string::npos &&
               line.find(".orvane-content.json") != std::string::npos;
    });
    EXPECT_LT(journal_sync, journal_rename) << run.log;
    EXPECT_LT(journal_rename, first_move) << run.log;
    EXPECT_LT(first_move, mods_sync) << run.log;
    EXPECT_LT(mods_sync, list_rename) << run.log;
    // This last check also proves that the other lines were found. A missing line has the index
    // lines.size(), and the chain of strict comparisons puts all the others below list_rename,
    // which is below that size.
    EXPECT_LT(list_rename, static_cast<long>(lines.size())) << run.log;
}

} // namespace
} // namespace orvane_core::mod_updates

/*
 * Runs the removal and the undo of a two-mod batch as a separate command, disturbs chosen file
 * calls in it, and checks what is left on disk. Each run starts from a newly prepared data
 * directory, because a disturbed one cannot be reused. The state found in the folders is compared
 * with the state worked out from the injector's call log, and then with what the command itself
 * reported. The loops move the fault further along until a run ends without meeting it, which is
 * also the run that must succeed.
 */
#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "instances/store.hpp"
#include "launcher-core/tests/instances/fault_run.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <optional>
#include <tuple>

namespace orvane_core::store {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using model::Instance;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

// Keep these names sorted. Files found in place and files worked out from the log are listed in
// this order, moved files are sorted, and the tests compare such lists with this one directly.
const std::vector<std::string> batch_files{"app.jar", "lib.jar"};

/// A data directory whose instance holds a managed "lib.jar" that "app.jar" requires.
struct Prepared {
    Instance instance;
    // The raw text of the content list, kept so that a removal can be shown to leave it unchanged
    // to the byte.
    std::string managed_list;
};

// The store is local and closes on return, before the command under test works on the same
// directory. The two files get different bytes, hence different hashes and separate objects.
Prepared prepare(const fs::path& data) {
    auto store = Store::open(data);
    auto instance = store.create_version("Game", "1.20.1", [](Instance&) {});
    for (const auto& name : batch_files) {
        write_file(data.parent_path() / "source" / name, "bytes of " + name);
        const auto object = content::import(store.data_dir(), data.parent_path() / "source" / name);
        const auto storage = content::link(object, instance.directory / "mods" / name, false);
        modrinth::Version version;
        version.id = "v-" + name;
        version.project_id = name;
        // Project ids here are the file names, so this dependency points at the record made for
        // "lib.jar".
        if (name == "app.jar")
            version.dependencies.push_back(
                {.project_id = "lib.jar", .dependency_type = "required"});
        modpack::record_shared(instance, {.path = "mods/" + name,
                                          .sha512 = content::object_hash(object),
                                          .storage = storage,
                                          .version = version});
    }
    return {instance, read_file(instance.directory / ".orvane-content.json")};
}

/// Where each file of the batch is, and which receipts name it.
struct Placement {
    std::vector<std::string> in_place;
    std::vector<std::string> moved;
    std::vector<content_removal::RemovalReceipt> receipts;
};

Placement placement(const fs::path& mods) {
    Placement found;
    for (const auto& name : batch_files) {
        // The link itself is examined, not its target, so a link whose object is gone still counts
        // as in place.
        if (fs::exists(fs::symlink_status(mods / name))) found.in_place.push_back(name);
    }
    // With an error code, a missing ".removed" folder gives an empty loop instead of an exception;
    // that is the normal state when a run stops early.
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(mods / ".removed", code)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(".tmp")) continue;
        if (name.ends_with(".json")) {
            // A receipt is whole or absent: a torn one fails the test here.
            found.receipts.push_back(
                orvane::json::parse<content_removal::RemovalReceipt>(read_file(entry.path())));
        } else {
            // Drops the 37 characters before the original name, the last being the dash that
            // moved_by_log matches on.
            found.moved.push_back(name.substr(37));
        }
    }
    // Directory iteration has no defined order.
    std::ranges::sort(found.moved);
    return found;
}

/// Every file is in place or moved, never both or neither, and a moved one has a receipt.
void expect_whole(const Placement& found) {
    for (const auto& name : batch_files) {
        const bool in_place = std::ranges::count(found.in_place, name) == 1;
        const bool moved = std::ranges::count(found.moved, name) == 1;
        EXPECT_NE(in_place, moved) << name;
        if (!moved) continue;
        // A receipt must carry both records even if only one file has moved so far. It may also
        // name a file still in place: with "lib.jar" moved and "app.jar" not, a receipt naming
        // both passes.
        const bool named = std::ranges::any_of(found.receipts, [&](const auto& receipt) {
            return std::ranges::count(receipt.filenames, name) == 1 && receipt.records.size() == 2;
        });
        EXPECT_TRUE(named) << name << " was moved without a receipt naming it";
    }
}

/// The completed renames of a run's log, with their numbers, that a power cut let stand.
std::vector<std::tuple<long, fs::path, fs::path>> lasting_renames(const testing::FaultRun& run,
                                                                  std::string_view action) {
    std::vector<std::tuple<long, fs::path, fs::path>> renames;
    for (const auto& call : testing::calls_of(run.log)) {
        if (call.size() < 4 || call[1] != "rename") continue;
        const long number = std::stol(call[0]);
        const fs::path to = call[3];
        if (!run.completed(number)) continue;
        // A finished rename survives a power cut only once its folder is synced, so "power" also
        // asks for a sync of the destination folder. For "kill" and "fail" completion is enough.
        if (action == "power" && !testing::folder_sync(run, to.parent_path(), number)) continue;
        renames.emplace_back(number, call[2], to);
    }
    return renames;
}

/// The files of the batch that the log says are in ".removed" after the run: the last lasting
/// rename of each between its place and ".removed" decides.
std::vector<std::string> moved_by_log(const testing::FaultRun& run, const fs::path& mods,
                                      std::string_view action, bool moved_before) {
    const auto removed = mods / content_removal::removed_folder;
    const auto stored_as = [&](const fs::path& path, const std::string& name) {
        return path.parent_path() == removed && path.filename().string().ends_with("-" + name);
    };
    std::vector<std::string> moved;
    for (const auto& name : batch_files) {
        // The starting state matters when no rename lasted: false for a removal, true for an undo.
        // Later renames override earlier ones, so a file moved out and then put back ends as
        // false.
        bool is_moved = moved_before;
        for (const auto& [number, from, to] : lasting_renames(run, action)) {
            if (from == mods / name && stored_as(to, name)) is_moved = true;
            if (to == mods / name && stored_as(from, name)) is_moved = false;
        }
        if (is_moved) moved.push_back(name);
    }
    return moved;
}

/// Whether the log says the run left a receipt: one was renamed into ".removed" to last, and
/// not deleted after.
bool receipt_by_log(const testing::FaultRun& run, const fs::path& mods, std::string_view action) {
    const auto removed = mods / content_removal::removed_folder;
    std::optional<fs::path> receipt;
    for (const auto& [number, from, to] : lasting_renames(run, action)) {
        if (to.parent_path() == removed && to.extension() == ".json") receipt = to;
    }
    if (!receipt) return false;
    return !testing::first_call(run, [&](const auto& call) {
        return call[1] == "unlink" && call.size() > 2 && call[2] == receipt->string();
    });
}

std::string run_command(const fs::path& data, std::string_view arguments) {
    return fmt::format("'{}' '{}' {}", ORVANE_CONTENT_OPERATION, data.string(), arguments);
}

/// Faults every counted call of a removal in turn until it runs to its end.
void remove_with_faults(std::string_view action) {
    // With a stride of 3 the runs would fault calls 1, 4, 7 and so on. Once the number lies past
    // the last counted call nothing is faulted, and the loop ends there.
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("{} at call {}", action, at));
        TempDir dir;
        const auto data = dir / "data";
        const auto prepared = prepare(data);
        const auto run =
            testing::run_with_faults(run_command(data, "remove"), dir / "calls.log", at, action);
        const auto mods = prepared.instance.directory / "mods";
        const auto found = placement(mods);
        expect_whole(found);
        EXPECT_EQ(found.moved, moved_by_log(run, mods, action, false));
        EXPECT_EQ(found.receipts.size(), receipt_by_log(run, mods, action) ? 1u : 0u);
        for (const auto& receipt : found.receipts) {
            EXPECT_EQ(receipt.filenames.size(), batch_files.size()) << "a receipt for a part";
        }
        EXPECT_EQ(read_file(prepared.instance.directory / ".orvane-content.json"),
                  prepared.managed_list);
        // Tied to the report and not to the absence of a fault: a run that claims success must
        // have moved the whole batch, even if a call in it failed.
        if (run.output.starts_with("removed ")) {
            EXPECT_EQ(found.moved, batch_files) << run.output;
            EXPECT_EQ(found.receipts.size(), 1u);
        }
        // A reported failure must have rolled everything back, receipt included.
        if (run.exit_code == 1) {
            EXPECT_EQ(found.in_place, batch_files) << run.output;
            EXPECT_TRUE(found.receipts.empty()) << run.output;
        }
        // "kill" and "power" end the process at the fault, while after "fail" it goes on and can
        // clean up.
        if (action != "fail") {
            EXPECT_EQ(run.killed, run.faulted) << run.output;
        }
        if (!run.faulted) {
            EXPECT_TRUE(run.output.starts_with("removed ")) << run.output;
            return;
        }
        // Bounds the loop should every run keep meeting its fault.
        ASSERT_LT(at, 200) << "the removal never completed";
    }
}

TEST(ContentRemovalCrash, AKillAtAnyFileChangeLeavesFilesInPlaceOrMovedWithAReceipt) {
    remove_with_faults("kill");
}

TEST(ContentRemovalCrash, AFailedFileChangeLeavesEveryFileInPlace) {
    remove_with_faults("fail");
}

TEST(ContentRemovalCrash, APowerCutLeavesFilesInPlaceOrMovedWithAReceipt) {
    remove_with_faults("power");
}

/// The number of the counted call that renames `source` in a run's log.
long rename_of(const std::string& log, const fs::path& source) {
    for (const auto& call : testing::calls_of(log)) {
        if (call.size() == 4 && call[1] == "rename" && call[2] == source.string())
            return std::stol(call[0]);
    }
    return 0;
}

TEST(ContentRemovalCrash, AFileThatCannotBePutBackStaysNamedByAReceiptThatUndoesIt) {
    TempDir dir;
    const auto data = dir / "data";
    const auto prepared = prepare(data);
    const auto mods = prepared.instance.directory / "mods";
    // A dry run finds the second move ("app.jar"); failing it and the call after it also
    // fails putting "lib.jar" back.
    TempDir counting;
    // The dry run really removes the files, so it gets its own data directory. Only the call
    // number carries over; the path looked up must be the one in this second directory.
    const auto counted = prepare(counting / "data");
    const auto dry = testing::run_with_faults(run_command(counting / "data", "remove"),
                                              counting / "calls.log", 0, "fail");
    const auto at = rename_of(dry.log, counted.instance.directory / "mods" / "app.jar");
    ASSERT_GT(at, 0) << dry.log;

    const auto run =
        testing::run_with_faults(run_command(data, "remove"), dir / "calls.log", at, "fail", 2);
    EXPECT_THAT(run.output, ::testing::StartsWith("failed: Content update failed: "));
    EXPECT_THAT(run.output,
                ::testing::HasSubstr("Could not restore: " + (mods / "lib.jar").string()));
    const auto found = placement(mods);
    EXPECT_EQ(found.in_place, std::vector<std::string>{"app.jar"});
    EXPECT_EQ(found.moved, std::vector<std::string>{"lib.jar"});
    ASSERT_EQ(found.receipts.size(), 1u);
    EXPECT_TRUE(found.receipts[0].expire_with_toast);
    // The receipt now covers only the file that is stuck, with one record instead of two, which is
    // why expect_whole is not used here.
    EXPECT_EQ(found.receipts[0].filenames, std::vector<std::string>{"lib.jar"});
    ASSERT_EQ(found.receipts[0].records.size(), 1u);
    EXPECT_EQ(found.receipts[0].records[0].path, "mods/lib.jar");

    std::string batch;
    for (const auto& entry : fs::directory_iterator(mods / ".removed")) {
        const auto name = entry.path().filename().string();
        // Cuts off the five characters of ".json"; the receipt's file name is the batch id that
        // undo takes.
        if (name.ends_with(".json")) batch = name.substr(0, name.size() - 5);
    }
    const auto undo =
        testing::run_with_faults(run_command(data, "undo " + batch), dir / "undo.log", 0, "fail");
    EXPECT_EQ(undo.output, "undone\n");
    EXPECT_EQ(placement(mods).in_place, batch_files);
    EXPECT_EQ(modpack::shared_files(prepared.instance).size(), 2u);
}

/// Faults every counted call of an undo in turn until it runs to its end.
void undo_with_faults(std::string_view action) {
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("{} at call {}", action, at));
        TempDir dir;
        const auto data = dir / "data";
        const auto prepared = prepare(data);
        std::string batch;
        {
            auto store = Store::open(data);
            batch = orvane::to_string(store
                                          .remove_content(prepared.instance.id, Kind::Mod,
                                                          "lib.jar", true, {"app.jar"}, {})
                                          .batch);
            // Empties the list so that the undo has to bring the records back: 2 entries
            // afterwards mean the new list is on disk, 0 the old one.
            modpack::write_shared_files(prepared.instance, {});
        }
        const auto run = testing::run_with_faults(run_command(data, "undo " + batch),
                                                  dir / "calls.log", at, action);
        const auto mods = prepared.instance.directory / "mods";
        const auto found = placement(mods);
        // This also requires the receipt to outlast the undo of the files: while one is still in
        // ".removed", a receipt must name it.
        expect_whole(found);
        EXPECT_EQ(found.moved, moved_by_log(run, mods, action, true));
        const auto managed = modpack::shared_files(prepared.instance); // whole, old or new
        const auto list = prepared.instance.directory / ".orvane-content.json";
        const auto listed =
            std::ranges::any_of(lasting_renames(run, action),
                                [&](const auto& rename) { return std::get<2>(rename) == list; });
        EXPECT_EQ(managed.size(), listed ? 2u : 0u);
        // Files have to return before the list is replaced. Stopping between the two steps leaves
        // files without records, never records without files.
        if (!managed.empty()) {
            EXPECT_EQ(found.in_place, batch_files) << "the list names files that are not back";
        }
        if (run.output.starts_with("undone")) {
            EXPECT_EQ(found.in_place, batch_files);
            EXPECT_EQ(managed.size(), 2u);
        }
        // A failed undo must put back into ".removed" whatever it had already returned, so that it
        // can be tried again.
        if (run.exit_code == 1) {
            EXPECT_EQ(found.moved, batch_files) << run.output;
            EXPECT_TRUE(managed.empty());
        }
        if (!run.faulted) {
            EXPECT_TRUE(run.output.starts_with("undone")) << run.output;
            return;
        }
        ASSERT_LT(at, 200) << "the undo never completed";
    }
}

TEST(ContentRemovalCrash, AnUndoStoppedAtAnyFileChangeLosesNoFile) {
    undo_with_faults("kill");
    undo_with_faults("fail");
}

TEST(ContentRemovalCrash, AnUndoCutOffByAPowerCutListsOnlyFilesThatAreBack) {
    undo_with_faults("power");
}

} // namespace
} // namespace orvane_core::store

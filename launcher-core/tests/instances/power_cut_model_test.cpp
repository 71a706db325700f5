// The injector's power-cut model on small, plain sequences of file changes: what it keeps is
// what a disk that syncs folders one by one would keep.

#include "launcher-core/tests/instances/fault_run.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <set>

namespace orvane_core {
namespace {

namespace fs = std::filesystem;
using orvane::testing::read_file;
using orvane::testing::TempDir;

/// Every entry below `folder`: "name/" for a folder, "name=bytes" for a file.
std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto name = fs::relative(entry.path(), folder).string();
        entries.insert(entry.is_directory() ? name + "/" : name + "=" + read_file(entry.path()));
    }
    return entries;
}

std::string steps_command(const fs::path& root, const std::vector<std::string>& steps) {
    auto line = fmt::format("'{}' '{}'", ORVANE_FILE_STEPS, (root / "files").string());
    for (const auto& step : steps) line += fmt::format(" '{}'", step);
    return line;
}

/// Runs `steps` and cuts the power at the call after them: what is left on disk. A run of
/// `earlier` steps that the power did not cut goes first, on the same folder.
std::set<std::string> after_power_cut(const std::vector<std::string>& steps,
                                      const std::vector<std::string>& earlier = {}) {
    auto cut = steps;
    cut.push_back("mkdir:end");
    TempDir counting;
    fs::create_directory(counting / "files");
    const auto dry = testing::run_with_faults(steps_command(counting.path(), cut),
                                              counting / "calls.log", 0, "kill");
    EXPECT_EQ(dry.output, "done\n");
    const auto last = static_cast<long>(testing::calls_of(dry.log).size());

    TempDir dir;
    fs::create_directory(dir / "files");
    if (!earlier.empty()) {
        const auto uncut = testing::run_with_faults(steps_command(dir.path(), earlier),
                                                    dir / "calls.log", 0, "power");
        EXPECT_EQ(uncut.output, "done\n");
    }
    const auto run =
        testing::run_with_faults(steps_command(dir.path(), cut), dir / "calls.log", last, "power");
    EXPECT_TRUE(run.killed && run.faulted) << run.output << run.log;
    return tree(dir / "files");
}

TEST(PowerCutModel, AFolderTakesItsEntriesAlongWhenItMoves) {
    const std::vector<std::string> made{"mkdir:S", "sync:.", "write:S/f", "sync:S/f"};
    const auto then = [&](std::initializer_list<std::string> more) {
        auto steps = made;
        steps.insert(steps.end(), more);
        return steps;
    };
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        std::set<std::string> kept;
    };
    const std::vector<Case> cases{
        {"a sync under the new name covers what the folder held",
         then({"rename:S:T", "sync:.", "sync:T"}),
         {"T/", "T/f=data"}},
        {"a sync under the old name, before the move, still covers it",
         then({"sync:S", "rename:S:T", "sync:."}),
         {"T/", "T/f=data"}},
        {"a folder made later at the old name covers nothing that moved",
         then({"rename:S:T", "sync:.", "mkdir:S", "sync:S", "sync:."}),
         {"S/", "T/"}},
        {"an unsynced move is undone with what it carried",
         then({"sync:S", "rename:S:T"}),
         {"S/", "S/f=data"}},
        {"a move that a lasting move took back leaves the entry where it came from",
         then({"mkdir:T", "sync:.", "rename:S/f:T/f", "rename:T/f:S/f", "sync:S"}),
         {"S/", "S/f=data", "T/"}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(after_power_cut(item.steps), item.kept) << item.what;
    }
}

TEST(PowerCutModel, UndoingALostNewFileLeavesTheLastingOneThatReplacedItAlone) {
    // "new" never lasts in S, but the file that took its place in D does.
    const std::vector<std::string> steps{
        "mkdir:S",     "mkdir:D",    "sync:.",           "write:D/old",      "sync:D/old", "sync:D",
        "write:S/new", "sync:S/new", "rename:S/new:D/x", "rename:D/old:D/x", "sync:D"};
    EXPECT_EQ(after_power_cut(steps), (std::set<std::string>{"D/", "D/x=data", "S/"}));
}

TEST(PowerCutModel, AReplacedFileComesBackAfterAnEarlierRunThatWasNotCut) {
    // Both runs replace "f"; the first keeps its copy of the old one, as the power never went.
    const std::vector<std::string> replace{"write:g", "sync:g", "rename:g:f"};
    std::vector<std::string> earlier{"write:f", "sync:f", "sync:."};
    earlier.insert(earlier.end(), replace.begin(), replace.end());
    earlier.push_back("sync:.");
    EXPECT_EQ(after_power_cut(replace, earlier), (std::set<std::string>{"f=data"}));
}

} // namespace
} // namespace orvane_core

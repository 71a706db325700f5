// A content commit under the fault injector: whichever file change fails, the content folder
// and the managed-content list are exactly as they were, or the whole commit is in place.

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "instances/store.hpp"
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
using orvane::testing::write_file;

/// The entries of a folder with what each holds: a link's target or a file's bytes.
std::set<std::string> folder_state(const fs::path& folder) {
    std::set<std::string> state;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        state.insert(entry.is_symlink() ? name + " -> " + fs::read_symlink(entry).string()
                                        : name + ": " + read_file(entry.path()));
    }
    return state;
}

TEST(ContentCommitCrash, AFailedFileChangeLeavesTheFolderAndListAsTheyWere) {
    const std::vector<std::string> names{"app.jar", "lib.jar", "extra.jar"};
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("fail at call {}", at));
        TempDir dir;
        const auto data = dir / "data";
        model::Instance instance;
        std::string arguments;
        {
            // Released before the run: the library stays locked while a store is open.
            auto store = store::Store::open(data);
            instance = store.create_version("Game", "1.21.1", [](model::Instance&) {});
            for (const auto& name : names) {
                write_file(dir / "source" / name, "bytes of " + name);
                const auto object = content::import(store.data_dir(), dir / "source" / name);
                arguments += fmt::format(" '{}={}'", name, content::object_hash(object));
            }
        }
        write_file(instance.directory / "mods/own.jar", "the player's own mod");
        modpack::write_shared_files(instance, {{.path = "mods/old.jar", .sha512 = "00"}});
        const auto list_before = read_file(instance.directory / ".orvane-content.json");
        const auto mods_before = folder_state(instance.directory / "mods");

        const auto command =
            fmt::format("'{}' '{}'{}", ORVANE_COMMIT_OPERATION, data.string(), arguments);
        const auto run = testing::run_with_faults(command, dir / "calls.log", at, "fail");
        const auto list = read_file(instance.directory / ".orvane-content.json");
        const auto mods = folder_state(instance.directory / "mods");
        // A folder sync that fails after a rename is printed; the write still counts as done.
        if (run.output.ends_with("placed 3\n")) {
            EXPECT_EQ(mods.size(), mods_before.size() + names.size());
            EXPECT_EQ(modpack::shared_files(instance).size(), 4u);
        } else {
            EXPECT_THAT(run.output, ::testing::HasSubstr("failed: "));
            EXPECT_EQ(list, list_before);
            EXPECT_EQ(mods, mods_before);
        }
        if (!run.faulted) {
            EXPECT_TRUE(run.output.ends_with("placed 3\n")) << run.output;
            return;
        }
        ASSERT_LT(at, 300) << "the commit never completed";
    }
}

} // namespace
} // namespace orvane_core

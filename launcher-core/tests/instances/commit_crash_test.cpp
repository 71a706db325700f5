// A content commit under the fault injector: whichever file change fails, the content folder
// and the managed-content list are exactly as they were, or the whole commit is in place; and
// after a power cut the list names only mods that are still there.

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "instances/store.hpp"
#include "launcher-core/tests/instances/fault_run.hpp"
#include "tests/testing/archives.hpp"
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

const std::vector<std::string> names{"app.jar", "lib.jar", "extra.jar"};

/// An instance with a managed mod and one of the player's, three objects stored for it, and
/// the commit's arguments.
struct Prepared {
    model::Instance instance;
    std::string arguments;
    std::string list_before;
    std::set<std::string> mods_before;
};

Prepared prepare(const TempDir& dir) {
    Prepared prepared;
    {
        // Released before the run: the library stays locked while a store is open.
        auto store = store::Store::open(dir / "data");
        prepared.instance = store.create_version("Game", "1.21.1", [](model::Instance&) {});
        for (const auto& name : names) {
            write_file(dir / "source" / name, "bytes of " + name);
            const auto object = content::import(store.data_dir(), dir / "source" / name);
            prepared.arguments += fmt::format(" '{}={}'", name, content::object_hash(object));
        }
    }
    write_file(dir / "source/imported.jar",
               orvane::testing::stored_zip(
                   {orvane::testing::file_entry("notes.txt", "a mod the player imports")}));
    const auto& folder = prepared.instance.directory;
    write_file(folder / "mods/own.jar", "the player's own mod");
    modpack::write_shared_files(prepared.instance, {{.path = "mods/old.jar", .sha512 = "00"}});
    prepared.list_before = read_file(folder / ".orvane-content.json");
    prepared.mods_before = folder_state(folder / "mods");
    return prepared;
}

std::string commit_command(const TempDir& dir, const Prepared& prepared) {
    return fmt::format("'{}' '{}'{}", ORVANE_COMMIT_OPERATION, (dir / "data").string(),
                       prepared.arguments);
}

std::string import_command(const TempDir& dir, const Prepared&) {
    return fmt::format("'{}' '{}' import '{}'", ORVANE_CONTENT_OPERATION, (dir / "data").string(),
                       (dir / "source/imported.jar").string());
}

TEST(ContentCommitCrash, AFailedFileChangeLeavesTheFolderAndListAsTheyWere) {
    for (long at = 1;; at += testing::fault_stride()) {
        SCOPED_TRACE(fmt::format("fail at call {}", at));
        TempDir dir;
        const auto prepared = prepare(dir);
        const auto& instance = prepared.instance;
        const auto run =
            testing::run_with_faults(commit_command(dir, prepared), dir / "calls.log", at, "fail");
        const auto list = read_file(instance.directory / ".orvane-content.json");
        const auto mods = folder_state(instance.directory / "mods");
        // A folder sync that fails after a rename is printed; the write still counts as done.
        if (run.output.ends_with("placed 3\n")) {
            EXPECT_EQ(mods.size(), prepared.mods_before.size() + names.size());
            EXPECT_EQ(modpack::shared_files(instance).size(), 4u);
        } else {
            EXPECT_THAT(run.output, ::testing::HasSubstr("failed: "));
            EXPECT_EQ(list, prepared.list_before);
            EXPECT_EQ(mods, prepared.mods_before);
        }
        if (!run.faulted) {
            EXPECT_TRUE(run.output.ends_with("placed 3\n")) << run.output;
            return;
        }
        ASSERT_LT(at, 300) << "the commit never completed";
    }
}

TEST(ContentCommitCrash, APowerCutLeavesNoListNamingAModThatIsGone) {
    struct Road {
        const char* name;
        std::string (*command)(const TempDir&, const Prepared&);
        const char* success;
    };
    for (const auto& road : {Road{"commit", commit_command, "placed 3\n"},
                             Road{"import", import_command, "imported\n"}}) {
        for (long at = 1;; at += testing::fault_stride()) {
            SCOPED_TRACE(fmt::format("{}: power cut at call {}", road.name, at));
            TempDir dir;
            const auto prepared = prepare(dir);
            const auto& folder = prepared.instance.directory;
            const auto run = testing::run_with_faults(road.command(dir, prepared),
                                                      dir / "calls.log", at, "power");
            for (const auto& file : modpack::shared_files(prepared.instance)) {
                if (file.path == "mods/old.jar") continue; // stands for a mod of the list before
                EXPECT_TRUE(fs::exists(fs::symlink_status(folder / file.path)))
                    << "the list names " << file.path << ", which the power cut took";
            }
            EXPECT_TRUE(fs::exists(folder / "mods/own.jar"));
            if (!run.faulted) {
                EXPECT_EQ(run.output, road.success);
                break;
            }
            ASSERT_LT(at, 300) << "the " << road.name << " never completed";
        }
    }
}

} // namespace
} // namespace orvane_core

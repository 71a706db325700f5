#include "platform/trash.hpp"
#include "tests/testing/environment.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::ScopedVariable;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using ::testing::ContainsRegex;

/// The record the trash keeps of an entry, as a file manager reads it back.
std::string record(const fs::path& trash, const std::string& name) {
    return read_file(trash / "info" / (name + ".trashinfo"));
}

TEST(MoveToTrash, RecordsEachEntrySoAFileManagerCanPutItBack) {
    TempDir dir;
    const ScopedVariable data_home("XDG_DATA_HOME", (dir / "data").c_str());
    const auto trash = dir / "data/Trash";
    write_file(dir / "notes.txt", "notes");
    write_file(dir / "a b%.txt", "odd name");
    write_file(dir / "world/level.dat", "level");
    fs::create_symlink(dir / "notes-target", dir / "link");
    write_file(dir / "notes-target", "target");
    write_file(dir / "one/same", "first");
    write_file(dir / "two/same", "second");

    const struct {
        fs::path entry;
        std::string name_in_trash;
        std::string recorded;
    } cases[] = {
        {dir / "notes.txt", "notes.txt", (dir / "notes.txt").string()},
        {dir / "a b%.txt", "a b%.txt", (dir / "a%20b%25.txt").string()},
        {dir / "world", "world", (dir / "world").string()},
        {dir / "link", "link", (dir / "link").string()},
        {dir / "one/same", "same", (dir / "one/same").string()},
        {dir / "two/same", "same.2", (dir / "two/same").string()},
    };
    for (const auto& [entry, name_in_trash, recorded] : cases) {
        move_to_trash(entry);
        EXPECT_FALSE(fs::exists(fs::symlink_status(entry))) << entry;
        EXPECT_TRUE(fs::exists(fs::symlink_status(trash / "files" / name_in_trash))) << entry;
        EXPECT_THAT(record(trash, name_in_trash),
                    ContainsRegex("^\\[Trash Info\\]\nPath=" + recorded +
                                  "\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:"
                                  "[0-9]{2}\n$"))
            << entry;
    }
    // A link goes itself; what it points at stays.
    EXPECT_TRUE(fs::is_symlink(trash / "files/link"));
    EXPECT_EQ(read_file(dir / "notes-target"), "target");
    EXPECT_EQ(read_file(trash / "files/same.2"), "second");
    EXPECT_EQ(read_file(trash / "files/world/level.dat"), "level");
}

TEST(MoveToTrash, LeavesNoRecordOfAnEntryItCouldNotMove) {
    TempDir dir;
    const ScopedVariable data_home("XDG_DATA_HOME", (dir / "data").c_str());
    EXPECT_THAT([&] { move_to_trash(dir / "missing"); }, FailsWith("No such file or directory"));
    // An entry that the trash holds already under that name is never replaced.
    write_file(dir / "data/Trash/files/kept", "kept before");
    write_file(dir / "kept", "new");
    move_to_trash(dir / "kept");
    EXPECT_EQ(read_file(dir / "data/Trash/files/kept"), "kept before");
    EXPECT_EQ(read_file(dir / "data/Trash/files/kept.2"), "new");
    EXPECT_FALSE(fs::exists(dir / "data/Trash/info/kept.trashinfo"));
    EXPECT_FALSE(fs::exists(dir / "data/Trash/info/missing.trashinfo"));
}

// Where the desktop's libraries take the process for a sandboxed one (a `/.flatpak-info` left at
// the root by another program, or GTK_USE_PORTAL=1) they hand the trash to a desktop portal over
// the session bus; without a bus the first such call failed and every later one waited for good.
TEST(MoveToTrash, KeepsTrashingWhereTheDesktopAsksForAPortalThatHasNoBus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    // Its own process, whose desktop libraries have not looked for a sandbox yet.
    EXPECT_EXIT(
        {
            // How long a trash that waits for good takes to fail this test.
            ::alarm(5);
            const ScopedVariable portal("GTK_USE_PORTAL", "1");
            const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
            const ScopedVariable data_home("XDG_DATA_HOME", (dir / "data").c_str());
            for (const auto* name : {"first", "second", "third"}) {
                write_file(dir / name, name);
                try {
                    move_to_trash(dir / name);
                } catch (const std::exception& e) {
                    fprintf(stderr, "%s: %s\n", name, e.what());
                }
            }
            std::exit(fs::exists(dir / "data/Trash/files/third") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane::platform

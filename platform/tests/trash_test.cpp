#include "platform/trash.hpp"
#include "tests/testing/environment.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// An entry is renamed into a trash on its own device, never copied: one on another mount than
// the home trash goes to that mount's trash, whose records name it from the mount's top.
TEST(MoveToTrash, PutsAnEntryOfAnotherMountIntoThatMountsOwnTrash) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a mount of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const auto top = dir / "mount";
    fs::create_directories(top);
    EXPECT_EXIT(
        {
            // A mount that this process alone sees, gone with it.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", top.c_str(), "tmpfs", 0, nullptr) != 0) {
                std::perror("mount");
                std::exit(2);
            }
            const ScopedVariable data_home("XDG_DATA_HOME", (dir / "data").c_str());
            const auto uid = std::to_string(::geteuid());
            const auto trashed = [&](const char* name, const fs::path& trash) {
                write_file(top / "games" / name, name);
                move_to_trash(top / "games" / name);
                const auto recorded = record(trash, name);
                if (read_file(trash / "files" / name) != name ||
                    recorded.find(std::string("\nPath=games/") + name + "\n") ==
                        std::string::npos) {
                    std::fprintf(stderr, "%s: %s\n", name, recorded.c_str());
                    std::exit(1);
                }
            };
            // A shared `.Trash` counts only with its sticky bit, which keeps users apart.
            fs::create_directories(top / ".Trash");
            fs::permissions(top / ".Trash", fs::perms::all);
            trashed("first", top / (".Trash-" + uid));
            fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
            trashed("second", top / ".Trash" / uid);
            struct stat own {};
            ::lstat((top / (".Trash-" + uid)).c_str(), &own);
            const bool kept_apart =
                (own.st_mode & 07777) == 0700 && !fs::exists(dir / "data/Trash/files/first");
            ::umount(top.c_str());
            fs::remove_all(dir.path()); // this process's own folder: it skips destructors
            std::exit(kept_apart ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
            const bool trashed = fs::exists(dir / "data/Trash/files/third");
            fs::remove_all(dir.path()); // this process's own folder: it skips destructors
            std::exit(trashed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane::platform

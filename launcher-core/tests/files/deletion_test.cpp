/*
 * Exercises the ownership check, permanent deletion and the move to the trash on real folders.
 * Most cases start from owned_folder, which builds a folder with content and a marker holding id,
 * and then damage the marker, add a link or take away permissions. The assertions look at the
 * error text and also at what is left on disk, because a deletion can stop after part of its work.
 */
#include "files/deletion.hpp"
#include "files/ownership.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <gmock/gmock.h>

namespace orvane_core::store::deletion {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

const auto id = *orvane::parse_uuid("0f8fad5b-d9cb-469f-a165-70867728950e");

/// An instance folder with its marker and some content.
fs::path owned_folder(const TempDir& dir) {
    const auto folder = dir / "game";
    write_file(folder / "saves/world/level.dat", "level");
    write_marker(folder, id);
    return folder;
}

TEST(OwnedDirectoryExists, ChecksTheMarkerExactly) {
    TempDir dir;
    const auto folder = owned_folder(dir);
    EXPECT_TRUE(owned_directory_exists(folder, id));
    // A missing folder is an ordinary false; a folder that exists with a wrong marker throws
    // instead.
    EXPECT_FALSE(owned_directory_exists(dir / "missing", id));

    const auto changed =
        "Cannot delete " + folder.string() + ": instance directory ownership changed";
    // The first two texts name the same UUID as id, one with a trailing newline and one in upper
    // case. Both are refused, so the marker is compared as text and not parsed.
    for (const auto* marker :
         {"0f8fad5b-d9cb-469f-a165-70867728950e\n", "0F8FAD5B-D9CB-469F-A165-70867728950E", ""}) {
        write_file(folder / marker_name, marker);
        EXPECT_THAT([&] { owned_directory_exists(folder, id); }, FailsWith(changed)) << marker;
    }
    fs::remove(folder / marker_name);
    EXPECT_THAT([&] { owned_directory_exists(folder, id); }, FailsWith(changed));
    // A directory under the marker's name counts as a changed marker too, with the same message as
    // a missing one.
    fs::create_directory(folder / marker_name);
    EXPECT_THAT([&] { owned_directory_exists(folder, id); }, FailsWith(changed));

    write_file(dir / "file", "");
    EXPECT_THAT([&] { owned_directory_exists(dir / "file", id); },
                FailsWith("Instance path is no longer a directory"));
    // The marker behind this link is a directory by now, so getting the symlink message shows that
    // the link is refused before the marker matters.
    fs::create_directory_symlink(folder, dir / "link");
    EXPECT_THAT([&] { owned_directory_exists(dir / "link", id); },
                FailsWith("Symlinks are not allowed in managed paths"));
}

TEST(DeletePermanently, RemovesLinksWithoutFollowingThem) {
    TempDir dir;
    const auto folder = owned_folder(dir);
    write_file(dir / "outside/keep.txt", "keep");
    // The link leads out of the folder being deleted: the link has to go while keep.txt behind it
    // stays.
    fs::create_directory_symlink(dir / "outside", folder / "linked");
    delete_permanently(folder, id);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_EQ(read_file(dir / "outside/keep.txt"), "keep");
}

TEST(DeletePermanently, NeedsTheMarkerAndKeepsItWhenStoppedPartWay) {
    TempDir dir;
    const auto folder = owned_folder(dir);
    fs::remove(folder / marker_name);
    EXPECT_THAT([&] { delete_permanently(folder, id); }, FailsWith("No such file or directory"));
    // The content is gone although the call failed, so it is removed before the missing marker
    // ends the deletion.
    EXPECT_FALSE(fs::exists(folder / "saves"));

    // A folder that cannot be emptied keeps its marker, so it can be deleted again later.
    const auto stuck = dir / "stuck";
    fs::create_directories(stuck);
    write_marker(stuck, id);
    fs::create_directories(stuck / "locked/inner");
    write_file(stuck / "locked/inner/file", "");
    // Removing a file needs write permission on its folder, so inner without it blocks the
    // deletion two levels down.
    fs::permissions(stuck / "locked/inner", fs::perms::owner_read | fs::perms::owner_exec);
    // Root passes over permission bits, so the deletion would succeed and the case is left out.
    if (::geteuid() != 0) {
        EXPECT_THAT([&] { delete_permanently(stuck, id); }, FailsWith("Permission denied"));
        EXPECT_TRUE(owned_directory_exists(stuck, id));
    }
}

TEST(MoveToTrash, MovesTheEntryIntoTheUsersTrash) {
    const auto& home = orvane::testing::private_user_folders();
    TempDir dir;
    const auto folder = owned_folder(dir);
    fs::create_directory_symlink(folder, dir / "link");
    // Trashing the link moves the link alone; the marker read through the real path proves that
    // its target stayed.
    move_to_trash(dir / "link");
    EXPECT_TRUE(fs::exists(folder / marker_name));
    move_to_trash(folder);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(home / ".local/share/Trash/files/game/saves/world/level.dat"));
    EXPECT_THAT([&] { move_to_trash(dir / "missing/x"); }, FailsWith("No such file or directory"));
}

} // namespace
} // namespace orvane_core::store::deletion

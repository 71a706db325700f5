#include "platform/trash.hpp"
#include "tests/testing/environment.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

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

constexpr uid_t nobody = 65534;

/// Makes a process that runs as root the user `uid`, in the group of that number alone; whether
/// it runs as an ordinary user now.
bool become(uid_t uid) {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0);
}

/// Runs `body` in a child process of an ordinary user, with a folder of its own, and fails when
/// the body reports a problem. The suite runs as root in CI, where a trash can be created at the
/// top of any mount and a refused home trash goes unnoticed: root becomes nobody there.
void as_ordinary_user(const std::function<void(const TempDir&, std::ostream& problems)>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!become(nobody)) {
                std::perror("dropping root");
                std::exit(2);
            }
            std::ostringstream problems;
            try {
                const TempDir dir;
                body(dir, problems);
            } catch (const std::exception& e) {
                problems << e.what() << "\n";
            }
            std::fputs(problems.str().c_str(), stderr);
            std::exit(problems.str().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

/// Makes each link of `links` (its path, then the folder it points at), with that folder.
void make_links(const std::vector<std::pair<fs::path, fs::path>>& links) {
    for (const auto& [link, target] : links) {
        fs::create_directories(target);
        fs::create_directories(link.parent_path());
        fs::create_symlink(target, link);
    }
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

// The home trash is the user's own: a link anywhere on its way is followed, and the entry goes
// to the folder that it leads to.
TEST(MoveToTrash, FollowsLinksToTheHomeTrashOnTheEntrysDisk) {
    as_ordinary_user([](const TempDir& dir, std::ostream& problems) {
        const struct {
            const char* label;
            fs::path home; // holds the data home, `data`, and the entry, in `games`
            std::vector<std::pair<fs::path, fs::path>> links;
            fs::path trash; // where `files` and `info` resolve to
        } cases[] = {
            {"a Trash that links to a folder",
             dir / "a",
             {{dir / "a/data/Trash", dir / "a/kept/Trash"}},
             dir / "a/kept/Trash"},
            {"a data home that links to a folder",
             dir / "b",
             {{dir / "b/data", dir / "b/real"}},
             dir / "b/real/Trash"},
            {"files and info that link to folders",
             dir / "c",
             {{dir / "c/data/Trash/files", dir / "c/kept/files"},
              {dir / "c/data/Trash/info", dir / "c/kept/info"}},
             dir / "c/kept"},
        };
        for (const auto& [label, home, links, trash] : cases) {
            make_links(links);
            const ScopedVariable data_home("XDG_DATA_HOME", (home / "data").c_str());
            const auto world = home / "games/world";
            write_file(world / "level.dat", "level");
            try {
                move_to_trash(world);
            } catch (const std::exception& e) {
                problems << label << ": " << e.what() << "\n";
                continue;
            }
            if (fs::exists(world) || read_file(trash / "files/world/level.dat") != "level" ||
                record(trash, "world").find("\nPath=" + world.string() + "\n") == std::string::npos)
                problems << label << ": not moved into " << trash << " with its record\n";
        }
    });
}

/// The top of the mount that holds the folder `folder`, as far up as it can be read.
fs::path mount_top_of(fs::path folder) {
    struct stat here {
    }, above{};
    while (folder.has_relative_path() && ::stat(folder.c_str(), &here) == 0 &&
           ::stat(folder.parent_path().c_str(), &above) == 0 && above.st_dev == here.st_dev)
        folder = folder.parent_path();
    return folder;
}

/// The two trashes that the user `owner` may have on the mount whose top is `top`.
std::vector<fs::path> mount_trashes(const fs::path& top, uid_t owner = ::geteuid()) {
    const auto uid = std::to_string(owner);
    return {top / (".Trash-" + uid), top / ".Trash" / uid};
}

/// Those of `mount_trashes` that exist.
std::vector<fs::path> existing_mount_trashes(const fs::path& top, uid_t owner = ::geteuid()) {
    std::vector<fs::path> existing;
    for (const auto& trash : mount_trashes(top, owner))
        if (fs::exists(fs::symlink_status(trash))) existing.push_back(trash);
    return existing;
}

/// The trash of the user `owner` on the mount whose top is `top` that holds the entry `name`.
std::optional<fs::path> mount_trash_holding(const fs::path& top, const std::string& name,
                                            uid_t owner = ::geteuid()) {
    for (const auto& trash : mount_trashes(top, owner))
        if (fs::exists(fs::symlink_status(trash / "files" / name))) return trash;
    return std::nullopt;
}

/// Takes the entry `name` and its record out of the trash of the mount whose top is `top`, and
/// that trash too when `keep` does not hold it; whether the entry was there. The trash is that
/// of the user `owner`.
bool take_from_mount_trash(const fs::path& top, const std::string& name,
                           const std::vector<fs::path>& keep, uid_t owner = ::geteuid()) {
    const auto trash = mount_trash_holding(top, name, owner);
    if (!trash) return false;
    fs::remove_all(*trash / "files" / name);
    fs::remove(*trash / "info" / (name + ".trashinfo"));
    if (std::find(keep.begin(), keep.end(), *trash) == keep.end()) fs::remove_all(*trash);
    return true;
}

/// Whether /dev/shm lies on another disk than the temporary folder.
bool second_disk() {
    struct stat shm {
    }, temporary{};
    return ::stat("/dev/shm", &shm) == 0 &&
           ::stat(fs::temp_directory_path().c_str(), &temporary) == 0 &&
           shm.st_dev != temporary.st_dev;
}
constexpr const char* no_second_disk =
    "no second disk: /dev/shm is missing or on the temporary folder's disk";

// A home trash whose folder for entries lies on another disk could only take an entry by copying
// it: the entry goes to its own mount's trash instead, or stays where it is when there is none.
TEST(MoveToTrash, LeavesAHomeTrashOnAnotherDiskAsItWas) {
    if (!second_disk()) GTEST_SKIP() << no_second_disk;
    as_ordinary_user([](const TempDir& dir, std::ostream& problems) {
        const ScopedVariable elsewhere("TMPDIR", "/dev/shm");
        const TempDir other;
        const struct {
            const char* label;
            fs::path home; // holds the data home, `data`, and the entry, in `games`
            std::pair<fs::path, fs::path> link;
        } cases[] = {
            {"a Trash that links to another disk",
             dir / "a",
             {dir / "a/data/Trash", other / "Trash"}},
            {"files that link to another disk",
             dir / "b",
             {dir / "b/data/Trash/files", other / "files"}},
        };
        const auto top = mount_top_of(dir.path());
        const auto existing = existing_mount_trashes(top);
        for (const auto& [label, home, link] : cases) {
            make_links({link});
            const ScopedVariable data_home("XDG_DATA_HOME", (home / "data").c_str());
            // A name that no other entry in the mount's trash has.
            const auto world = home / "games" / (dir.path().filename().string() + "-world");
            write_file(world / "level.dat", "level");
            std::string refusal;
            try {
                move_to_trash(world);
            } catch (const std::exception& e) {
                refusal = e.what();
            }
            if (!fs::is_empty(link.second))
                problems << label << ": the home trash on another disk was changed\n";
            const bool moved = take_from_mount_trash(top, world.filename().string(), existing);
            if (refusal.empty()
                    ? !moved
                    : refusal != "Could not find or create a trash folder on " + top.string() ||
                          read_file(world / "level.dat") != "level")
                problems << label << ": neither in the mount's trash nor left in place, "
                         << (refusal.empty() ? "no error" : refusal) << "\n";
        }
    });
}

// The folder that takes the entry is `files`: where it lies on the entry's disk, the trash that
// holds it may lie on another.
TEST(MoveToTrash, TakesTheEntryIntoFilesOnItsDiskThoughTheHomeTrashLiesOnAnother) {
    if (!second_disk()) GTEST_SKIP() << no_second_disk;
    as_ordinary_user([](const TempDir& dir, std::ostream& problems) {
        const ScopedVariable elsewhere("TMPDIR", "/dev/shm");
        const TempDir other;
        make_links(
            {{dir / "data/Trash", other / "Trash"}, {other / "Trash/files", dir / "kept/files"}});
        const ScopedVariable data_home("XDG_DATA_HOME", (dir / "data").c_str());
        const auto world = dir / "games/world";
        write_file(world / "level.dat", "level");
        move_to_trash(world);
        if (fs::exists(world) || read_file(dir / "kept/files/world/level.dat") != "level" ||
            record(other / "Trash", "world").find("\nPath=" + world.string() + "\n") ==
                std::string::npos)
            problems << "not moved into the linked files with its record in the trash\n";
    });
}

/// Starts `body` in a child process that runs as the user `uid` and ends with the body's code,
/// or with the parent; the child's id.
pid_t start_as(uid_t uid, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    int code = 2;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || !become(uid)) {
        std::perror("becoming another user");
    } else {
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

/// Waits for the child `child` to end; whether it ended with code 0.
bool succeeded(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The player trashes many entries through a home Trash linked to a name in a shared sticky
/// folder, which another user keeps turning between the player's trash and a folder of its own.
/// Runs as root; prints what went wrong and returns whether nothing did.
bool trash_while_another_user_turns_the_link() {
    constexpr uid_t player_uid = nobody, other_uid = nobody - 1;
    // Enough entries that a trash which looked its folders up by name again would be caught
    // out, within a bound that only guards against a hang.
    constexpr int entries = 2000;
    constexpr auto patience = std::chrono::seconds(60);
    const TempDir dir;
    const auto shared = dir / "shared", player = dir / "player";
    const auto mine = player / "Trash", theirs = shared / "theirs";
    const auto link = shared / "Trash";
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const auto give = [](const fs::path& entry, uid_t owner) {
        if (::lchown(entry.c_str(), owner, owner) != 0)
            throw std::system_error(errno, std::generic_category(), "lchown");
    };
    for (const auto* part : {"", "files", "info"}) {
        fs::create_directories(theirs / part);
        fs::permissions(theirs / part, fs::perms::all);
        give(theirs / part, other_uid);
    }
    fs::create_symlink(theirs, link);
    give(link, other_uid);
    fs::create_directories(player);
    give(player, player_uid);
    const auto top = mount_top_of(player);
    const auto existing = existing_mount_trashes(top, player_uid);
    const auto deadline = std::chrono::steady_clock::now() + patience;

    const pid_t turning = start_as(other_uid, [&] {
        const auto next = shared / "next";
        for (long turn = 0; std::chrono::steady_clock::now() < deadline; ++turn) {
            fs::create_symlink(turn % 2 == 0 ? mine : theirs, next);
            fs::rename(next, link);
        }
        return 0;
    });
    const pid_t trashing = start_as(player_uid, [&] {
        fs::create_directories(mine / "files");
        fs::create_directories(mine / "info");
        fs::create_directories(player / "data");
        fs::create_symlink(link, player / "data/Trash");
        const ScopedVariable data_home("XDG_DATA_HOME", (player / "data").c_str());
        int tried = 0;
        for (; tried < entries && std::chrono::steady_clock::now() < deadline; ++tried) {
            const auto entry = player / "games" / ("world-" + std::to_string(tried));
            write_file(entry, "level");
            try {
                move_to_trash(entry);
            } catch (const std::exception&) {
                // A trash refused leaves the entry where it was.
            }
        }
        write_file(player / "tried", std::to_string(tried));
        return 0;
    });
    const bool trashed = succeeded(trashing);
    ::kill(turning, SIGKILL);
    (void)succeeded(turning);

    std::map<std::string, std::vector<std::string>> problems;
    for (const auto* part : {"files", "info"})
        for (const auto& found : fs::directory_iterator(theirs / part))
            problems["in the other user's folder"].push_back(found.path().filename());
    const int tried = trashed ? std::stoi(read_file(player / "tried")) : 0;
    std::vector<std::string> in_mount_trash;
    for (int i = 0; i < tried; ++i) {
        const auto name = "world-" + std::to_string(i);
        const auto entry = player / "games" / name;
        int places = fs::exists(fs::symlink_status(entry)) ? 1 : 0;
        if (fs::exists(fs::symlink_status(mine / "files" / name))) {
            ++places;
            if (!fs::exists(mine / "info" / (name + ".trashinfo")) ||
                record(mine, name).find("\nPath=" + entry.string() + "\n") == std::string::npos)
                problems["without its record"].push_back(name);
        }
        if (const auto trash = mount_trash_holding(top, name, player_uid)) {
            ++places;
            in_mount_trash.push_back(name);
            if (!fs::exists(*trash / "info" / (name + ".trashinfo")))
                problems["without its record"].push_back(name);
        }
        if (places != 1)
            problems[places == 0 ? "neither in place nor in a trash of the player's"
                                 : "in two places"]
                .push_back(name);
    }
    for (const auto& found : fs::directory_iterator(mine / "info")) {
        if (!fs::exists(fs::symlink_status(mine / "files" / found.path().stem())))
            problems["a record without its entry"].push_back(found.path().filename());
    }
    if (!trashed || tried == 0) problems["nothing trashed"].push_back("");
    for (const auto& [what, names] : problems) {
        std::fprintf(stderr, "%zu of %d %s, such as %s\n", names.size(), tried, what.c_str(),
                     names.front().c_str());
    }
    for (const auto& name : in_mount_trash) take_from_mount_trash(top, name, existing, player_uid);
    fs::remove_all(dir.path()); // this process's own folder: it skips destructors
    return problems.empty();
}

// A home Trash may link into a shared sticky folder, as /tmp is, to a name that another user can
// hold and turn, between a check and a use, to a world-writable folder of its own. Each entry
// then goes with its record to the folder that was checked, or stays where it was.
TEST(MoveToTrash, KeepsEntriesAndRecordsInTheCheckedTrashWhileAnotherUserTurnsItsLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(trash_while_another_user_turns_the_link() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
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

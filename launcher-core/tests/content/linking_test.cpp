#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace orvane_core::content {
namespace {

namespace fs = std::filesystem;
using orvane::digest_hex;
using orvane::DigestKind;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

struct LinkingTest : ::testing::Test {
    TempDir dir;
    // Symlinks are refused in managed paths, so links in the temporary folder's own path are
    // resolved first.
    fs::path root = fs::canonical(dir.path()) / "data";
    fs::path mods = fs::canonical(dir.path()) / "game/mods";
    fs::path object;

    LinkingTest() {
        write_file(dir / "chosen.jar", "mod bytes");
        // import returns the path inside the store, so each test starts with one stored object.
        // The mods folder is not created here.
        object = import(root, dir / "chosen.jar");
    }
};

TEST_F(LinkingTest, PlacesASymlinkOrAHardLinkAndRefusesAnythingInTheWay) {
    EXPECT_EQ(link(object, mods / "a.jar", false), "symlink");
    EXPECT_EQ(fs::read_symlink(mods / "a.jar"), object);
    EXPECT_EQ(link(object, mods / "b.jar", true), "hardlink");
    // The two names are the object itself and b.jar. The symlink a.jar adds none.
    EXPECT_EQ(fs::hard_link_count(object), 2u);

    write_file(mods / "c.jar", "own");
    fs::create_directory(mods / "d.jar");
    for (const auto* name : {"c.jar", "d.jar"})
        EXPECT_THAT([&] { link(object, mods / name, false); },
                    FailsWith("Destination already exists"));
    // The link points at nothing, so an existence check that follows links would see a free place.
    // It must be refused all the same.
    fs::create_symlink(dir / "nowhere", mods / "e.jar");
    EXPECT_THAT(
        [&] { link(object, mods / "e.jar", false); },
        FailsWith("Symlinks are not allowed in managed paths: " + (mods / "e.jar").string()));
    EXPECT_EQ(read_file(mods / "c.jar"), "own");
    // A bare file name has no parent folder to place the link in.
    EXPECT_THAT([&] { link(object, "e.jar", false); }, FailsWith("Missing link parent"));
}

TEST_F(LinkingTest, CopiesWhenNoLinkIsPossible) {
    // /dev/shm is another file system than the temporary folder here: no hard link across it.
    struct stat shm {
    }, tmp{};
    // A hard link cannot cross file systems, so the test needs two different device numbers and is
    // skipped without them.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to copy across";
    TempDir other;
    // The second temporary folder only lends its unique name. Nothing cleans up under /dev/shm by
    // itself, hence the remove_all at the end.
    const auto copy = fs::path("/dev/shm") / other.path().filename() / "mods/a.jar";
    fs::create_directories(copy.parent_path());
    // A hard link was asked for, and the returned word tells the caller that a copy was made
    // instead.
    EXPECT_EQ(link(object, copy, true), "copy");
    EXPECT_EQ(read_file(copy), "mod bytes");
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0600));
    fs::remove_all(copy.parent_path().parent_path());
}

TEST_F(LinkingTest, AModPathPassesOnlyWhenItsLinkPointsAtItsOwnStoredObjectElseTheLinkIsBroken) {
    write_file(mods / "plain.jar", "plain");
    EXPECT_NO_THROW(check_mod_path(root, mods / "plain.jar"));
    link(object, mods / "linked.jar", false);
    EXPECT_NO_THROW(check_mod_path(root, mods / "linked.jar"));

    // The same digest in capitals is a different file name, and only the exact path of the stored
    // object is accepted.
    std::string upper = object.filename().string();
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    fs::create_symlink(object.parent_path() / upper, mods / "upper.jar");
    EXPECT_THAT([&] { check_mod_path(root, mods / "upper.jar"); },
                FailsWith("Mod link points outside shared content storage"));
    // The target's name is checked first, and "elsewhere.jar" is no SHA-512.
    fs::create_symlink(dir / "elsewhere.jar", mods / "foreign.jar");
    EXPECT_THAT([&] { check_mod_path(root, mods / "foreign.jar"); },
                FailsWith("Invalid SHA-512 checksum"));
    // The name is well formed, but it sits in the folder of another hash. An object's place
    // follows from its own hash, so this is not where that object would be.
    fs::create_symlink(object.parent_path() / std::string(128, 'a'), mods / "gone.jar");
    EXPECT_THAT([&] { check_mod_path(root, mods / "gone.jar"); },
                FailsWith("Mod link points outside shared content storage"));
    // This link points exactly where the object belongs, so the failure is a missing object and
    // the player is told to reinstall.
    const auto missing = object_path(root, std::string(128, 'b'));
    fs::create_symlink(missing, mods / "missing.jar");
    EXPECT_THAT([&] { check_mod_path(root, mods / "missing.jar"); },
                FailsWith("Shared mod content is missing; reinstall this mod"));
    EXPECT_THAT([&] { check_mod_path(root, mods / "absent.jar"); }, FailsWith("No such file"));

    for (const auto* name : {"plain.jar", "linked.jar"})
        EXPECT_FALSE(is_broken_link(mods / name)) << name;
    for (const auto* name : {"upper.jar", "foreign.jar", "gone.jar", "missing.jar"})
        EXPECT_TRUE(is_broken_link(mods / name)) << name;
    // A path that does not exist at all is an error, not a broken link.
    EXPECT_THAT([&] { is_broken_link(mods / "absent.jar"); }, FailsWith("No such file"));
}

TEST_F(LinkingTest, OnlyALinkThatFindsNothingIsBrokenAndEveryOtherLinkIsCheckedAsAModPath) {
    const auto sha512_name = std::string(128, 'c');
    write_file(dir / "outside/real.jar", "the player's own");
    write_file(dir / "outside" / sha512_name, "named like an object");
    write_file(dir / "outside/file", "not a folder");
    fs::create_directories(mods);
    const std::string not_a_name = "Invalid SHA-512 checksum";
    const std::string outside = "Mod link points outside shared content storage";
    struct Case {
        const char* name;
        fs::path target;
        bool broken;
        std::string refusal; // of `check_mod_path`, in the order of its checks; empty: it passes
    };
    // Broken and refused are separate questions. outside.jar resolves but is refused, while
    // gone.jar is both. A path that runs through a regular file and a link to itself also find
    // nothing, so they count as broken instead of raising an error.
    const Case cases[] = {
        {"stored.jar", object, false, ""},
        {"outside.jar", dir / "outside/real.jar", false, not_a_name},
        {"relative.jar", "../../outside/real.jar", false, not_a_name},
        {"folder.jar", dir / "outside", false, not_a_name},
        {"object-name.jar", dir / "outside" / sha512_name, false, outside},
        {"gone.jar", dir / "outside/gone.jar", true, not_a_name},
        {"gone-object-name.jar", dir / "outside" / std::string(128, 'd'), true, outside},
        {"under-a-file.jar", dir / "outside/file/real.jar", true, not_a_name},
        {"loop.jar", mods / "loop.jar", true, not_a_name},
    };
    for (const auto& [name, target, broken, refusal] : cases) {
        SCOPED_TRACE(name);
        fs::create_symlink(target, mods / name);
        EXPECT_EQ(is_broken_link(mods / name), broken);
        if (refusal.empty()) {
            EXPECT_NO_THROW(check_mod_path(root, mods / name));
        } else {
            EXPECT_THAT([&] { check_mod_path(root, mods / name); }, FailsWith(refusal));
        }
        // The combined check throws just for a link that resolves but is refused. Otherwise it
        // returns whether the link is broken: false for stored.jar, true for gone.jar.
        if (!broken && !refusal.empty()) {
            EXPECT_THAT([&] { check_mod_path_unless_broken(root, mods / name); },
                        FailsWith(refusal));
        } else {
            EXPECT_EQ(check_mod_path_unless_broken(root, mods / name), broken);
        }
    }
    EXPECT_THAT([&] { check_mod_path_unless_broken(root, mods / "absent.jar"); },
                FailsWith("No such file"));
}

TEST_F(LinkingTest, ImportingAStoredFileCopiesNothingAndMarksItUsed) {
    const auto before = fs::last_write_time(object);
    // An entry with the object's name in this folder marks it as unused, and importing the same
    // bytes again has to remove it.
    write_file(root / "cache/storage/unused" / object.filename(), "");
    EXPECT_EQ(import(root, dir / "chosen.jar"), object);
    // An unchanged modification time shows that the stored object was not written again.
    EXPECT_EQ(fs::last_write_time(object), before);
    EXPECT_FALSE(fs::exists(root / "cache/storage/unused" / object.filename()));
    EXPECT_EQ(read_file(dir / "chosen.jar"), "mod bytes");
}

TEST_F(LinkingTest, TheSha1IndexFindsOnlyAnObjectThatStillMatches) {
    const std::string file = "curseforge file";
    write_file(dir / "download.jar", file);
    const auto sha1 = digest_hex(DigestKind::sha1, file);
    // The size is one byte off here and the hash is wrong in the next check; both give the same
    // message.
    EXPECT_THAT([&] { import_sha1(root, dir / "download.jar", sha1, file.size() + 1); },
                FailsWith("Selected file does not match the required CurseForge download"));
    EXPECT_THAT([&] { import_sha1(root, dir / "download.jar", std::string(40, 'a'), file.size()); },
                FailsWith("Selected file does not match the required CurseForge download"));
    EXPECT_THAT([&] { cached_sha1(root, "xyz", 1); }, FailsWith("Invalid SHA-1 checksum"));
    // An unknown hash gives an empty result, while a malformed one throws. This also shows that
    // the two failed imports left no index entry.
    EXPECT_FALSE(cached_sha1(root, sha1, file.size()));

    import_sha1(root, dir / "download.jar", sha1, file.size());
    const auto stored = cached_sha1(root, sha1, file.size());
    ASSERT_TRUE(stored);
    EXPECT_EQ(read_file(*stored), file);
    EXPECT_FALSE(cached_sha1(root, sha1, file.size() + 1));

    // The index file is named after the SHA-1 and holds the object's SHA-512 name. Once that text
    // is in capitals it no longer counts as a match, and the lookup finds nothing instead of
    // failing.
    const auto index = root / "cache/content/sha1" / sha1;
    std::string upper = read_file(index);
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    write_file(index, upper);
    EXPECT_FALSE(cached_sha1(root, sha1, file.size()));
}

TEST_F(LinkingTest, ACurseForgeDownloadIsCheckedBySha1ImportedAndIndexed) {
    StandIn services;
    orvane::http::Client client(services.client_options());
    const std::string file = "curseforge bytes";
    const auto sha1 = digest_hex(DigestKind::sha1, file);
    services.route("GET", "edge.forgecdn.net", "/files/a.jar", Reply::bytes(file));
    // Both bodies are 16 bytes long, so the size fits and the refusal has to come from the hash.
    services.route("GET", "edge.forgecdn.net", "/files/bad.jar", Reply::bytes("other bytes!!!!!"));
    const auto opener = [&](std::string path) {
        // The path is captured by value because this inner function is still called after opener
        // has returned.
        return [&client, path](const orvane::http::Receiver& receiver) {
            client.stream({.url = "https://edge.forgecdn.net" + path}, receiver);
        };
    };
    ContentStore store;
    const auto none = [](std::uint64_t) {};
    EXPECT_THAT(
        [&] {
            store.fetch_sha1_with_progress(root, sha1, file.size(), opener("/files/bad.jar"), none);
        },
        FailsWith("Content SHA-1 mismatch"));
    const auto object =
        store.fetch_sha1_with_progress(root, sha1, file.size(), opener("/files/a.jar"), none);
    EXPECT_EQ(read_file(object), file);
    EXPECT_EQ(read_file(root / "cache/content/sha1" / sha1), object.filename().string());
    // The second fetch is answered from the index, which is why the service sees a single request
    // below.
    EXPECT_EQ(store.fetch_sha1_with_progress(root, sha1, file.size(), opener("/files/a.jar"), none),
              object);
    EXPECT_EQ(services.requests("edge.forgecdn.net", "/files/a.jar").size(), 1u);
    // Neither the refused download nor the good one may leave a temporary file beside the index
    // entries.
    for (const auto& entry : fs::directory_iterator(root / "cache/content/sha1"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp"));
}

} // namespace
} // namespace orvane_core::content

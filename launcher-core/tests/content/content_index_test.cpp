/*
 * Checks the SQLite index that remembers which content files each instance holds, and the
 * directory stamps that show when those records are out of date. The index tests open an Index on
 * a temporary data root, store scopes with replace and read them back through stamps, unidentified
 * hashes and project matches. A match needs the caller's current stamps: an instance whose stamp
 * differs from the stored one is left out of the answer. The DirectoryStamp tests need no index
 * and work on real folders and paths.
 */
#include "content/content_index.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include <thread>

namespace orvane_core::content_index {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::Uuid;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

const std::string hash_a(128, 'a');
const std::string hash_b(128, 'b');

// The default stamp "s" is the one the matches tests pass as current, so changing it here would
// make those scopes count as outdated.
Scope mods(std::vector<File> files, std::string stamp = "s") {
    return {Kind::Mod, std::move(stamp), "i", std::move(files)};
}

struct IndexTest : ::testing::Test {
    TempDir dir;
    fs::path root = dir / "data";
    Uuid first = orvane::random_uuid();
    Uuid second = orvane::random_uuid();
};

TEST_F(IndexTest, ABrokenFileIsReplacedAndAnUnusableOneGivesAnIndexInMemory) {
    // 4096 bytes of 'x' carry no SQLite header, so open has to replace the file and still end up
    // on disk.
    write_file(root / "cache/content-index-v1.sqlite", std::string(4096, 'x'));
    auto index = Index::open(root);
    EXPECT_FALSE(index.in_memory());
    index.replace(first, {mods({{"a.jar", hash_a, "P"}})});
    EXPECT_TRUE(Index::open(root).stored_stamps(first, Kind::Mod)); // kept on disk

    TempDir other;
    fs::create_directories(other / "data/cache");
    fs::permissions(other / "data/cache", fs::perms::owner_read | fs::perms::owner_exec);
    // A superuser can write despite the mode bits, so this part runs only where the folder really
    // refuses writes.
    if (::access((other / "data/cache").c_str(), W_OK) != 0) {
        auto memory = Index::open(other / "data");
        EXPECT_TRUE(memory.in_memory());
        // A scope without files still stores its stamp, which keeps "scanned and empty" apart from
        // "never scanned".
        memory.replace(first, {mods({})});
        EXPECT_TRUE(memory.stored_stamps(first, Kind::Mod));
    }
    TempDir linked;
    fs::create_directories(linked / "elsewhere");
    fs::create_directories(linked / "data");
    // The link's target is writable, so falling back to memory here comes from the link itself,
    // and nothing may be created behind it.
    fs::create_directory_symlink(linked / "elsewhere", linked / "data/cache");
    EXPECT_TRUE(Index::open(linked / "data").in_memory());
    EXPECT_FALSE(fs::exists(linked / "elsewhere/content-index-v1.sqlite"));
}

TEST_F(IndexTest, AFileDamagedWhileOpenFailsEveryUseWithTheIndexError) {
    auto index = Index::open(root);
    index.replace(first, {mods({{"a.jar", hash_a, "P"}})});
    // The database is overwritten under the open index. Reads and writes alike must then report
    // the same wrapped error, ending in SQLite's own text.
    write_file(root / "cache/content-index-v1.sqlite", std::string(4096, 'x'));
    const auto failure = "The content index could not be used: file is not a database";
    EXPECT_THAT([&] { index.stored_stamps(first, Kind::Mod); }, FailsWith(failure));
    EXPECT_THAT([&] { index.replace(second, {mods({})}); }, FailsWith(failure));
    EXPECT_THAT([&] { index.record_identities({hash_b}, {}); }, FailsWith(failure));
    EXPECT_THAT([&] { index.unidentified_hashes(first, Kind::Mod); }, FailsWith(failure));
    EXPECT_THAT([&] { index.matches(Kind::Mod, {"P"}, {}); }, FailsWith(failure));
    EXPECT_THAT([&] { index.forget(first); }, FailsWith(failure));
}

TEST_F(IndexTest, AProjectMatchesThroughAnyFileOrIdentityWithTheSameHash) {
    auto index = Index::open(root);
    index.replace(first, {mods({{"a.jar", hash_a, "P"}})});
    // copy.jar has no project of its own, but shares hash_a with the first instance's a.jar, which
    // is known as "P". That makes the second instance match "P" too.
    index.replace(second, {mods({{"copy.jar", hash_a, std::nullopt}, {"b.jar", hash_b, "cf:9"}})});
    const std::map<Uuid, std::string> stamps{{first, "s"}, {second, "s"}};
    EXPECT_EQ(index.matches(Kind::Mod, {"P"}, stamps),
              (std::map<Uuid, bool>{{first, true}, {second, true}}));

    // "Q" is unknown: the second instance has unidentified files and stays undecided.
    EXPECT_EQ(index.matches(Kind::Mod, {"Q"}, stamps), (std::map<Uuid, bool>{{first, false}}));
    // For this "cf:" project the unidentified copy.jar does not hold back the answer: the second
    // instance is false, not absent.
    EXPECT_EQ(index.matches(Kind::Mod, {"cf:1"}, stamps),
              (std::map<Uuid, bool>{{first, false}, {second, false}}));
    // hash_a is listed without a project and hash_b gets "Q". Afterwards neither counts as
    // unidentified, so a lookup that found nothing is remembered as well.
    index.record_identities({hash_a, hash_b}, {{hash_b, "Q"}});
    EXPECT_EQ(index.matches(Kind::Mod, {"Q"}, stamps),
              (std::map<Uuid, bool>{{first, false}, {second, true}}));
    EXPECT_TRUE(index.unidentified_hashes(second, Kind::Mod).empty());

    // The outdated stamp drops the first instance from the answer, yet the second still matches
    // through "P", which was only ever given with the first one's a.jar.
    EXPECT_EQ(index.matches(Kind::Mod, {"P"}, {{first, "changed"}, {second, "s"}}),
              (std::map<Uuid, bool>{{second, true}}));
    EXPECT_TRUE(index.matches(Kind::Shader, {"P"}, stamps).empty());
}

TEST_F(IndexTest, ReplacingOneKindKeepsTheOthersAndForgettingKeepsIdentities) {
    auto index = Index::open(root);
    index.replace(first, {mods({{"a.jar", hash_a, std::nullopt}}),
                          {Kind::Shader, "t", "i", {{"s.zip", hash_b, std::nullopt}}}});
    index.replace(first, {mods({}, "new")});
    EXPECT_EQ(index.stored_stamps(first, Kind::Mod)->stamp, "new");
    EXPECT_TRUE(index.unidentified_hashes(first, Kind::Mod).empty());
    EXPECT_EQ(index.unidentified_hashes(first, Kind::Shader), std::vector{hash_b});

    // A file name may occur once in a scope. The second x.jar fails the whole call, so the stamp
    // "bad" must not stay behind.
    EXPECT_THROW(
        index.replace(first, {mods({{"x.jar", hash_a, {}}, {"x.jar", hash_b, {}}}, "bad")}),
        std::exception);
    EXPECT_EQ(index.stored_stamps(first, Kind::Mod)->stamp, "new"); // rolled back

    index.record_identities({hash_a}, {{hash_a, "P"}});
    index.forget(first);
    EXPECT_FALSE(index.stored_stamps(first, Kind::Shader));
    // A new instance with the same hash matches at once, because the identity belongs to the hash
    // and outlives the forgotten instance.
    index.replace(second, {mods({{"a.jar", hash_a, std::nullopt}})});
    EXPECT_EQ(index.matches(Kind::Mod, {"P"}, {{second, "s"}}),
              (std::map<Uuid, bool>{{second, true}}));
}

TEST(DirectoryStamp, ChangesWithTheKindFolderTheManagedListAndTheMarker) {
    TempDir dir;
    model::Instance instance("Game", fs::canonical(dir.path()) / "game");
    fs::create_directories(instance.directory);
    // A missing mods folder is a valid state with a stamp of its own, not an error.
    const auto missing = directory_stamp(instance, Kind::Mod);
    fs::create_directory(instance.directory / "mods");
    const auto empty = directory_stamp(instance, Kind::Mod);
    EXPECT_NE(missing, empty);
    EXPECT_EQ(directory_stamp(instance, Kind::Mod), empty);
    const auto shaders = directory_stamp(instance, Kind::Shader);
    std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a distinct modification time
    write_file(instance.directory / ".orvane-content.json", "[]");
    EXPECT_NE(directory_stamp(instance, Kind::Mod), empty);
    EXPECT_NE(directory_stamp(instance, Kind::Shader), shaders);
    EXPECT_LE(empty.size(), 16u);
    EXPECT_EQ(scope_stamps(instance).size(), 4u);

    fs::create_directory_symlink(instance.directory, dir / "link");
    model::Instance linked("Linked", dir / "link");
    EXPECT_THAT([&] { directory_stamp(linked, Kind::Mod); }, FailsWith("Symlinks are not allowed"));
    // Where directory_stamp throws for a linked instance folder, scope_stamps answers with an
    // empty result.
    EXPECT_TRUE(scope_stamps(linked).empty());
}

TEST(DirectoryStamp, FeedsPathsByComponents) {
    const auto stamp = [](const fs::path& path) {
        orvane::StampHasher hasher;
        feed_path(hasher, path);
        return hasher.hex();
    };
    EXPECT_EQ(stamp("/a/b"), stamp("/a//b/"));
    EXPECT_EQ(stamp("/a/b"), stamp("/a/./b"));
    // Joined without separators both paths would feed "abc", so the boundaries between components
    // must count.
    EXPECT_NE(stamp("/ab/c"), stamp("/a/bc"));
}

} // namespace
} // namespace orvane_core::content_index

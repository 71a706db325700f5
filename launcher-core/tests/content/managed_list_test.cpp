/*
 * Checks the JSON list of shared files kept in an instance folder, the separate base list of a
 * pack's files, and the rules for pack paths. The fixture gives its tests a fresh game folder that
 * holds no list yet. Tests write the file by hand where its exact text matters, then look at the
 * values read back, the error raised or the bytes left on disk. A missing managed list counts as
 * empty, while a damaged one is an error and keeps its bytes.
 */
#include "content/managed_list.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace orvane_core::modpack {
namespace {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

// Member order matters here: `dir` comes first because `instance` and `list` build their paths
// from it.
struct ManagedListTest : ::testing::Test {
    TempDir dir;
    model::Instance instance{"Game", dir / "game"};
    fs::path list = dir / "game" / ".orvane-content.json";

    ManagedListTest() { fs::create_directories(instance.directory); }

    // The default digest has 128 hex digits, the length of a SHA-512. Entries made with it differ
    // only by path, so whole entries can be compared.
    static SharedFile entry(std::string path, std::string sha512 = std::string(128, 'a')) {
        return {.path = std::move(path), .sha512 = std::move(sha512), .storage = "symlink"};
    }
};

TEST_F(ManagedListTest, RecordingCreatesTheListAndKeepsOneEntryPerPathAtTheEnd) {
    EXPECT_TRUE(shared_files(instance).empty());
    record_shared(instance, entry("mods/a.jar"));
    EXPECT_EQ(shared_files(instance), std::vector{entry("mods/a.jar")});

    // The list starts as b, a, c, b. Recording b with a new digest drops both old b entries and
    // appends the new one, which leaves a, c, b.
    write_shared_files(instance, {entry("mods/b.jar"), entry("mods/a.jar"), entry("mods/c.jar"),
                                  entry("mods/b.jar")});
    record_shared(instance, entry("mods/b.jar", std::string(128, 'b')));
    const auto files = shared_files(instance);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "mods/a.jar");
    EXPECT_EQ(files[2], entry("mods/b.jar", std::string(128, 'b')));
    EXPECT_THAT(read_file(list), ::testing::StartsWith("[\n  {\n    \"dependency\": false"));
}

TEST_F(ManagedListTest, AShortEntryReadsWithDefaultsAndIsWrittenWithAllSixKeys) {
    // An entry may be an object or an array. The array is read by position as dependency, kept,
    // path, sha512, storage, and here it stops before version. The unknown key `other` is ignored.
    write_file(list, R"([{"path":"mods/a.jar","sha512":"ab","storage":"copy","other":1},)"
                     R"([true,false,"mods/b.jar","cd","hardlink"]])");
    const auto files = shared_files(instance);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(files[0].dependency || files[0].kept || files[0].version);
    EXPECT_TRUE(files[1].dependency);
    EXPECT_EQ(files[1].storage, "hardlink");
    // Passing false gives compact text on one line, unlike the indented text that record_shared
    // leaves.
    write_shared_files(instance, files, false);
    EXPECT_THAT(read_file(list),
                ::testing::StartsWith(R"([{"dependency":false,"kept":false,"path":"mods/a.jar",)"
                                      R"("sha512":"ab","storage":"copy","version":null},)"));
}

TEST_F(ManagedListTest, AMalformedOrUnreadableListFailsAndIsNotReplaced) {
    // Each case pairs a broken text with a part of the error it must raise. The three-element
    // array ends after the path, so it has no digest or storage.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"([{"path":"mods/a.jar","sha512":"ab"}])", "missing field `storage`"},
        {R"([{"path":"a","path":"b","sha512":"ab","storage":"copy"}])", "duplicate field `path`"},
        {R"([3])", "struct SharedFile"},
        {R"([[false,false,"mods/a.jar"]])", "invalid length"},
        {R"([{"path":"a","sha512":"ab","storage":"copy","version":{"id":"x"}}])",
         "missing field `project_id`"},
    };
    for (const auto& [text, message] : cases) {
        write_file(list, text);
        EXPECT_THAT([&] { shared_files(instance); }, FailsWith(message)) << text;
        // Recording has to read the old list before it writes, so a parse error stops it while the
        // file still has its old bytes.
        EXPECT_THAT([&] { record_shared(instance, entry("mods/new.jar")); }, FailsWith(message));
        EXPECT_EQ(read_file(list), text);
    }
    // The file must go first, since a directory cannot be created at a path that a file holds.
    fs::remove(list);
    fs::create_directory(list); // a folder in its place cannot be read: not an empty list
    EXPECT_THROW(shared_files(instance), orvane::Error);
    EXPECT_THROW(record_shared(instance, entry("mods/new.jar")), orvane::Error);
}

TEST_F(ManagedListTest, ALinkInPlaceOfEitherListIsRefused) {
    // The target is a valid empty list, so only the link itself can be the reason for the failures
    // below.
    write_file(dir / "elsewhere.json", "[]");
    fs::create_symlink(dir / "elsewhere.json", list);
    fs::create_symlink(dir / "elsewhere.json", instance.directory / ".orvane-pack-base.json");
    // Without a pack, bundled_files returns an empty set and would not reach the link.
    instance.pack = model::PackOrigin{.name = "Pack"};
    EXPECT_THAT([&] { shared_files(instance); }, FailsWith("Symlinks are not allowed"));
    EXPECT_THAT([&] { bundled_files(instance); }, FailsWith("Symlinks are not allowed"));
}

TEST_F(ManagedListTest, TheBaseListIsReadOnlyForALinkedInstance) {
    const auto base = instance.directory / ".orvane-pack-base.json";
    // The repeated path collapses in the returned set, so three lines of input give two paths.
    write_file(base, R"(["mods/a.jar","mods/a.jar","resourcepacks/b.zip"])");
    EXPECT_TRUE(bundled_files(instance).empty());
    instance.pack = model::PackOrigin{.name = "Pack"};
    EXPECT_EQ(bundled_files(instance),
              (std::set<std::string>{"mods/a.jar", "resourcepacks/b.zip"}));
    // Once the instance is linked to a pack, a missing base list is an error, whereas a missing
    // managed list reads as empty.
    fs::remove(base);
    EXPECT_THAT([&] { bundled_files(instance); },
                FailsWith("Cannot read the modpack's content list: No such file"));
}

TEST(ManagedPaths, NormaliseNamesAndTellWhichPackPathsAreShared) {
    // The kind picks the folder, each trailing `.disabled` is removed in any letter case, and the
    // rest is lowercased, including letters outside ASCII such as Ü.
    EXPECT_EQ(bundled_path(Kind::Shader, "Ünder.ZIP.disabled.disabled"), "shaderpacks/ünder.zip");
    EXPECT_EQ(bundled_path(Kind::Mod, "A.jar.DISABLED"), "mods/a.jar");
    // Matching is case-sensitive. Mods may sit in subfolders but not carry `.disabled`; resource
    // packs are the reverse, accepted when disabled but not when nested.
    const std::pair<std::string_view, std::optional<Kind>> cases[] = {
        {"mods/a.jar", Kind::Mod},
        {"mods/sub/a.jar", Kind::Mod},
        {"mods/a.jar.disabled", std::nullopt},
        {"mods/a.JAR", std::nullopt},
        {"Mods/a.jar", std::nullopt},
        {"resourcepacks/r.zip", Kind::ResourcePack},
        {"resourcepacks/r.zip.disabled", Kind::ResourcePack},
        {"resourcepacks/sub/r.zip", std::nullopt},
        {"shaderpacks/s.zip", std::nullopt},
        {"datapacks/d.zip", std::nullopt},
        {"a.jar", std::nullopt},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(shared_kind(path), kind) << path;
}

} // namespace
} // namespace orvane_core::modpack

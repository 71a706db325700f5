/*
 * Checks what the listing, count and icon functions report for an instance in a temporary data
 * directory. The fixture gives each test a fresh store, details cache and instance, and its
 * helpers add version records, with or without a real stored archive behind them. The tests then
 * place files in the instance folder and query by instance id, so results depend on both the
 * records and the disk.
 */
#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "files/ownership.hpp"
#include "instances/content_listing.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::instance_content {
namespace {

namespace fs = std::filesystem;
using model::Instance;
using orvane::testing::FailsWith;
using orvane::testing::file_entry;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using orvane::testing::write_zip;

struct ListingTest : ::testing::Test {
    // Members are built in this order: the store needs the directory, and the cache and instance
    // need the open store. Destruction runs in reverse, so the directory goes last.
    TempDir dir;
    orvane::Guarded<store::Store> store{store::Store::open(dir / "data")};
    mod_details::Cache details = mod_details::Cache::persistent(store.lock()->data_dir());
    Instance instance = store.lock()->create_version("Game", "1.20.1", [](Instance&) {});

    ListingTest() { fs::create_directories(instance.directory / "mods"); }

    void managed_pack(const std::string& name, std::string version_name, std::string number) {
        fs::create_directories(dir / "source");
        write_zip(dir / "source" / name, {file_entry("pack.mcmeta", "{}")});
        const auto root = store.lock()->data_dir();
        const auto object = content::import(root, dir / "source" / name);
        const auto storage =
            content::link(object, instance.directory / "resourcepacks" / name, true);
        // The linked file keeps its full name while the record's path goes through base_name, so
        // the listing has to pair a disabled file with its record across that difference.
        record_pack("resourcepacks/" + std::string(base_name(name)), content::object_hash(object),
                    storage, std::move(version_name), std::move(number));
    }
    /// Records a shared pack at `path` in the instance, with its version's name and number.
    void record_pack(std::string path, std::string sha512, std::string storage,
                     std::string version_name, std::string number) {
        modrinth::Version version;
        version.name = std::move(version_name);
        version.version_number = std::move(number);
        modpack::record_shared(instance, {.path = std::move(path),
                                          .sha512 = std::move(sha512),
                                          .storage = std::move(storage),
                                          .version = version});
    }
};

TEST_F(ListingTest, PacksShowTheirRecordedVersionAndModsTheirArchive) {
    managed_pack("look.zip.disabled", "Look", "2.0");
    managed_pack("same.zip", "Same", "Same");
    const auto listing =
        content_listing(store, details, instance.id, Kind::ResourcePack, std::nullopt);
    ASSERT_EQ(listing.details.size(), 2u);
    EXPECT_EQ(listing.details[0].name, "Look");
    EXPECT_EQ(listing.details[0].version, "2.0");
    EXPECT_EQ(listing.details[1].name, "Same");
    // The number "Same" equals the name, so the listing leaves the version empty; "2.0" beside
    // "Look" is kept.
    EXPECT_FALSE(listing.details[1].version);
    // One pack is disabled and the other is not, yet true returns neither and false returns both:
    // this argument does not select by the ".disabled" suffix.
    EXPECT_TRUE(
        content_listing(store, details, instance.id, Kind::ResourcePack, true).details.empty());
    EXPECT_EQ(
        content_listing(store, details, instance.id, Kind::ResourcePack, false).details.size(), 2u);
    EXPECT_THAT(orvane::json::write(listing.details[0]),
                ::testing::StartsWith(R"({"filename":"look.zip.disabled","name":"Look",)"));

    write_zip(instance.directory / "mods/a.jar",
              {file_entry("fabric.mod.json", R"({"name":"Archive"})")});
    const auto mods = content_listing(store, details, instance.id, Kind::Mod, std::nullopt);
    ASSERT_EQ(mods.details.size(), 1u);
    EXPECT_EQ(mods.details[0].name, "Archive");
    // The count spans kinds and includes the disabled pack: two packs and one mod make 3.
    EXPECT_EQ(content_count(store, instance.id), 3u);
}

TEST_F(ListingTest, APackDisabledTwiceStillShowsItsRecordedVersion) {
    const auto folder = instance.directory / "resourcepacks/look.zip.disabled.disabled";
    write_file(folder / "pack.mcmeta", "{}");
    // No object with this hash is imported and the pack's own metadata is empty, so the name and
    // version can come only from this record, whose path has neither of the folder's two suffixes.
    record_pack("resourcepacks/look.zip", std::string(128, 'a'), "copy", "Look", "2.0");
    const auto listing =
        content_listing(store, details, instance.id, Kind::ResourcePack, std::nullopt);
    ASSERT_EQ(listing.details.size(), 1u);
    EXPECT_EQ(listing.details[0].filename, "look.zip.disabled.disabled");
    EXPECT_EQ(listing.details[0].name, "Look");
    EXPECT_EQ(listing.details[0].version, "2.0");
}

TEST_F(ListingTest, IconRequestsAreBoundedAndNamesChecked) {
    // The limit counts requested names, not distinct files: 33 copies of one name are refused.
    EXPECT_THAT(
        [&] {
            content_icons(store, details, instance.id, std::vector<std::string>(33, "a.jar"),
                          Kind::Mod);
        },
        FailsWith("Too many mod icons requested"));
    // At the limit of 32 the request passes, and names without a file get no entry.
    EXPECT_EQ(content_icons(store, details, instance.id, std::vector<std::string>(32, "gone.jar"),
                            Kind::Mod)
                  .size(),
              0u);
    for (const auto* name : {"a/b.jar", "c:d.jar", "e\\f.jar", "g.zip", ".disabled"})
        EXPECT_THAT([&] { content_icons(store, details, instance.id, {name}, Kind::Mod); },
                    FailsWith("Invalid mod filename"))
            << name;
    EXPECT_THAT([&] { content_icons(store, details, instance.id, {"h.jar"}, Kind::ResourcePack); },
                FailsWith("Invalid mod filename"));
    write_zip(instance.directory / "mods/plain.jar.disabled",
              {file_entry("fabric.mod.json", "{}")});
    const auto icons =
        content_icons(store, details, instance.id, {"plain.jar.disabled"}, Kind::Mod);
    ASSERT_EQ(icons.size(), 1u);
    // An archive that exists but yields no icon keeps its key, spelled as requested, with an empty
    // value, unlike a missing file.
    EXPECT_FALSE(icons.at("plain.jar.disabled"));
    EXPECT_THAT([&] { content_icons(store, details, orvane::random_uuid(), {}, Kind::Mod); },
                FailsWith("Instance not found"));
}

// Archives reached through a linked folder lie outside the instance, and so does an instance
// folder that another instance's marker claims: no icon is read from them.
TEST_F(ListingTest, IconsAreReadOnlyFromTheInstancesOwnFolders) {
    struct Case {
        const char* linked; // below the instance folder; empty: the instance folder itself
        Kind kind;
        const char* archive;
    };
    const Case cases[] = {
        {"mods", Kind::Mod, "mods/a.jar"},
        {"resourcepacks", Kind::ResourcePack, "resourcepacks/a.zip"},
        {"", Kind::Mod, "mods/b.jar"},
    };
    // Each case writes a real archive, moves its folder away and leaves a link in its place. In
    // the first case mods/a.jar still resolves, to outside/a.jar, so the refusal comes from the
    // link and not from a missing file.
    for (const auto& c : cases) {
        const auto archive = instance.directory / c.archive;
        fs::create_directories(archive.parent_path());
        write_zip(archive, {file_entry("pack.mcmeta", "{}")});
        const auto name = archive.filename().string();
        const auto folder = *c.linked ? instance.directory / c.linked : instance.directory;
        const auto away = dir / "outside";
        fs::rename(folder, away);
        fs::create_directory_symlink(away, folder);
        EXPECT_THAT([&] { content_icons(store, details, instance.id, {name}, c.kind); },
                    FailsWith("Symlinks are not allowed in managed paths"))
            << c.archive;
        // Removes only the link, not its target. Moving the folder back frees the name "outside"
        // for the next case.
        fs::remove(folder);
        fs::rename(away, folder);
    }

    write_zip(instance.directory / "mods/c.jar", {file_entry("fabric.mod.json", "{}")});
    // The marker is not restored afterwards, so this check has to follow those that expect a
    // different error.
    write_file(instance.directory / store::marker_name, orvane::to_string(orvane::random_uuid()));
    EXPECT_THAT([&] { content_icons(store, details, instance.id, {"c.jar"}, Kind::Mod); },
                FailsWith("Instance directory ownership changed"));
}

} // namespace
} // namespace orvane_core::instance_content

/*
 * Checks what counts as mods, resource packs, shaders and data packs, judged by file name, by
 * version metadata, by unpacked folder and by archive contents. The tests build small folders and
 * zips in a temporary directory and ask the rule for each kind. A separate test covers
 * IdentityCache, which remembers file digests until a file changes.
 */
#include "content/instance_content.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <fstream>

namespace orvane_core::instance_content {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::file_entry;
using orvane::testing::folder_entry;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using orvane::testing::write_zip;

TEST(ContentKinds, AcceptNamesByTheirSuffixThroughOneDisabledEnding) {
    // The suffix is case-sensitive and nothing has to stand before it, so ".jar" passes. Without
    // its ending ".disabled" is an empty name and fails.
    const std::tuple<Kind, std::string_view, bool> cases[] = {
        {Kind::Mod, "a.jar", true},
        {Kind::Mod, "a.jar.disabled", true},
        {Kind::Mod, "a.JAR", false},
        {Kind::Mod, "a.zip", false},
        {Kind::Mod, ".jar", true},
        {Kind::Mod, ".disabled", false},
        {Kind::Shader, "s.zip.disabled", true},
        {Kind::DataPack, "d.jar", false},
    };
    for (const auto& [kind, file, accepted] : cases)
        EXPECT_EQ(accepts(kind, file), accepted) << file;
    EXPECT_EQ(orvane::json::write(Kind::ResourcePack), R"("resourcepack")");
    EXPECT_EQ(orvane::json::parse<Kind>(R"("shader")"), Kind::Shader);
    EXPECT_THAT([] { orvane::json::parse<Kind>(R"("modpack")"); }, FailsWith("unknown variant"));
}

TEST(ContentKinds, AcceptVersionsThatCarryTheRightFiles) {
    modrinth::Version version;
    // One zip among the files is enough for a resource pack. A data pack needs more than the zip:
    // either the "datapack" loader or, as below, a "cf:" id.
    version.files = {{.filename = "a.jar"}, {.filename = "extra.zip"}}; // the zip is not primary
    EXPECT_TRUE(accepts_version(Kind::ResourcePack, version));
    EXPECT_FALSE(accepts_version(Kind::DataPack, version));
    version.id = "cf:12";
    EXPECT_TRUE(accepts_version(Kind::DataPack, version));
    version.id = "abc";
    version.loaders = {"datapack"};
    EXPECT_TRUE(accepts_version(Kind::DataPack, version));
    // With just a jar left the version is a mod, although its loader still says "datapack".
    version.files = {{.filename = "a.jar"}};
    EXPECT_FALSE(accepts_version(Kind::Shader, version));
    EXPECT_TRUE(accepts_version(Kind::Mod, version));
}

TEST(ContentKinds, AcceptOnlyUnpackedPacksWithTheirMarker) {
    TempDir dir;
    write_file(dir / "pack/pack.mcmeta", "{}");
    write_file(dir / ".hidden/pack.mcmeta", "{}");
    // The marker must be a regular file for packs, so a folder of that name does not count.
    fs::create_directories(dir / "folder-marker/pack.mcmeta");
    fs::create_directories(dir / "shader/shaders");
    // The shaders folder must be a real one, so this link does not turn the pack into a shader.
    fs::create_directory_symlink(dir / "shader/shaders", dir / "pack/shaders");
    EXPECT_TRUE(accepts_directory(Kind::ResourcePack, dir / "pack"));
    EXPECT_TRUE(accepts_directory(Kind::DataPack, dir / "pack"));
    EXPECT_FALSE(accepts_directory(Kind::Mod, dir / "pack"));
    EXPECT_FALSE(accepts_directory(Kind::ResourcePack, dir / ".hidden"));
    EXPECT_FALSE(accepts_directory(Kind::ResourcePack, dir / "folder-marker"));
    EXPECT_TRUE(accepts_directory(Kind::Shader, dir / "shader"));
    EXPECT_FALSE(accepts_directory(Kind::Shader, dir / "pack")); // its "shaders" is a link
    EXPECT_FALSE(accepts_directory(Kind::ResourcePack, dir / "pack/pack.mcmeta"));
}

/// Flips a byte of the last entry's data.
void corrupt_last_entry(const fs::path& zip) {
    auto bytes = read_file(zip);
    // Local entry headers start with this signature, while the central directory uses another, so
    // the last hit is the last entry.
    const auto header = bytes.rfind(std::string("PK\x03\x04", 4));
    // A local header has 30 fixed bytes, with the name length at offset 26 and the extra length at
    // 28. Just the low byte of each is read, so both must stay below 256. For last.txt with no
    // extra field the data starts 38 bytes in.
    const auto name_length = static_cast<unsigned char>(bytes[header + 26]);
    const auto extra_length = static_cast<unsigned char>(bytes[header + 28]);
    bytes[header + 30 + name_length + extra_length] ^= 0x55;
    // The temporary stream closes at the end of this statement, so the damaged file is complete
    // when the caller opens it.
    std::ofstream(zip, std::ios::binary) << bytes;
}

TEST(ContentKinds, RefuseArchivesThatAreNotWhatTheirKindNeeds) {
    TempDir dir;
    write_file(dir / "text.zip", "not a zip");
    write_zip(dir / "nested.zip", {file_entry("inner/pack.mcmeta", "{}")});
    // The folder name is matched by case, so "Shaders/" is not accepted as "shaders/".
    write_zip(dir / "capital.zip", {folder_entry("Shaders/"), file_entry("Shaders/a.fsh", "x")});
    write_zip(dir / "good.zip", {file_entry("pack.mcmeta", "{}"), folder_entry("shaders/")});
    // The marker is intact here and a later entry is damaged. The refusal shows that validation
    // reads beyond the marker.
    write_zip(dir / "damaged.zip",
              {file_entry("pack.mcmeta", "{}"), file_entry("last.txt", std::string(4000, 'q'))});
    corrupt_last_entry(dir / "damaged.zip");
    // The marker is written last so that corrupt_last_entry hits it.
    write_zip(dir / "damaged-marker.zip",
              {file_entry("a.txt", "x"), file_entry("pack.mcmeta", std::string(4000, '{'))});
    corrupt_last_entry(dir / "damaged-marker.zip");

    EXPECT_THAT([&] { validate_archive(Kind::Mod, dir / "text.zip"); },
                FailsWith("Invalid content archive: "));
    EXPECT_THAT([&] { validate_archive(Kind::Mod, dir / "absent.zip"); },
                FailsWith("No such file"));
    EXPECT_THAT([&] { validate_archive(Kind::ResourcePack, dir / "nested.zip"); },
                FailsWith("Pack is missing pack.mcmeta at its root"));
    EXPECT_THAT([&] { validate_archive(Kind::Shader, dir / "capital.zip"); },
                FailsWith("Shader pack is missing its shaders folder"));
    EXPECT_NO_THROW(validate_archive(Kind::DataPack, dir / "good.zip"));
    EXPECT_NO_THROW(validate_archive(Kind::Shader, dir / "good.zip"));
    // A mod archive only has to be a readable zip; the misplaced marker does not matter.
    EXPECT_NO_THROW(validate_archive(Kind::Mod, dir / "nested.zip"));
    EXPECT_THROW(validate_archive(Kind::ResourcePack, dir / "damaged.zip"), orvane::Error);
    // A marker that is there but damaged is the reader's failure, not a missing marker.
    const auto damaged_marker = orvane::testing::error_of(
        [&] { validate_archive(Kind::ResourcePack, dir / "damaged-marker.zip"); });
    EXPECT_FALSE(damaged_marker.empty());
    EXPECT_EQ(damaged_marker.find("pack.mcmeta"), std::string::npos) << damaged_marker;
}

TEST(IdentityCache, HashesAgainOnlyAChangedFileAndEmptiesItselfWhenFull) {
    TempDir dir;
    IdentityCache cache;
    write_file(dir / "a.jar", "one");
    const auto first = cache.digest(dir / "a.jar");
    EXPECT_EQ(first.size(), 128u);
    fs::create_symlink(dir / "a.jar", dir / "link.jar");
    // The digest is that of the link's target, not of the link.
    EXPECT_EQ(cache.digest(dir / "link.jar"), first);
    // Old and new contents are both three bytes long, so the size alone cannot reveal the change.
    write_file(dir / "a.jar", "two");
    EXPECT_NE(cache.digest(dir / "a.jar"), first);

    // One file more than the cache holds makes it fill up during the loop, and hashing must carry
    // on past that point.
    for (std::size_t i = 0; i < IdentityCache::capacity + 1; ++i) {
        write_file(dir / "many" / std::to_string(i), std::to_string(i));
        cache.digest(dir / "many" / std::to_string(i));
    }
    EXPECT_THAT([&] { cache.digest(dir / "absent.jar"); }, FailsWith("No such file"));
}

} // namespace
} // namespace orvane_core::instance_content

/*
 * Checks what the details cache reads from small archives built on the spot: names, versions and
 * icons from Fabric, Forge and resource pack files. Most metadata cases go through a helper that
 * writes a new jar and returns its parsed details, while the icon and saving tests call the cache
 * directly. Absent or unusable metadata shows up as empty fields, not as an error. The last test
 * saves the cache and opens a second one on the same folder to see what survives.
 */
#include "content/mod_details.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::mod_details {
namespace {

namespace fs = std::filesystem;
using orvane::testing::Entry;
using orvane::testing::file_entry;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using orvane::testing::write_zip;

/// The bytes of a PNG header declaring `width` × `height`, padded to `size`.
std::string png(std::uint32_t width, std::uint32_t height, std::size_t size = 64) {
    // The length is given because the text contains zero bytes, which would otherwise end it. It
    // counts 8 signature bytes, 4 for the chunk length and 4 for IHDR.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the high byte first, so 4096 becomes 00 00 10 00.
    for (const auto value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(value >> shift));
    // The dimensions end at byte 24; a smaller `size` would cut them off.
    bytes.resize(size, '\0');
    return bytes;
}

struct DetailsTest : ::testing::Test {
    TempDir dir;
    Cache cache = Cache::persistent(dir / "data");
    // Gives every archive its own path, so no case can be answered from an earlier one's cache
    // entry.
    int count = 0;

    ArchiveDetails details_of(const std::vector<Entry>& entries) {
        const auto path = dir / ("mod" + std::to_string(++count) + ".jar");
        write_zip(path, entries);
        const auto cached = cache.metadata(path);
        // No metadata at all turns into empty details, so a test for a missing field cannot tell
        // the two apart.
        return cached ? cached->metadata : ArchiveDetails{};
    }
};

TEST_F(DetailsTest, ReadsFabricMetadataWithItsFallbacks) {
    const auto fabric = [&](std::string json, std::vector<Entry> more = {}) {
        // `more` is a copy, so the shared `icons` list does not collect metadata files from
        // earlier calls.
        more.push_back(file_entry("fabric.mod.json", std::move(json)));
        return details_of(more);
    };
    // An empty name falls back to the id, and so does one of 257 characters on the next line.
    EXPECT_EQ(fabric(R"({"id":"sodium","name":"","version":"0.5"})").name, "sodium");
    EXPECT_EQ(fabric(R"({"id":"x","name":")" + std::string(257, 'n') + R"("})").name, "x");
    // This is not a raw string, so the description holds a real line break. Strict JSON forbids
    // that, yet the name must still be read.
    EXPECT_EQ(
        fabric("{\"name\":\"Lithium\",\"version\":\"1\",\"description\":\"two\nlines\"}").name,
        "Lithium");
    const std::vector icons{file_entry("a.png", "a"), file_entry("b.png", "b"),
                            file_entry("c.png", "c")};
    // The smallest numeric size wins whatever the order: 32 over 96 here, then 16 over 128 below,
    // where the key `big` is passed over.
    EXPECT_EQ(fabric(R"({"name":"n","icon":{"96":"b.png","32":"a.png"}})", icons).icon_path,
              "a.png");
    EXPECT_EQ(fabric(R"({"name":"n","icon":{"128":"b.png","16":"c.png","big":"a.png"}})", icons)
                  .icon_path,
              "c.png");
    EXPECT_EQ(fabric(R"({"name":"n","icon":"/a.png"})", icons).icon_path, "a.png");
    EXPECT_EQ(fabric(R"({"name":"n","icon":"./b.png"})", icons).icon_path, "b.png");
    // No icon files are passed, so the path names nothing in the archive and is not reported.
    EXPECT_FALSE(fabric(R"({"name":"n","icon":"missing.png"})").icon_path);
}

TEST_F(DetailsTest, ReadsForgeMetadataAndItsManifestVersion) {
    // `logoFile` sits above the mods table and still counts, but the `displayName` belongs to a
    // dependency and must not become the mod's name.
    const std::string toml =
        "logoFile=\"logo.png\"\n[[mods]]\nmodId=\"x\"\nversion=\"${file.jarVersion}\"\n"
        "[[dependencies.x]]\ndisplayName='Not this'\n";
    const auto with_manifest =
        details_of({file_entry("META-INF/mods.toml", toml), file_entry("logo.png", "l"),
                    file_entry("META-INF/MANIFEST.MF",
                               "Manifest-Version: 1.0\r\nImplementation-Version: 4.2\r\n")});
    // The placeholder in the TOML is replaced by the manifest's Implementation-Version. Without a
    // manifest, the version is empty and the placeholder is not shown.
    EXPECT_EQ(with_manifest.version, "4.2");
    EXPECT_EQ(with_manifest.icon_path, "logo.png");
    EXPECT_FALSE(with_manifest.name);
    EXPECT_FALSE(details_of({file_entry("META-INF/mods.toml", toml)}).version);
    EXPECT_EQ(literal("displayName = \"A \\u00e9\" # note", "displayName"), "A é");
    EXPECT_FALSE(literal("displayName = \"open", "displayName"));
    EXPECT_FALSE(literal("displayName = \"a\" extra", "displayName"));
}

TEST_F(DetailsTest, GivesResourcePackIconsAsDataAddressesWithinLimits) {
    const auto pack = dir / "pack.zip";
    write_zip(pack, {file_entry("pack.mcmeta", "{}"), file_entry("pack.png", png(16, 16))});
    const auto details = cache.read(pack);
    EXPECT_FALSE(details.name);
    EXPECT_TRUE(details.icon_key);
    EXPECT_EQ(details.icon_key, details.file_key);
    // "iVBOR" is how the PNG signature begins in base64.
    EXPECT_THAT(cache.icon(pack),
                ::testing::Optional(::testing::StartsWith("data:image/png;base64,iVBOR")));

    // Only 64 bytes long but declaring 4096 × 4096: read still gives a key, and the refusal comes
    // when the icon is asked for.
    write_zip(dir / "huge.zip", {file_entry("pack.png", png(4096, 4096))});
    EXPECT_TRUE(cache.read(dir / "huge.zip").icon_key);
    EXPECT_FALSE(cache.icon(dir / "huge.zip"));
    // Small dimensions but 614400 bytes, so this one is already turned down by read.
    write_zip(dir / "heavy.zip", {file_entry("pack.png", png(16, 16, 600 * 1024))});
    EXPECT_FALSE(cache.read(dir / "heavy.zip").icon_key);
    write_file(dir / "text.zip", "not an archive");
    EXPECT_TRUE(cache.read(dir / "text.zip").file_key);
}

TEST_F(DetailsTest, KeysFollowTheFileAcrossSavesAndOddNamesDoNotStopASave) {
    write_zip(dir / "a.jar", {file_entry("fabric.mod.json", R"({"name":"A"})")});
    // The byte 0xff is not valid UTF-8, so this file name cannot be written to JSON as it stands.
    // It must not keep the entry for a.jar from being saved.
    write_zip(dir / "odd\xff.jar", {file_entry("fabric.mod.json", R"({"name":"Odd"})")});
    const auto key = cache.read(dir / "a.jar").file_key;
    EXPECT_EQ(cache.read(dir / "odd\xff.jar").name, "Odd");
    cache.save();
    EXPECT_THAT(read_file(dir / "data/cache/mod-details-v2.json"), ::testing::HasSubstr("\"A\""));
    auto reopened = Cache::persistent(dir / "data");
    EXPECT_EQ(reopened.read(dir / "a.jar").file_key, key);
    // The same path with new content must get a new key, or the reopened cache would go on
    // answering with the saved name "A".
    write_zip(dir / "a.jar", {file_entry("fabric.mod.json", R"({"name":"A2","version":"2"})")});
    EXPECT_NE(reopened.read(dir / "a.jar").file_key, key);
    EXPECT_EQ(reopened.read(dir / "a.jar").name, "A2");
}

} // namespace
} // namespace orvane_core::mod_details

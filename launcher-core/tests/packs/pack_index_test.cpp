/*
 * Checks how modpack manifests are read and judged, without a launcher: small archives go to a
 * temporary folder, or manifest text is parsed in memory, and the result or the refusal message is
 * compared. A CurseForge manifest is turned into the same kind of dependency map that a Modrinth
 * index carries, and pack_loader picks the loader from that map for both formats. The tests share
 * no state, but several rewrite one archive path between reads, so each expectation belongs to the
 * archive written just before it.
 */
#include "packs/curseforge_pack.hpp"
#include "packs/pack_index.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace orvane_core::modpack {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::file_entry;
using orvane::testing::TempDir;

TEST(PackLoader, ChoosesGameVersionAndLoaderFromTheDependencies) {
    struct Case {
        StringMap dependencies;
        model::Loader loader;
    };
    const std::vector<Case> cases{
        {{{"minecraft", "1.20.1"}, {"forge", "1.20.1-47.2.0"}}, model::Forge{"1.20.1-47.2.0"}},
        {{{"minecraft", "1.20.1"}, {"forge", "47.2.0"}}, model::Forge{"1.20.1-47.2.0"}},
        {{{"minecraft", "1.20.1"}, {"neoforge", "47.1.79"}}, model::NeoForge{"1.20.1-47.1.79"}},
        {{{"minecraft", "1.21"}, {"neoforge", "21.0.10"}}, model::NeoForge{"21.0.10"}},
        {{{"minecraft", "1.21"}, {"fabric-loader", "0.16.0"}}, model::Fabric{"0.16.0"}},
        {{{"minecraft", "1.21"}}, model::Vanilla{}},
    };
    for (const auto& [dependencies, loader] : cases) {
        EXPECT_EQ(pack_loader(dependencies).second, loader);
    }
}

// The third case names three loaders, one of them quilt-loader, and still fails as unsupported: an
// unknown loader is reported before the number of loaders is.
TEST(PackLoader, RefusesMissingGameUnknownAndMultipleLoaders) {
    const std::vector<std::pair<StringMap, std::string>> cases{
        {{}, "Modpack has no Minecraft version"},
        {{{"minecraft", "1.21"}, {"fabric-loader", "1"}, {"neoforge", "2"}},
         "Modpack specifies multiple loaders"},
        {{{"minecraft", "1.21"}, {"fabric-loader", "1"}, {"neoforge", "2"}, {"quilt-loader", "3"}},
         "This pack needs an unsupported loader (supported: Fabric, Forge, NeoForge)"},
    };
    for (const auto& [dependencies, message] : cases) {
        EXPECT_THAT([&] { pack_loader(dependencies); }, FailsWith(message));
    }
}

// Launcher names are matched by their beginning, in any case and in a subfolder too, as
// config/.ORVANE-x shows. An ending does not count, so config/name.orvane is accepted.
TEST(PackPath, RefusesLauncherMetadataAndUnportablePaths) {
    TempDir dir;
    for (const auto* path : {"config/.ORVANE-x", ".orvane-instance", ".Orvane-content.json"}) {
        EXPECT_THAT([&] { pack_path(dir.path(), path); },
                    FailsWith("Modpack cannot overwrite launcher metadata"))
            << path;
    }
    // Each path breaks one rule: a parent step, an empty component, an absolute path, a device
    // name that Windows reserves even with an extension, and a trailing dot.
    for (const auto* path : {"../x", "a//b", "/etc/passwd", "mods/CON.jar", "x."}) {
        EXPECT_THAT([&] { pack_path(dir.path(), path); },
                    FailsWith("Invalid portable artifact path"))
            << path;
    }
    EXPECT_EQ(pack_path(dir.path(), "config/name.orvane"), dir / "config/name.orvane");
}

TEST(PackIndex, ReadsTheIndexAndAppliesTheManifestLimits) {
    TempDir dir;
    const auto pack = dir / "pack.mrpack";
    orvane::testing::write_zip(
        pack, {file_entry("modrinth.index.json",
                          R"({"formatVersion":1,"game":"minecraft","name":"P","files":[
                              {"path":"a.txt","hashes":{},"downloads":[],"fileSize":1}],
                              "dependencies":{"minecraft":"1.21"},"extra":true})")});
    // The unknown key "extra" is tolerated, an absent version reads as nullopt, and a file without
    // an environment counts as required on the client.
    const auto index = read_manifest<Index>(pack, "modrinth.index.json").manifest;
    EXPECT_EQ(index.version_id, std::nullopt);
    EXPECT_EQ(index.files.at(0).client(), "required");

    std::vector<orvane::testing::Entry> many;
    // None of the 20001 entries is the index, yet the refusal is about their number, so the
    // entries are counted before the index is looked up.
    for (int i = 0; i < 20001; ++i) many.push_back(file_entry(fmt::format("f{}", i), ""));
    orvane::testing::write_zip(pack, many);
    EXPECT_THAT([&] { read_manifest<Index>(pack, "modrinth.index.json"); },
                FailsWith("Modpack archive has too many entries"));

    // One byte over the limit and nothing but blanks: the text is no valid JSON, so the size
    // message shows that the limit is applied before parsing.
    orvane::testing::write_zip(
        pack, {file_entry("modrinth.index.json", std::string(max_manifest_bytes + 1, ' '))});
    EXPECT_THAT([&] { read_manifest<Index>(pack, "modrinth.index.json"); },
                FailsWith("Modpack manifest is too large"));
    orvane::testing::write_zip(pack, {file_entry("other.json", "{}")});
    EXPECT_THAT([&] { read_manifest<Index>(pack, "modrinth.index.json"); },
                FailsWith("Modpack is missing modrinth.index.json"));
    orvane::testing::write_zip(pack, {file_entry("modrinth.index.json", R"({"formatVersion":1})")});
    EXPECT_THAT([&] { read_manifest<Index>(pack, "modrinth.index.json"); },
                FailsWith("missing field"));
}

TEST(OptionalPackFiles, OffersOptionalFilesThatNoOverrideSupplies) {
    TempDir dir;
    const auto pack = dir / "pack.mrpack";
    // Of the three files only a.jar is a choice for the player. The client override already
    // supplies b.jar, and c.jar is optional for the server but says nothing of the client.
    orvane::testing::write_zip(
        pack, {file_entry("modrinth.index.json",
                          R"({"formatVersion":1,"game":"minecraft","name":"P","files":[
            {"path":"mods/a.jar","hashes":{},"downloads":[],"fileSize":1,"env":{"client":"optional"}},
            {"path":"mods/b.jar","hashes":{},"downloads":[],"fileSize":1,"env":{"client":"optional"}},
            {"path":"mods/c.jar","hashes":{},"downloads":[],"fileSize":1,"env":{"server":"optional"}}],
            "dependencies":{"minecraft":"1.21"}})"),
               file_entry("client-overrides/mods/b.jar", "b")});
    EXPECT_EQ(optional_files(pack), (std::vector<OptionalPackFile>{{"mods/a.jar", "mods/a.jar"}}));
}

TEST(OptionalFilesChoice, ReadsABooleanOrAListOfIdentifiers) {
    using orvane::json::parse;
    EXPECT_TRUE(parse<OptionalFiles>("true").selects("x"));
    EXPECT_FALSE(parse<OptionalFiles>("false").selects("x"));
    // A repeated identifier does no harm; the list only answers whether a name is in it.
    const auto some = parse<OptionalFiles>(R"(["a","a","b"])");
    EXPECT_TRUE(some.selects("b"));
    EXPECT_FALSE(some.selects("c"));
    // One wrong element spoils the whole list, as ["a",2] shows, and a bare string is not taken
    // for a list of one.
    for (const auto* text : {"null", "1", "{}", R"(["a",2])", R"("all")"}) {
        EXPECT_THAT([&] { parse<OptionalFiles>(text); },
                    FailsWith("data did not match any variant of untagged enum OptionalFiles"))
            << text;
    }
}

TEST(CurseForgeManifest, ChecksTheManifestAndNamesTheLoader) {
    using curseforge_pack::Manifest;
    // Wraps the loader objects in an otherwise valid manifest. Doubled braces are the format
    // library's escape for single ones. The extra text follows the files array directly, so it has
    // to begin with a comma.
    const auto manifest = [](std::string loaders, std::string extra = "") {
        return orvane::json::parse<Manifest>(fmt::format(
            R"({{"manifestType":"minecraftModpack","manifestVersion":1,"name":"P",
                 "minecraft":{{"version":"1.20.1","modLoaders":[{}]}},"files":[]{}}})",
            loaders, extra));
    };
    EXPECT_EQ(manifest("").overrides, "overrides");
    EXPECT_EQ(manifest("").dependencies(), (StringMap{{"minecraft", "1.20.1"}}));
    // The loader id is split into a key and a version: neoforge-20.4.80 gives neoforge and
    // 20.4.80. Fabric's key becomes fabric-loader, the name pack_loader looks for.
    EXPECT_EQ(manifest(R"({"id":"neoforge-20.4.80"})").dependencies().at("neoforge"), "20.4.80");
    EXPECT_EQ(manifest(R"({"id":"fabric-0.15.7"})").dependencies().at("fabric-loader"), "0.15.7");
    // Both steps joined: forge-47.2.0 becomes the entry forge with 47.2.0, and pack_loader then
    // adds the game version in front.
    EXPECT_EQ(pack_loader(manifest(R"({"id":"forge-47.2.0"})").dependencies()).second,
              model::Loader(model::Forge{"1.20.1-47.2.0"}));
    struct Refused {
        std::string loaders, extra, message;
    };
    // The loader name must match in exact case and be followed by a hyphen, so forge47 is
    // unsupported while "forge-" fails later, on its empty version. Two Forge entries are refused
    // as well: entries are counted, not different loaders.
    const std::vector<Refused> refused{
        {R"({"id":"forge-"})", "", "Pack loader has no version"},
        {R"({"id":"fabric-"})", "", "Pack loader has no version"},
        {R"({"id":"forge47"})", "", "Unsupported pack loader: forge47. Project Orvane"},
        {R"({"id":"Forge-47.2.0"})", "", "Unsupported pack loader: Forge-47.2.0."},
        {R"({"id":"quilt-0.1"})", "", "Unsupported pack loader: quilt-0.1."},
        {R"({"id":"forge-1"},{"id":"forge-2"})", "", "Modpack specifies multiple loaders"},
        {"", R"(,"overrides":"..")", "Invalid portable artifact path"},
        {"", R"(,"overrides":"a/")", "Invalid portable artifact path"},
        {"", R"(,"overrides":"")", "Invalid portable artifact path"},
    };
    for (const auto& [loaders, extra, message] : refused) {
        // Parsing and dependencies() run in the same closure, so a refusal by either of them
        // satisfies the case.
        EXPECT_THAT([&] { manifest(loaders, extra).dependencies(); }, FailsWith(message))
            << message;
    }
    // The fields are changed after parsing, so these refusals can only come from dependencies().
    auto other = manifest("");
    other.manifest_version = 2;
    EXPECT_THAT([&] { other.dependencies(); }, FailsWith("Unsupported CurseForge manifest"));
    other = manifest("");
    // A single empty object is enough: the list is refused for having an entry, whatever that
    // entry says.
    other.minecraft.libraries.emplace_back(orvane::json::Object());
    EXPECT_THAT([&] { other.dependencies(); },
                FailsWith("Legacy custom pack libraries are unsupported"));
    EXPECT_NO_THROW(manifest("", R"(,"overrides":"a/b")").dependencies());
}

TEST(CurseForgeManifest, TellsPackArchivesApartWithoutTheLoaderRules) {
    TempDir dir;
    const auto zip = dir / "pack.zip";
    // Rewrites the one zip and opens a new reader, so each call judges only the manifest it was
    // given.
    const auto is_pack = [&](std::string manifest) {
        orvane::testing::write_zip(zip, {file_entry("manifest.json", manifest)});
        return curseforge_pack::is_pack_archive(orvane::archive::ZipReader(zip));
    };
    // The two loaders "a" and "b" would be refused by dependencies(). The archive still counts as
    // a pack, which keeps recognising one separate from being able to install it.
    const auto text = [](std::string name, std::string version) {
        return fmt::format(R"({{"manifestType":"minecraftModpack","manifestVersion":1,"name":"{}",
            "minecraft":{{"version":"{}","modLoaders":[{{"id":"a"}},{{"id":"b"}}]}},"files":[]}})",
                           name, version);
    };
    EXPECT_TRUE(is_pack(text("P", "1.20.1")));
    // A blank name, an empty game version or a missing manifest.json gives false instead of an
    // exception.
    EXPECT_FALSE(is_pack(text("  ", "1.20.1")));
    EXPECT_FALSE(is_pack(text("P", "")));
    orvane::testing::write_zip(zip, {file_entry("other.json", "{}")});
    EXPECT_FALSE(curseforge_pack::is_pack_archive(orvane::archive::ZipReader(zip)));
}

} // namespace
} // namespace orvane_core::modpack

/*
 * Runs recorded Modrinth indexes and CurseForge manifests through the pack readers. Each Modrinth
 * index is zipped into a PackWorld that has no routes, so an import gets no further than its first
 * download, and the error text tells how far it came. The CurseForge manifests are only read,
 * never imported. Both tests pick their recordings from the same folder by file name ending, and
 * both rely on REQUIRE_SAMPLES to provide that folder.
 */
#include "launcher-core/tests/install/samples.hpp"
#include "launcher-core/tests/packs/pack_world.hpp"
#include "packs/curseforge_pack.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::testing {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::file_entry;

TEST(PackSamples, RealModrinthPacksPassEveryCheckBeforeTheirDownloads) {
    REQUIRE_SAMPLES(samples);
    for (const auto& entry : fs::directory_iterator(samples / "modpacks")) {
        const auto name = entry.path().filename().string();
        if (!name.ends_with(".modrinth.index.json")) continue;
        SCOPED_TRACE(name);
        // A new world per recording keeps the emptiness checks at the end of the loop about this
        // pack alone.
        PackWorld world; // nothing is routed: every download is refused
        const auto pack = world.pack("pack.mrpack", read_bytes(entry.path()));
        if (name.find("mixed-hosts") != std::string::npos) {
            // Recorded without file sizes, which the index requires; with them given, the host
            // off the list refuses it before anything is fetched.
            EXPECT_THAT([&] { world.launcher->import_pack(pack, {true}); },
                        FailsWith("missing field `fileSize`"));
            // The size of 1 need not be true: the host check refuses the pack before any body
            // could be compared with it.
            auto index = orvane::json::parse_value(read_bytes(entry.path()));
            for (auto& file : index.at("files").as_array()) file.as_object()["fileSize"] = 1;
            const auto sized = world.pack("sized.mrpack", orvane::json::write_value(index));
            EXPECT_THAT([&] { world.launcher->import_pack(sized, {true}); },
                        FailsWith("Unsupported modpack download host"));
        } else {
            const auto index =
                modpack::read_manifest<modpack::Index>(pack, "modrinth.index.json").manifest;
            // These steps are also run outside the import, so a failure in them is reported by
            // itself and not as an unexpected import message.
            EXPECT_NO_THROW(modpack::pack_loader(index.dependencies));
            EXPECT_NO_THROW(modpack::optional_files(pack));
            // The first failure is a download, after every check of the index passed.
            EXPECT_THAT([&] { world.launcher->import_pack(pack, {true}); },
                        FailsWith("Installing "));
        }
        // Whichever branch ran, a failed import must leave neither a listed entry nor a ".pack-"
        // folder behind.
        EXPECT_TRUE(world.launcher->list().empty());
        EXPECT_TRUE(world.staging_folders().empty());
    }
}

TEST(PackSamples, RealCurseForgeManifestsReadAsPacks) {
    REQUIRE_SAMPLES(samples);
    orvane::testing::TempDir dir;
    for (const auto& entry : fs::directory_iterator(samples / "modpacks")) {
        const auto name = entry.path().filename().string();
        if (!name.ends_with(".manifest.json")) continue;
        SCOPED_TRACE(name);
        // The same path is written again for the next recording; the reader lives inside the loop
        // body, so it is gone by then.
        const auto zip = dir / "pack.zip";
        orvane::testing::write_zip(zip, {file_entry("manifest.json", read_bytes(entry.path()))});
        const orvane::archive::ZipReader archive(zip);
        EXPECT_TRUE(curseforge_pack::is_pack_archive(archive));
        const auto manifest =
            modpack::manifest_entry<curseforge_pack::Manifest>(archive, "manifest.json");
        const auto [game, loader] = modpack::pack_loader(manifest.dependencies());
        EXPECT_EQ(game, manifest.minecraft.version);
        // Vanilla is the loader alternative for a pack that names none, so this proves that the
        // manifest's loader was recognised.
        EXPECT_FALSE(std::holds_alternative<model::Vanilla>(loader));
        EXPECT_FALSE(manifest.files.empty());
    }
}

} // namespace
} // namespace orvane_core::testing

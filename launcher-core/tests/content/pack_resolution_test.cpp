/*
 * Checks which versions `resolve` returns for a chosen pack, and in what order, using a provider
 * that lives in memory. A test fills the provider, may record packs as installed in the fixture's
 * instance, and then resolves one version id. The result depends on both sides: the provider
 * supplies versions and dependencies, while the instance's records and the files on disk decide
 * what is already there.
 */
#include "content/managed_list.hpp"
#include "content/pack_resolution.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

namespace orvane_core::instance_content {
namespace {

namespace fs = std::filesystem;
using modrinth::Version;
using orvane::testing::FailsWith;
using orvane::testing::write_file;
using Ids = std::vector<std::string>;

// Shared by the packs and the instance, so the game version never gets in the way and a refusal
// comes from the loader or the file type.
constexpr auto game = "1.21.1";

/// A pack version with one file; `zip` false gives it a ".jar" in its place.
Version pack(std::string project, std::string id, std::vector<std::string> requires_ = {},
             bool zip = true) {
    Version version;
    // `id` is moved from here, so the file name below is built from `version.id`.
    version.id = std::move(id);
    version.project_id = std::move(project);
    version.game_versions = {game};
    version.loaders = {"minecraft"};
    version.environment = "client_only";
    // The primary file is a text file and the pack comes second, so resolving has to look for the
    // ZIP and cannot simply take the primary file.
    version.files = {{.filename = "readme.txt", .primary = true},
                     {.filename = version.id + (zip ? ".zip" : ".jar")}};
    // Dependencies name a project but no version, which makes the resolver choose one from that
    // project's listing.
    for (auto& required : requires_)
        version.dependencies.push_back({.project_id = required, .dependency_type = "required"});
    return version;
}

/// A provider in memory; it filters listings by nothing.
class Provider : public modrinth::Catalog {
public:
    void add(Version version) {
        // The listing takes its copy before the next line moves the version away. Adding the same
        // id twice would replace it by id but list it twice.
        listings_[version.project_id].push_back(version);
        by_id_[version.id] = std::move(version);
    }
    Version version(const std::string& id) const override {
        const auto found = by_id_.find(id);
        if (found == by_id_.end()) throw orvane::Error("No such version " + id);
        return found->second;
    }
    // An unknown project yields an empty list, whereas an unknown version id throws.
    std::vector<Version> versions(const std::string& project, const std::string&,
                                  const std::string& loader) const override {
        loaders_asked.push_back(loader);
        const auto found = listings_.find(project);
        return found == listings_.end() ? std::vector<Version>{} : found->second;
    }
    // Mutable because `versions` is const in the interface but has to note the loader it was asked
    // for.
    mutable std::vector<std::string> loaders_asked;

private:
    std::map<std::string, Version> by_id_;
    std::map<std::string, std::vector<Version>> listings_;
};

Ids ids(const std::vector<Version>& versions) {
    Ids result;
    for (const auto& version : versions) result.push_back(version.id);
    return result;
}

struct PackResolution : ::testing::Test {
    orvane::testing::TempDir dir;
    // Built by a lambda that is called at once and reads `dir`, so `dir` must stay declared above
    // it.
    model::Instance instance = [&] {
        model::Instance made("Packs", {});
        made.game_version = game;
        made.directory = dir.path();
        return made;
    }();
    Provider provider;

    /// Records `version` as an installed resource pack, with its file there or not.
    void install(const Version& version, bool file_there = true) {
        auto name = version.id + ".zip";
        // Ids such as "cf:20" contain a colon, which Windows does not allow in file names; the
        // file becomes cf-20.zip.
        std::ranges::replace(name, ':', '-');
        if (file_there) write_file(dir / "resourcepacks" / name, "pack");
        // The hash has the length of a SHA-512 but does not belong to the file's content, so a
        // pack recorded here counts as installed by its presence alone.
        modpack::record_shared(instance, {.path = "resourcepacks/" + name,
                                          .sha512 = std::string(128, 'a'),
                                          .storage = "copy",
                                          .version = version});
    }
};

TEST_F(PackResolution, AddsTheSelectionAndWhatItLacksAsTheProviderDescribesThem) {
    provider.add(pack("look", "look-1", {"base"}));
    provider.add(pack("base", "base-1"));
    const auto added = resolve(provider, instance, "look-1", Kind::ResourcePack);
    // The dependency comes before the pack that needs it.
    EXPECT_EQ(ids(added), (Ids{"base-1", "look-1"}));
    EXPECT_EQ(added[0].loaders, Ids{"minecraft"});
    EXPECT_EQ(added[0].environment, "client_only");
    EXPECT_THAT(provider.loaders_asked, ::testing::Each(""));

    // With the dependency recorded and its file in place, only the selection is left to add.
    install(pack("base", "base-1"));
    EXPECT_EQ(ids(resolve(provider, instance, "look-1", Kind::ResourcePack)), Ids{"look-1"});
}

TEST_F(PackResolution, InstalledPacksCountOnlyWithTheirFileAndFromTheSameProvider) {
    // The prefix "cf:" marks ids from the other catalogue. Both catalogues offer the project
    // "base", so the project name alone cannot settle whether it is installed.
    provider.add(pack("look", "cf:10", {"base"}));
    provider.add(pack("base", "cf:20"));
    provider.add(pack("base", "base-1"));
    install(pack("base", "base-1")); // from the other catalogue
    EXPECT_EQ(ids(resolve(provider, instance, "cf:10", Kind::ResourcePack)),
              (Ids{"cf:20", "cf:10"}));
    install(pack("base", "cf:20"), false); // recorded, but its file was deleted
    EXPECT_EQ(ids(resolve(provider, instance, "cf:10", Kind::ResourcePack)),
              (Ids{"cf:20", "cf:10"}));
}

TEST_F(PackResolution, RefusesVersionsThatAreNoZipPackOfTheKind) {
    // Holds a text file and a JAR but no ZIP, so the chosen version itself is refused.
    provider.add(pack("look", "look-1", {}, false));
    EXPECT_THAT([&] { resolve(provider, instance, "look-1", Kind::ResourcePack); },
                FailsWith("This version or a required dependency is not available as a "
                          "compatible ZIP pack; install dependencies separately"));
    provider.add(pack("rules", "rules-1")); // Modrinth data packs need the loader "datapack"
    EXPECT_THAT([&] { resolve(provider, instance, "rules-1", Kind::DataPack); },
                FailsWith("compatible ZIP pack"));
    // Here the selection is fine and its dependency has no ZIP, which is reported with a different
    // message.
    provider.add(pack("shiny", "shiny-1", {"jar-only"}));
    provider.add(pack("jar-only", "jar-only-1", {}, false));
    EXPECT_THAT([&] { resolve(provider, instance, "shiny-1", Kind::Shader); },
                FailsWith("Required dependency has no compatible version"));
}

} // namespace
} // namespace orvane_core::instance_content

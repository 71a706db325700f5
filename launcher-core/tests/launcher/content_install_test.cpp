// Installing content through the launcher against the stand-in catalogues: resolution shared
// with the preview, downloads into the content store, the commit and its guards.

#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "launcher-core/tests/providers/test_services.hpp"
#include "launcher/launcher.hpp"
#include "support/digest.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_core {
namespace {

namespace fs = std::filesystem;
namespace mr = orvane::standins::modrinth_catalogue;
namespace cf = orvane::standins::curseforge_catalogue;
using instance_content::Kind;
using orvane::standins::Recorded;
using orvane::standins::Reply;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::UnorderedElementsAre;

using test_services::KeyVariable;

std::string path_of(const modpack::SharedFile& file) {
    return file.path;
}

// The base classes are built before the members, so the catalogue services run before the launcher
// needs their certificate and proxy. Members follow in the order written: the key variable and the
// data folder must stay above `launcher`, which is then also destroyed before them.
struct ContentInstall : ::testing::Test, test_services::Catalogues {
    KeyVariable key{curseforge_key};
    TempDir data;
    std::shared_ptr<Launcher> launcher =
        Launcher::open(data.path(), net::Connection{services.authority_pem(), services.proxy()});

    // Passes no instance id to `mutate`, as there is no instance yet. The loader is set in the
    // callback of `create_version`, so it belongs to the instance from its first commit. The
    // strings are moved out, so the callback can do its work only once.
    model::Instance create(std::string name, std::string game_version, model::Loader loader) {
        return launcher->mutate(std::nullopt, [&](store::Store& store) {
            return store.create_version(
                std::move(name), std::move(game_version),
                [&](model::Instance& instance) { instance.loader = loader; });
        });
    }
    // The name matters to tests that create several instances or match it in an error message.
    model::Instance fabric(std::string name = "Fabric") {
        return create(std::move(name), std::string(mr::game_version), model::Fabric{"0.16.0"});
    }
    model::Instance forge() {
        return create("Forge", std::string(cf::game_version), model::Forge{"47.2.0"});
    }

    // Reads the instance's managed list, not its folder, so a file dropped in by hand does not
    // appear.
    std::vector<std::string> managed_paths(const model::Instance& instance) {
        std::vector<std::string> paths;
        for (const auto& file : modpack::shared_files(instance)) paths.push_back(path_of(file));
        return paths;
    }
    // Matches the end of the path, so callers need only the file name and not the folders the
    // catalogue puts before it.
    std::size_t cdn_requests(std::string_view file) const {
        std::size_t count = 0;
        for (const auto& request : services.requests())
            if (request.host == addresses.modrinth_cdn_host && request.path.ends_with(file))
                ++count;
        return count;
    }
};

TEST_F(ContentInstall, AModrinthModComesWithItsDependencyAfterOnePreviewedResolution) {
    const auto instance = fabric();
    const auto preview = launcher->content_install_plan(
        instance.id, std::string(mr::glowvine_release), false, Kind::Mod);
    // The preview names the dependency alone; the chosen release is not repeated in it.
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].id, mr::lumen_release);

    // The last argument carries the projects the user reviewed. The result counts files: the
    // chosen mod and its dependency make 2.
    EXPECT_EQ(launcher->install_checked_content(instance.id, std::string(mr::glowvine_release),
                                                false, Kind::Mod, {std::string(mr::glowvine)}),
              2u);
    // The request log covers the preview and the install together, so a second resolution would
    // show as a second request.
    EXPECT_EQ(modrinth("/version/" + std::string(mr::glowvine_release)).size(), 1u)
        << "the install reuses the preview's resolution";
    const auto files = modpack::shared_files(instance);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        // Only the mod that came along is marked as a dependency; the one the user chose is not.
        const bool chosen = file.version->id == mr::glowvine_release;
        EXPECT_EQ(file.dependency, !chosen) << file.path;
        // Mods are placed as symlinks to the stored object, whose path follows from the launcher's
        // root and the file's SHA-512.
        EXPECT_EQ(fs::read_symlink(instance.directory / file.path),
                  content::object_path(launcher->root(), file.sha512));
    }
    // Repeating the same install must be refused by project, with the instance named in the
    // message.
    EXPECT_THAT(
        [&] {
            launcher->install_checked_content(instance.id, std::string(mr::glowvine_release), false,
                                              Kind::Mod, {std::string(mr::glowvine)});
        },
        FailsWith("This project is already installed in Fabric."));
}

TEST_F(ContentInstall, ACurseForgeModComesWithItsDependency) {
    const auto instance = forge();
    // The "cf:" prefix marks a CurseForge file id where both catalogues share one id parameter.
    const auto id = "cf:" + std::to_string(cf::hearth_release);
    // Lists files that must be downloaded by hand; empty means the install can fetch everything
    // itself.
    EXPECT_TRUE(launcher->content_requirements(instance.id, id, Kind::Mod).empty());
    EXPECT_EQ(launcher->curseforge_install(instance.id, id), 2u);
    EXPECT_THAT(managed_paths(instance),
                UnorderedElementsAre("mods/hearth-tools-1.0.jar", "mods/ember-core-1.0.jar"));
    // The recorded version must carry the SHA-512 of the stored file, since the store and the list
    // both go by that checksum.
    for (const auto& file : modpack::shared_files(instance))
        EXPECT_EQ(file.version->files.at(0).hashes.at("sha512"), file.sha512);
}

TEST_F(ContentInstall, AFileWithoutADownloadAddressIsListedAndInstallsOnceImported) {
    const auto instance = forge();
    const auto id = "cf:" + std::to_string(cf::hearth_manual);
    const auto needed = launcher->content_requirements(instance.id, id, Kind::Mod);
    ASSERT_EQ(needed.size(), 1u);
    EXPECT_EQ(needed[0].filename, "hearth-tools-0.9.jar");
    // The refusal must come before the first change, so the managed list is checked to be empty
    // afterwards.
    EXPECT_THAT([&] { launcher->curseforge_install(instance.id, id); },
                FailsWith("hearth-tools-0.9.jar requires a manual download from CurseForge. Select "
                          "Install again to choose the downloaded file. No instance files were "
                          "changed."));
    EXPECT_TRUE(modpack::shared_files(instance).empty());

    TempDir downloads;
    write_file(downloads / "wrong.jar", "not the file");
    // A wrong file must be turned away at import, before it could stand in for the required
    // download.
    EXPECT_THAT([&] { launcher->import_curseforge_download(id, downloads / "wrong.jar"); },
                FailsWith("Selected file does not match the required CurseForge download"));
    // Saved under a name other than the catalogue's, which shows that the import goes by the
    // contents and not by the file name.
    write_file(downloads / "hearth.jar", orvane::standins::catalogue_file("hearth-tools-0.9.jar"));
    launcher->import_curseforge_download(id, downloads / "hearth.jar");
    // The imported file now counts as available, so the same request that failed above succeeds
    // without a download address.
    EXPECT_TRUE(launcher->content_requirements(instance.id, id, Kind::Mod).empty());
    EXPECT_EQ(launcher->curseforge_install(instance.id, id), 2u);
}

TEST_F(ContentInstall, AResourcePackArchiveFromEitherCatalogueIsCheckedStoredAndLinked) {
    // One row for each catalogue. `shown_version` is empty where the listing has no version to
    // show, as for the CurseForge pack, whose name is just its file name.
    struct Case {
        model::Instance instance;
        std::string version;
        bool curseforge;
        std::string filename;
        std::string name;
        std::optional<std::string> shown_version;
    };
    const std::vector<Case> cases{
        {create("Plain", std::string(mr::game_version), model::Vanilla{}),
         std::string(mr::pebble_release), false, "pebble-pack-1.2.zip", "Pebble Pack 1.2", "1.2"},
        {create("Ashen", std::string(cf::game_version), model::Vanilla{}),
         "cf:" + std::to_string(cf::cinder_release), true, "cinder-pack.zip", "cinder-pack.zip",
         std::nullopt},
    };
    for (const auto& [instance, version, curseforge, filename, name, shown_version] : cases) {
        EXPECT_EQ(launcher->install_checked_content(instance.id, version, curseforge,
                                                    Kind::ResourcePack, {}),
                  1u)
            << filename;
        const auto bytes = orvane::standins::catalogue_file(filename);
        const auto placed = instance.directory / "resourcepacks" / filename;
        // Computed from the catalogue's own bytes and not read from the list, so a wrong checksum
        // in the list could not hide a wrong object.
        const auto object = content::object_path(
            launcher->root(), orvane::digest_hex(orvane::DigestKind::sha512, bytes));
        EXPECT_FALSE(fs::is_symlink(placed)) << "the game reads packs only from real files";
        // True only if both paths lead to the same file on disk; a copy with equal bytes would
        // fail here. The instance's folder lies under the launcher's root, next to the store.
        EXPECT_TRUE(fs::equivalent(placed, object)) << "placed as a hard link to the object";
        EXPECT_EQ(orvane::testing::read_file(placed), bytes) << filename;
        EXPECT_THAT(managed_paths(instance), ElementsAre("resourcepacks/" + filename));
        const auto listing =
            launcher->content_listing(instance.id, Kind::ResourcePack, std::nullopt);
        ASSERT_EQ(listing.files.size(), 1u) << filename;
        EXPECT_EQ(listing.files[0].filename, filename);
        ASSERT_EQ(listing.details.size(), 1u) << "the archive is read: " << filename;
        EXPECT_EQ(listing.details[0].name, name) << "packs show their catalogue version's name";
        EXPECT_EQ(listing.details[0].version, shown_version) << filename;
        // The pack must be filed by its kind; a wrong folder would make it show up in the list of
        // mods.
        EXPECT_TRUE(launcher->mods(instance.id).empty()) << "nothing lands among the mods";
    }
    // A resource pack release asked for as a shader: the kind of the request must match the kind
    // of the project.
    EXPECT_THAT(
        [&] {
            launcher->install_checked_content(cases[0].instance.id, std::string(mr::pebble_release),
                                              false, Kind::Shader, {});
        },
        FailsWith("Dependency has a different content type; install it separately"));
}

TEST_F(ContentInstall, TwoInstancesWithTheSameModHoldItOnce) {
    const auto first = fabric("First");
    const auto second = fabric("Second");
    EXPECT_EQ(launcher->modrinth_install(first.id, std::string(mr::lumen_release)), 1u);
    EXPECT_EQ(launcher->modrinth_install(second.id, std::string(mr::lumen_release)), 1u);
    // The second install finds the object by its checksum and does not download it again.
    EXPECT_EQ(cdn_requests("lumen-api-1.0.0.jar"), 1u);
    // Both links lead to one object, so changing that file would change the mod in both instances.
    EXPECT_EQ(fs::read_symlink(first.directory / "mods/lumen-api-1.0.0.jar"),
              fs::read_symlink(second.directory / "mods/lumen-api-1.0.0.jar"));
}

TEST_F(ContentInstall, AFileAddedDuringAReviewedInstallAbortsItAndLeavesTheInstanceAsItWas) {
    const auto instance = fabric();
    const auto cdn = addresses.modrinth_cdn_host;
    // Replaces the normal download route, so that the folder changes after the install has started
    // but before it commits.
    services.route_prefix("GET", cdn, "/data/", [&](const Recorded& request) {
        // The player drops a mod into the folder while the install downloads.
        write_file(instance.directory / "mods/dropped.jar", "by hand");
        // The two real files are still served; the install must fail because of the dropped file
        // and not because of a missing download.
        for (const auto* name : {"glowvine-3.1.jar", "lumen-api-1.0.0.jar"}) {
            if (request.path.ends_with(name))
                return Reply::bytes(orvane::standins::catalogue_file(name));
        }
        return Reply::refuse(404);
    });
    EXPECT_THAT(
        [&] {
            launcher->install_checked_content(instance.id, std::string(mr::glowvine_release), false,
                                              Kind::Mod, {std::string(mr::glowvine)});
        },
        FailsWith("Instance content changed during installation. Try again."));
    // No list was written, so the abort came before the commit.
    EXPECT_FALSE(fs::exists(instance.directory / ".orvane-content.json"));
    EXPECT_THAT(managed_paths(instance), ElementsAre());
    // The dropped jar is still in the folder; the empty list of reviewed projects is what lets
    // this install pass.
    EXPECT_EQ(launcher->install_checked_content(instance.id, std::string(mr::glowvine_release),
                                                false, Kind::Mod, {}),
              2u)
        << "without reviewed projects the install goes on";
}

TEST_F(ContentInstall, AModWhoseStoredCopyIsGoneBlocksNothingAndCanBeRemovedOrImportedAgain) {
    const auto instance = fabric();
    TempDir chosen;
    write_file(chosen / "own.jar", orvane::testing::stored_zip({orvane::testing::file_entry(
                                       "notes.txt", "the player's own mod")}));
    launcher->import_content(instance.id, Kind::Mod, chosen / "own.jar");
    const auto own = modpack::shared_files(instance).at(0);
    // Leaves the instance with a link that leads nowhere, while its managed list still names the
    // file.
    fs::remove(content::object_path(launcher->root(), own.sha512));
    // Returns the names of the listed files and, separately, of those with details read from their
    // archive. A mod whose object is missing appears in the first list only.
    const auto listed = [&] {
        std::vector<std::string> files, details;
        const auto listing = launcher->content_listing(instance.id, Kind::Mod, std::nullopt);
        for (const auto& row : listing.files) files.push_back(row.filename);
        for (const auto& entry : listing.details) details.push_back(entry.filename);
        return std::pair(files, details);
    };
    using Listed = std::pair<std::vector<std::string>, std::vector<std::string>>;
    // Still listed, so the player can see and remove it, but without details.
    EXPECT_EQ(listed(), (Listed{{"own.jar"}, {}}));

    EXPECT_EQ(launcher->install_checked_content(instance.id, std::string(mr::glowvine_release),
                                                false, Kind::Mod, {std::string(mr::glowvine)}),
              2u);
    const std::vector<std::string> installed{"glowvine-3.1.jar", "lumen-api-1.0.0.jar"};
    // Details exist for the two new mods alone, as the archive of `own.jar` is still missing.
    EXPECT_EQ(listed().second, installed);

    const auto removal = launcher->mutate(instance.id, [&](store::Store& store) {
        return store.remove_content(instance.id, Kind::Mod, "own.jar", false, {}, {});
    });
    // Asks about the link itself: `exists` follows links and would already have been false before
    // the removal, because the target is gone.
    EXPECT_FALSE(fs::is_symlink(instance.directory / "mods/own.jar"));
    EXPECT_EQ(listed().first, installed);
    // Undo goes by the batch the removal returned, and must bring the entry back although its
    // object is missing.
    launcher->mutate(instance.id, [&](store::Store& store) {
        return store.undo_content_removal(instance.id, Kind::Mod, removal.batch);
    });
    EXPECT_EQ(listed().first.front(), "glowvine-3.1.jar");
    EXPECT_EQ(listed().first.back(), "own.jar");

    launcher->import_content(instance.id, Kind::Mod, chosen / "own.jar");
    EXPECT_EQ(listed().second.back(), "own.jar");
    // The same bytes give the same checksum, so the import restores the object at the path where
    // the old link expected it.
    EXPECT_TRUE(fs::is_regular_file(content::object_path(launcher->root(), own.sha512)));
    // Still three entries: the second import takes the place of the first and does not add a
    // duplicate.
    EXPECT_EQ(managed_paths(instance).size(), 3u);
}

TEST_F(ContentInstall, AModLinkedOutsideTheStoreBlocksInstallsUnlessItsTargetIsGone) {
    TempDir outside;
    write_file(outside / "real.jar", "the player's own mod");
    // The first target exists and must block the install; the second was never written, so its
    // link is dead and must not.
    for (const auto& [target, installs] :
         {std::pair(outside / "real.jar", false), std::pair(outside / "gone.jar", true)}) {
        SCOPED_TRACE(target);
        // A new instance for each case, named after the target file, so that one link cannot
        // affect the other case.
        const auto instance = fabric(target.filename().string());
        fs::create_directories(instance.directory / "mods");
        // The link has the same name in both cases; only its target differs.
        fs::create_symlink(target, instance.directory / "mods/real.jar");
        const auto install = [&] {
            return launcher->install_checked_content(instance.id, std::string(mr::glowvine_release),
                                                     false, Kind::Mod, {std::string(mr::glowvine)});
        };
        if (installs) {
            EXPECT_EQ(install(), 2u);
        } else {
            EXPECT_THAT(install, FailsWith("Invalid SHA-512 checksum"));
            // The blocked install must not leave part of its files recorded.
            EXPECT_TRUE(managed_paths(instance).empty());
        }
    }
}

TEST_F(ContentInstall, AContentIndexFailureAfterTheCommitLeavesTheInstallSucceeded) {
    const auto instance = fabric();
    // The index file is damaged under the running launcher: every later query of it fails.
    write_file(data / "cache/content-index-v1.sqlite", std::string(4096, 'x'));
    // 4096 bytes of 'x' are not a SQLite database. The install must still report its one file,
    // because the commit to the instance was already done when the index failed.
    EXPECT_EQ(launcher->modrinth_install(instance.id, std::string(mr::lumen_release)), 1u);
    EXPECT_THAT(managed_paths(instance), ElementsAre("mods/lumen-api-1.0.0.jar"));
}

TEST_F(ContentInstall, RefusalsComeBeforeAnyRequest) {
    const auto vanilla = create("Vanilla", std::string(mr::game_version), model::Vanilla{});
    EXPECT_THAT(
        [&] {
            launcher->content_install_plan(vanilla.id, std::string(mr::lumen_release), false,
                                           Kind::Mod);
        },
        FailsWith("Select and save a mod loader before installing mods"));
    // This instance has no loader either, yet the message is about the selection: nine projects
    // are refused before the loader is looked at. The version "x" is therefore never looked up.
    EXPECT_THAT(
        [&] {
            launcher->install_checked_content(vanilla.id, "x", false, Kind::Mod,
                                              std::vector<std::string>(9, "p"));
        },
        FailsWith("Invalid project selection"));
    // A random id names no instance, and this too must be found out before the catalogue is asked
    // about "x".
    EXPECT_THAT([&] { launcher->modrinth_install(orvane::random_uuid(), "x"); },
                FailsWith("Instance not found"));
    // Covers the whole test: neither creating the instance nor the three refusals may have reached
    // the network.
    EXPECT_TRUE(services.requests().empty());
}

} // namespace
} // namespace orvane_core

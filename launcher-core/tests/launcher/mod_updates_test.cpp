/*
 * Exercises checking, previewing and applying mod updates on an instance that holds one managed
 * mod. `Updating` builds that state by hand: the jar goes into the content store, is linked into
 * the mods folder and is recorded with its catalogue version. The tests then switch it to the beta
 * or provoke a refusal, and judge the result by the mods folder, the managed list, the recorded
 * requests or the error text.
 */
#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "launcher-core/tests/providers/test_services.hpp"
#include "launcher/launcher.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core {
namespace {

namespace fs = std::filesystem;
namespace catalogue = orvane::standins::modrinth_catalogue;
using mod_updates::Selection;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;

/// A launcher over the stand-in catalogues with a Fabric instance that holds the release of
/// the stand-in library as a managed mod.
struct Updating {
    // Member order matters: the launcher is opened with the services' authority and proxy and with
    // the data folder, so both must exist first. Destruction runs in reverse, which drops this
    // reference to the launcher before either of them goes.
    test_services::Catalogues catalogues;
    TempDir data;
    std::shared_ptr<Launcher> launcher = Launcher::open(
        data.path(), {catalogues.services.authority_pem(), catalogues.services.proxy()});
    model::Instance instance;
    std::string installed_name;

    Updating() {
        // No instance id is passed because the instance does not exist yet. The loader is set on
        // the created instance and needs the second save to be stored; the saved result is what
        // the tests use.
        instance = launcher->mutate(std::nullopt, [&](store::Store& store) {
            auto made = store.create_version("Lit", std::string(catalogue::game_version),
                                             [](model::Instance&) {});
            made.loader = model::Fabric{"0.16.0"};
            return store.save(made, false);
        });
        const auto release =
            modrinth::Modrinth(catalogues.network).version(std::string(catalogue::lumen_release));
        const auto file = modrinth::primary(release, ".jar");
        installed_name = file.filename;
        // The jar's bytes are written directly and not downloaded, so the setup adds no request to
        // the download host; a later test counts those requests.
        write_file(data / "incoming", orvane::standins::catalogue_file(file.filename));
        const auto object = content::import(launcher->root(), data / "incoming");
        const auto storage =
            content::link(object, instance.directory / "mods" / file.filename, false);
        // Comes after linking because the record needs the storage kind that `link` returned. The
        // hash is taken from the stored object, so record and file agree.
        modpack::record_shared(instance, {.path = "mods/" + file.filename,
                                          .sha512 = content::object_hash(object),
                                          .storage = storage,
                                          .version = release});
    }

    // Holds the installed file's name, the version it has now and the version wanted.
    Selection to_beta() const {
        return {installed_name, std::string(catalogue::lumen_release),
                std::string(catalogue::lumen_beta)};
    }
    std::vector<std::string> mods() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(instance.directory / "mods"))
            names.push_back(entry.path().filename());
        // A directory iterator gives entries in no particular order; sorting makes the lists
        // comparable.
        std::ranges::sort(names);
        return names;
    }
};

// The same beta is absent from the offered updates but is the single entry in the version choices,
// without a recommendation. The installed release is not listed among the choices.
TEST(LauncherModUpdates, AReleaseIsNotOfferedABetaButMaySwitchToIt) {
    Updating updating;
    const auto review = updating.launcher->check_mod_updates(updating.instance.id);
    EXPECT_TRUE(review.updates.empty());
    EXPECT_TRUE(review.blocked.empty());
    EXPECT_FALSE(review.incomplete);

    const auto choices =
        updating.launcher->installed_mod_versions(updating.instance.id, updating.installed_name);
    ASSERT_EQ(choices.versions.size(), 1u);
    EXPECT_EQ(choices.versions[0].id, catalogue::lumen_beta);
    EXPECT_FALSE(choices.recommended);

    const auto preview =
        updating.launcher->preview_mod_updates(updating.instance.id, {updating.to_beta()});
    EXPECT_TRUE(preview.dependencies.empty());
    EXPECT_TRUE(preview.manual.empty());

    // The empty last argument is the dependency list the user was shown, and it matches the empty
    // one from the preview. Finding exactly one jar and one record afterwards proves that the old
    // version was replaced and the beta not merely added beside it.
    updating.launcher->apply_mod_updates(updating.instance.id, {updating.to_beta()}, {});
    EXPECT_THAT(updating.mods(), testing::ElementsAre("lumen-api-2.0.0-beta.1.jar"));
    const auto list = modpack::shared_files(updating.instance);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].version->id, catalogue::lumen_beta);
}

TEST(LauncherModUpdates, RefusesWhenTheDependenciesShownAreNotTheOnesNeeded) {
    Updating updating;
    const auto before = updating.mods();
    EXPECT_THAT(
        [&] {
            // This update needs no dependencies, so naming "extra" makes the shown list differ
            // from the computed one.
            updating.launcher->apply_mod_updates(updating.instance.id, {updating.to_beta()},
                                                 {"extra"});
        },
        FailsWith("Required dependencies changed. Review the updates again."));
    EXPECT_EQ(updating.mods(), before);
    // Counts requests to the file host alone; metadata lookups elsewhere are allowed, since the
    // dependencies must be worked out before they can be compared.
    const auto requests = updating.catalogues.services.requests();
    EXPECT_EQ(std::ranges::count(requests, net::addresses().modrinth_cdn_host,
                                 &orvane::standins::Recorded::host),
              0)
        << "nothing may be downloaded";
}

TEST(LauncherModUpdates, AnUnrecoveredUpdateRefusesEveryChangeOfItsInstance) {
    Updating updating;
    // The journal appears after the launcher was opened, so it stands for an update left
    // unfinished during this session. The three calls below must give the same refusal.
    write_file(
        mod_updates::transaction::journal_path(updating.launcher->root(), updating.instance.id),
        "{}");
    const auto message = "Restart the launcher to recover the previous mod update";
    EXPECT_THAT(
        [&] { updating.launcher->mutate(updating.instance.id, [](store::Store&) { return 0; }); },
        FailsWith(message));
    EXPECT_THAT(
        [&] { updating.launcher->with_content_install(updating.instance.id, [] { return 0; }); },
        FailsWith(message));
    EXPECT_THAT(
        [&] {
            updating.launcher->apply_mod_updates(updating.instance.id, {updating.to_beta()}, {});
        },
        FailsWith(message));
}

// `create_version` is used without setting a loader, which is enough for the refusal. The unknown
// id gets a different message, so the two cases stay distinguishable.
TEST(LauncherModUpdates, AVanillaInstanceHasNoModsToCheck) {
    Updating updating;
    const auto vanilla = updating.launcher->mutate(std::nullopt, [](store::Store& store) {
        return store.create_version("Plain", "1.21.1", [](model::Instance&) {});
    });
    EXPECT_THAT([&] { updating.launcher->check_mod_updates(vanilla.id); },
                FailsWith("Select and save a mod loader before installing mods"));
    EXPECT_THAT([&] { updating.launcher->check_mod_updates(orvane::random_uuid()); },
                FailsWith("Instance not found"));
}

TEST(LauncherModUpdates, TheInventoryReadsTheManagedListsBeforeTheModsFolder) {
    Updating updating;
    const auto& instance = updating.instance;
    // An entry without fields breaks the managed list, and the marker file holds an id that is not
    // this instance's. The error about the missing field must be the one that surfaces, which
    // shows the order of reading.
    write_file(instance.directory / ".orvane-content.json", "[{}]");
    write_file(instance.directory / ".orvane-instance", orvane::to_string(orvane::random_uuid()));
    EXPECT_THAT([&] { updating.launcher->update_inventory(instance); }, FailsWith("missing field"));
}

} // namespace
} // namespace orvane_core

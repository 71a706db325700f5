/*
 * Checks how installed mods are identified, which updates are offered for them, and which
 * selections are refused, without any network access. A temporary instance with four files, each
 * standing for a different way of being known, is turned into an inventory, and that inventory is
 * fed to the planning, checking and choosing functions. The catalogues are lists in memory, filled
 * by each test before it calls the code. Dates on the versions decide what counts as newer, and
 * the default date belongs to the installed ones.
 */
#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "instances/store.hpp"
#include "mod_updates/plan.hpp"
#include "support/digest.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::mod_updates {
namespace {

namespace fs = std::filesystem;
using modrinth::Version;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using testing::ElementsAre;

// The game version and loader match those of the test instance, so a made version suits it unless
// a test changes it. The name joins project and id, as in "lib lib-1", and the error texts
// expected below rely on that form.
Version version(std::string project, std::string id, std::string date = "2024-01-01T00:00:00Z") {
    Version made;
    made.project_id = std::move(project);
    made.id = std::move(id);
    made.name = made.project_id + " " + made.id;
    made.version_number = made.id;
    made.game_versions = {"1.20.1"};
    made.loaders = {"fabric"};
    // The file is named after the project alone, so two versions of one project carry the same
    // filename.
    made.files.push_back({.filename = made.project_id + ".jar", .primary = true});
    made.version_type = "release";
    made.date_published = std::move(date);
    return made;
}

/// A catalogue that answers from a list and counts the queries; one that fails answers nothing.
class Catalogue : public modrinth::Catalog {
public:
    std::vector<Version> all;
    bool fails = false;

    // An id that is not in the list throws, so a test must list every version the code looks up by
    // id, including targets it expects to be refused.
    Version version(const std::string& id) const override {
        if (fails) throw orvane::Error("catalogue unreachable");
        for (const auto& each : all)
            if (each.id == id) return each;
        throw orvane::Error("Invalid Modrinth version");
    }
    // Only the project is matched; the other two arguments are ignored. An unknown project gives
    // an empty list instead of an error, and matches keep the order of the list.
    std::vector<Version> versions(const std::string& project, const std::string&,
                                  const std::string&) const override {
        if (fails) throw orvane::Error("catalogue unreachable");
        std::vector<Version> found;
        for (const auto& each : all)
            if (each.project_id == project) found.push_back(each);
        return found;
    }
};

std::string sha512(std::string_view bytes) {
    return orvane::digest_hex(orvane::DigestKind::sha512, bytes);
}

/// An instance whose mods folder holds a managed Modrinth mod, a managed CurseForge mod that
/// Modrinth also knows, a disabled unmanaged mod Modrinth knows, and a file nobody knows.
struct Instance {
    // Declared first, so the directory is removed only after the members that refer to it are
    // gone.
    TempDir dir;
    fs::path root;
    model::Instance record;
    // The order here is the order of the inventory, and tests index into it: managed, cf and loose
    // become entries 0 to 2, and mystery ends up among the unmatched.
    std::vector<std::string> names{"managed.jar", "cf.jar", "loose.jar.disabled", "mystery.jar"};
    // Maps a content hash to the version that the pretended lookup returns. Hashes missing from it
    // are simply left out of the answer.
    std::map<std::string, Version> known;
    // Holds the hashes of the latest lookup only, since each lookup replaces it.
    std::vector<std::string> asked;

    Instance() {
        auto store = store::Store::open(dir / "data");
        root = store.data_dir();
        record = store.create_version(
            "Game", "1.20.1", [](model::Instance& made) { made.loader = model::Fabric{"0.15.0"}; });
        const auto mods = record.directory / "mods";
        for (const auto& name : names) write_file(mods / name, "bytes of " + name);
        // Only two of the four files are recorded. The recorded hashes must equal those of the
        // bytes just written, or taking the inventory fails because a file has changed.
        modpack::write_shared_files(record, {{.path = "mods/managed.jar",
                                              .sha512 = sha512("bytes of managed.jar"),
                                              .storage = "copy",
                                              .version = version("managed", "m-1")},
                                             {.dependency = true,
                                              .kept = true,
                                              .path = "mods/cf.jar",
                                              .sha512 = sha512("bytes of cf.jar"),
                                              .storage = "copy",
                                              .version = version("cf:10", "cf:100")}});
        // The CurseForge mod is known here under a different project, which gives it an alternate
        // version beside its recorded one. Nothing is added for mystery.jar, which therefore stays
        // unidentified.
        known[sha512("bytes of cf.jar")] = version("cfmirror", "x-1");
        known[sha512("bytes of loose.jar.disabled")] = version("loose", "l-1");
    }

    // Each call starts with a new verification cache and digests the files as they are on disk, so
    // an edit made by a test between construction and this call is noticed.
    Inventory inventory() {
        auto cache = std::make_shared<verification::Cache>();
        const auto verifier = verification::Cache::open(cache, root, false);
        auto listing = read_lists(record);
        // The file list comes from the names above, not from reading the folder, which keeps its
        // order fixed.
        listing.files = names;
        return take_inventory(root, record, listing, *verifier,
                              {.digest = [](const fs::path& path) { return content::digest(path); },
                               .lookup =
                                   [this](const std::vector<std::string>& hashes) {
                                       asked = hashes;
                                       std::map<std::string, Version> found;
                                       for (const auto& hash : hashes)
                                           if (known.contains(hash)) found[hash] = known.at(hash);
                                       return found;
                                   }});
    }
};

TEST(ModUpdateInventory, IdentifiesManagedFilesByTheirRecordAndOthersThroughModrinth) {
    Instance instance;
    const auto inventory = instance.inventory();
    ASSERT_EQ(inventory.installed.size(), 3u);
    const auto& managed = inventory.installed[0];
    EXPECT_EQ(managed.version.id, "m-1");
    EXPECT_FALSE(managed.alternate);
    const auto& cf = inventory.installed[1];
    EXPECT_EQ(cf.version.id, "cf:100");
    // The recorded version stays the main one; the match found by hash is only kept beside it.
    EXPECT_EQ(cf.alternate->id, "x-1");
    EXPECT_TRUE(cf.dependency && cf.kept);
    const auto& loose = inventory.installed[2];
    EXPECT_EQ(loose.filename, "loose.jar.disabled");
    EXPECT_EQ(loose.version.id, "l-1");
    EXPECT_THAT(inventory.unmatched, ElementsAre("mystery.jar"));
    // A file recorded with a Modrinth version is not looked up.
    EXPECT_EQ(instance.asked.size(), 3u);
    EXPECT_EQ(std::ranges::count(instance.asked, sha512("bytes of managed.jar")), 0);
}

TEST(ModUpdateInventory, AManagedFileChangedOnDiskStopsEveryUpdate) {
    Instance instance;
    // The record still holds the hash of the old bytes. The mismatch stops the whole inventory
    // instead of dropping just this file from it.
    write_file(instance.record.directory / "mods/managed.jar", "edited");
    EXPECT_THAT([&] { instance.inventory(); },
                FailsWith("managed.jar has changed on disk. Check the file before updating."));
}

struct Planned {
    Instance instance;
    // Depends on the instance being declared above it, as members are initialised in order of
    // declaration.
    Inventory inventory = instance.inventory();
    Catalogue modrinth;
    Catalogue curseforge;
    bool curseforge_built = false;

    Catalogs catalogs() {
        // The CurseForge catalogue is passed as a factory, so the flag shows whether the code ever
        // needed one. The factory copies the catalogue at the moment it is called, so a test must
        // set its contents and failure flag before that.
        return {.modrinth = modrinth, .curseforge = [this] {
                    curseforge_built = true;
                    return std::make_unique<Catalogue>(curseforge);
                }};
    }
    std::vector<Version> plan(const std::vector<Selection>& selections) {
        return plan_updates(instance.record, inventory.installed, selections, catalogs());
    }
};

TEST(ModUpdatePlan, AddsNewRequiredDependenciesAndAsksCurseForgeOnlyWhenChosen) {
    Planned planned;
    auto next = version("managed", "m-2", "2024-02-01T00:00:00Z");
    // The dependency names a project but no version, so the planner has to choose one from that
    // project's versions, and lib-1 is the only one listed.
    next.dependencies.push_back({.project_id = "lib", .dependency_type = "required"});
    planned.modrinth.all = {next, version("lib", "lib-1")};
    const auto plan = planned.plan({{"managed.jar", "m-1", "m-2"}});
    std::vector<std::string> ids;
    for (const auto& each : plan) ids.push_back(each.id);
    EXPECT_THAT(ids, ElementsAre("lib-1", "m-2"));
    EXPECT_FALSE(planned.curseforge_built);
    // Takes the selected targets out of the plan: of lib-1 and m-2, only lib-1 was not asked for
    // by the user.
    const auto added = added_dependencies(plan, {{"managed.jar", "m-1", "m-2"}});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].project_id, "lib");
    EXPECT_EQ(added[0].id, "lib-1");
    EXPECT_EQ(added[0].name, "lib lib-1");
}

// Each selection gives a file, the version believed to be installed, and the version wanted. The
// cases break one of these at a time: m-0 does not match the installed m-1, lib-1 belongs to
// another project, and m-1 to m-1 changes nothing. Four selections against three installed mods
// get the same refusal as none.
TEST(ModUpdatePlan, RefusesSelectionsThatNoLongerMatchTheInstance) {
    const struct {
        const char* label;
        std::vector<Selection> selections;
        const char* message;
    } cases[] = {
        {"none", {}, "Select installed mods to update"},
        {"more than installed",
         {{"managed.jar", "m-1", "m-2"},
          {"cf.jar", "cf:100", "cf:101"},
          {"loose.jar.disabled", "l-1", "l-2"},
          {"managed.jar", "m-1", "m-2"}},
         "Select installed mods to update"},
        {"unknown file",
         {{"mystery.jar", "?", "m-2"}},
         "A selected mod changed or is locked. Check for updates again."},
        {"other version installed",
         {{"managed.jar", "m-0", "m-2"}},
         "Installed mods changed. Check for updates again."},
        {"same file twice",
         {{"managed.jar", "m-1", "m-2"}, {"managed.jar", "m-1", "m-2"}},
         "Installed mods changed. Check for updates again."},
        {"another project", {{"managed.jar", "m-1", "lib-1"}}, "Invalid update for managed.jar"},
        {"the installed version",
         {{"managed.jar", "m-1", "m-1"}},
         "Invalid update for managed.jar"},
        {"an installed project added",
         {{"managed.jar", "m-1", "m-needs-loose"}},
         "loose l-2 is already installed as loose.jar.disabled. Review these mods separately."},
        {"requires a disabled selected mod",
         {{"managed.jar", "m-1", "m-needs-loose"}, {"loose.jar.disabled", "l-1", "l-2"}},
         "managed m-needs-loose requires a disabled mod. Enable it before updating."},
    };
    for (const auto& each : cases) {
        Planned planned;
        auto needs_loose = version("managed", "m-needs-loose");
        // Asks for exactly l-2 while l-1 is installed. Selecting only the managed mod would bring
        // in a second version of loose; selecting both settles the version, but the file is still
        // disabled, so that is refused too.
        needs_loose.dependencies.push_back(
            {.project_id = "loose", .version_id = "l-2", .dependency_type = "required"});
        // The wrong targets are listed as well, so these cases fail on the planner's own rules and
        // not on a failed lookup.
        planned.modrinth.all = {version("managed", "m-1"), version("managed", "m-2"),
                                version("lib", "lib-1"), needs_loose, version("loose", "l-2")};
        EXPECT_THAT([&] { planned.plan(each.selections); }, FailsWith(each.message)) << each.label;
    }
}

TEST(ModUpdateCheck, ReviewsEligibleModsAndExplainsTheOthers) {
    Planned planned;
    planned.modrinth.all = {version("managed", "m-2", "2024-03-01T00:00:00Z"),
                            version("loose", "l-2", "2024-02-01T00:00:00Z")};
    // A failing provider marks the review as incomplete but does not throw, so updates from the
    // other provider are still offered.
    planned.curseforge.fails = true;
    auto inventory = planned.inventory;
    // A second file with the same project means two installed copies, which blocks both of them
    // although m-2 is newer. The twin goes into a copy of the inventory, leaving the original for
    // the second check.
    auto twin = inventory.installed[0];
    twin.filename = "twin.jar";
    inventory.installed.push_back(twin);
    auto review = check_updates(planned.instance.record, inventory, planned.catalogs());
    EXPECT_TRUE(review.incomplete); // the CurseForge mod could not be checked
    ASSERT_EQ(review.updates.size(), 1u);
    EXPECT_EQ(review.updates[0].filename, "loose.jar.disabled");
    EXPECT_EQ(review.blocked.at("managed.jar"),
              "An exact dependency or multiple installed copies prevent changing this version.");
    EXPECT_EQ(review.blocked.at("twin.jar"), review.blocked.at("managed.jar"));
    EXPECT_EQ(review.blocked.at("mystery.jar"), "This file could not be matched to a provider.");

    // The catalogue now answers but lists nothing for cf.jar. Having no update is not a failure,
    // so the review is complete, and without the twin the managed mod is offered again.
    planned.curseforge.fails = false;
    review = check_updates(planned.instance.record, planned.inventory, planned.catalogs());
    EXPECT_FALSE(review.incomplete);
    std::vector<std::string> files;
    for (const auto& update : review.updates) files.push_back(update.filename);
    EXPECT_THAT(files, ElementsAre("loose.jar.disabled", "managed.jar"));
}

TEST(ModUpdateChoices, ListOlderVersionsButRecommendOnlyANewerOne) {
    Planned planned;
    planned.modrinth.all = {version("managed", "m-0", "2023-01-01T00:00:00Z"),
                            version("managed", "m-1"),
                            version("managed", "m-2", "2024-05-01T00:00:00Z")};
    const auto& record = planned.instance.record;
    auto choices = version_choices(record, planned.inventory, "managed.jar", planned.catalogs());
    EXPECT_EQ(choices.installed.id, "m-1");
    // Of the three versions listed, the installed m-1 takes no place among the choices, which
    // leaves the older m-0 and the newer m-2.
    ASSERT_EQ(choices.versions.size(), 2u);
    EXPECT_EQ(choices.recommended, "m-2");
    // Drops m-2, so only m-0 from 2023 remains besides the installed version, and an older version
    // is never recommended here.
    planned.modrinth.all.pop_back();
    choices = version_choices(record, planned.inventory, "managed.jar", planned.catalogs());
    EXPECT_FALSE(choices.recommended);
    // A file that is present but unidentified gets a different message from one that is not in the
    // inventory at all.
    EXPECT_THAT(
        [&] { version_choices(record, planned.inventory, "mystery.jar", planned.catalogs()); },
        FailsWith("This file could not be matched to a provider."));
    EXPECT_THAT([&] { version_choices(record, planned.inventory, "gone.jar", planned.catalogs()); },
                FailsWith("This mod is missing, locked, or installed more than once."));
}

} // namespace
} // namespace orvane_core::mod_updates

/*
 * Identifies installed mods by their SHA-512, looks for newer versions and turns a user's
 * selections into a checked list of versions to install. The inventory feeds both the update check
 * and the version list, and its installed mods are the input for planning. Eligible mods are
 * passed around as references into that installed list, which must therefore stay alive and
 * unchanged while they are used. Versions from Modrinth and CurseForge are resolved separately,
 * each against its own catalogue, and are only checked together at the end.
 */
#include "mod_updates/plan.hpp"

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "files/paths.hpp"
#include "providers/resolution.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/time.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace orvane_core::mod_updates {

namespace fs = std::filesystem;
using instance_content::Kind;
using modrinth::Version;
using orvane::Error;

namespace {

// This many threads start even for fewer mods; those that find the queue empty return at once.
constexpr std::size_t check_workers = 4;
constexpr std::string_view disabled_suffix = ".disabled";

/// One listed file on its way through identification.
struct Identified {
    std::string filename;
    std::string sha512;
    // Set only for a file on the managed list; an unmanaged one depends on the provider lookup.
    std::optional<Version> recorded;
    // Points into the listing's managed entries and is null for an unmanaged file, so the listing
    // must outlive it.
    const modpack::SharedFile* entry = nullptr;
};

// Maps "a.jar.disabled" to "a.jar" and leaves other names as they are. Managed paths are looked up
// in this form, so disabling a mod does not detach it from its entry.
std::string without_disabled(std::string_view name) {
    if (name.ends_with(disabled_suffix)) name.remove_suffix(disabled_suffix.size());
    return std::string(name);
}

Identified identify(const fs::path& root, const fs::path& mods, const std::string& filename,
                    const std::unordered_map<std::string, const modpack::SharedFile*>& managed,
                    verification::Verification& verifier, const Identification& identification) {
    const auto path = store::lexical_join(mods, filename);
    // The path is checked before the file is read or hashed.
    content::check_mod_path(root, path);
    const auto entry = managed.find("mods/" + without_disabled(filename));
    if (entry == managed.end())
        return {.filename = filename, .sha512 = identification.digest(path), .recorded = {}};
    // A managed file must still match its recorded hash. Otherwise the whole inventory stops here,
    // because the recorded version would no longer describe what is on disk.
    if (!verifier.check_sized(path, entry->second->sha512, std::nullopt))
        throw Error(filename + " has changed on disk. Check the file before updating.");
    return {.filename = filename,
            .sha512 = entry->second->sha512,
            .recorded = entry->second->version,
            .entry = entry->second};
}

// The result points to the installed mod itself, not into `free`, so it stays valid after a
// temporary `free` is destroyed. Null means the name is not among the eligible mods.
const Installed* find_eligible(const std::vector<std::reference_wrapper<const Installed>>& free,
                               std::string_view filename) {
    const auto found =
        std::ranges::find_if(free, [&](const Installed& mod) { return mod.filename == filename; });
    return found == free.end() ? nullptr : &found->get();
}

/// The resolution's installed index of one provider: the identities of that provider of every
/// enabled mod that no selection names.
modrinth::InstalledIndex index_for(bool curseforge, const std::vector<Installed>& installed,
                                   const std::vector<Selection>& selections) {
    std::vector<Version> versions;
    for (const auto& mod : installed) {
        const bool selected = std::ranges::any_of(selections, [&](const Selection& selection) {
            return selection.filename == mod.filename;
        });
        // A selected mod is left out because its version is about to be replaced, and a disabled
        // one because it cannot satisfy a dependency.
        if (selected || mod.filename.ends_with(disabled_suffix)) continue;
        // A mod known to both providers contributes to each provider's index with the matching
        // identity.
        for (const Version& identity : mod.identities())
            if (from_curseforge(identity) == curseforge) versions.push_back(identity);
    }
    return modrinth::InstalledIndex(std::move(versions));
}

/// Refuses a plan that touches installed mods other than the selected ones, a version without
/// a file, the same file from both providers, and an update that needs a disabled mod.
void check_plan(const std::vector<Version>& plan, const std::vector<Installed>& installed,
                const std::vector<Selection>& selections) {
    // Mods are entered under each of their identities, so a planned version is recognised as
    // already installed even when it comes from the provider that is only the mod's alternate.
    std::unordered_map<std::string, const Installed*> holders;
    for (const auto& mod : installed)
        for (const Version& identity : mod.identities()) holders[identity.project_id] = &mod;
    std::set<std::string> disabled_ids;
    std::set<std::string> disabled_projects;
    std::set<std::string> sha1s;
    for (const auto& version : plan) {
        if (const auto holder = holders.find(version.project_id); holder != holders.end()) {
            const auto& mod = *holder->second;
            // Both the file and the target must match. With a.jar selected for version 2, a plan
            // that brings version 3 of the same project is refused.
            const bool chosen = std::ranges::any_of(selections, [&](const Selection& selection) {
                return selection.filename == mod.filename && selection.to == version.id;
            });
            if (!chosen)
                throw Error(version.name + " is already installed as " + mod.filename +
                            ". Review these mods separately.");
            if (mod.filename.ends_with(disabled_suffix)) {
                disabled_ids.insert(version.id);
                disabled_projects.insert(version.project_id);
            }
        }
        const auto* file = primary_file(version);
        if (!file) throw Error("Release has no downloadable file");
        // The two providers use different ids for the same release, so the file hash has to reveal
        // it. Lower case makes differently written hex digests equal; a file without a SHA-1 is
        // not compared.
        if (const auto sha1 = file->hashes.find("sha1"); sha1 != file->hashes.end()) {
            if (!sha1s.insert(orvane::ascii_lower(sha1->second)).second)
                throw Error("Both providers selected the same file (" + file->filename +
                            "). Update these mods separately.");
        }
    }
    // A second pass is needed because a version may depend on a disabled mod that comes later in
    // the plan. The disabled mods' own dependencies are not examined, and only required ones
    // count.
    for (const auto& version : plan) {
        if (disabled_ids.contains(version.id)) continue;
        for (const auto& dependency : version.dependencies) {
            if (dependency.dependency_type != "required") continue;
            if ((dependency.version_id && disabled_ids.contains(*dependency.version_id)) ||
                (dependency.project_id && disabled_projects.contains(*dependency.project_id)))
                throw Error(version.name + " requires a disabled mod. Enable it before updating.");
        }
    }
}

} // namespace

// `files` starts empty. `take_inventory` looks only at the names in it, so they have to be filled
// in first.
Listing read_lists(const model::Instance& instance) {
    auto managed = modpack::shared_files(instance);
    return {
        .managed = std::move(managed), .bundled = modpack::bundled_files(instance), .files = {}};
}

// Works in two rounds: each file is identified locally, then the hashes that need a provider are
// looked up in one call. A changed managed file throws and no inventory is returned.
Inventory take_inventory(const fs::path& root, const model::Instance& instance,
                         const Listing& listing, verification::Verification& verifier,
                         const Identification& identification) {
    std::unordered_map<std::string, const modpack::SharedFile*> managed;
    for (const auto& entry : listing.managed) managed[entry.path] = &entry;
    const auto& bundled = listing.bundled;
    const auto mods = instance.directory / "mods";

    std::vector<Identified> identified;
    std::vector<std::string> lookups;
    for (const auto& filename : listing.files) {
        auto file = identify(root, mods, filename, managed, verifier, identification);
        // A file with a recorded Modrinth version needs no lookup. One recorded from CurseForge is
        // still looked up, to learn a possible second identity.
        if (!file.recorded || from_curseforge(*file.recorded)) lookups.push_back(file.sha512);
        identified.push_back(std::move(file));
    }
    // Saved before the lookup, so the hashes already verified are kept even if that call fails.
    verifier.save();
    const auto found = identification.lookup(lookups);

    Inventory inventory;
    for (auto& file : identified) {
        const auto match = found.find(file.sha512);
        std::optional<Version> known;
        if (match != found.end()) known = match->second;
        if (!file.recorded && !known) {
            inventory.unmatched.push_back(file.filename);
            continue;
        }
        // The record wins over the lookup. A file recorded from CurseForge and matched by the
        // lookup keeps the record as `version` and the match as `alternate`; an unmanaged file
        // takes the match as `version` and has no alternate.
        Installed mod{.version = file.recorded ? *file.recorded : *known,
                      .alternate = file.recorded ? known : std::nullopt,
                      .filename = file.filename,
                      .sha512 = file.sha512,
                      .bundled = bundled.contains(modpack::bundled_path(Kind::Mod, file.filename)),
                      .dependency = file.entry && file.entry->dependency,
                      .kept = file.entry && file.entry->kept};
        inventory.installed.push_back(std::move(mod));
    }
    return inventory;
}

// Validates the selections against the current mods, resolves them per provider and checks the
// merged result. It only computes the plan, and the first problem throws, so there is no partial
// one.
std::vector<Version> plan_updates(const model::Instance& instance,
                                  const std::vector<Installed>& installed,
                                  const std::vector<Selection>& selections,
                                  const Catalogs& catalogs) {
    if (selections.empty() || selections.size() > installed.size())
        throw Error("Select installed mods to update");
    const auto free = eligible(installed);
    const auto loader = modrinth::loader(instance);
    const auto& game = instance.game_version;
    std::unique_ptr<modrinth::Catalog> curseforge;
    // The CurseForge catalogue is created only when a target id carries the "cf:" prefix.
    if (std::ranges::any_of(selections, [](const Selection& s) { return s.to.starts_with("cf:"); }))
        curseforge = catalogs.curseforge();

    std::vector<Version> chosen[2]; // Modrinth, CurseForge
    std::set<std::string> named;
    for (const auto& selection : selections) {
        const auto* mod = find_eligible(free, selection.filename);
        if (!mod) throw Error("A selected mod changed or is locked. Check for updates again.");
        // `from` is the version the user saw when choosing; a difference means the choice is
        // outdated. The insert fails for a file named twice, which would otherwise get two
        // targets.
        if (mod->version.id != selection.from || !named.insert(selection.filename).second)
            throw Error("Installed mods changed. Check for updates again.");
        // The catalogue follows the provider of the installed version, whereas the list the result
        // joins below follows the provider of the new version.
        const bool from_cf = from_curseforge(mod->version);
        if (from_cf && !curseforge) throw Error("Choose a CurseForge release");
        const auto& catalog = from_cf ? *curseforge : catalogs.modrinth;
        auto version = catalog.version(selection.to);
        // The catalogue's answer is checked again, since the target id comes from the caller: it
        // must be the requested version and selectable for this mod, game version and loader.
        if (version.id != selection.to || !selectable(mod->version, version, game, loader))
            throw Error("Invalid update for " + mod->filename);
        chosen[from_curseforge(version) ? 1 : 0].push_back(std::move(version));
    }

    std::vector<Version> plan;
    for (const bool cf : {false, true}) {
        auto& versions = chosen[cf ? 1 : 0];
        if (versions.empty()) continue;
        if (cf && !curseforge) throw Error("Choose a CurseForge release");
        const auto& catalog = cf ? *curseforge : catalogs.modrinth;
        // The chosen versions go in together, so that the resolution sees all of this provider's
        // targets at once.
        auto added = index_for(cf, installed, selections)
                         .additions_for(catalog, std::move(versions), game, loader);
        std::ranges::move(added, std::back_inserter(plan));
    }
    // Runs on the merged plan, because a file picked from both providers shows up only there.
    check_plan(plan, installed, selections);
    return plan;
}

// A provider failure does not throw: it marks the review as incomplete and keeps the updates found
// for other mods.
Review check_updates(const model::Instance& instance, const Inventory& inventory,
                     const Catalogs& catalogs) {
    const auto loader = modrinth::loader(instance);
    const auto free = eligible(inventory.installed);
    Review review;
    for (const auto& mod : inventory.installed) {
        // Bundled mods that are not eligible are left out without a reason being recorded for
        // them.
        if (!mod.bundled && !find_eligible(free, mod.filename))
            review.blocked[mod.filename] =
                "An exact dependency or multiple installed copies prevent changing this version.";
    }
    for (const auto& name : inventory.unmatched)
        review.blocked[name] = "This file could not be matched to a provider.";

    std::unique_ptr<modrinth::Catalog> curseforge;
    if (std::ranges::any_of(free,
                            [](const Installed& mod) { return from_curseforge(mod.version); })) {
        try {
            // Created once before the threads start, which then only share it. If that fails the
            // pointer stays null.
            curseforge = catalogs.curseforge();
        } catch (const std::exception&) {
            // Every CurseForge query then counts as failed.
        }
    }

    // Two separate locks: one hands out the next mod, the other guards the review. The provider
    // query runs under neither, so slow answers do not hold up the other threads.
    std::mutex queue_lock;
    std::size_t next = 0;
    std::mutex review_lock;
    const auto work = [&] {
        for (;;) {
            const Installed* mod = nullptr;
            {
                const std::lock_guard lock(queue_lock);
                // `next` stops at the size of `free`. With five mods and four threads, the thread
                // that finishes first takes the fifth.
                if (next == free.size()) return;
                mod = &free[next++].get();
            }
            const bool cf = from_curseforge(mod->version);
            std::optional<Update> update;
            bool failed = cf && !curseforge;
            if (!failed) {
                // An exception leaving a thread's function would end the program, so it is turned
                // into a flag here.
                try {
                    const auto& catalog = cf ? *curseforge : catalogs.modrinth;
                    update = update_for(
                        *mod,
                        catalog.versions(mod->version.project_id, instance.game_version, loader),
                        instance.game_version, loader);
                } catch (const std::exception&) {
                    failed = true;
                }
            }
            const std::lock_guard lock(review_lock);
            if (failed) review.incomplete = true;
            if (update) review.updates.push_back(std::move(*update));
        }
    };
    {
        // Leaving this block joins the threads, so the sort below has the review to itself.
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < check_workers; ++i) workers.emplace_back(work);
    }
    // Threads finish in varying order; sorting by file name makes the result stable.
    std::ranges::sort(review.updates, {}, &Update::filename);
    return review;
}

// Lists the versions the mod can be changed to and recommends the newest real update among them.
// Provider errors reach the caller here, unlike in `check_updates`.
VersionChoices version_choices(const model::Instance& instance, const Inventory& inventory,
                               const std::string& filename, const Catalogs& catalogs) {
    const auto loader = modrinth::loader(instance);
    if (std::ranges::count(inventory.unmatched, filename) != 0)
        throw Error("This file could not be matched to a provider.");
    const auto* mod = find_eligible(eligible(inventory.installed), filename);
    if (!mod) throw Error("This mod is missing, locked, or installed more than once.");
    std::unique_ptr<modrinth::Catalog> curseforge;
    if (from_curseforge(mod->version)) curseforge = catalogs.curseforge();
    // A null pointer here means the mod comes from Modrinth, as a failed creation would have
    // thrown above.
    const auto& catalog = curseforge ? *curseforge : catalogs.modrinth;
    VersionChoices choices{.installed = mod->version, .versions = {}, .recommended = {}};
    std::optional<orvane::SystemTime> best;
    for (auto& version : catalog.versions(mod->version.project_id, instance.game_version, loader)) {
        if (!selectable(mod->version, version, instance.game_version, loader)) continue;
        // Selectable versions that are not updates are still offered but not recommended. Without
        // an update, `recommended` stays empty.
        if (is_update(mod->version, version, instance.game_version, loader)) {
            const auto time = orvane::parse_iso8601(version.date_published);
            // Keeps the latest date seen; on a tie the later entry wins. For updates dated 1, 5
            // and 3 March in that order, the second replaces the first and the third changes
            // nothing.
            if (!best || *time >= *best) {
                best = time;
                choices.recommended = version.id;
            }
        }
        // The move comes last because the id and the date are read from `version` above.
        choices.versions.push_back(std::move(version));
    }
    return choices;
}

// What the plan holds beyond the selected targets. With a selection to version A2 and a plan of A2
// and B1, only B1 is returned.
std::vector<install_plan::DependencyPreview>
added_dependencies(const std::vector<Version>& plan, const std::vector<Selection>& selections) {
    std::vector<install_plan::DependencyPreview> added;
    for (const auto& version : plan) {
        const bool chosen = std::ranges::any_of(
            selections, [&](const Selection& selection) { return selection.to == version.id; });
        if (!chosen)
            added.push_back(
                {.project_id = version.project_id, .id = version.id, .name = version.name});
    }
    return added;
}

} // namespace orvane_core::mod_updates

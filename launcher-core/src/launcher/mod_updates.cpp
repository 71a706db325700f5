/*
 * Checks an instance's mods for updates, previews a selection and installs it. Checking,
 * previewing and applying each take a fresh inventory of the mods on disk, which identifies files
 * by digest and provider lookup. Previewing and applying then turn the inventory and the user's
 * selections into a plan of versions. Applying recomputes that plan instead of receiving it, so it
 * first confirms that the dependencies the user agreed to still match. Downloads run without the
 * install lock, and a membership stamp taken beforehand shows whether the mods changed in the
 * meantime.
 */
#include "content/curseforge_downloads.hpp"
#include "content/mod_details.hpp"
#include "content/verified_content.hpp"
#include "instances/content_indexing.hpp"
#include "launcher/launcher.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"

#include <algorithm>
#include <set>

namespace orvane_core {

namespace fs = std::filesystem;
using instance_content::Kind;
using mod_updates::Selection;
using modrinth::DownloadedMod;
using modrinth::Version;
using orvane::Error;

namespace {

std::vector<std::string> mod_files(const std::vector<store::ContentEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        if (!entry.is_directory) names.push_back(entry.name);
    return names;
}

} // namespace

// Throws while a mod update transaction of this instance is still pending under the root, so that
// callers do not build on half-applied files.
void Launcher::ensure_mod_update_settled(const orvane::Uuid& id) const {
    if (mod_updates::transaction::pending(root_, id))
        throw Error("Restart the launcher to recover the previous mod update");
}

// CurseForge is passed as a factory, so no client for it exists until the planning code calls it.
// The factory captures this launcher, which must outlive the returned catalogs.
mod_updates::Catalogs Launcher::catalogs(const modrinth::Catalog& modrinth) const {
    return {.modrinth = modrinth, .curseforge = [this]() -> std::unique_ptr<modrinth::Catalog> {
                return std::make_unique<curseforge::CurseForge>(network_);
            }};
}

mod_updates::Inventory Launcher::update_inventory(const model::Instance& instance) {
    auto listing = mod_updates::read_lists(instance);
    // Directories in the mods folder are filtered out, so only plain entries are offered for
    // identification.
    listing.files = mod_files(store_.with(
        [&](const store::Store& store) { return store.content_entries(instance.id, Kind::Mod); }));
    const auto verifier = verification::Cache::open(verification_, root_, false);
    // Both callbacks go through launcher members, file_identities_ for digests and
    // provider_identities_ for lookups, instead of hashing and querying directly here.
    const mod_updates::Identification identification{
        .digest = [this](const fs::path& path) { return file_identities_.digest(path); },
        .lookup =
            [this](const std::vector<std::string>& hashes) {
                return provider_identities_.lookup(root_, modrinth::Modrinth(network_), hashes);
            }};
    return mod_updates::take_inventory(root_, instance, listing, *verifier, identification);
}

std::vector<Version> Launcher::plan_updates(const model::Instance& instance,
                                            const std::vector<mod_updates::Installed>& installed,
                                            const std::vector<Selection>& selections) {
    const modrinth::Modrinth modrinth(network_);
    return mod_updates::plan_updates(instance, installed, selections, catalogs(modrinth));
}

mod_updates::Review Launcher::check_mod_updates(const orvane::Uuid& id) {
    const auto copy = instance(id);
    modrinth::loader(copy);
    const auto inventory = update_inventory(copy);
    const modrinth::Modrinth modrinth(network_);
    return mod_updates::check_updates(copy, inventory, catalogs(modrinth));
}

mod_updates::VersionChoices Launcher::installed_mod_versions(const orvane::Uuid& id,
                                                             const std::string& filename) {
    const auto copy = instance(id);
    modrinth::loader(copy);
    const auto inventory = update_inventory(copy);
    const modrinth::Modrinth modrinth(network_);
    return mod_updates::version_choices(copy, inventory, filename, catalogs(modrinth));
}

// Changes no mods: it reports which dependencies the selection pulls in and which files the user
// has to download by hand.
mod_updates::Preview Launcher::preview_mod_updates(const orvane::Uuid& id,
                                                   const std::vector<Selection>& selected) {
    const auto copy = instance(id);
    const auto inventory = update_inventory(copy);
    const auto plan = plan_updates(copy, inventory.installed, selected);
    std::vector<std::uint64_t> manual;
    for (const auto& version : plan) {
        // A CurseForge version whose first file has an empty URL has to be fetched by hand. The
        // test for an empty file list must come first, because front() on an empty vector is
        // undefined.
        if (mod_updates::from_curseforge(version) && !version.files.empty() &&
            version.files.front().url.empty())
            manual.push_back(curseforge::numeric(version.id));
    }
    mod_updates::Preview preview{.dependencies = mod_updates::added_dependencies(plan, selected),
                                 .manual = {}};
    if (!manual.empty()) {
        const curseforge::CurseForge client(network_);
        preview.manual = client.manual_downloads(client.files(manual), root_);
    }
    return preview;
}

// The result is grouped by provider and not in plan order: a plan of CurseForge A, Modrinth B,
// CurseForge C comes back with B's downloads ahead of those for A and C.
std::vector<DownloadedMod> Launcher::download_updates(const std::vector<Version>& plan) {
    std::vector<Version> from_modrinth;
    std::vector<Version> from_curseforge;
    for (const auto& version : plan)
        (mod_updates::from_curseforge(version) ? from_curseforge : from_modrinth)
            .push_back(version);
    auto downloads = download_content(std::move(from_modrinth), false, Kind::Mod);
    if (!from_curseforge.empty())
        std::ranges::move(download_content(std::move(from_curseforge), true, Kind::Mod),
                          std::back_inserter(downloads));
    return downloads;
}

void Launcher::apply_mod_updates(const orvane::Uuid& id, const std::vector<Selection>& selected,
                                 const std::vector<std::string>& dependencies) {
    with_content_install(id, Kind::Mod, [&] {
        // Checked inside the content install, before any network work is spent on an instance that
        // is in use.
        if (processes_->running(id)) throw Error("Stop Minecraft before updating its mods");
        const auto copy = instance(id);
        // Taken before the inventory, so a file added or removed at any point from here to the
        // locked check below changes the comparison.
        const auto stamp = content_membership_stamp(id, Kind::Mod);
        const auto inventory = update_inventory(copy);
        const auto plan = plan_updates(copy, inventory.installed, selected);
        std::set<std::string> added;
        for (const auto& dependency : mod_updates::added_dependencies(plan, selected))
            added.insert(dependency.id);
        // Sets ignore order and repeats: confirmed b, a, a equals a planned a, b. One extra or one
        // missing id stops the update before anything is downloaded.
        if (added != std::set<std::string>(dependencies.begin(), dependencies.end()))
            throw Error("Required dependencies changed. Review the updates again.");

        const auto downloads = download_updates(plan);
        {
            // Held only for the last check and the file changes, so slow downloads do not block
            // other installs.
            const std::lock_guard guard(install_guard_);
            store_.with([&](const store::Store& store) { store.content_dir(id, Kind::Mod); });
            // The comparison and the apply share one lock scope. Moving the check out of it would
            // let another holder of the lock change the folder in between.
            if (content_membership_stamp(id, Kind::Mod) != stamp)
                throw Error("Instance content changed. Check for updates again.");
            mod_updates::transaction::apply(root_, copy, inventory.installed, selected, downloads);
        }
        remember_updated(copy, selected, downloads);
        try {
            refresh_index_scopes(id, {Kind::Mod});
        } catch (const std::exception&) {
            // The indexer catches up on its next pass.
        }
    });
}

void Launcher::remember_updated(const model::Instance& instance,
                                const std::vector<Selection>& selected,
                                const std::vector<DownloadedMod>& downloads) {
    for (const auto& download : downloads) {
        // A download counts as disabled when a selection that targets its version names a disabled
        // file. Dependencies that no selection targets keep their plain name.
        const bool disabled = std::ranges::any_of(selected, [&](const Selection& selection) {
            return selection.to == download.version.id && selection.filename.ends_with(".disabled");
        });
        // The path must match the name on disk: selecting old.jar.disabled with a download named
        // new.jar gives mods/new.jar.disabled.
        mod_details_.remember_mod(root_,
                                  instance.directory / "mods" /
                                      (download.file.filename + (disabled ? ".disabled" : "")));
    }
    // Saved once after the loop, not once per mod.
    mod_details_.save();
}

} // namespace orvane_core

#include "content/mod_details.hpp"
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
using mod_updates::transaction::Download;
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

void Launcher::ensure_mod_update_settled(const orvane::Uuid& id) const {
    if (mod_updates::transaction::pending(root_, id))
        throw Error("Restart the launcher to recover the previous mod update");
}

mod_updates::Catalogs Launcher::catalogs(const modrinth::Catalog& modrinth) const {
    return {.modrinth = modrinth, .curseforge = [this]() -> std::unique_ptr<modrinth::Catalog> {
                return std::make_unique<curseforge::CurseForge>(network_);
            }};
}

mod_updates::Inventory Launcher::update_inventory(const model::Instance& instance) const {
    const auto files = mod_files(store_.with(
        [&](const store::Store& store) { return store.content_entries(instance.id, Kind::Mod); }));
    const auto verifier = verification::Cache::open(verification_, root_, false);
    const modrinth::Modrinth modrinth(network_);
    const mod_updates::Identification identification{
        .digest = [](const fs::path& path) { return content::digest(path); },
        .lookup =
            [&](const std::vector<std::string>& hashes) {
                return hashes.empty() ? std::map<std::string, Version>{}
                                      : modrinth.versions_for_hashes(hashes);
            }};
    return mod_updates::take_inventory(root_, instance, files, *verifier, identification);
}

mod_updates::Review Launcher::check_mod_updates(const orvane::Uuid& id) const {
    const auto copy = instance(id);
    modrinth::loader(copy);
    const auto inventory = update_inventory(copy);
    const modrinth::Modrinth modrinth(network_);
    return mod_updates::check_updates(copy, inventory, catalogs(modrinth));
}

mod_updates::VersionChoices Launcher::installed_mod_versions(const orvane::Uuid& id,
                                                             const std::string& filename) const {
    const auto copy = instance(id);
    modrinth::loader(copy);
    const auto inventory = update_inventory(copy);
    const modrinth::Modrinth modrinth(network_);
    return mod_updates::version_choices(copy, inventory, filename, catalogs(modrinth));
}

mod_updates::Preview Launcher::preview_mod_updates(const orvane::Uuid& id,
                                                   const std::vector<Selection>& selected,
                                                   const ModUpdateCalls& calls) const {
    const auto copy = instance(id);
    const auto inventory = update_inventory(copy);
    const modrinth::Modrinth modrinth(network_);
    const auto plan =
        mod_updates::plan_updates(copy, inventory.installed, selected, catalogs(modrinth));
    std::vector<std::uint64_t> manual;
    for (const auto& version : plan) {
        if (mod_updates::from_curseforge(version) && !version.files.empty() &&
            version.files.front().url.empty())
            manual.push_back(curseforge::numeric(version.id));
    }
    mod_updates::Preview preview{.dependencies = mod_updates::added_dependencies(plan, selected),
                                 .manual = {}};
    if (!manual.empty() && calls.manual_downloads)
        preview.manual = calls.manual_downloads(network_, manual);
    return preview;
}

std::vector<Download> Launcher::download_updates(const std::vector<Version>& plan,
                                                 const ModUpdateCalls& calls) {
    std::vector<Version> from_modrinth;
    std::vector<Version> from_curseforge;
    for (const auto& version : plan)
        (mod_updates::from_curseforge(version) ? from_curseforge : from_modrinth)
            .push_back(version);
    std::vector<Download> downloads;
    for (const auto& version : from_modrinth) {
        const auto file = modrinth::primary(version, ".jar");
        const auto object =
            update_objects_.fetch(root_, network_, {file.url}, file.hashes.at("sha512"), file.size);
        downloads.push_back({version, file, object});
    }
    if (from_curseforge.empty()) return downloads;
    const curseforge::CurseForge configured(network_); // refuses without an API key
    if (!calls.download_curseforge) throw Error("CurseForge downloads are not available");
    std::ranges::move(calls.download_curseforge(network_, from_curseforge),
                      std::back_inserter(downloads));
    return downloads;
}

void Launcher::apply_mod_updates(const orvane::Uuid& id, const std::vector<Selection>& selected,
                                 const std::vector<std::string>& dependencies,
                                 const ModUpdateCalls& calls) {
    const std::shared_lock storage(storage_lock_);
    std::unique_lock guard(install_guard_);
    if (calls.ensure_pack_idle) calls.ensure_pack_idle(id);
    store_.with([&](const store::Store& store) { store.content_dir(id, Kind::Mod); });
    auto reservation = install_queues_.with([&](auto& queues) {
        auto& queue = queues[id];
        ++queue.reservations;
        return Reservation(*this, id, queue.lock);
    });
    guard.unlock();
    const std::lock_guard turn(reservation.turn());

    if (processes_->running(id)) throw Error("Stop Minecraft before updating its mods");
    const auto copy = instance(id);
    const auto stamp = content_indexing::inventory_stamp(copy, Kind::Mod, root_);
    const auto inventory = update_inventory(copy);
    const modrinth::Modrinth modrinth(network_);
    const auto plan =
        mod_updates::plan_updates(copy, inventory.installed, selected, catalogs(modrinth));
    std::set<std::string> added;
    for (const auto& dependency : mod_updates::added_dependencies(plan, selected))
        added.insert(dependency.id);
    if (added != std::set<std::string>(dependencies.begin(), dependencies.end()))
        throw Error("Required dependencies changed. Review the updates again.");

    const auto downloads = download_updates(plan, calls);
    guard.lock();
    store_.with([&](const store::Store& store) { store.content_dir(id, Kind::Mod); });
    if (content_indexing::inventory_stamp(copy, Kind::Mod, root_) != stamp)
        throw Error("Instance content changed. Check for updates again.");
    mod_updates::transaction::apply(root_, copy, inventory.installed, selected, downloads);
    guard.unlock();

    mod_details::Cache details(root_);
    for (const auto& download : downloads) {
        const bool disabled = std::ranges::any_of(selected, [&](const Selection& selection) {
            return selection.to == download.version.id && selection.filename.ends_with(".disabled");
        });
        details.remember_mod(root_, copy.directory / "mods" /
                                        (download.file.filename + (disabled ? ".disabled" : "")));
    }
    details.save();
}

} // namespace orvane_core

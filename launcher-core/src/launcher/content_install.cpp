// Installing and importing content into an instance: resolution against the reviewed content,
// downloads into the content store, the all-or-nothing commit, and the caches kept current
// afterwards.

#include "content/curseforge_downloads.hpp"
#include "content/pack_resolution.hpp"
#include "content/verified_content.hpp"
#include "launcher/launcher.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_core {

namespace fs = std::filesystem;
using instance_content::Kind;
using modrinth::DownloadedMod;
using modrinth::Version;
using orvane::Error;

namespace {

/// The most projects one install may name as reviewed.
constexpr std::size_t max_reviewed_projects = 8;

/// Runs follow-up work whose failure must not fail an install that is already committed.
template <class Work>
void afterwards(Work&& work) {
    // Errors of type Error alone are swallowed; any other exception still reaches the caller, even
    // though the install is committed by then.
    try {
        std::forward<Work>(work)();
    } catch (const Error&) {
        // The caches catch up on their next use.
    }
}

/// A pack dependency must be of the kind being installed.
void check_pack_kind(bool same_kind) {
    if (!same_kind) throw Error("Dependency has a different content type; install it separately");
}

DownloadedMod download_modrinth_pack(const modrinth::Modrinth& client, content::ContentStore& store,
                                     const fs::path& root, Version version, Kind kind) {
    // A version that lists the "datapack" loader is accepted as a data pack even if its project is
    // of another kind, for example a mod. For every other requested kind, the project's own kind
    // has to match.
    const bool datapack_loader =
        std::ranges::find(version.loaders, "datapack") != version.loaders.end();
    check_pack_kind(client.project_kind(version.project_id) == kind ||
                    (kind == Kind::DataPack && datapack_loader));
    // Filtering is done on a copy, so the primary file is chosen among ZIP files while the
    // returned version keeps its full file list.
    auto zips = version;
    std::erase_if(zips.files,
                  [](const modrinth::Artifact& file) { return !file.filename.ends_with(".zip"); });
    auto file = modrinth::primary(zips, ".zip");
    const auto object =
        store.fetch(root, client.network(), {file.url}, file.hashes.at("sha512"), file.size);
    // Checked after the fetch and before the result is returned, so an archive that fails here
    // never reaches commit_content.
    instance_content::validate_archive(kind, object);
    return {std::move(version), std::move(file), object};
}

DownloadedMod download_curseforge_pack(const curseforge::CurseForge& client,
                                       content::ContentStore& store, const fs::path& root,
                                       Version version, Kind kind) {
    const auto file = client.file(version.id);
    const auto projects = client.content_projects({file.mod_id});
    // The kind is judged by comparing content folders: the project's folder must equal the one
    // used for the requested kind.
    check_pack_kind(projects.at(file.mod_id).folder() == instance_content::folder(kind));
    if (!file.file_name.ends_with(".zip")) throw Error("Selected content is not a ZIP pack");
    const auto object = client.fetch(file, store, root);
    instance_content::validate_archive(kind, object);
    auto& artifact = version.files.at(0);
    // The SHA-512 is computed from the fetched object and stored in the version's own artifact, so
    // the version and the copy returned beside it carry the same hash.
    artifact.hashes.insert_or_assign("sha512", content::digest(object));
    // artifact refers into version.files, so it has to be copied before version is moved from.
    auto copy = artifact;
    return {std::move(version), std::move(copy), object};
}

} // namespace

// Runs the whole install inside with_content_install: check the reviewed projects, resolve
// versions, download them, commit, then refresh caches. Everything up to the commit may throw and
// end the install; the steps after it go through afterwards. Returns the value commit_content
// reports.
std::size_t Launcher::install_checked_content(const orvane::Uuid& id, const std::string& version,
                                              bool curseforge, Kind kind,
                                              const std::vector<std::string>& projects) {
    if (projects.size() > max_reviewed_projects) throw Error("Invalid project selection");
    return with_content_install(id, kind, [&] {
        const auto target = instance(id);
        std::optional<std::string> stamp;
        if (!projects.empty()) {
            // The stamp must come before the membership check. A file added between the two then
            // shows up as a changed stamp at commit, whereas a stamp taken after the check would
            // already include that file and hide it.
            stamp = content_membership_stamp(id, kind);
            if (check_project_membership(id, kind, projects))
                throw Error(fmt::format("This project is already installed in {}.", target.name));
        }
        auto versions = resolve_install(target, version, curseforge, kind);
        const auto downloads = download_content(std::move(versions), curseforge, kind);
        const auto placed = commit_content(target, downloads, version, kind, stamp);
        if (kind == Kind::Mod) remember_installed(target, downloads, kind);
        afterwards([&] { refresh_index_scopes(id, {kind}); });
        return placed;
    });
}

// With no reviewed projects, the membership check is skipped and no stamp is taken, so
// commit_content has nothing to compare.
std::size_t Launcher::modrinth_install(const orvane::Uuid& id, const std::string& version) {
    return install_checked_content(id, version, false, Kind::Mod, {});
}

std::size_t Launcher::curseforge_install(const orvane::Uuid& id, const std::string& version) {
    return install_checked_content(id, version, true, Kind::Mod, {});
}

// Mods are handed to the provider as one batch. For packs the first failure throws, so the caller
// gets either every download or none.
std::vector<DownloadedMod> Launcher::download_content(std::vector<Version> versions,
                                                      bool curseforge, Kind kind) {
    if (kind == Kind::Mod) {
        if (curseforge) {
            return curseforge::CurseForge(network_).download_mods(content_store_, root_,
                                                                  std::move(versions));
        }
        return modrinth::download_mods(modrinth::Modrinth(network_), content_store_, root_,
                                       std::move(versions));
    }
    // Packs come one after the other: few, and each checked as an archive of its kind.
    std::vector<DownloadedMod> downloads;
    if (curseforge) {
        const curseforge::CurseForge client(network_);
        for (auto& version : versions)
            downloads.push_back(
                download_curseforge_pack(client, content_store_, root_, std::move(version), kind));
    } else {
        const modrinth::Modrinth client(network_);
        for (auto& version : versions)
            downloads.push_back(
                download_modrinth_pack(client, content_store_, root_, std::move(version), kind));
    }
    return downloads;
}

std::size_t Launcher::commit_content(const model::Instance& instance,
                                     const std::vector<DownloadedMod>& downloads,
                                     const std::string& version, Kind kind,
                                     const std::optional<std::string>& stamp) {
    // Held from the stamp comparison through the commit, so another commit_content call cannot
    // place files between the two.
    const std::lock_guard guard(install_guard_);
    store_.with([&](const store::Store& store) { store.content_dir(instance.id, kind); });
    // An empty stamp means no projects were reviewed, and the comparison is skipped. Otherwise any
    // change since the stamp was taken, including during the downloads, stops the install before
    // files are committed.
    if (stamp && content_membership_stamp(instance.id, kind) != *stamp)
        throw Error("Instance content changed during installation. Try again.");
    return modrinth::commit_verified_content(instance, root_, downloads, kind, version,
                                             verification_);
}

void Launcher::remember_installed(const model::Instance& instance,
                                  const std::vector<DownloadedMod>& downloads, Kind kind) {
    const auto folder = instance.directory / instance_content::folder(kind);
    // Each file gets its own afterwards call, so one that cannot be read does not keep the others
    // from being remembered or the details from being saved.
    for (const auto& download : downloads)
        afterwards([&] { mod_details_.remember_mod(root_, folder / download.file.filename); });
    afterwards([&] { mod_details_.save(); });
}

void Launcher::import_content(const orvane::Uuid& id, Kind kind, const fs::path& path) {
    with_content_install(id, kind, [&] {
        // The import and the read of the instance share one store access, and the instance is
        // returned as a copy for use after that access ends.
        const auto target = store_.with([&](store::Store& store) {
            store.import_content(id, kind, path);
            return store.get(id);
        });
        // A path ending in a separator has no file name, so there would be no single mod file to
        // look up under "mods"; the index refresh below still runs.
        if (kind == Kind::Mod && path.has_filename()) {
            afterwards([&] {
                mod_details_.remember_mod(root_, target.directory / "mods" / path.filename());
            });
            afterwards([&] { mod_details_.save(); });
        }
        afterwards([&] { refresh_index_scopes(id, {kind}); });
    });
}

void Launcher::import_curseforge_download(const std::string& version, const fs::path& path) {
    // Shared mode lets this run beside other shared holders such as content_requirements, but not
    // beside finish_mod_removal.
    const std::shared_lock storage(storage_lock_);
    curseforge::CurseForge(network_).import_download(root_, version, path);
}

void Launcher::finish_mod_removal(const orvane::Uuid& id, const orvane::Uuid& batch) {
    // Exclusive mode waits until all shared holders have finished and keeps new ones out while the
    // removal is completed. The storage lock is taken before the store is accessed.
    const std::unique_lock storage(storage_lock_);
    store_.with([&](store::Store& store) { store.finish_mod_removal(id, batch); });
}

// ---- Resolution ----

std::vector<Version> Launcher::resolve_install(const model::Instance& instance,
                                               const std::string& version, bool curseforge,
                                               Kind kind) {
    // Resolution goes through install_plans_, and the callback does the actual resolving. Both the
    // preview in content_install_plan and the install itself come through here with the same
    // arguments.
    return install_plan::review(
        install_plans_, instance, kind, curseforge, root_, version,
        [&](install_plan::Reviewed& slot) -> std::vector<Version> {
            if (kind != Kind::Mod) {
                if (curseforge) {
                    return instance_content::resolve(curseforge::CurseForge(network_), instance,
                                                     version, kind);
                }
                return instance_content::resolve(modrinth::Modrinth(network_), instance, version,
                                                 kind);
            }
            const auto loader = modrinth::loader(instance);
            // Reading the installed mods means verifying files, so the result is kept in the slot
            // and reused when the callback runs again with the same slot. Packs return earlier and
            // never fill it.
            if (!slot.installed) slot.installed.emplace(installed_mods(instance, curseforge));
            if (curseforge) {
                return slot.installed->additions(curseforge::CurseForge(network_), version,
                                                 instance.game_version, loader);
            }
            return slot.installed->additions(modrinth::Modrinth(network_), version,
                                             instance.game_version, loader);
        });
}

// Lists the versions already installed, which resolve_install uses to work out what a new mod
// adds. Verified records come first; for Modrinth, they are then passed on with lookups by digest
// and by hash to identify files.
std::vector<Version> Launcher::installed_mods(const model::Instance& instance, bool curseforge) {
    std::vector<modrinth::InstalledMod> records;
    {
        const auto verification = verification::Cache::open(verification_, root_, false);
        try {
            records = modrinth::verified_active_records(instance, root_, *verification);
        } catch (const Error&) {
            // Saves what was verified before the failure. A save error is swallowed here so that
            // the original error is the one rethrown; on the success path below, a save error does
            // propagate.
            afterwards([&] { verification->save(); });
            throw;
        }
        verification->save();
    }
    if (curseforge) {
        std::vector<Version> versions;
        for (auto& record : records) {
            // CurseForge versions are told apart by their id prefix: "cf:123" is kept, while an id
            // without "cf:" is dropped.
            if (record.version.id.starts_with("cf:")) versions.push_back(std::move(record.version));
        }
        return versions;
    }
    // The handle from the first pass went out of scope with its block, so the cache is opened a
    // second time here.
    const auto verification = verification::Cache::open(verification_, root_, false);
    return modrinth::identify_with_records(
        instance, root_, std::move(records), *verification,
        [this](const fs::path& path) { return file_identities_.digest(path); },
        [this](const std::vector<std::string>& hashes) {
            return indexed_versions_for_hashes(hashes);
        });
}

std::vector<install_plan::DependencyPreview>
Launcher::content_install_plan(const orvane::Uuid& id, const std::string& version, bool curseforge,
                               Kind kind) {
    const auto target = instance(id);
    std::vector<install_plan::DependencyPreview> preview;
    for (const auto& resolved : resolve_install(target, version, curseforge, kind)) {
        // The requested version is left out, so just its dependencies remain: asking for A and
        // resolving to A, B and C previews B and C.
        if (resolved.id == version) continue;
        preview.push_back({resolved.project_id, resolved.id, resolved.name});
    }
    return preview;
}

std::vector<curseforge::ManualDownload>
Launcher::content_requirements(const orvane::Uuid& id, const std::string& version, Kind kind) {
    // Held until the function returns, so finish_mod_removal cannot run while versions are
    // resolved and root_ is examined for manual downloads.
    const std::shared_lock storage(storage_lock_);
    const auto target = instance(id);
    const curseforge::CurseForge client(network_);
    std::vector<curseforge::File> files;
    // Resolves with the CurseForge flag set and without skipping the requested version, so that
    // file is considered along with its dependencies.
    for (const auto& resolved : resolve_install(target, version, true, kind))
        files.push_back(client.file(resolved.id));
    return client.manual_downloads(files, root_);
}

} // namespace orvane_core

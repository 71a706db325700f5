/*
 * Installs, updates and previews modpacks from Modrinth, CurseForge or a local archive. Installs
 * pass through install_from_source, which stages the pack in a separate folder and then commits it
 * as a new instance or applies it to an existing one. The direct entry points call it with a new
 * random id, while run_pending_pack wraps it in a journal entry, progress checkpoints and a pause
 * control kept in pack_runs_. Locks are taken in the order storage_lock_, install_guard_,
 * pack_journals_. Network work is done while staging, before install_guard_ is taken for the
 * commit.
 */
#include "content/curseforge_downloads.hpp"
#include "content/linking.hpp"
#include "content/mod_details.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "launcher/launcher.hpp"
#include "model/settings.hpp"
#include "packs/launch_files.hpp"
#include "packs/manual_files.hpp"
#include "packs/pack_update.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

namespace orvane_core {

namespace fs = std::filesystem;
using model::Instance;
using orvane::Error;
using pack_install::Install;
using pack_install::Phase;

namespace {

using namespace std::chrono_literals;

/// A checkpoint is written at most this often while the verified bytes still move.
constexpr auto checkpoint_interval = 2s;

/// A progress record of a run that can be resumed from its verified bytes: one that carries no
/// earlier checkpoint of its own and knows its totals.
bool checkpointable(const pack_install::Progress& record) {
    return !record.resume_checkpoint && record.total && record.total_bytes;
}

/// Keeps the journal's resume checkpoint of one install close to its verified bytes: written
/// when they moved, at most every `checkpoint_interval` until the last byte is verified.
class CheckpointWriter {
public:
    // The id names the journal entry to update, so the entry has to be saved before the first
    // record arrives.
    CheckpointWriter(fs::path root, orvane::Uuid id) : root_(std::move(root)), id_(id) {}

    // The whole decision runs inside the guarded value, so concurrent records cannot both see the
    // old time and write twice.
    void record(const pack_install::Progress& record) {
        if (!checkpointable(record)) return;
        last_.with([&](std::optional<Written>& last) {
            const auto now = std::chrono::steady_clock::now();
            // With 10 of 100 bytes written at 0s, a record of 20 at 1s is skipped and one of 30 at
            // 2s is written. A record of 100 is written at once, whatever the time, but a second
            // record of 100 is skipped because the bytes did not move.
            if (last && (last->bytes == record.verified_bytes ||
                         (record.verified_bytes != *record.total_bytes &&
                          now - last->at < checkpoint_interval))) {
                return;
            }
            try {
                pack_journal::checkpoint(root_, id_, record.verified_bytes, *record.total_bytes);
                // Set only after the write succeeded, so a failed write does not start a new
                // waiting interval.
                last = Written{record.verified_bytes, now};
            } catch (const std::exception&) {
                // The next record tries again; a resume only shows less progress.
            }
        });
    }

private:
    // What the last successful checkpoint held and when it was made. The steady clock keeps the
    // interval right when the system time is changed.
    struct Written {
        std::uint64_t bytes = 0;
        std::chrono::steady_clock::time_point at;
    };
    fs::path root_;
    orvane::Uuid id_;
    // Empty until the first write, which is why the first checkpointable record is written without
    // waiting.
    orvane::Guarded<std::optional<Written>> last_;
};

/// Passes a record to the page; a page that went away does not stop the install.
void tell_page(const pack_install::Sink& progress, const pack_install::Progress& record) {
    try {
        if (progress) progress(record);
    } catch (const std::exception&) {
    }
}

/// Deletes the journal of an installed pack; one left behind is settled at the next start.
void forget_journal(const fs::path& root, const orvane::Uuid& id) {
    try {
        pack_journal::remove(root, id);
    } catch (const std::exception&) {
    }
}

/// Where a paused run stopped, with the checkpoint that its resume starts from written.
pack_install::PausedAt paused_at(const fs::path& root, const orvane::Uuid& id,
                                 const Install& install,
                                 const std::optional<pack_journal::Checkpoint>& earlier) {
    const auto snapshot =
        pack_install::Progress::with_resume_checkpoint(install.paused_snapshot(), earlier);
    // Without known totals, or while the snapshot still carries the earlier checkpoint, nothing is
    // written and the checkpoint already in the journal stays.
    if (checkpointable(snapshot)) {
        pack_journal::checkpoint(root, id, snapshot.verified_bytes, *snapshot.total_bytes);
    }
    return {snapshot};
}

std::string extension_of(const fs::path& path) {
    const auto extension = path.extension().native();
    return extension.empty() ? std::string() : extension.substr(1);
}

} // namespace

mod_cache::CurseForgeLookup Launcher::curseforge_lookup(const net::Network& network) const {
    // The network is captured by value, so the lookup does not depend on the caller's reference.
    // It does capture this launcher, which must outlive it.
    return [this, network](std::uint64_t id) {
        const auto client = std::make_shared<curseforge::CurseForge>(network);
        const auto file = client->file(std::to_string(id));
        // Runs before any field is handed on, so a file that fails validation never reaches the
        // cache code.
        file.validate();
        return mod_cache::CurseForgeFile{
            .project = file.mod_id,
            .file = file.id,
            .sha1 = std::string(file.sha1()),
            .length = file.file_length,
            .open = [client, file](const orvane::http::Receiver& receiver) {
                // The shared client is captured here, which keeps it alive for as long as the
                // returned file can still be opened.
                client->open_download(file, receiver);
            }};
    };
}

// ---- Direct entry points ----

Instance Launcher::import_pack(const fs::path& path, const modpack::OptionalFiles& optional) {
    // The run gets a new id and is not entered in pack_runs_, so pause_pack cannot find it and no
    // journal request is saved for it.
    auto install = Install::create(orvane::random_uuid(), {});
    return install_pack(pack_install::LocalSource{path}, optional, *install);
}

Instance Launcher::modrinth_pack(const std::string& version,
                                 const modpack::OptionalFiles& optional) {
    auto install = Install::create(orvane::random_uuid(), {});
    return install_pack(pack_install::ModrinthSource{version}, optional, *install);
}

Instance Launcher::curseforge_pack(const std::string& file,
                                   const modpack::OptionalFiles& optional) {
    auto install = Install::create(orvane::random_uuid(), {});
    return install_pack(pack_install::CurseForgeSource{file}, optional, *install);
}

Instance Launcher::install_pack(const pack_install::Source& source,
                                const modpack::OptionalFiles& optional, Install& install) {
    // Passes false for update, so this path creates a new instance and rejects an id that is
    // already in the library.
    return install_from_source(source, optional, install, {}, false);
}

// ---- The install road ----

Instance Launcher::install_from_source(const pack_install::Source& source,
                                       const modpack::OptionalFiles& optional, Install& install,
                                       const curseforge_pack::ManualMode& manual, bool update) {
    // Shared, so several installs and previews can run side by side, while a holder of the
    // exclusive lock waits for them to finish. It is kept through staging and commit.
    const std::shared_lock storage(storage_lock_);
    if (!update) {
        const auto instances = list();
        if (std::ranges::find(instances, install.id(), &Instance::id) != instances.end()) {
            throw Error("Instance already exists");
        }
    }
    install.check_pause();
    auto staged = stage_source(source, optional, install, manual);
    // Marks the boundary between staging, which has pause checks, and the commit, which has none
    // in this function.
    install.begin_commit();
    // Moved out first because the staged pack itself is moved into the commit below, and the
    // receipts are still needed after it.
    auto receipts = std::move(staged.receipts);
    Instance instance;
    if (update) {
        // Locked here only for the update branch. commit_pack takes the same lock itself, so
        // holding it around both branches would lock it twice.
        const std::lock_guard guard(install_guard_);
        instance = pack_update::apply(store_, root_, std::move(staged));
    } else {
        instance = commit_pack(std::move(staged));
    }
    // Has to follow the commit, since it needs the final instance directory and not the staging
    // folder.
    verification::InstalledReceipts::publish(std::move(receipts), instance.directory, root_,
                                             verification_, content::check_mod_path);
    try {
        mod_details_.remember_pack(root_, instance);
    } catch (const std::exception&) {
        // The details are read again when the instance's content is listed.
    }
    // Unlike the detail cache above, a failure here is passed on to the caller, although the
    // instance is already committed.
    refresh_instance_index(instance.id);
    return instance;
}

modpack::StagedPack Launcher::stage_source(const pack_install::Source& source,
                                           const modpack::OptionalFiles& optional, Install& install,
                                           const curseforge_pack::ManualMode& manual) {
    if (const auto* modrinth = std::get_if<pack_install::ModrinthSource>(&source)) {
        return stage_modrinth(modrinth->version, optional, install);
    }
    if (const auto* curseforge = std::get_if<pack_install::CurseForgeSource>(&source)) {
        return stage_curseforge(curseforge->file, optional, install, manual);
    }
    // The two provider sources have returned by now, so the remaining alternative is the local
    // one.
    const auto& path = std::get<pack_install::LocalSource>(source).path;
    install.check_pause();
    install.stage(Phase::resolving, "Reading pack manifest");
    const auto extension = extension_of(path);
    // The match is exact and case sensitive: an archive ending in .ZIP falls through to the error
    // at the end.
    if (orvane::is_utf8(extension) && extension == "zip") {
        const curseforge::CurseForge client(network_);
        install.check_pause();
        return stage_curseforge_archive(client, path, optional, install, manual);
    }
    if (orvane::is_utf8(extension) && extension == "mrpack") {
        return modpack::stage(network_, content_store_, root_, path, optional, install);
    }
    throw Error("Choose a .mrpack or CurseForge .zip archive");
}

// Fetches the release's .mrpack archive, stages it like a local one and then records the
// provider's ids, which the archive alone does not supply here.
modpack::StagedPack Launcher::stage_modrinth(const std::string& version_id,
                                             const modpack::OptionalFiles& optional,
                                             Install& install) {
    const modrinth::Modrinth client(network_);
    const auto version = client.version(version_id);
    const auto file = modrinth::primary(version, ".mrpack");
    install.check_pause();
    install.start_phase("Fetching pack archive", std::nullopt, file.size);
    const auto archive = modpack::fetch_archive(network_, content_store_, root_, file,
                                                install.file_progress(std::string(), std::nullopt));
    install.archive_ready(file.size);
    install.check_pause();
    install.stage(Phase::resolving, "Reading pack manifest");
    auto staged = modpack::stage(network_, content_store_, root_, archive, optional, install);
    install.check_pause();
    install.stage(Phase::finalizing, "Finalizing instance");
    // The binding is a reference, so the assignments change the staged instance itself. A staged
    // instance without pack data is left as it is.
    if (auto& pack = staged.instance.pack) {
        pack->project_id = version.project_id;
        pack->release_id = version.id;
        pack->provider = "modrinth";
        pack->version = version.version_number;
    }
    // The icon is optional: a failed request clears it and the install goes on.
    try {
        staged.instance.icon_url = client.project_icon(version.project_id);
    } catch (const std::exception&) {
        staged.instance.icon_url.reset();
    }
    return staged;
}

modpack::StagedPack Launcher::stage_curseforge(const std::string& file_id,
                                               const modpack::OptionalFiles& optional,
                                               Install& install,
                                               const curseforge_pack::ManualMode& manual) {
    const curseforge::CurseForge client(network_);
    const auto file = client.file(file_id);
    // Checked by name before the download starts, so a file that is not a pack costs no transfer.
    if (!file.file_name.ends_with(".zip")) throw Error("CurseForge modpack is not a ZIP archive");
    install.check_pause();
    install.start_phase("Fetching pack archive", std::nullopt, file.file_length);
    file.validate();
    // The pack archive itself may be one the user has to download, so it goes through the manual
    // step before the fetch below. run_pending_pack is the caller here that switches this mode on.
    if (manual.on) {
        const auto mod = client.content_projects({file.mod_id});
        auto pending = manual_files::Pending::prepare(root_, {file}, mod);
        std::move(pending).alongside(root_, manual.downloads, install, [] {});
    }
    const auto archive = client.fetch_with_progress(
        file, content_store_, root_, install.file_progress(std::string(), std::nullopt));
    install.archive_ready(file.file_length);
    install.check_pause();
    auto staged = stage_curseforge_archive(client, archive, optional, install, manual);
    install.check_pause();
    install.stage(Phase::finalizing, "Finalizing instance");
    if (auto& pack = staged.instance.pack) {
        // The prefix marks ids as CurseForge ones: project 123 is stored as cf:123. Modrinth ids
        // are stored without a prefix.
        pack->project_id = fmt::format("cf:{}", file.mod_id);
        pack->release_id = fmt::format("cf:{}", file.id);
        pack->provider = "curseforge";
        // A version already set during staging wins, and the file's display name only fills a gap.
        // stage_modrinth overwrites the version instead.
        if (!pack->version) pack->version = file.display_name;
    }
    try {
        staged.instance.icon_url = client.project_icon(std::to_string(file.mod_id));
    } catch (const std::exception&) {
        staged.instance.icon_url.reset();
    }
    return staged;
}

// Shared by local .zip archives and downloaded packs. It plans first, then stages, and the plan is
// moved into the staging step.
modpack::StagedPack Launcher::stage_curseforge_archive(const curseforge::CurseForge& client,
                                                       const fs::path& archive,
                                                       const modpack::OptionalFiles& optional,
                                                       Install& install,
                                                       const curseforge_pack::ManualMode& manual) {
    install.stage(Phase::resolving, "Resolving pack files");
    auto plan = curseforge_pack::plan(client, archive, optional);
    return curseforge_pack::stage_plan(client, content_store_, root_, std::move(plan), optional,
                                       install, manual);
}

// Turns a staged folder into a library instance. The order is what makes it recoverable: sync the
// files, journal the commit, rename the folder, sync its parent, then save the library entry.
Instance Launcher::commit_pack(modpack::StagedPack staged) {
    const std::lock_guard guard(install_guard_);
    auto& instance = staged.instance;
    // Applied before the memory recommendation, so that the pack can raise the limit taken from
    // the settings.
    settings::Settings::load(root_).apply(instance);
    instance.recommended_memory_mb = staged.recommended_memory;
    // The recommendation only raises the limit: with 4096 set, a pack asking for 6144 gives 6144,
    // and one asking for 2048 leaves 4096.
    if (staged.recommended_memory && *staged.recommended_memory > instance.memory_max_mb) {
        instance.memory_max_mb = *staged.recommended_memory;
    }
    // Must stay outside the cleanup below, which deletes the destination. Here the folder belongs
    // to something else and has to survive.
    if (store::entry_exists(instance.directory)) throw Error("Pack destination already exists");
    // Puts the contents on disk before the rename, so the final name does not appear ahead of its
    // files after a crash.
    store::sync_tree(staged.folder.path());
    return store_.with([&](store::Store& store) {
        // The name is picked and saved within one store access, so another pack cannot claim it in
        // between. It is set before the journal call, which therefore sees the final name.
        instance.name = store.unique_pack_name(instance.name);
        pack_journal::before_commit(root_, instance);
        fs::rename(staged.folder.path(), instance.directory);
        // The folder now lives at the instance directory, so the staging owner lets go of it. From
        // here on the catch block below does the cleanup.
        staged.folder.release();
        try {
            // The library may only name a folder whose rename is on disk.
            store::sync_folder(instance.directory.parent_path());
            return store.save(instance, true);
        } catch (...) {
            // Using an error code keeps a failed deletion from replacing the original exception,
            // which is thrown again afterwards.
            std::error_code ignored;
            fs::remove_all(instance.directory, ignored);
            throw;
        }
    });
}

// ---- The journaled road ----

Instance Launcher::updatable_instance(const orvane::Uuid& id) {
    if (processes_->running(id) || installs_queued(id)) {
        throw Error("Stop the instance and finish its downloads before changing pack versions");
    }
    auto instance = this->instance(id);
    if (!instance.pack) throw Error("Instance is not linked to a modpack");
    // Only packs with a named provider need a project id. One without a provider, such as a local
    // import, passes this check.
    if (instance.pack->provider && !instance.pack->project_id) {
        throw Error("This instance has no saved provider project. Unlink it or install a fresh "
                    "copy of the pack.");
    }
    std::error_code error;
    const auto list = store::lexical_join(instance.directory, modpack::pack_files_name);
    // symlink_status does not follow links, so a symbolic link in place of the list is refused. A
    // missing file is reported the same way, without a filesystem exception.
    if (!fs::is_regular_file(fs::symlink_status(list, error))) {
        throw Error("The installed pack file list is missing. Unlink the instance or install a "
                    "fresh copy of the pack.");
    }
    return instance;
}

// Runs a journaled install or update to one of three ends: installed, paused with a snapshot, or
// the failure thrown again. Calling it again for the same id picks up the checkpoint stored in the
// journal.
pack_install::Outcome Launcher::run_pending_pack(const pack_journal::Request& request,
                                                 const std::optional<fs::path>& downloads,
                                                 const pack_install::Sink& progress) {
    const auto& id = request.id;
    auto control = std::make_shared<pack_install::Control>();
    std::optional<fs::path> staging_root;
    std::optional<pack_journal::Checkpoint> earlier;
    {
        // These locks cover only the checks and the registration. The scope has to end before
        // install_from_source, which takes storage_lock_ and install_guard_ again.
        const std::shared_lock storage(storage_lock_);
        const std::lock_guard guard(install_guard_);
        pack_journal::ensure_settled(root_, id);
        if (request.update) {
            const auto parent = updatable_instance(id).directory.parent_path();
            // An update stages under the directory that holds the instance. A new install, or a
            // directory without a parent, leaves the root unset.
            if (!parent.empty()) staging_root = parent;
        } else {
            const auto instances = list();
            if (std::ranges::find(instances, id, &Instance::id) != instances.end()) {
                throw Error("Instance already exists");
            }
        }
        // Held from the running check to the registration, so two calls for one id cannot both
        // pass, and dismiss_pack cannot delete the journal in between.
        const std::lock_guard journals(pack_journals_);
        if (pack_running(id)) throw Error("Pack installation is already running");
        pack_journal::save(root_, request);
        // Read before the run is registered, so an exception here does not leave an entry in
        // pack_runs_ that would block later attempts.
        earlier = pack_journal::read_checkpoint(root_, id);
        // The map shares ownership of the control with this function, so a pause request can reach
        // it from another thread while the install runs.
        pack_runs_.with([&](auto& runs) { runs.emplace(id, control); });
    }

    CheckpointWriter checkpoints(root_, id);
    const auto sink = [&](const pack_install::Progress& emitted) {
        // Combines each record with the checkpoint of the previous run, so a resumed install can
        // show where it left off. Records that still carry it are not checkpointed again.
        const auto record = pack_install::Progress::with_resume_checkpoint(emitted, earlier);
        checkpoints.record(record);
        tell_page(progress, record);
    };
    const auto install = Install::controlled(id, sink, control);
    install->staging_root = staging_root;
    install->stage(Phase::resolving, "Resolving pack version");

    std::optional<Instance> installed;
    std::exception_ptr failure;
    try {
        installed =
            install_from_source(request.source, {true}, *install,
                                {.on = true, .downloads = downloads}, request.update.has_value());
    } catch (...) {
        // Kept instead of thrown at once, because the run must be unregistered first and a pause
        // also arrives here as an exception.
        failure = std::current_exception();
    }
    // Journal removal and unregistering happen under one lock, so dismiss_pack and a new run see
    // either both or neither.
    const std::lock_guard journals(pack_journals_);
    // A paused or failed run keeps its journal, which is what a later resume or dismissal works
    // from.
    if (installed) forget_journal(root_, id);
    pack_runs_.with([&](auto& runs) { runs.erase(id); });
    // A requested pause takes precedence: the exception that ended the run is dropped and the
    // snapshot is returned instead.
    if (!control->paused()) {
        if (failure) std::rethrow_exception(failure);
        return pack_install::Installed{*installed};
    }
    return paused_at(root_, id, *install, earlier);
}

bool Launcher::pack_running(const orvane::Uuid& id) {
    return pack_runs_.with([&](const auto& runs) { return runs.contains(id); });
}

// Returns false when no run is registered for the id or when its control does not accept the
// request. It does not wait for the run to stop.
bool Launcher::pause_pack(const orvane::Uuid& id) {
    return pack_runs_.with([&](auto& runs) {
        const auto found = runs.find(id);
        return found != runs.end() && found->second->request_pause();
    });
}

// Only sends the requests; each run stops at its own next pause check, so runs may still be
// registered when this returns.
void Launcher::pause_pack_installs() {
    pack_runs_.with([](auto& runs) {
        for (const auto& [id, control] : runs) control->request_pause();
    });
}

// The lock spans the check and the removal, so run_pending_pack cannot register a run whose
// journal is then deleted.
void Launcher::dismiss_pack(const orvane::Uuid& id) {
    const std::lock_guard journals(pack_journals_);
    if (pack_running(id)) throw Error("Wait for the pack installation to finish");
    pack_journal::ensure_settled(root_, id);
    pack_journal::remove(root_, id);
}

void Launcher::ensure_pack_idle(const orvane::Uuid& id) {
    pack_journal::ensure_settled(root_, id);
    if (pack_running(id)) throw Error("Wait for the modpack installation to finish");
}

// ---- Previews ----

PackPreview Launcher::preview_pack(const std::optional<std::string>& version,
                                   const std::optional<fs::path>& path, bool curseforge) {
    const std::shared_lock storage(storage_lock_);
    const auto choose = [] {
        return Error("Choose a pack version or a .mrpack or CurseForge .zip archive");
    };
    // Exactly one of version and path must be given: both or neither is an error.
    if (version.has_value() == path.has_value()) throw choose();
    if (version && curseforge) {
        const curseforge::CurseForge client(network_);
        const auto file = client.file(*version);
        // When the pack archive itself must be downloaded by hand, the optional files cannot be
        // read yet. The result then lists only the missing file, and the preview has to be asked
        // for again once it is there.
        if (auto missing = client.manual_downloads({file}, root_); !missing.empty())
            return {.files = {}, .missing = std::move(missing)};
        const auto archive = client.fetch(file, content_store_, root_);
        return {.files = curseforge_pack::optional_files(client, archive), .missing = {}};
    }
    if (version) {
        const modrinth::Modrinth client(network_);
        const auto file = modrinth::primary(client.version(*version), ".mrpack");
        const auto archive =
            modpack::fetch_archive(network_, content_store_, root_, file, [](std::uint64_t) {});
        return {.files = modpack::optional_files(archive), .missing = {}};
    }
    // For a local path the extension decides the format and the curseforge flag is not looked at.
    const auto extension = extension_of(*path);
    if (extension == "mrpack") return {.files = modpack::optional_files(*path), .missing = {}};
    if (extension == "zip") {
        const curseforge::CurseForge client(network_);
        return {.files = curseforge_pack::optional_files(client, *path), .missing = {}};
    }
    throw choose();
}

// Lists the files the user has to download by hand. The arguments are tried in order: a local
// archive first, then content for the instance id, then a pack version.
std::vector<curseforge::ManualDownload> Launcher::curseforge_requirements(
    const std::optional<std::string>& version, const std::optional<orvane::Uuid>& id,
    const std::optional<fs::path>& path, const modpack::OptionalFiles& optional) {
    const std::shared_lock storage(storage_lock_);
    const curseforge::CurseForge client(network_);
    // Plans the archive as an install would, with the same optional choices, and checks each
    // planned file. The files are moved out, since the plan is discarded afterwards.
    const auto planned = [&](const fs::path& archive) {
        auto plan = curseforge_pack::plan(client, archive, optional);
        std::vector<curseforge::File> files;
        for (auto& [target, file] : plan.files) files.push_back(std::move(file));
        return client.manual_downloads(files, root_);
    };
    if (path) return planned(*path);
    if (id) {
        const auto instance = this->instance(*id);
        if (!version) throw Error("Missing file ID");
        // Includes what the version pulls in and not just the version itself, so a dependency that
        // needs a manual download is listed too.
        const auto added = resolve_install(instance, *version, true, instance_content::Kind::Mod);
        std::vector<std::uint64_t> ids;
        for (const auto& resolved : added) ids.push_back(curseforge::numeric(resolved.id));
        return client.manual_downloads(client.files(ids), root_);
    }
    if (!version) throw Error("Missing file ID");
    const auto file = client.file(*version);
    // The pack archive comes first: while it is missing its contents cannot be planned, so it is
    // reported alone. A later call, with the archive available, goes on to the files inside it.
    if (auto missing = client.manual_downloads({file}, root_); !missing.empty()) return missing;
    return planned(client.fetch(file, content_store_, root_));
}

} // namespace orvane_core

/*
 * Keeps the content index in step with the files in the instance folders and answers project
 * queries from it. A refresh stamps a kind, scans its files, stamps it again and then replaces the
 * stored rows; files left without a project are afterwards looked up by hash. The index's scope
 * lock is held for a whole refresh of an instance, while the store mutex is taken for short reads
 * so that hashing does not block the store. Background passes and refreshes after a change drop
 * their errors, because a kind whose stored stamps are out of date is found again on a later pass.
 */
#include "instances/content_indexing.hpp"

#include "content/install_plan.hpp"
#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "files/paths.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"

#include <algorithm>
#include <set>

namespace orvane_core::content_indexing {

namespace fs = std::filesystem;
using content_index::File;
using instance_content::Kind;
using orvane::Error;

namespace {

constexpr std::size_t identification_chunk = 100;
constexpr std::size_t max_projects = 8;
constexpr std::size_t max_identity_files = 32;

// Returns a copy, and the store mutex is released with the return statement; the record may
// therefore be outdated by the time the caller uses it.
model::Instance instance_of(Services& services, const orvane::Uuid& id) {
    return services.store.lock()->get(id);
}

void check_selection(const std::vector<std::string>& projects) {
    if (projects.empty() || projects.size() > max_projects)
        throw Error("Invalid project selection");
}

/// The instance and the entries of its kind folder, read under the store mutex; no entries
/// when the folder does not exist (a listing would create it).
std::pair<model::Instance, std::vector<store::ContentEntry>>
existing_entries(Services& services, const orvane::Uuid& id, Kind kind) {
    // One lock spans both reads, so the record and the entries describe the same moment.
    auto store = services.store.lock();
    auto instance = store->get(id);
    const auto folder = store::safe_join(instance.directory, instance_content::folder(kind));
    std::error_code code;
    const auto exists = fs::exists(fs::status(folder, code));
    // A missing folder may be reported through the code and is fine. Other failures must be
    // raised: taken for an empty folder, an unreadable one would make a refresh store the kind as
    // having no files.
    if (code && !orvane::is_not_found(code)) throw orvane::system_error(code);
    if (!exists) return {std::move(instance), {}};
    return {std::move(instance), store->content_entries(id, kind)};
}

// Takes the digest from the managed entry without reading the file, so the caller must first have
// confirmed it or know that there is no content to read.
File recorded_identity(const std::string& name, const modpack::SharedFile& managed) {
    return {name, managed.sha512,
            managed.version ? std::optional(managed.version->project_id) : std::nullopt};
}

/// The file's identity: its managed digest and project while the file still has that digest,
/// otherwise the digest of its content. A broken link has no content: it is what its managed
/// entry records, and nothing without one. The file is named by its own bytes: names that are
/// not UTF-8 can read alike as text, and a managed entry never names one of them.
std::optional<File> identify(Services& services, verification::Verification& verifier, Kind kind,
                             const store::ContentEntry& entry,
                             const std::map<std::string, modpack::SharedFile>& managed) {
    const auto name = entry.path.filename().string();
    // The map is keyed by the path in the managed entry, so the name has to go through enabled_key
    // to meet it.
    const auto found = managed.find(instance_content::enabled_key(kind, name));
    const bool recorded = found != managed.end();
    // True means a broken link, which has to be settled before the digest calls below try to read
    // the content.
    if (content::check_mod_path_unless_broken(services.root, entry.path)) {
        if (!recorded) return std::nullopt;
        return recorded_identity(name, found->second);
    }
    // A file whose content was changed after it was installed fails this check and falls through
    // to hashing. Trusting the entry by name alone would credit the new content to the old
    // project.
    if (recorded && verifier.check_sized(entry.path, found->second.sha512, std::nullopt))
        return recorded_identity(name, found->second);
    // The project stays empty here; identify_index_files can fill it in later from the hash.
    return File{name, services.identities.digest(entry.path), std::nullopt};
}

} // namespace

std::vector<File> scan_membership(Services& services, const orvane::Uuid& id, Kind kind) {
    const auto [instance, entries] = existing_entries(services, id, kind);
    if (entries.empty()) return {};

    std::map<std::string, modpack::SharedFile> managed;
    // When two shared files have the same path, the later one wins.
    for (auto& file : modpack::shared_files(instance))
        managed.insert_or_assign(file.path, std::move(file));
    // The store lock lasts only for this statement, so the hashing in the loop below runs without
    // it.
    const auto verifier =
        verification::Cache::open(services.store.lock()->verification(), services.root, false);
    std::vector<File> files;
    for (const auto& entry : entries) {
        if (entry.is_directory) continue;
        if (auto file = identify(services, *verifier, kind, entry, managed))
            files.push_back(std::move(*file));
    }
    try {
        verifier->save();
    } catch (const std::exception&) {
        // the receipts only spare hashing next time
    }
    return files;
}

std::string content_membership_stamp(Services& services, const orvane::Uuid& id, Kind kind) {
    const auto instance = instance_of(services, id);
    const auto inventory = install_plan::Inventory::read(instance, kind, services.root, true);
    orvane::StampHasher hasher;
    content_index::feed_path(hasher, inventory.directory);
    // The marker and the count below keep inventories of different shape apart: having no managed
    // list is fed differently from having one, and the number of files is fixed before their
    // entries follow.
    hasher.u64(inventory.managed_list ? 1 : 0);
    if (inventory.managed_list) content_index::feed_fingerprint(hasher, *inventory.managed_list);
    hasher.u64(inventory.files.size());
    for (const auto& [path, target] : inventory.files) {
        content_index::feed_path(hasher, path);
        content_index::feed_path(hasher, target.first);
        content_index::feed_fingerprint(hasher, target.second);
    }
    return hasher.hex();
}

bool changed_scope(Services& services, const orvane::Uuid& id, Kind kind,
                   const content_index::ScopeStamps& stamps) {
    return services.index.stored_stamps(id, kind) != stamps;
}

void refresh_index_scopes(Services& services, const orvane::Uuid& id,
                          const std::vector<Kind>& kinds) {
    // Held from the first stamp to the write. Without it, two refreshes of the same instance could
    // overlap and the slower one could put its older rows over newer ones.
    const std::lock_guard scope(services.index.scope_lock(id));
    // Fetches the instance again on each call, so the second stamp also sees changes to its record
    // and not just to its files.
    const auto stamps = [&](Kind kind) {
        const auto instance = instance_of(services, id);
        return content_index::ScopeStamps{content_index::directory_stamp(instance, kind),
                                          content_membership_stamp(services, id, kind)};
    };
    std::vector<content_index::Scope> changed;
    for (const auto kind : kinds) {
        const auto before = stamps(kind);
        if (!changed_scope(services, id, kind, before)) continue;
        auto files = scan_membership(services, id, kind);
        // Equal stamps around the scan tie the rows to the content that was stamped. Without this
        // check, rows from a half-finished change could be stored under a stamp that does not
        // describe them.
        if (stamps(kind) != before) throw Error("Instance content changed during indexing");
        changed.push_back({kind, before.stamp, before.inventory, std::move(files)});
    }
    // The kinds are handed over in one call after all scans succeeded. If the third of three kinds
    // throws, the rows of the first two are not written either.
    services.index.replace(id, changed);
}

void refresh_changed_scopes(Services& services, const orvane::Uuid& id,
                            const std::optional<std::map<Kind, std::string>>& before) {
    try {
        // Searches the list so that a missing instance comes back as an empty optional, which
        // leads to forgetting it, and is not mixed up with the errors dropped below. The record is
        // copied out before the lock ends.
        const auto instance = services.store.with([&](store::Store& store) {
            const auto& instances = store.instances();
            const auto found = std::ranges::find(instances, id, &model::Instance::id);
            return found == instances.end() ? std::nullopt : std::optional(*found);
        });
        if (!instance) {
            // Waits for a refresh under way, which could otherwise write its rows back after.
            const std::lock_guard scope(services.index.scope_lock(id));
            services.index.forget(id);
            return;
        }
        std::vector<Kind> kinds;
        for (const auto& [kind, stamp] : content_index::scope_stamps(*instance)) {
            // The default iterator is only a filler for a missing map; the !before test comes
            // first in the condition below, so it is never compared. An empty map is treated like
            // a missing one and selects each kind.
            const auto earlier =
                before ? before->find(kind) : std::map<Kind, std::string>::const_iterator{};
            if (!before || before->empty() || earlier == before->end() || earlier->second != stamp)
                kinds.push_back(kind);
        }
        refresh_index_scopes(services, id, kinds);
    } catch (const std::exception&) {
        // the content indexer retries on its next pass
    }
}

void refresh_instance_index(Services& services, const orvane::Uuid& id) {
    try {
        refresh_index_scopes(
            services, id,
            {instance_content::index_order.begin(), instance_content::index_order.end()});
    } catch (const std::exception&) {
        // the content indexer retries on its next pass
    }
}

void identify_index_files(Services& services, const orvane::Uuid& id, Kind kind) {
    const auto hashes = services.index.unidentified_hashes(id, kind);
    // With 250 hashes the ranges are 0 to 100, 100 to 200 and 200 to 250; std::min keeps the last
    // one inside the vector.
    for (std::size_t start = 0; start < hashes.size(); start += identification_chunk) {
        const auto end = std::min(hashes.size(), start + identification_chunk);
        identify_modrinth_projects(services, {hashes.begin() + static_cast<long>(start),
                                              hashes.begin() + static_cast<long>(end)});
    }
}

std::map<std::string, modrinth::Version>
indexed_versions_for_hashes(Services& services, const std::vector<std::string>& hashes) {
    auto versions = services.lookup(hashes);
    if (!hashes.empty()) {
        std::map<std::string, std::string> projects;
        for (const auto& [hash, version] : versions) projects.emplace(hash, version.project_id);
        try {
            // Receives all the asked hashes next to the smaller map of found projects, so the
            // index can also note those that were asked without an answer.
            services.index.record_identities(hashes, projects);
        } catch (const std::exception&) {
            // the answer stands; the hashes are asked again later
        }
    }
    return versions;
}

std::map<std::string, std::string>
identify_modrinth_projects(Services& services, const std::vector<std::string>& hashes) {
    std::map<std::string, std::string> projects;
    for (const auto& [hash, version] : indexed_versions_for_hashes(services, hashes))
        projects.emplace(hash, version.project_id);
    return projects;
}

void index_all(const std::function<std::optional<Services>()>& reach) {
    std::vector<orvane::Uuid> ids;
    {
        // Declared before the store guard, so it is destroyed after it: the mutex is released
        // while the owner behind it is still held. The ids are copied because both are let go
        // before the long walk starts.
        auto services = reach();
        if (!services) return;
        // A named guard: a temporary one would unlock before the loop walks the library.
        const auto store = services->store.lock();
        for (const auto& instance : store->instances()) ids.push_back(instance.id);
    }
    for (const auto& id : ids) {
        for (const auto kind : instance_content::index_order) {
            // Asking anew for each kind lets the owner go away between two steps instead of being
            // kept alive for the whole pass.
            auto services = reach();
            if (!services) return;
            try {
                // The refresh goes first, since the lookup after it works on the rows it has just
                // written. A failure in either ends only this kind's step.
                refresh_index_scopes(*services, id, {kind});
                identify_index_files(*services, id, kind);
            } catch (const std::exception&) {
                // tried again on the next pass
            }
        }
    }
}

std::map<orvane::Uuid, bool> indexed_project_matches(Services& services, Kind kind,
                                                     const std::vector<std::string>& projects) {
    check_selection(projects);
    // A copy of the list, so that stamping the folders does not hold the store mutex.
    const auto instances = services.store.lock()->instances();
    std::map<orvane::Uuid, std::string> stamps;
    for (const auto& instance : instances) {
        try {
            stamps.emplace(instance.id, content_index::directory_stamp(instance, kind));
        } catch (const std::exception&) {
            // left undecided
        }
    }
    return services.index.matches(kind, projects, stamps);
}

bool check_project_membership(Services& services, const orvane::Uuid& id, Kind kind,
                              const std::vector<std::string>& projects) {
    check_selection(projects);
    refresh_index_scopes(services, id, {kind});
    const auto instance = instance_of(services, id);
    const std::map<orvane::Uuid, std::string> stamps{
        {id, content_index::directory_stamp(instance, kind)}};
    // The refreshed rows may already decide the answer, which spares the lookup. Otherwise the
    // files without a project are identified and the same stamps are asked again; if the index
    // still has no entry, the call fails rather than report a false "no".
    auto found = services.index.matches(kind, projects, stamps);
    if (found.contains(id)) return found.at(id);
    identify_index_files(services, id, kind);
    found = services.index.matches(kind, projects, stamps);
    if (found.contains(id)) return found.at(id);
    throw Error("Instance content changed while checking installed projects. Try again.");
}

ContentMembership content_membership(Services& services, const orvane::Uuid& id, Kind kind) {
    std::set<std::string> projects;
    std::set<std::string> hashes;
    for (const auto& file : scan_membership(services, id, kind)) {
        if (file.project) projects.insert(*file.project);
        // A file with a "cf:" project counts on both sides: its project goes into projects and its
        // hash into hashes. A file with any other project gives its project alone.
        if (!file.project || file.project->starts_with("cf:")) hashes.insert(file.hash);
    }
    return {{projects.begin(), projects.end()}, {hashes.begin(), hashes.end()}};
}

std::vector<model::ModFile>
content_identity_files_for(Services& services, const orvane::Uuid& id, Kind kind,
                           const std::optional<std::vector<std::string>>& filenames) {
    // The limit counts the requested names, not the rows; without names it does not apply.
    if (filenames && filenames->size() > max_identity_files)
        throw Error("Too many content identities requested");
    fs::path folder;
    std::vector<model::ModFile> rows;
    {
        auto store = services.store.lock();
        folder = store->get(id).directory / instance_content::folder(kind);
        rows = store->content_inventory(id, kind, std::nullopt).rows;
    }
    // An empty list of names removes all rows, whereas no list keeps them all.
    if (filenames) {
        std::erase_if(rows, [&](const model::ModFile& row) {
            return std::ranges::find(*filenames, row.filename) == filenames->end();
        });
    }
    for (auto& row : rows) {
        // Directories and broken links stay in the result without a digest.
        if (row.sha512 || row.is_directory) continue;
        const auto path = store::lexical_join(folder, row.filename);
        if (content::check_mod_path_unless_broken(services.root, path)) continue; // nothing to hash
        row.sha512 = services.identities.digest(path);
    }
    return rows;
}

} // namespace orvane_core::content_indexing

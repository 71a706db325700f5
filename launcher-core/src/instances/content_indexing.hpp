#pragma once

// Keeping the content index current and answering from it which instances hold which provider
// projects. The launcher owns the services these work on and hands them over as `Services`;
// each operation takes the store's mutex only briefly, never together with the index's.

#include "content/content_index.hpp"
#include "content/instance_content.hpp"
#include "instances/store.hpp"
#include "providers/modrinth_records.hpp"
#include "support/guarded.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane_core::content_indexing {

/// The Modrinth versions holding files with these SHA-512 hashes, for the hashes it knows
/// (the hash-to-version identity cache asked through a Modrinth client).
using VersionLookup =
    std::function<std::map<std::string, modrinth::Version>(const std::vector<std::string>& hashes)>;

/// What indexing works on, owned by the launcher.
struct Services {
    orvane::Guarded<store::Store>& store;
    content_index::Index& index;
    instance_content::IdentityCache& identities;
    /// The canonical data directory.
    std::filesystem::path root;
    VersionLookup lookup;
    /// Keeps the owner of the references above alive for as long as these services are used.
    std::shared_ptr<const void> owner = {};
};

/// The files of one kind of an instance as the index records them: a managed file whose
/// receipt confirms its recorded SHA-512 carries its recorded project; any other is hashed.
std::vector<content_index::File> scan_membership(Services& services, const orvane::Uuid& id,
                                                 instance_content::Kind kind);

/// A stamp of the kind's content (file fingerprints, disabled files included); two stamps
/// differ when files were added, removed or changed in between.
std::string content_membership_stamp(Services& services, const orvane::Uuid& id,
                                     instance_content::Kind kind);

/// Whether the kind's stamps differ from those the index stored with it; true for a kind never
/// indexed.
bool changed_scope(Services& services, const orvane::Uuid& id, instance_content::Kind kind,
                   const content_index::ScopeStamps& stamps);

/// Rescans and writes the listed kinds whose stamps changed since they were indexed, all or
/// none. Fails with "Instance content changed during indexing" when a stamp moves meanwhile.
void refresh_index_scopes(Services& services, const orvane::Uuid& id,
                          const std::vector<instance_content::Kind>& kinds);

/// After an instance change: refreshes the kinds whose directory stamp differs from `before`
/// (all of them without it) or forgets an instance that is gone. Errors are dropped.
void refresh_changed_scopes(
    Services& services, const orvane::Uuid& id,
    const std::optional<std::map<instance_content::Kind, std::string>>& before);

/// Refreshes every kind of the instance; errors are dropped.
void refresh_instance_index(Services& services, const orvane::Uuid& id);

/// Asks for the projects of the scope's unattributed files, 100 hashes at a time.
void identify_index_files(Services& services, const orvane::Uuid& id, instance_content::Kind kind);

/// The versions of the hashes that were found; every asked hash is recorded in the index.
std::map<std::string, modrinth::Version>
indexed_versions_for_hashes(Services& services, const std::vector<std::string>& hashes);

/// Hash to Modrinth project, for the hashes that were found.
std::map<std::string, std::string>
identify_modrinth_projects(Services& services, const std::vector<std::string>& hashes);

/// One pass of the content indexer over every instance and kind. `reach` is asked for the
/// services before each step, which holds them (and their owner) only until it ends; the pass
/// ends when `reach` gives none.
void index_all(const std::function<std::optional<Services>()>& reach);

/// How long the content indexer rests between two passes.
inline constexpr std::chrono::seconds pause_between_passes{60};

/// Starts the content indexer: a thread that walks every instance and kind, refreshing and
/// identifying, then rests and starts over. It holds the owner only during one step and ends
/// once the owner is gone. `reach` gives the services of a live owner.
template <class Owner, class Reach>
void start_content_indexer(const std::shared_ptr<Owner>& owner, Reach reach) {
    std::thread([weak = std::weak_ptr<Owner>(owner), reach] {
        for (;;) {
            index_all([&]() -> std::optional<Services> {
                auto strong = weak.lock();
                if (!strong) return std::nullopt;
                auto services = reach(*strong);
                services.owner = std::move(strong);
                return services;
            });
            if (weak.expired()) return;
            std::this_thread::sleep_for(pause_between_passes);
            if (weak.expired()) return;
        }
    }).detach();
}

// ---- Membership queries ----

/// The projects and unattributed hashes of one instance kind, both sorted without repeats.
struct ContentMembership {
    std::vector<std::string> projects;
    std::vector<std::string> hashes;
};
BOOST_DESCRIBE_STRUCT(ContentMembership, (), (projects, hashes))

/// For every instance at once, from the index alone: whether it holds one of 1 to 8 projects.
/// Instances whose scope is stale, missing or undecided have no entry.
std::map<orvane::Uuid, bool> indexed_project_matches(Services& services,
                                                     instance_content::Kind kind,
                                                     const std::vector<std::string>& projects);

/// For one instance, refreshed and identified first: whether it holds one of the projects.
bool check_project_membership(Services& services, const orvane::Uuid& id,
                              instance_content::Kind kind,
                              const std::vector<std::string>& projects);

/// Scans the kind afresh: its projects, and the hashes of files without one or with a
/// CurseForge one.
ContentMembership content_membership(Services& services, const orvane::Uuid& id,
                                     instance_content::Kind kind);

/// The kind's content rows (only those named, when names are given, at most 32), each with its
/// SHA-512: the recorded one, or hashed.
std::vector<model::ModFile>
content_identity_files_for(Services& services, const orvane::Uuid& id, instance_content::Kind kind,
                           const std::optional<std::vector<std::string>>& filenames);

} // namespace orvane_core::content_indexing

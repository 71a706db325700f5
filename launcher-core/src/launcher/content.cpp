// The facade's side of instance content: the listings the front end shows and the content index
// that tells which instances hold which projects.

#include "launcher/launcher.hpp"
#include "providers/modrinth.hpp"

namespace orvane_core {

using instance_content::Kind;
using orvane::Uuid;

// Gathers what the content_indexing functions need from this launcher. The lookup callback
// captures this, so the result must not be used after the launcher is destroyed. Each lookup call
// builds its own Modrinth client.
content_indexing::Services Launcher::indexing() {
    return {.store = store_,
            .index = content_index_,
            .identities = file_identities_,
            .root = root_,
            .lookup = [this](const std::vector<std::string>& hashes) {
                return provider_identities_.lookup(root_, modrinth::Modrinth(network_), hashes);
            }};
}

// The temporary returned by lock() lives until the end of the full expression, so it is held for
// the whole listing and released once the result is ready.
std::vector<model::ModFile> Launcher::mods(const Uuid& id) {
    return store_.lock()->mods(id);
}

// Receives store_ itself rather than a locked store, so locking is left to the called function.
std::vector<model::ModFile> Launcher::content_files(const Uuid& id, Kind kind) {
    return instance_content::content_files(store_, id, kind);
}

std::size_t Launcher::content_count(const Uuid& id) {
    return instance_content::content_count(store_, id);
}

// An empty bundled is a third state beside true and false and is passed on as it is.
instance_content::ContentListing Launcher::content_listing(const Uuid& id, Kind kind,
                                                           std::optional<bool> bundled) {
    return instance_content::content_listing(store_, mod_details_, id, kind, bundled);
}

std::map<std::string, std::optional<std::string>>
Launcher::content_icons(const Uuid& id, const std::vector<std::string>& filenames, Kind kind) {
    return instance_content::content_icons(store_, mod_details_, id, filenames, kind);
}

std::map<std::string, std::optional<std::string>>
Launcher::mod_icons(const Uuid& id, const std::vector<std::string>& filenames) {
    return content_icons(id, filenames, Kind::Mod);
}

// The callback captures nothing and is given the launcher as an argument, so it does not itself
// keep the shared launcher alive.
void Launcher::start_content_indexer(const std::shared_ptr<Launcher>& launcher) {
    content_indexing::start_content_indexer(launcher,
                                            [](Launcher& owner) { return owner.indexing(); });
}

bool Launcher::changed_scope(const Uuid& id, Kind kind, const content_index::ScopeStamps& stamps) {
    auto services = indexing();
    return content_indexing::changed_scope(services, id, kind, stamps);
}

// Installs and imports call this for the one kind they touched, after their files are in place,
// and ignore an Error from it.
void Launcher::refresh_index_scopes(const Uuid& id, const std::vector<Kind>& kinds) {
    auto services = indexing();
    content_indexing::refresh_index_scopes(services, id, kinds);
}

void Launcher::refresh_changed_scopes(const Uuid& id,
                                      const std::optional<std::map<Kind, std::string>>& before) {
    auto services = indexing();
    content_indexing::refresh_changed_scopes(services, id, before);
}

void Launcher::refresh_instance_index(const Uuid& id) {
    auto services = indexing();
    content_indexing::refresh_instance_index(services, id);
}

std::vector<content_index::File> Launcher::scan_membership(const Uuid& id, Kind kind) {
    auto services = indexing();
    return content_indexing::scan_membership(services, id, kind);
}

// An install with reviewed projects takes this stamp before its membership check and compares it
// again in commit_content; a different value makes the commit fail.
std::string Launcher::content_membership_stamp(const Uuid& id, Kind kind) {
    auto services = indexing();
    return content_indexing::content_membership_stamp(services, id, kind);
}

void Launcher::identify_index_files(const Uuid& id, Kind kind) {
    auto services = indexing();
    content_indexing::identify_index_files(services, id, kind);
}

std::map<std::string, std::string>
Launcher::identify_modrinth_projects(const std::vector<std::string>& hashes) {
    auto services = indexing();
    return content_indexing::identify_modrinth_projects(services, hashes);
}

// Also serves installed_mods, which passes it as the hash lookup when it identifies installed
// files.
std::map<std::string, modrinth::Version>
Launcher::indexed_versions_for_hashes(const std::vector<std::string>& hashes) {
    auto services = indexing();
    return content_indexing::indexed_versions_for_hashes(services, hashes);
}

std::map<Uuid, bool> Launcher::indexed_project_matches(Kind kind,
                                                       const std::vector<std::string>& projects) {
    auto services = indexing();
    return content_indexing::indexed_project_matches(services, kind, projects);
}

// A true result makes install_checked_content refuse the install before anything is resolved or
// downloaded.
bool Launcher::check_project_membership(const Uuid& id, Kind kind,
                                        const std::vector<std::string>& projects) {
    auto services = indexing();
    return content_indexing::check_project_membership(services, id, kind, projects);
}

content_indexing::ContentMembership Launcher::content_membership(const Uuid& id, Kind kind) {
    auto services = indexing();
    return content_indexing::content_membership(services, id, kind);
}

// No filenames and an empty list of filenames are different inputs, and both reach the called
// function unchanged.
std::vector<model::ModFile>
Launcher::content_identity_files_for(const Uuid& id, Kind kind,
                                     const std::optional<std::vector<std::string>>& filenames) {
    auto services = indexing();
    return content_indexing::content_identity_files_for(services, id, kind, filenames);
}

} // namespace orvane_core

/*
 * Decides, from version records alone, which installed mods may change version and what they may
 * change to. Both is_update and update_for build on selectable, adding a strictly later
 * publication date and a comparison of stability ranks. The whole set of mods is weighed in
 * eligible instead, because a lock on one mod can come from the records of another. Nothing is
 * kept between calls, and several results refer into the caller's records, which must outlive
 * them.
 */
#include "mod_updates/rules.hpp"

#include "providers/version_rules.hpp"
#include "support/time.hpp"

#include <algorithm>
#include <set>

namespace orvane_core::mod_updates {

namespace {

/// "alpha" 2, "beta" 1, anything else 0; a lower rank is more stable.
int stability(const modrinth::Version& version) {
    if (version.version_type == "alpha") return 2;
    if (version.version_type == "beta") return 1;
    return 0;
}

std::optional<orvane::SystemTime> published(const modrinth::Version& version) {
    return orvane::parse_iso8601(version.date_published);
}

/// Whether `candidate` was published strictly after `installed`; false when either date
/// does not read.
bool newer(const std::optional<orvane::SystemTime>& installed, const modrinth::Version& candidate) {
    const auto time = published(candidate);
    return installed && time && *time > *installed;
}

UpdateOption option(const modrinth::Version& version) {
    return {.id = version.id,
            .label = version.version_number.empty() ? version.name : version.version_number,
            .version_type = version.version_type};
}

} // namespace

// The references point into this object, so they hold only while it lives and its alternate is not
// replaced.
std::vector<std::reference_wrapper<const modrinth::Version>> Installed::identities() const {
    std::vector<std::reference_wrapper<const modrinth::Version>> all{std::cref(version)};
    if (alternate) all.push_back(std::cref(*alternate));
    return all;
}

bool from_curseforge(const modrinth::Version& version) {
    return version.id.starts_with("cf:");
}

// The pointer leads into version.files and holds only while that vector is unchanged.
const modrinth::Artifact* primary_file(const modrinth::Version& version) {
    if (version.files.empty()) return nullptr;
    const auto flagged = std::ranges::find_if(version.files, &modrinth::Artifact::primary);
    return flagged != version.files.end() ? &*flagged : &version.files.front();
}

bool selectable(const modrinth::Version& installed, const modrinth::Version& candidate,
                std::string_view game_version, std::string_view loader) {
    if (candidate.project_id != installed.project_id || candidate.id == installed.id) return false;
    try {
        // An incompatible candidate is reported by an Error, which becomes a plain "no" here; an
        // exception of another type still reaches the caller.
        modrinth::compatible(candidate, game_version, loader);
    } catch (const orvane::Error&) {
        return false;
    }
    const auto* file = primary_file(candidate);
    return file && file->filename.ends_with(".jar");
}

bool is_update(const modrinth::Version& installed, const modrinth::Version& candidate,
               std::string_view game_version, std::string_view loader) {
    // With a beta installed (rank 1), a release (0) or another beta (1) passes the first test and
    // an alpha (2) does not.
    return stability(candidate) <= stability(installed) && newer(published(installed), candidate) &&
           selectable(installed, candidate, game_version, loader);
}

std::optional<Update> update_for(const Installed& mod, std::vector<modrinth::Version> versions,
                                 std::string_view game_version, std::string_view loader) {
    const auto& current = mod.version;
    const auto since = published(current);
    std::vector<std::pair<orvane::SystemTime, modrinth::Version>> kept;
    for (auto& version : versions) {
        if (!newer(since, version) || !selectable(current, version, game_version, loader)) continue;
        // The date is known to read because newer was true, and it must be taken before the
        // version is moved from.
        const auto time = *published(version);
        kept.emplace_back(time, std::move(version));
    }
    // Newest first, so the first entry to pass the stability test below is also the newest that
    // does. Versions with equal dates keep their input order.
    std::ranges::stable_sort(kept, std::greater{}, [](const auto& entry) { return entry.first; });
    // With a beta installed and an alpha, a beta and a release following newest first, the alpha
    // (2 > 1) is skipped and the beta recommended; the alpha still appears among the update's
    // versions.
    const auto recommended = std::ranges::find_if(
        kept, [&](const auto& entry) { return stability(entry.second) <= stability(current); });
    if (recommended == kept.end()) return std::nullopt;
    Update update{.filename = mod.filename,
                  .from = current.id,
                  .to = recommended->second.id,
                  .current = current.version_number,
                  .available = recommended->second.version_number,
                  .versions = {}};
    for (const auto& entry : kept) update.versions.push_back(option(entry.second));
    return update;
}

std::vector<std::reference_wrapper<const Installed>> eligible(const std::vector<Installed>& mods) {
    // The sets must be complete before any mod is judged, since a later mod can pin or duplicate
    // an earlier one; hence the two passes.
    std::set<std::string> projects;
    std::set<std::string> duplicated;
    std::set<std::string> pinned;
    for (const auto& mod : mods) {
        for (const modrinth::Version& identity : mod.identities()) {
            if (!projects.insert(identity.project_id).second)
                duplicated.insert(identity.project_id);
            for (const auto& dependency : identity.dependencies) {
                // Only a required dependency naming an exact version pins; one without a version
                // id leaves the mod free to change.
                if (dependency.dependency_type == "required" && dependency.version_id)
                    pinned.insert(*dependency.version_id);
            }
        }
    }
    std::vector<std::reference_wrapper<const Installed>> free;
    for (const auto& mod : mods) {
        const auto identities = mod.identities();
        // One matching identity is enough: a file recorded from CurseForge is also locked when
        // another mod pins the Modrinth id in its alternate.
        const bool locked = std::ranges::any_of(identities, [&](const modrinth::Version& identity) {
            return pinned.contains(identity.id) || duplicated.contains(identity.project_id);
        });
        if (!mod.bundled && !locked) free.push_back(std::cref(mod));
    }
    return free;
}

} // namespace orvane_core::mod_updates

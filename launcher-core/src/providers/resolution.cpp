/*
 * Works out which versions must be added to an installed set so that the selected ones have what
 * they require. `InstalledIndex` holds lookup tables over the installed versions, and a `Walk`
 * serves one resolution on top of it: it expands the selection breadth-first through a queue, then
 * prunes, validates and returns what is not installed yet. One version is chosen for each project;
 * a pinned one, fixed by the selection, an exact version id or the installation, overrules a
 * candidate picked from a listing. Problems end the resolution with an exception, and the index
 * stays unchanged.
 */
#include "providers/resolution.hpp"

#include "providers/version_rules.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <deque>
#include <map>
#include <unordered_set>

namespace orvane_core::modrinth {

using orvane::Error;

namespace {

/// Versions that are not installed which one walk may process; it bounds the catalogue calls
/// and the memory of a walk.
constexpr std::int32_t max_new_versions = 512;

bool is(const Dependency& dependency, std::string_view type) {
    return dependency.dependency_type == type;
}

/// Returns the chosen release, else the newest of a listing that is newest first.
Version preferred(std::vector<Version> listing) {
    if (listing.empty()) throw Error("Required dependency has no compatible version");
    // A listing of beta 3, release 2, release 1 gives release 2; beta 3, alpha 2 gives beta 3.
    for (auto& version : listing) {
        if (version.version_type == "release") return std::move(version);
    }
    return std::move(listing.front());
}

} // namespace

// Takes the first file, whether or not it is marked primary, and falls back to the version's name
// when there are no files.
std::string display_file(const Version& version) {
    return version.files.empty() ? version.name : version.files.front().filename;
}

InstalledIndex::InstalledIndex(std::vector<Version> installed) {
    for (auto& version : installed) {
        // With a repeated id the first entry counts; a later one adds neither its conflicts nor a
        // second entry for the project.
        if (!version_projects_.emplace(version.id, version.project_id).second) continue;
        for (const auto& dependency : version.dependencies) {
            if (!is(dependency, "incompatible")) continue;
            // A version id narrows the conflict to that version; the whole project is blocked only
            // without one. The stored value names the version that declares the conflict, for the
            // message in `check_selection`.
            if (dependency.version_id)
                incompatible_versions_[*dependency.version_id] = display_file(version);
            else if (dependency.project_id)
                incompatible_projects_[*dependency.project_id] = display_file(version);
        }
        auto& versions = by_project_[version.project_id];
        versions.push_back(std::move(version));
    }
}

// Covers conflicts declared by installed versions. The other direction, a chosen version that
// declares an installed one incompatible, is caught in `Walk::validate`.
void InstalledIndex::check_selection(const Version& version) const {
    if (const auto found = by_project_.find(version.project_id); found != by_project_.end()) {
        const auto& installed = found->second;
        // A project may be installed in several versions, and matching one of them is enough; the
        // message names the first.
        if (std::ranges::none_of(installed, [&](const Version& v) { return v.id == version.id; }))
            throw Error(fmt::format("{} requires a different version than the installed {}.",
                                    display_file(version), display_file(installed.front())));
    }
    for (const auto& [declared, key] : {std::pair{&incompatible_projects_, &version.project_id},
                                        std::pair{&incompatible_versions_, &version.id}}) {
        if (const auto found = declared->find(*key); found != declared->end())
            throw Error(fmt::format("{} conflicts with the installed {}.", display_file(version),
                                    found->second));
    }
}

/// One resolution over an index: expansion of the selection through required dependencies,
/// pruning of what is no longer needed, and validation of the outcome.
class Walk {
public:
    // Keeps references to all four arguments, so they must outlive the walk; `additions_for`
    // creates and runs it within one expression.
    Walk(const InstalledIndex& index, const Catalog& catalog, const std::string& game_version,
         const std::string& loader)
        : index_(index), catalog_(catalog), game_version_(game_version), loader_(loader) {}

    std::vector<Version> run(std::vector<Version> selected) {
        // The selected projects all become roots before the first version is processed, because
        // `follow` skips a dependency on a root that may still wait in the queue. As the queue is
        // first in, first out, the selected versions also set their pins before a dependency is
        // taken from it.
        for (auto& version : selected) {
            if (roots_.insert(version.project_id).second) root_order_.push_back(version.project_id);
            queue_.emplace_back(std::move(version), true);
        }
        while (!queue_.empty()) {
            auto [version, pinned] = std::move(queue_.front());
            queue_.pop_front();
            take(std::move(version), pinned);
        }
        // Pruning comes before validation so that a dropped version can neither raise a conflict
        // nor satisfy a dependency. `result` moves the versions out of `chosen_` and so has to be
        // last.
        prune();
        validate();
        return result();
    }

private:
    bool installed(const std::string& version_id) const {
        return index_.version_projects_.contains(version_id);
    }

    /// Processes one version from the queue and queues what it requires.
    void take(Version version, bool pinned) {
        compatible(version, game_version_, loader_);
        index_.check_selection(version);
        // Pins are recorded before the visited check: a version already taken as a candidate may
        // come back pinned, and a different pin for its project must then be refused.
        if (!admit_pin(version, pinned)) return;
        // Also ends cycles, such as two versions that require each other by version id.
        if (!visited_.insert(version.id).second) return;
        // Installed versions are walked too but do not count, so 512 new versions pass and the
        // 513th throws.
        if (!installed(version.id) && ++counted_ > max_new_versions)
            throw Error("Dependency graph exceeds supported size");
        // A pinned version replaces the candidate chosen earlier for its project. The reference
        // stays valid through the loop because `follow` adds to the queue and leaves `chosen_`
        // alone.
        const auto& stored = chosen_.insert_or_assign(version.project_id, std::move(version));
        const Version& current = stored.first->second;
        for (const auto& dependency : current.dependencies) {
            if (is(dependency, "required")) follow(current, dependency);
        }
    }

    /// Records a pinned version, refusing a second one of its project; false drops a candidate
    /// that a pin of its project overrules.
    bool admit_pin(const Version& version, bool pinned) {
        if (pinned) {
            const auto [found, added] = pins_.emplace(version.project_id, version.id);
            if (!added && found->second != version.id)
                throw Error(
                    fmt::format("Conflicting versions are required for {}", display_file(version)));
            return true;
        }
        const auto found = pins_.find(version.project_id);
        return found == pins_.end() || found->second == version.id;
    }

    void follow(const Version& dependent, const Dependency& dependency) {
        // An exact version id takes priority over a project id. The index is asked first, so an
        // installed version needs no catalogue call; a fetched one is pinned because no other
        // version would meet the dependency.
        if (dependency.version_id) {
            if (const auto project = index_.version_projects_.find(*dependency.version_id);
                project != index_.version_projects_.end()) {
                follow_installed(dependency, project->second);
                return;
            }
            enqueue(dependency, catalog_.version(*dependency.version_id), true);
            return;
        }
        if (!dependency.project_id)
            throw Error("A required dependency has no Modrinth project or version ID; this version "
                        "cannot be installed automatically");
        const auto& project = *dependency.project_id;
        // Without a version id, whatever version the project has is enough. A root counts even
        // while it still waits in the queue.
        if (chosen_.contains(project) || roots_.contains(project)) return;
        if (const auto found = index_.by_project_.find(project);
            found != index_.by_project_.end()) {
            // Queued although it is installed, so that its own requirements are walked; the pin
            // keeps other versions of the project out.
            queue_.emplace_back(only_installed(dependent, found->second), true);
            return;
        }
        // Not pinned: a later dependency may name an exact version and replace this pick.
        enqueue(dependency, preferred(catalog_.versions(project, game_version_, loader_)), false);
    }

    /// A dependency on an installed version of `project`.
    void follow_installed(const Dependency& dependency, const std::string& project) {
        if (dependency.project_id && *dependency.project_id != project)
            throw Error("Dependency project/version mismatch");
        if (const auto chosen = chosen_.find(project);
            chosen != chosen_.end() && chosen->second.id == *dependency.version_id)
            return;
        for (const auto& version : index_.by_project_.at(project)) {
            if (version.id == *dependency.version_id) {
                queue_.emplace_back(version, true);
                return;
            }
        }
    }

    /// The one installed version of a project that a dependency names without a version.
    static const Version& only_installed(const Version& dependent,
                                         const std::vector<Version>& versions) {
        // `versions` has at least one entry, because the index creates a project's list only when
        // it adds a version. With several there is no rule to pick one, so the message lists them,
        // as in "a.jar, b.jar".
        if (versions.size() == 1) return versions.front();
        std::string names;
        for (const auto& version : versions) {
            if (!names.empty()) names += ", ";
            names += display_file(version);
        }
        throw Error(fmt::format("{} requires a project with multiple installed versions: {}. "
                                "Choose one version in the instance Content tab.",
                                display_file(dependent), names));
    }

    void enqueue(const Dependency& dependency, Version found, bool pinned) {
        // The project id is optional beside a version id, but when both are given they have to
        // agree.
        if (dependency.project_id && *dependency.project_id != found.project_id)
            throw Error("Dependency project/version mismatch");
        queue_.emplace_back(std::move(found), pinned);
    }

    /// Keeps only the chosen versions that the selected projects reach through required
    /// dependencies, so a replaced candidate leaves nothing behind that only it needed.
    void prune() {
        std::unordered_map<std::string, std::string> chosen_ids;
        for (const auto& [project, version] : chosen_) chosen_ids.emplace(version.id, project);
        std::unordered_set<std::string> reachable;
        // Example: A requires projects B and D, the listing gives B2, which requires C, and D
        // requires exactly B1. B1 replaces B2, nothing leads to C any more, and C is erased.
        std::deque<std::string> worklist(root_order_.begin(), root_order_.end());
        while (!worklist.empty()) {
            auto project = std::move(worklist.front());
            worklist.pop_front();
            if (!reachable.insert(project).second) continue;
            const auto chosen = chosen_.find(project);
            if (chosen == chosen_.end()) continue;
            for (const auto& dependency : chosen->second.dependencies) {
                if (!is(dependency, "required")) continue;
                if (dependency.version_id) {
                    // An id that is not among the chosen ones is passed over here; `validate`
                    // decides whether the installation covers it.
                    if (const auto found = chosen_ids.find(*dependency.version_id);
                        found != chosen_ids.end())
                        worklist.push_back(found->second);
                } else if (dependency.project_id && chosen_.contains(*dependency.project_id)) {
                    worklist.push_back(*dependency.project_id);
                }
            }
        }
        std::erase_if(chosen_, [&](const auto& entry) { return !reachable.contains(entry.first); });
    }

    /// Every chosen version's required dependencies are met and none of its incompatible ones is.
    void validate() const {
        std::unordered_set<std::string> chosen_ids;
        for (const auto& entry : chosen_) chosen_ids.insert(entry.second.id);
        // Installed versions count as well as chosen ones. A dependency without either id is not
        // met, so a required one throws and an incompatible one raises no conflict.
        const auto satisfied = [&](const Dependency& dependency) {
            if (dependency.version_id)
                return installed(*dependency.version_id) ||
                       chosen_ids.contains(*dependency.version_id);
            if (dependency.project_id)
                return index_.by_project_.contains(*dependency.project_id) ||
                       chosen_.contains(*dependency.project_id);
            return false;
        };
        for (const auto& [project, version] : chosen_) {
            for (const auto& dependency : version.dependencies) {
                if (is(dependency, "required") && !satisfied(dependency))
                    throw Error(
                        fmt::format("{} has an unresolved required dependency", version.name));
                if (is(dependency, "incompatible") && satisfied(dependency))
                    throw Error(
                        fmt::format("{} conflicts with another selected mod", version.name));
            }
        }
    }

    std::vector<Version> result() {
        std::vector<Version> additions;
        // `chosen_` also holds installed versions that the walk passed through; they are left out.
        // The others come out in the order of their project ids.
        for (auto& [project, version] : chosen_) {
            if (!installed(version.id)) additions.push_back(std::move(version));
        }
        return additions;
    }

    const InstalledIndex& index_;
    const Catalog& catalog_;
    const std::string& game_version_;
    const std::string& loader_;

    std::deque<std::pair<Version, bool>> queue_;
    // Project id to pinned version id; an entry stays as first set.
    std::unordered_map<std::string, std::string> pins_;
    std::unordered_set<std::string> visited_;
    std::map<std::string, Version> chosen_; // ordered: it fixes the order of the result
    std::unordered_set<std::string> roots_;
    // The projects of `roots_` in the order of selection, from which `prune` starts.
    std::vector<std::string> root_order_;
    std::int32_t counted_ = 0;
};

std::vector<Version> InstalledIndex::additions_for(const Catalog& catalog,
                                                   std::vector<Version> selected,
                                                   const std::string& game_version,
                                                   const std::string& loader) const {
    return Walk(*this, catalog, game_version, loader).run(std::move(selected));
}

std::vector<Version> InstalledIndex::additions(const Catalog& catalog,
                                               const std::string& version_id,
                                               const std::string& game_version,
                                               const std::string& loader) const {
    // The version is fetched from the catalogue even when it is installed, and becomes the only
    // root.
    return additions_for(catalog, {catalog.version(version_id)}, game_version, loader);
}

std::vector<Version> resolve(const Catalog& catalog, const std::string& version_id,
                             const std::string& game_version, const std::string& loader,
                             const std::vector<Version>& installed) {
    const InstalledIndex index(installed);
    auto additions = index.additions(catalog, version_id, game_version, loader);
    // The installed versions come first in their given order, followed by the additions in the
    // order of their project ids. The index works on a copy of its own.
    auto all = installed;
    all.insert(all.end(), std::make_move_iterator(additions.begin()),
               std::make_move_iterator(additions.end()));
    return all;
}

} // namespace orvane_core::modrinth

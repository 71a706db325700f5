#pragma once

// Which versions must come with a selection: the required dependencies that an instance lacks,
// walked over any catalogue, or a sentence that says why the selection cannot be installed.

#include "providers/modrinth_records.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace orvane_core::modrinth {

/// The name of a version in messages: its first file's name (primary or not), else its name.
std::string display_file(const Version& version);

/// The installed content of one instance as resolution sees it. It never changes after it is
/// built, so one index serves any number of resolutions over the same content; a walk only
/// reads it.
class InstalledIndex {
public:
    /// Indexes the versions in their order; of several with one identifier only the first counts.
    explicit InstalledIndex(std::vector<Version> installed);

    /// Fails when `version` clashes with the installed content: another version of its project
    /// is installed, or an installed version declares it (or its project) incompatible.
    void check_selection(const Version& version) const;

    /// The versions to add for `selected`, one per needed project that is not installed in its
    /// chosen version, in byte-wise order of project identifier. The game version and loader go
    /// unchanged to every catalogue listing and compatibility check.
    std::vector<Version> additions_for(const Catalog& catalog, std::vector<Version> selected,
                                       const std::string& game_version,
                                       const std::string& loader) const;

    /// `additions_for` of the one version that the catalogue has under `version_id`.
    std::vector<Version> additions(const Catalog& catalog, const std::string& version_id,
                                   const std::string& game_version,
                                   const std::string& loader) const;

private:
    friend class Walk;

    std::unordered_map<std::string, std::vector<Version>> by_project_;
    std::unordered_map<std::string, std::string> version_projects_;
    /// Project or version declared incompatible, to `display_file` of the declaring version.
    std::unordered_map<std::string, std::string> incompatible_projects_;
    std::unordered_map<std::string, std::string> incompatible_versions_;
};

/// The installed versions, in their order, followed by what `version_id` needs besides them.
std::vector<Version> resolve(const Catalog& catalog, const std::string& version_id,
                             const std::string& game_version, const std::string& loader,
                             const std::vector<Version>& installed);

} // namespace orvane_core::modrinth

#pragma once

// The provider-neutral catalogue records that content files keep: a version of a project with
// its files and dependencies. Their JSON form is the Modrinth API's; CurseForge data is mapped
// onto it with identifiers beginning "cf:". (The catalogue clients hold the other records.)

#include "support/json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::modrinth {

/// One file of a version.
struct Artifact {
    std::string filename;
    std::string url;
    /// Algorithm name ("sha1", "sha512") to hexadecimal digest.
    std::map<std::string, std::string> hashes;
    std::uint64_t size = 0;
    bool primary = false;
    bool operator==(const Artifact&) const = default;
};
BOOST_DESCRIBE_STRUCT(Artifact, (), (filename, url, hashes, size, primary))

struct Dependency {
    std::optional<std::string> project_id;
    std::optional<std::string> version_id;
    std::string dependency_type; // "required", "incompatible", …
    bool operator==(const Dependency&) const = default;
};
BOOST_DESCRIBE_STRUCT(Dependency, (), (project_id, version_id, dependency_type))

/// One published version of a project.
struct Version {
    std::string id;
    std::string project_id;
    std::string name;
    std::string version_number;
    std::vector<std::string> game_versions;
    std::vector<std::string> loaders;
    std::vector<Artifact> files;
    std::vector<Dependency> dependencies;
    std::string version_type;
    std::string date_published;
    std::optional<std::uint64_t> downloads;
    std::string environment;
    bool operator==(const Version&) const = default;
};
BOOST_DESCRIBE_STRUCT(Version, (),
                      (id, project_id, name, version_number, game_versions, loaders, files,
                       dependencies, version_type, date_published, downloads, environment))

} // namespace orvane_core::modrinth

namespace orvane::json {

using namespace std::string_view_literals;

template <>
struct Rules<orvane_core::modrinth::Artifact> : RecordRules {
    static constexpr std::array defaulted{"primary"sv};
    static constexpr std::string_view name = "Artifact";
};
template <>
struct Rules<orvane_core::modrinth::Dependency> : RecordRules {
    static constexpr std::string_view name = "Dependency";
};
template <>
struct Rules<orvane_core::modrinth::Version> : RecordRules {
    static constexpr std::array defaulted{"dependencies"sv, "version_type"sv, "date_published"sv,
                                          "environment"sv};
    static constexpr std::string_view name = "Version";
};

} // namespace orvane::json

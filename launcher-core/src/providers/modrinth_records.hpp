#pragma once

// The provider-neutral content records: what the whole core and the interface know of a
// catalogue's projects and versions, whichever catalogue they came from. Their JSON form is the
// Modrinth API's (version 2); CurseForge data is mapped onto them with identifiers that begin
// "cf:". Files that keep them (the managed-content list, the identity cache) are read back with
// the same readers as the API's answers, so a stored record has passed the same rules.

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
    std::string url; // empty when the catalogue gives no download address
    /// Algorithm name ("sha1", "sha512") to hexadecimal digest.
    std::map<std::string, std::string> hashes;
    std::uint64_t size = 0;
    bool primary = false;
    bool operator==(const Artifact&) const = default;
};
BOOST_DESCRIBE_STRUCT(Artifact, (), (filename, url, hashes, size, primary))

/// What a version depends on or conflicts with; the core acts on "required" and
/// "incompatible" and carries any other type unchanged.
struct Dependency {
    std::optional<std::string> project_id;
    std::optional<std::string> version_id;
    std::string dependency_type;
    bool operator==(const Dependency&) const = default;
};
BOOST_DESCRIBE_STRUCT(Dependency, (), (project_id, version_id, dependency_type))

/// One published version of a project. Dates are the catalogue's text, never parsed here.
struct Version {
    std::string id;
    std::string project_id;
    std::string name;
    std::string version_number;
    std::vector<std::string> game_versions;
    std::vector<std::string> loaders;
    std::vector<Artifact> files;
    std::vector<Dependency> dependencies;
    std::string version_type; // "release", "beta" or "alpha"
    std::string date_published;
    std::optional<std::uint64_t> downloads;
    /// "server_only" and "dedicated_server_only" mark versions for servers; empty for CurseForge.
    std::string environment;
    bool operator==(const Version&) const = default;
};
BOOST_DESCRIBE_STRUCT(Version, (),
                      (id, project_id, name, version_number, game_versions, loaders, files,
                       dependencies, version_type, date_published, downloads, environment))

/// A project as a search hit.
struct Project {
    std::string project_id;
    std::string slug;
    std::optional<std::string> source_url;
    /// Further web links; filled for CurseForge projects.
    std::vector<std::string> project_links;
    /// SHA-1 checksums of the latest files; filled for CurseForge projects, so that the interface
    /// can match them with files of the other catalogue.
    std::vector<std::string> latest_hashes;
    std::string title;
    std::string description;
    std::string author;
    std::uint64_t downloads = 0;
    std::optional<std::string> icon_url;
    std::vector<std::string> categories;
    std::vector<std::string> display_categories;
    std::uint64_t follows = 0;
    std::string date_modified;
    std::string date_created;
    std::string client_side; // "required", "optional", "unsupported"
    std::string server_side;
    bool operator==(const Project&) const = default;
};
BOOST_DESCRIBE_STRUCT(Project, (),
                      (project_id, slug, source_url, project_links, latest_hashes, title,
                       description, author, downloads, icon_url, categories, display_categories,
                       follows, date_modified, date_created, client_side, server_side))

/// One page of search hits.
struct Search {
    std::vector<Project> hits;
    std::uint64_t total_hits = 0;
    std::uint64_t offset = 0;
    bool operator==(const Search&) const = default;
};
BOOST_DESCRIBE_STRUCT(Search, (), (hits, total_hits, offset))

/// A category that searches can filter by.
struct Category {
    std::optional<std::string> title; // CurseForge categories only
    /// The filter value: Modrinth's name, or the decimal CurseForge category number.
    std::string name;
    std::string project_type;
    std::string header;
    std::string icon;
    bool operator==(const Category&) const = default;
};
BOOST_DESCRIBE_STRUCT(Category, (), (title, name, project_type, header, icon))

// ---- A project's detail page ----

struct DonationLink {
    std::string platform;
    std::string url;
    bool operator==(const DonationLink&) const = default;
};
BOOST_DESCRIBE_STRUCT(DonationLink, (), (platform, url))

struct ProjectLicense {
    std::string id;
    std::optional<std::string> url;
    bool operator==(const ProjectLicense&) const = default;
};
BOOST_DESCRIBE_STRUCT(ProjectLicense, (), (id, url))

/// A gallery image of a Modrinth project or a screenshot of a CurseForge one.
struct GalleryImage {
    std::string url;
    std::optional<std::string> title;
    std::optional<std::string> description;
    bool featured = false;
    bool operator==(const GalleryImage&) const = default;
};
BOOST_DESCRIBE_STRUCT(GalleryImage, (), (url, title, description, featured))

/// What a project's page shows beyond its search hit.
struct ProjectDetails {
    std::string id;
    std::optional<std::string> source_url;
    std::optional<std::string> wiki_url;
    std::optional<std::string> issues_url;
    std::optional<std::string> discord_url;
    /// None and an empty list are distinct, and both are written as read.
    std::optional<std::vector<DonationLink>> donation_urls;
    std::optional<ProjectLicense> license;
    std::string body;
    std::vector<GalleryImage> gallery;
    bool operator==(const ProjectDetails&) const = default;
};
BOOST_DESCRIBE_STRUCT(ProjectDetails, (),
                      (id, source_url, wiki_url, issues_url, discord_url, donation_urls, license,
                       body, gallery))

struct CreatorAccount {
    std::string username;
    std::optional<std::string> avatar_url;
    bool operator==(const CreatorAccount&) const = default;
};
BOOST_DESCRIBE_STRUCT(CreatorAccount, (), (username, avatar_url))

/// One member of a project's team.
struct TeamMember {
    CreatorAccount user;
    std::string role;
    bool operator==(const TeamMember&) const = default;
};
BOOST_DESCRIBE_STRUCT(TeamMember, (), (user, role))

/// A source of versions that dependency resolution is written over. Both operations block and
/// report failures only by throwing, with the implementation's own sentence.
class Catalog {
public:
    virtual ~Catalog() = default;
    /// The version with this identifier.
    virtual Version version(const std::string& id) const = 0;
    /// The project's versions for the game version and the one loader name, newest first by
    /// publication date; an empty game version or loader leaves that filter out.
    virtual std::vector<Version> versions(const std::string& project,
                                          const std::string& game_version,
                                          const std::string& loader) const = 0;
};

} // namespace orvane_core::modrinth

namespace orvane::json {

using namespace std::string_view_literals;

template <>
struct Rules<orvane_core::modrinth::Artifact> : RecordRules {
    static constexpr std::array defaulted{"primary"sv};
};
template <>
struct Rules<orvane_core::modrinth::Version> : RecordRules {
    static constexpr std::array defaulted{"dependencies"sv, "version_type"sv, "date_published"sv,
                                          "environment"sv};
};
template <>
struct Rules<orvane_core::modrinth::Project> : RecordRules {
    static constexpr std::array defaulted{
        "slug"sv,    "project_links"sv, "latest_hashes"sv, "categories"sv,  "display_categories"sv,
        "follows"sv, "date_modified"sv, "date_created"sv,  "client_side"sv, "server_side"sv};
    static constexpr std::array omitted_when_empty{"source_url"sv, "project_links"sv,
                                                   "latest_hashes"sv};
};
template <>
struct Rules<orvane_core::modrinth::Category> : RecordRules {
    static constexpr std::array defaulted{"header"sv, "icon"sv};
    static constexpr std::array omitted_when_empty{"title"sv};
};
template <>
struct Rules<orvane_core::modrinth::GalleryImage> : RecordRules {
    static constexpr std::array defaulted{"featured"sv};
};
template <>
struct Rules<orvane_core::modrinth::ProjectDetails> : RecordRules {
    static constexpr std::array defaulted{"gallery"sv};
};

} // namespace orvane::json

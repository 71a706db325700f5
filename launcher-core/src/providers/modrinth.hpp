#pragma once

// The blocking client of the Modrinth API (version 2). It is built for each use over a copy of
// the shared network client, whose connections it reuses, and keeps no state between calls, so
// one value may serve several threads at once.

#include "model/content_kind.hpp"
#include "net/network.hpp"
#include "providers/modrinth_records.hpp"
#include "support/http.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_core::modrinth {

/// Facets, sort and page size of a search, as the API takes them.
struct SearchParameters {
    std::string facets; // compact JSON: an array of groups of alternatives
    std::string index;
    std::uint64_t limit = 0;
};

/// The filters that the interface sends with a search; the CurseForge search takes the same.
struct SearchOptions {
    std::optional<std::string> game;
    std::vector<std::string> loaders;
    std::vector<std::string> categories;
    std::optional<std::string> index;
    std::optional<std::uint64_t> limit;

    /// Checks the filters for a search of `kind` and turns them into the API's parameters. A
    /// game version or loader given by the caller (a search tied to an instance) takes the place
    /// of the options' own.
    SearchParameters parameters(const std::string& kind,
                                const std::optional<std::string>& game_version,
                                const std::optional<std::string>& loader) const;
};
BOOST_DESCRIBE_STRUCT(SearchOptions, (), (game, loaders, categories, index, limit))

/// Passes an answer whose status is not an error; a 429 names the time to wait from
/// "x-ratelimit-reset", any other status from 400 to 599 fails with the client's status error.
const orvane::http::Response& api_response(const orvane::http::Response& response);

class Modrinth : public Catalog {
public:
    explicit Modrinth(net::Network network);

    /// The network client the requests and downloads go through.
    const net::Network& network() const { return network_; }

    /// Every category that searches can filter by.
    std::vector<Category> categories() const;
    /// One page of projects of `kind` ("mod", "modpack", "resourcepack", "shader", "datapack").
    Search search_filtered(const std::string& query, const std::string& kind,
                           const std::optional<std::string>& game_version,
                           const std::optional<std::string>& loader, std::uint64_t offset,
                           const SearchOptions& options) const;
    /// The versions that own files with these SHA-512 hashes; unknown hashes are absent.
    std::map<std::string, Version>
    versions_for_hashes(const std::vector<std::string>& hashes) const;

    Version version(const std::string& id) const override;
    std::vector<Version> versions(const std::string& project, const std::string& game_version,
                                  const std::string& loader) const override;

    // A project's page.

    /// The project's icon when it lies on an image host that may be shown; none otherwise.
    std::optional<std::string> project_icon(const std::string& project) const;
    /// The kind of content the project publishes; a modpack project fails.
    instance_content::Kind project_kind(const std::string& project) const;
    std::vector<TeamMember> project_members(const std::string& project) const;
    /// The details of at most 100 projects, for the discovery view.
    std::vector<ProjectDetails> discovery_details(const std::vector<std::string>& ids) const;
    /// The version's changelog; empty when it has none.
    std::string version_changelog(const std::string& version) const;

private:
    using Query = std::vector<std::pair<std::string, std::string>>;

    /// A request to `path` below the API's base.
    orvane::http::Request request(const std::string& path, const Query& query,
                                  std::optional<std::chrono::milliseconds> time_limit) const;
    /// Sends the request and checks its answer with `api_response`; returns the body.
    std::string call(const orvane::http::Request& request) const;

    net::Network network_;
    std::string base_;
};

} // namespace orvane_core::modrinth

namespace orvane::json {

template <>
struct Rules<orvane_core::modrinth::SearchOptions> : RecordRules {
    static constexpr std::array defaulted{"loaders"sv, "categories"sv};
};

} // namespace orvane::json

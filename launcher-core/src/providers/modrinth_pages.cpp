// The operations behind a project's page: icon, team, details and a version's changelog.

#include "backend-protocol/provider_icon.hpp"
#include "model/instance.hpp"
#include "providers/modrinth.hpp"
#include "support/error.hpp"

namespace orvane_core::modrinth {

namespace {

// Reads just the icon from a project answer, so that `project_icon` does not need the rest of it.
struct Artwork {
    std::optional<std::string> icon_url;
};
BOOST_DESCRIBE_STRUCT(Artwork, (), (icon_url))

struct ProjectKind {
    instance_content::Kind project_type = instance_content::Kind::Mod;
};
BOOST_DESCRIBE_STRUCT(ProjectKind, (), (project_type))

struct ReleaseNotes {
    std::optional<std::string> changelog;
};
BOOST_DESCRIBE_STRUCT(ReleaseNotes, (), (changelog))

} // namespace

using orvane::Error;
namespace json = orvane::json;
using namespace std::chrono_literals;

namespace {

constexpr auto icon_time_limit = 5s;
constexpr auto members_time_limit = 6s;
constexpr auto details_time_limit = 6s;
constexpr auto changelog_time_limit = 10s;
constexpr std::size_t max_discovery_projects = 100;

} // namespace

std::optional<std::string> Modrinth::project_icon(const std::string& project) const {
    model::identifier(project);
    // A failed status is the client's own error here, never the rate-limit sentence.
    const auto response =
        network_.client().send(request("/project/" + project, {}, icon_time_limit));
    if (response.status >= 400 && response.status <= 599)
        throw orvane::http::status_error(response);
    auto icon = json::parse<Artwork>(response.body).icon_url;
    // An address that `provider_icon_url` refuses gives none, just like a project without an icon;
    // it is not an error.
    if (icon && orvane_backend_protocol::provider_icon_url(*icon)) return icon;
    return std::nullopt;
}

// The answer's project type is parsed straight into `Kind`, so a type that cannot be read as one
// throws here. The request sets no time limit of its own.
instance_content::Kind Modrinth::project_kind(const std::string& project) const {
    model::identifier(project);
    return json::parse<ProjectKind>(call(request("/project/" + project, {}, std::nullopt)))
        .project_type;
}

std::vector<TeamMember> Modrinth::project_members(const std::string& project) const {
    model::identifier(project);
    return json::parse<std::vector<TeamMember>>(
        call(request("/project/" + project + "/members", {}, members_time_limit)));
}

std::vector<ProjectDetails> Modrinth::discovery_details(const std::vector<std::string>& ids) const {
    if (ids.size() > max_discovery_projects) throw Error("Too many discovery projects");
    // The ids are checked before the one request goes out, so a single bad id stops the whole
    // list.
    for (const auto& id : ids) model::identifier(id);
    // The ids travel as one JSON array in the query; an empty list still sends a request, with [].
    // The records keep the order of the answer, which is not matched against `ids`.
    return json::parse<std::vector<ProjectDetails>>(
        call(request("/projects", {{"ids", json::write(ids)}}, details_time_limit)));
}

std::string Modrinth::version_changelog(const std::string& version) const {
    model::identifier(version);
    const auto body = call(request("/version/" + version, {}, changelog_time_limit));
    // A version without a changelog gives empty text, so callers cannot tell it from an empty
    // changelog.
    return json::parse<ReleaseNotes>(body).changelog.value_or("");
}

} // namespace orvane_core::modrinth

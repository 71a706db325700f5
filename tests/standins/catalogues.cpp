/*
 * Plays the Modrinth and CurseForge web services for tests, answering from small fixed tables. The
 * two serve functions at the end register handlers on a StandIn by method, host and path; a
 * handler reads the query or body of the recorded request, filters a table and builds JSON in the
 * shape of that service. File contents are derived from the filename alone, or for the modpack
 * from the hosts as well, so the digest and size in a record agree with the bytes the download
 * route serves later. Handlers change no shared state, and nothing is sorted: the order of a table
 * is the order of the answers.
 */
#include "tests/standins/catalogues.hpp"

#include "support/digest.hpp"
#include "support/json.hpp"
#include "support/text.hpp"
#include "support/url.hpp"
#include "tests/standins/loader_catalogues.hpp"
#include "tests/testing/archives.hpp"

#include <algorithm>
#include <map>
#include <optional>

namespace orvane::standins {

namespace {

using json::Array;
using json::Object;
using json::Value;

// ---- Shared pieces ----

/// The pairs of a form-encoded query, "+" read as a space.
std::map<std::string, std::string> query_pairs(std::string_view query) {
    // A key that occurs twice keeps its last value, and a piece without "=" becomes a key with an
    // empty value. For example, "a=1&b&a=2" gives a → "2" and b → "".
    std::map<std::string, std::string> pairs;
    for (const auto piece : split(query, '&')) {
        if (piece.empty()) continue;
        const auto equals = piece.find('=');
        std::string key(piece.substr(0, equals));
        std::string value(equals == std::string_view::npos ? "" : piece.substr(equals + 1));
        // The plus signs must be replaced before percent decoding. In the other order an encoded
        // plus, "%2B", would first turn into "+" and then wrongly into a space.
        std::ranges::replace(key, '+', ' ');
        std::ranges::replace(value, '+', ' ');
        // Text that cannot be decoded is kept as it came, with its plus signs already turned into
        // spaces, so a malformed escape does not fail the request.
        pairs[percent_decode(key).value_or(key)] = percent_decode(value).value_or(value);
    }
    return pairs;
}

// Parses the whole query again at each call and returns a copy, since the map is gone afterwards.
// A missing key gives nullopt while "key=" gives an empty string; callers rely on the difference
// to tell "no filter" from a filter.
std::optional<std::string> query_value(const Recorded& request, const std::string& key) {
    const auto pairs = query_pairs(request.query);
    const auto found = pairs.find(key);
    if (found == pairs.end()) return std::nullopt;
    return found->second;
}

// Turns a table column into a JSON array, keeping its order and any duplicates; an empty column
// gives an empty array, not null.
Array strings(const std::vector<std::string_view>& values) {
    Array array;
    for (const auto value : values) array.emplace_back(value);
    return array;
}

// Compares whole strings with regard to case, so "1.21" does not match an entry "1.21.1". The
// value must be an array of strings.
bool lists(const Value& array, std::string_view wanted) {
    const auto& items = array.as_array();
    return std::ranges::any_of(items, [&](const Value& v) { return v.as_string() == wanted; });
}

Reply answer(const Value& value) {
    return Reply::json(json::write_value(value));
}

/// The path of `host` below the base address.
std::pair<std::string, std::string> host_and_path(const std::string& base) {
    // The callers append routes such as "/search" to the returned path, so one trailing slash is
    // dropped here to avoid a double one. A base path of "/v2/" becomes "/v2", and a bare "/"
    // becomes empty.
    const auto url = parse_url(base);
    // A bad base address stops the setup at once, instead of leaving routes registered under a
    // host that no request will reach.
    if (!url) throw Error("The stand-in catalogue needs an absolute base address: " + base);
    auto path = url->path;
    if (path.ends_with('/')) path.pop_back();
    return {url->host, path};
}

// ---- Modrinth ----

namespace mr = modrinth_catalogue;

// One row of the version table. The text fields are views, so they must point at literals or
// constants that outlive every copy of the row.
struct ModrinthVersion {
    std::string_view id;
    std::string_view project;
    std::string_view name;
    std::string_view number;
    std::string_view type;
    std::string_view date;
    std::vector<std::string_view> games;
    std::vector<std::string_view> loaders;
    std::string_view filename;
    Array dependencies;
};

// The keys for version and project are written in either case, with null for an absent id, so a
// reader meets a null and not a missing key. A dependency on a project as a whole passes nullopt
// for the version.
Object modrinth_dependency(std::optional<std::string_view> project,
                           std::optional<std::string_view> version, std::string_view type) {
    Object dependency;
    dependency["version_id"] = version ? Value(*version) : Value(nullptr);
    dependency["project_id"] = project ? Value(*project) : Value(nullptr);
    dependency["file_name"] = nullptr;
    dependency["dependency_type"] = type;
    return dependency;
}

// Within a project the rows run from newest to oldest, and the listing route answers in this order
// without sorting. For Lumen that puts the beta of June before the release of March and the Forge
// build of February; a new row belongs at the place its date gives it.
std::vector<ModrinthVersion> modrinth_versions() {
    return {
        {mr::lumen_beta,
         mr::lumen,
         "Lumen API 2.0.0-beta.1",
         "2.0.0-beta.1",
         "beta",
         "2024-06-01T10:00:00.000000Z",
         {"1.21.1"},
         {"fabric", "quilt"},
         "lumen-api-2.0.0-beta.1.jar",
         {}},
        {mr::lumen_release,
         mr::lumen,
         "Lumen API 1.0.0",
         "1.0.0",
         "release",
         "2024-03-01T10:00:00.000000Z",
         {"1.21", "1.21.1"},
         {"fabric"},
         "lumen-api-1.0.0.jar",
         {}},
        {mr::lumen_forge,
         mr::lumen,
         "Lumen API 1.0.0 for Forge",
         "1.0.0+forge",
         "release",
         "2024-02-01T10:00:00.000000Z",
         {"1.20.1"},
         {"forge"},
         "lumen-api-forge-1.0.0.jar",
         {}},
        {mr::glowvine_release,
         mr::glowvine,
         "Glowvine 3.1",
         "3.1",
         "release",
         "2024-04-01T10:00:00.000000Z",
         {"1.21.1"},
         {"fabric"},
         "glowvine-3.1.jar",
         Array{modrinth_dependency(mr::lumen, std::nullopt, "required"),
               modrinth_dependency(mr::dusk, std::nullopt, "incompatible"),
               modrinth_dependency("OptiOnal", std::nullopt, "optional")}},
        {mr::dusk_release,
         mr::dusk,
         "Dusk Leaf 0.9",
         "0.9",
         "release",
         "2024-01-15T10:00:00.000000Z",
         {"1.21.1"},
         {"fabric"},
         "dusk-leaf-0.9.jar",
         {}},
        {mr::pebble_release,
         mr::pebble,
         "Pebble Pack 1.2",
         "1.2",
         "release",
         "2024-05-01T10:00:00.000000Z",
         {"1.21", "1.21.1"},
         {"minecraft"},
         "pebble-pack-1.2.zip",
         {}},
        {mr::lanterns_release,
         mr::lanterns,
         "Lanterns 1.0",
         "1.0",
         "release",
         "2024-07-01T10:00:00.000000Z",
         {"1.21.1"},
         {"fabric"},
         "lanterns-1.0.mrpack",
         {}},
    };
}

// One row of the project table. The categories also hold loader names such as "fabric", which lets
// a "categories:fabric" facet filter by loader.
struct ModrinthProject {
    std::string_view id;
    std::string_view slug;
    std::string_view type;
    std::string_view title;
    std::string_view description;
    std::string_view author;
    std::vector<std::string_view> categories;
    std::uint64_t downloads;
};

std::vector<ModrinthProject> modrinth_projects() {
    return {
        {mr::lumen,
         "lumen-api",
         "mod",
         "Lumen API",
         "Shared hooks for light-based mods.",
         "Ada",
         {"library", "fabric", "forge"},
         120000},
        {mr::glowvine,
         "glowvine",
         "mod",
         "Glowvine",
         "Vines that glow in the dark.",
         "Bram",
         {"decoration", "fabric"},
         45000},
        {mr::dusk,
         "dusk-leaf",
         "mod",
         "Dusk Leaf",
         "Falling leaves at dusk.",
         "Cleo",
         {"decoration", "fabric"},
         9000},
        {mr::pebble,
         "pebble-pack",
         "resourcepack",
         "Pebble Pack",
         "Rounder stones.",
         "Dara",
         {"16x"},
         3000},
        {mr::lanterns,
         "lanterns",
         "modpack",
         "Lanterns",
         "Lumen API and Pebble Pack, ready to play.",
         "Ada",
         {"adventure", "fabric"},
         7000},
    };
}

// Builds the address under which modrinth_file serves the version. Both spell out the same path,
// so a change of layout here needs the same change there, or the advertised addresses would answer
// 404.
std::string modrinth_file_url(const ModrinthHosts& hosts, const ModrinthVersion& version) {
    return "https://" + hosts.cdn_host + "/data/" + std::string(version.project) + "/versions/" +
           std::string(version.id) + "/" + std::string(version.filename);
}

// The id must be in the table, because the search result is dereferenced without a test. The table
// is static so that the returned reference stays valid after the call.
const ModrinthVersion& modrinth_version_of(std::string_view id) {
    static const auto versions = modrinth_versions();
    return *std::ranges::find(versions, id, &ModrinthVersion::id);
}

/// The bytes of a version's file. A modpack lists the other versions' files by their addresses
/// on the CDN, so its archive depends on the hosts.
std::string modrinth_file_bytes(const ModrinthHosts& hosts, const ModrinthVersion& version) {
    // Ordinary files do not depend on the hosts; only a name ending in ".mrpack" goes on to the
    // archive built below.
    if (!version.filename.ends_with(".mrpack")) return catalogue_file(version.filename);
    Array files;
    // The members are fixed: the Lumen release goes to "mods/" and the Pebble release to
    // "resourcepacks/". Neither is itself a modpack, so their bytes can be taken straight from
    // catalogue_file, the same source the CDN route uses for them.
    for (const auto& [folder, id] :
         {std::pair{"mods/", mr::lumen_release}, std::pair{"resourcepacks/", mr::pebble_release}}) {
        const auto& member = modrinth_version_of(id);
        const auto bytes = catalogue_file(member.filename);
        // Digests and size are computed from the very bytes the download address answers with, so
        // an install that verifies the index against its downloads succeeds. The path joins folder
        // and filename, as in "mods/lumen-api-1.0.0.jar".
        files.push_back(
            Object{{"path", std::string(folder) + std::string(member.filename)},
                   {"hashes", Object{{"sha1", digest_hex(DigestKind::sha1, bytes)},
                                     {"sha512", digest_hex(DigestKind::sha512, bytes)}}},
                   {"env", Object{{"client", "required"}, {"server", "required"}}},
                   {"downloads", Array{Value(modrinth_file_url(hosts, member))}},
                   {"fileSize", bytes.size()}});
    }
    // The game version comes from the first entry of the version's games, so a modpack row must
    // list at least one. For Lanterns that is "1.21.1".
    const Object index{{"formatVersion", 1},
                       {"game", "minecraft"},
                       {"versionId", version.number},
                       {"name", "Lanterns"},
                       {"files", files},
                       {"dependencies", Object{{"minecraft", version.games.front()},
                                               {"fabric-loader", LoaderCatalogue::fabric}}}};
    // The archive holds the index plus one override file, which gives an installer both kinds of
    // content to handle: files to download and files to copy out of the archive.
    return testing::stored_zip(
        {testing::file_entry("modrinth.index.json", json::write_value(index)),
         testing::file_entry("overrides/config/lanterns.txt", "lit\n")});
}

// Builds the full version record, creating the file's bytes afresh to hash and measure them. For
// the modpack this means that the digests change when the CDN host changes, because that host is
// written inside the archive.
Value modrinth_version(const ModrinthHosts& hosts, const ModrinthVersion& version, bool changelog) {
    const auto bytes = modrinth_file_bytes(hosts, version);
    Object file;
    file["hashes"] = Object{{"sha512", digest_hex(DigestKind::sha512, bytes)},
                            {"sha1", digest_hex(DigestKind::sha1, bytes)}};
    file["url"] = modrinth_file_url(hosts, version);
    file["filename"] = version.filename;
    // Each version has exactly one file, so that file is the primary one.
    file["primary"] = true;
    file["size"] = bytes.size();
    file["file_type"] = nullptr;
    Object record;
    record["game_versions"] = strings(version.games);
    record["loaders"] = strings(version.loaders);
    record["id"] = version.id;
    record["project_id"] = version.project;
    record["author_id"] = "AuThOr01";
    record["featured"] = false;
    record["name"] = version.name;
    record["version_number"] = version.number;
    // Without the flag the key is left out altogether rather than set to null.
    if (changelog) record["changelog"] = "- Changes of " + std::string(version.number);
    record["changelog_url"] = nullptr;
    record["date_published"] = version.date;
    record["downloads"] = 100;
    record["version_type"] = version.type;
    record["status"] = "listed";
    record["requested_status"] = nullptr;
    record["files"] = Array{file};
    record["dependencies"] = version.dependencies;
    return record;
}

// Builds the short record used in search results. It differs from the full project record in its
// key names: "project_id" here is "id" there, and "follows" here is "followers" there.
Value modrinth_hit(const ModrinthProject& project, const ModrinthHosts& hosts) {
    Object hit;
    hit["project_id"] = project.id;
    hit["project_type"] = project.type;
    hit["slug"] = project.slug;
    hit["author"] = project.author;
    hit["title"] = project.title;
    hit["description"] = project.description;
    hit["categories"] = strings(project.categories);
    hit["display_categories"] = strings(project.categories);
    // The same two game versions for each project, in agreement with matches_facets, which accepts
    // just these for a "versions" facet without looking at the version table.
    hit["versions"] = strings({"1.21", "1.21.1"});
    hit["downloads"] = project.downloads;
    // Derived so that projects differ in this count too: 45000 downloads give 450 follows.
    hit["follows"] = project.downloads / 100;
    hit["icon_url"] =
        "https://" + hosts.cdn_host + "/data/" + std::string(project.id) + "/icon.png";
    hit["date_created"] = "2023-11-02T08:00:00.000000Z";
    hit["date_modified"] = "2024-06-01T10:00:00.000000Z";
    hit["latest_version"] = "1.21.1";
    hit["license"] = "MIT";
    hit["client_side"] = "required";
    hit["server_side"] = "optional";
    hit["gallery"] = Array{};
    hit["featured_gallery"] = nullptr;
    hit["color"] = 8703084;
    return hit;
}

// Builds the full record for one project. Apart from what comes from the table row and the CDN
// host, the values are constants shared by all projects.
Value modrinth_project(const ModrinthProject& project, const ModrinthHosts& hosts) {
    Object record;
    record["client_side"] = "required";
    record["server_side"] = "optional";
    record["id"] = project.id;
    record["slug"] = project.slug;
    record["project_type"] = project.type;
    record["team"] = "TeAm0001";
    record["title"] = project.title;
    record["description"] = project.description;
    // A Markdown body with the title as heading and the description under it, so that a view has
    // some markup to render.
    record["body"] = "# " + std::string(project.title) + "\n" + std::string(project.description);
    record["body_url"] = nullptr;
    record["published"] = "2023-11-02T08:00:00.000000Z";
    record["updated"] = "2024-06-01T10:00:00.000000Z";
    record["status"] = "approved";
    record["license"] = Object{
        {"id", "MIT"}, {"name", "MIT License"}, {"url", "https://spdx.org/licenses/MIT.html"}};
    record["downloads"] = project.downloads;
    record["followers"] = project.downloads / 100;
    record["categories"] = strings(project.categories);
    record["additional_categories"] = Array{};
    record["issues_url"] = "https://github.com/stand-in/" + std::string(project.slug) + "/issues";
    record["source_url"] = "https://github.com/stand-in/" + std::string(project.slug);
    record["wiki_url"] = nullptr;
    record["discord_url"] = nullptr;
    record["donation_urls"] =
        Array{Object{{"id", "ko-fi"}, {"platform", "Ko-fi"}, {"url", "https://ko-fi.com/standin"}}};
    record["icon_url"] =
        "https://" + hosts.cdn_host + "/data/" + std::string(project.id) + "/icon.png";
    record["gallery"] = Array{Object{{"url", "https://" + hosts.cdn_host + "/data/" +
                                                 std::string(project.id) + "/images/one.png"},
                                     {"featured", true},
                                     {"title", "In the dark"},
                                     {"description", nullptr},
                                     {"created", "2023-11-02T08:00:00.000000Z"},
                                     {"ordering", 0}}};
    return record;
}

// Accepts the id or the slug, since the project route and the list of ids may carry either. The
// comparison is exact. The result is a copy because the table it was found in is a temporary.
std::optional<ModrinthProject> find_modrinth_project(std::string_view key) {
    for (const auto& project : modrinth_projects()) {
        if (project.id == key || project.slug == key) return project;
    }
    return std::nullopt;
}

Reply modrinth_not_found() {
    return Reply::refuse(404, R"({"error":"not_found","description":"the requested route does )"
                              R"(not exist"})");
}

/// Whether a project matches every facet group (each group a list of alternatives).
bool matches_facets(const ModrinthProject& project, const Value& facets) {
    // Groups are joined by "and", the facets inside a group by "or". With
    // [["project_type:mod"],["categories:forge","categories:decoration"]], Lumen passes by "forge"
    // and Glowvine by "decoration", while Pebble Pack fails the first group. An empty outer list
    // accepts each project; an empty group accepts none.
    for (const auto& group : facets.as_array()) {
        bool any = false;
        for (const auto& facet : group.as_array()) {
            const std::string_view text = facet.as_string();
            // Splits at the first colon, so "project_type:mod" gives "project_type" and "mod". A
            // key other than the three tested below leaves the result as it was, so a group made
            // up of unknown keys rejects the project.
            const auto colon = text.find(':');
            const auto key = text.substr(0, colon);
            const auto value = text.substr(colon + 1);
            if (key == "project_type") any = any || project.type == value;
            if (key == "categories")
                any =
                    any || std::ranges::find(project.categories, value) != project.categories.end();
            if (key == "versions") any = any || value == "1.21" || value == "1.21.1";
        }
        if (!any) return false;
    }
    return true;
}

// Filters by facets and by a substring of the title, without regard to ASCII case, then cuts out
// the requested page. The description is not searched. An absent parameter takes its default: no
// facets, no text, offset 0 and limit 10.
Reply modrinth_search(const ModrinthHosts& hosts, const Recorded& request) {
    const auto facets = json::parse_value(query_value(request, "facets").value_or("[]"));
    const auto text = ascii_lower(query_value(request, "query").value_or(""));
    // A value that does not start with a number makes std::stoull throw, so such a request ends in
    // an exception here and not in a refusal.
    const auto offset = std::stoull(query_value(request, "offset").value_or("0"));
    const auto limit = std::stoull(query_value(request, "limit").value_or("10"));
    Array matching;
    for (const auto& project : modrinth_projects()) {
        if (!matches_facets(project, facets)) continue;
        if (!text.empty() && ascii_lower(project.title).find(text) == std::string::npos) continue;
        matching.push_back(modrinth_hit(project, hosts));
    }
    Array hits;
    // The page is cut after filtering, and "total_hits" below counts the matches before the cut.
    // With no filters and offset 3, the five projects leave two hits and a total of 5. An offset
    // past the end gives an empty page.
    for (std::size_t i = offset; i < matching.size() && hits.size() < limit; ++i)
        hits.push_back(matching[i]);
    return answer(Object{
        {"hits", hits}, {"offset", offset}, {"limit", limit}, {"total_hits", matching.size()}});
}

// Handles what follows "/project/": "lumen-api" alone gives the project, "lumen-api/members" its
// team and "lumen-api/version" its versions. The project is looked up first, so an unknown one
// gets a 404 whatever comes after the slash.
Reply modrinth_project_route(const ModrinthHosts& hosts, std::string_view rest,
                             const Recorded& request) {
    const auto slash = rest.find('/');
    // Without a slash the position is npos, and substr then takes the whole rest as the key.
    const auto project = find_modrinth_project(rest.substr(0, slash));
    if (!project) return modrinth_not_found();
    const auto what = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
    // A trailing slash with nothing behind it also lands here and is answered like the plain
    // project.
    if (what.empty()) return answer(modrinth_project(*project, hosts));
    // The team has a single owner, whose username is the author from the project table; the user
    // and team ids are the same for each project.
    if (what == "members") {
        Object user{{"id", "UsEr0001"},
                    {"username", project->author},
                    {"name", nullptr},
                    {"avatar_url", "https://" + hosts.cdn_host + "/user/UsEr0001/avatar.png"},
                    {"bio", nullptr},
                    {"created", "2021-01-01T00:00:00.000000Z"},
                    {"role", "developer"},
                    {"badges", 0}};
        return answer(Array{Object{{"team_id", "TeAm0001"},
                                   {"user", user},
                                   {"role", "Owner"},
                                   {"permissions", 1023},
                                   {"accepted", true},
                                   {"payouts_split", 100},
                                   {"ordering", 0}}});
    }
    if (what != "version") return modrinth_not_found();
    const auto games = query_value(request, "game_versions");
    const auto loaders = query_value(request, "loaders");
    // The changelog is included unless the parameter is present with a value other than exactly
    // "true".
    const bool changelog = query_value(request, "include_changelog").value_or("true") == "true";
    Array listing;
    for (const auto& version : modrinth_versions()) {
        if (version.project != project->id) continue;
        // The record is built before filtering because the filters below read its own
        // "game_versions" and "loaders" arrays.
        const auto record = modrinth_version(hosts, version, changelog);
        const auto& object = record.as_object();
        // A filter is a JSON array in text form, and one shared entry is enough to pass. An absent
        // filter lets the version through, while an empty array matches nothing.
        const auto wanted = [&](const std::optional<std::string>& filter, const char* key) {
            if (!filter) return true;
            const auto values = json::parse_value(*filter);
            return std::ranges::any_of(values.as_array(), [&](const Value& value) {
                return lists(object.at(key), value.as_string());
            });
        };
        // Both filters must pass. For Lumen, game version "1.21.1" with loader "fabric" keeps the
        // beta and the 1.0.0 release; changing the loader to "quilt" keeps the beta alone, and the
        // Forge build fails in both cases.
        if (wanted(games, "game_versions") && wanted(loaders, "loaders")) listing.push_back(record);
    }
    return answer(listing);
}

// Compares the whole rest of the path with the id, so anything after the id, such as a further
// slash, leads to a 404. The answer includes the changelog.
Reply modrinth_version_route(const ModrinthHosts& hosts, std::string_view id) {
    for (const auto& version : modrinth_versions()) {
        if (version.id == id) return answer(modrinth_version(hosts, version, true));
    }
    return modrinth_not_found();
}

// Identifies files by their digests. The answer is an object keyed by hash, so a hash asked for
// twice appears once, and one that matches no file is simply absent instead of failing the
// request.
Reply modrinth_version_files(const ModrinthHosts& hosts, const Recorded& request) {
    const auto body = json::parse_value(request.body);
    const auto* hashes = json::find(body, {"hashes"});
    if (!hashes || !hashes->is_array()) return Reply::refuse(400, R"({"error":"invalid_input"})");
    Object found;
    for (const auto& hash : hashes->as_array()) {
        for (const auto& version : modrinth_versions()) {
            const auto bytes = modrinth_file_bytes(hosts, version);
            // The hash is compared as SHA-512 text; the body's choice of algorithm is not read, so
            // a SHA-1 hash finds nothing. The bytes are rebuilt for the hosts in use, which the
            // modpack's digest depends on.
            if (digest_hex(DigestKind::sha512, bytes) == hash.as_string())
                found[hash.as_string()] = modrinth_version(hosts, version, true);
        }
    }
    return answer(found);
}

// Answers in the order of the "ids" parameter, a JSON array of ids or slugs. Unknown entries are
// skipped, so the answer can be shorter than the question, and a repeated entry is answered twice.
Reply modrinth_projects_route(const ModrinthHosts& hosts, const Recorded& request) {
    const auto ids = json::parse_value(query_value(request, "ids").value_or("[]"));
    Array found;
    for (const auto& id : ids.as_array()) {
        if (const auto project = find_modrinth_project(id.as_string()))
            found.push_back(modrinth_project(*project, hosts));
    }
    return answer(found);
}

// Serves a file when the path equals the expected one in full, including project and filename; a
// right version id under the wrong project gets a 404. So do other paths under "/data/", such as
// those of icons and gallery images.
Reply modrinth_file(const ModrinthHosts& hosts, std::string_view path) {
    for (const auto& version : modrinth_versions()) {
        const auto expected = "/data/" + std::string(version.project) + "/versions/" +
                              std::string(version.id) + "/" + std::string(version.filename);
        if (path == expected) return Reply::bytes(modrinth_file_bytes(hosts, version));
    }
    return Reply::refuse(404);
}

// A fixed list, served whole whatever the query. Each entry ties a name to one project type and to
// the header it is grouped under.
Value modrinth_categories() {
    const auto category = [](std::string_view name, std::string_view type,
                             std::string_view header) {
        // A drawn shape, as the real catalogue's line icons are, so that a view shows it.
        return Object{{"icon", "<svg viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" "
                               "stroke-width=\"2\"><circle cx=\"12\" cy=\"12\" r=\"8\"/></svg>"},
                      {"name", name},
                      {"project_type", type},
                      {"header", header}};
    };
    return Array{
        category("decoration", "mod", "categories"), category("library", "mod", "categories"),
        category("16x", "resourcepack", "resolutions"), category("fabric", "modpack", "loaders"),
        category("adventure", "modpack", "categories")};
}

// ---- CurseForge ----

namespace cf = curseforge_catalogue;
// Written as "gameId" into the file, project and category records. A "gameId" sent in a request is
// not checked.
constexpr std::uint64_t minecraft = 432;

// One row of the file table. The game versions mix real game versions with loader names such as
// "Forge", and the file filters search both in this one list. A file with `downloadable` false is
// still listed, but its address is null and the file host refuses it.
struct CurseForgeFile {
    std::uint64_t id;
    std::uint64_t project;
    std::string_view name;
    int release_type;
    std::string_view date;
    std::vector<std::string_view> game_versions;
    std::vector<std::pair<std::uint64_t, int>> dependencies; // project, relation
    bool downloadable = true;
};

// Newest first within a project, and curseforge_project takes the first match as the main file.
// For Ember Core that is therefore the 2.0 beta, not the 1.0 release.
std::vector<CurseForgeFile> curseforge_files() {
    return {
        {cf::ember_beta,
         cf::ember,
         "ember-core-2.0.jar",
         2,
         "2024-05-01T12:00:00.000Z",
         {"1.20.1", "Forge", "NeoForge"},
         {}},
        {cf::ember_release,
         cf::ember,
         "ember-core-1.0.jar",
         1,
         "2024-01-01T12:00:00.000Z",
         {"1.20.1", "Forge"},
         {}},
        {cf::hearth_release,
         cf::hearth,
         "hearth-tools-1.0.jar",
         1,
         "2024-03-01T12:00:00.000Z",
         {"1.20.1", "Forge"},
         {{cf::ember, 3}, {310099, 2}}},
        {cf::hearth_manual,
         cf::hearth,
         "hearth-tools-0.9.jar",
         1,
         "2023-12-01T12:00:00.000Z",
         {"1.20.1", "Forge"},
         {{cf::ember, 3}},
         false},
        {cf::cinder_release,
         cf::cinder,
         "cinder-pack.zip",
         1,
         "2024-02-01T12:00:00.000Z",
         {"1.20.1"},
         {}},
    };
}

// One row of the project table. The category must be one that curseforge_categories lists, or the
// project's "categories" array comes out empty, and `class_id` should be the class that category
// belongs to.
struct CurseForgeProject {
    std::uint64_t id;
    std::uint64_t class_id;
    std::string_view name;
    std::string_view slug;
    std::string_view summary;
    std::string_view author;
    std::uint64_t category;
    std::string_view section; // of the website address
};

std::vector<CurseForgeProject> curseforge_projects() {
    return {
        {cf::ember, 6, "Ember Core", "ember-core", "A library of warm things", "Ada", 421,
         "mc-mods"},
        {cf::hearth, 6, "Hearth Tools", "hearth-tools", "Tools for the fireside", "Bram",
         cf::technology_category, "mc-mods"},
        {cf::cinder, 12, "Cinder Pack", "cinder-pack", "Ashen textures", "Cleo", 393,
         "texture-packs"},
    };
}

std::string curseforge_file_url(const CurseForgeHosts& hosts, const CurseForgeFile& file) {
    const auto id = std::to_string(file.id);
    // The id is split after its fourth digit, and the detour through a number drops leading zeros
    // from the second part: 5012034 becomes "5012/34", not "5012/034". An id needs at least five
    // digits, since std::stoull throws on an empty rest.
    const auto rest = std::to_string(std::stoull(id.substr(4)));
    return "https://" + hosts.file_host + "/files/" + id.substr(0, 4) + "/" + rest + "/" +
           std::string(file.name);
}

// Builds the file record from the same bytes the file host serves, so its SHA-1 digest and length
// hold for a real download.
Value curseforge_file(const CurseForgeHosts& hosts, const CurseForgeFile& file) {
    const auto bytes = catalogue_file(file.name);
    Array dependencies;
    for (const auto& [project, relation] : file.dependencies)
        dependencies.push_back(Object{{"modId", project}, {"relationType", relation}});
    Array sortable;
    for (const auto version : file.game_versions) {
        sortable.push_back(Object{{"gameVersionName", version},
                                  {"gameVersionPadded", "0"},
                                  {"gameVersion", version},
                                  {"gameVersionReleaseDate", "2023-06-12T00:00:00Z"},
                                  {"gameVersionTypeId", 75125}});
    }
    Object record;
    record["id"] = file.id;
    record["gameId"] = minecraft;
    record["modId"] = file.project;
    record["isAvailable"] = true;
    record["displayName"] = file.name;
    record["fileName"] = file.name;
    record["releaseType"] = file.release_type;
    record["fileStatus"] = 4;
    // Only the first hash is computed from the content. The second is a fixed text that is the
    // same for all files, so a check against it would not match the bytes.
    record["hashes"] = Array{Object{{"value", digest_hex(DigestKind::sha1, bytes)}, {"algo", 1}},
                             Object{{"value", "00112233445566778899aabbccddeeff"}, {"algo", 2}}};
    record["fileDate"] = file.date;
    record["fileLength"] = bytes.size();
    record["downloadCount"] = 250;
    // A null address is how a listed file says that it cannot be fetched directly;
    // hearth-tools-0.9.jar is the row that exercises this.
    record["downloadUrl"] = file.downloadable ? Value(curseforge_file_url(hosts, file)) : nullptr;
    record["gameVersions"] = strings(file.game_versions);
    record["sortableGameVersions"] = sortable;
    record["dependencies"] = dependencies;
    record["alternateFileId"] = 0;
    record["isServerPack"] = false;
    record["fileFingerprint"] = 1234567890;
    record["modules"] = Array{Object{{"name", "META-INF"}, {"fingerprint", 42}}};
    return record;
}

Value curseforge_category(const CurseForgeHosts& hosts, std::uint64_t id, std::string_view name,
                          std::uint64_t class_id, bool is_class) {
    Object tag;
    tag["id"] = id;
    tag["gameId"] = minecraft;
    tag["name"] = name;
    tag["slug"] = ascii_lower(name);
    tag["url"] = "https://" + hosts.website_host + "/minecraft/" + ascii_lower(name);
    tag["iconUrl"] = "https://" + hosts.image_host + "/avatars/6/38/" + std::to_string(id) + ".png";
    tag["dateModified"] = "2014-05-08T17:42:23.74Z";
    // A class is a top-level entry and carries "isClass" but no "classId", so the `class_id`
    // argument is ignored for it. The categories route depends on this: it treats a missing
    // "classId" as "not a child".
    if (is_class) {
        tag["isClass"] = true;
    } else {
        tag["classId"] = class_id;
        tag["parentCategoryId"] = class_id;
    }
    return tag;
}

// The two classes come first and then their categories. The last number in a category's row must
// be the id of one of the classes: 393 belongs to 12, the other two to 6.
Array curseforge_categories(const CurseForgeHosts& hosts) {
    return {curseforge_category(hosts, 6, "Mods", 0, true),
            curseforge_category(hosts, 12, "Resource Packs", 0, true),
            curseforge_category(hosts, cf::technology_category, "Technology", 6, false),
            curseforge_category(hosts, 421, "API and Library", 6, false),
            curseforge_category(hosts, 393, "16x", 12, false)};
}

Value curseforge_project(const CurseForgeHosts& hosts, const CurseForgeProject& project) {
    const auto website = "https://" + hosts.website_host + "/minecraft/" +
                         std::string(project.section) + "/" + std::string(project.slug);
    Array categories;
    // Picks the full record of the project's one category by its id, so that the record embedded
    // here is the same as the one the categories route gives.
    for (const auto& tag : curseforge_categories(hosts)) {
        if (tag.as_object().at("id").to_number<std::uint64_t>() == project.category)
            categories.push_back(tag);
    }
    Array latest;
    // "latestFiles" holds all files of the project in table order, including one that cannot be
    // downloaded.
    for (const auto& file : curseforge_files()) {
        if (file.project == project.id) latest.push_back(curseforge_file(hosts, file));
    }
    const auto image =
        "https://" + hosts.image_host + "/attachments/310/" + std::to_string(project.id);
    Object record;
    record["id"] = project.id;
    record["gameId"] = minecraft;
    record["name"] = project.name;
    record["slug"] = project.slug;
    record["links"] = Object{
        {"websiteUrl", website},
        {"wikiUrl", ""},
        {"issuesUrl", "https://github.com/stand-in/" + std::string(project.slug) + "/issues"},
        {"sourceUrl", nullptr}};
    record["summary"] = project.summary;
    record["status"] = 4;
    // A floating-point value, unlike the integer "downloadCount" of a file record, so a reader has
    // to cope with both kinds.
    record["downloadCount"] = 1520.0;
    record["isFeatured"] = false;
    record["primaryCategoryId"] = project.category;
    record["categories"] = categories;
    record["classId"] = project.class_id;
    record["authors"] = Array{Object{{"id", 100200},
                                     {"name", project.author},
                                     {"url", "https://" + hosts.website_host + "/members/100200-" +
                                                 ascii_lower(project.author)}}};
    record["logo"] = Object{{"id", 900},
                            {"modId", project.id},
                            {"title", "logo.png"},
                            {"description", ""},
                            {"thumbnailUrl", image + "/thumb.png"},
                            {"url", image + "/logo.png"}};
    record["screenshots"] = Array{Object{{"id", 901},
                                         {"modId", project.id},
                                         {"title", "At the hearth"},
                                         {"description", ""},
                                         {"thumbnailUrl", image + "/shot-thumb.png"},
                                         {"url", image + "/shot.png"}}};
    // The first file in table order is the main one; a project without files gets 0, as front()
    // must not be called on an empty array.
    record["mainFileId"] = latest.empty() ? 0 : latest.front().as_object().at("id").as_uint64();
    record["latestFiles"] = latest;
    record["latestFilesIndexes"] = Array{};
    record["dateCreated"] = "2023-10-01T09:00:00.000Z";
    record["dateModified"] = "2024-05-01T12:00:00.000Z";
    record["dateReleased"] = "2024-05-01T12:00:00.000Z";
    record["allowModDistribution"] = true;
    record["gamePopularityRank"] = 1200;
    record["isAvailable"] = true;
    record["thumbsUpCount"] = 3;
    return record;
}

// Compares decimal text instead of parsing the input, so a path piece that is no number gives
// nullopt, and in turn a 404, and does not throw.
std::optional<CurseForgeProject> find_curseforge_project(std::string_view text) {
    for (const auto& project : curseforge_projects()) {
        if (std::to_string(project.id) == text) return project;
    }
    return std::nullopt;
}

// The fallback covers a missing parameter only. Text that is present but does not start with a
// number makes std::stoull throw.
std::uint64_t number_or(const std::optional<std::string>& text, std::uint64_t fallback) {
    return text ? std::stoull(*text) : fallback;
}

// Cuts one page out of the full list and reports both counts. Three entries with index 1 and size
// 1 give one entry, a "resultCount" of 1 and a "totalCount" of 3. The index counts entries, not
// pages, and one past the end gives an empty page.
Value page(Array all, std::uint64_t index, std::uint64_t size) {
    Array data;
    for (std::size_t i = index; i < all.size() && data.size() < size; ++i) data.push_back(all[i]);
    const auto count = data.size();
    return Object{{"data", data},
                  {"pagination", Object{{"index", index},
                                        {"pageSize", size},
                                        {"resultCount", count},
                                        {"totalCount", all.size()}}}};
}

/// The mod loader type of a loader as files name it in their game versions.
std::string_view loader_name(std::uint64_t type) {
    // An unknown number gives an empty name. No row lists an empty game version, so filtering by
    // such a type finds no files.
    return type == 1 ? "Forge" : type == 4 ? "Fabric" : type == 6 ? "NeoForge" : "";
}

// Filters by class, by a substring of the name and by category; a project must pass each filter
// that is given. With class 6 and the text "ember", Ember Core remains, as Hearth Tools fails the
// text and Cinder Pack the class.
Reply curseforge_search(const CurseForgeHosts& hosts, const Recorded& request) {
    const auto class_id = number_or(query_value(request, "classId"), 0);
    const auto filter = ascii_lower(query_value(request, "searchFilter").value_or(""));
    const auto categories = query_value(request, "categoryIds");
    Array matching;
    for (const auto& project : curseforge_projects()) {
        // Zero stands for "no class given", so a missing "classId" and an explicit 0 both search
        // all classes.
        if (class_id && project.class_id != class_id) continue;
        if (!filter.empty() && ascii_lower(project.name).find(filter) == std::string::npos)
            continue;
        // The category ids arrive as a JSON array of numbers in text form, and one match is
        // enough. An empty array, unlike a missing parameter, rejects each project.
        if (categories &&
            !std::ranges::any_of(json::parse_value(*categories).as_array(), [&](const Value& id) {
                return id.to_number<std::uint64_t>() == project.category;
            }))
            continue;
        matching.push_back(curseforge_project(hosts, project));
    }
    return answer(page(std::move(matching), number_or(query_value(request, "index"), 0),
                       number_or(query_value(request, "pageSize"), 50)));
}

Reply curseforge_project_files(const CurseForgeHosts& hosts, const CurseForgeProject& project,
                               const Recorded& request) {
    const auto game = query_value(request, "gameVersion");
    const auto loader = query_value(request, "modLoaderType");
    Array files;
    for (const auto& file : curseforge_files()) {
        if (file.project != project.id) continue;
        const auto has = [&](std::string_view value) {
            return std::ranges::find(file.game_versions, value) != file.game_versions.end();
        };
        // The game version and the loader are both looked up in the file's one list of game
        // versions. For Ember Core, "1.20.1" with loader type 6 keeps only the beta, which names
        // "NeoForge". A file that names no loader, such as the texture pack, drops out once a
        // loader is asked for.
        if (game && !has(*game)) continue;
        if (loader && !has(loader_name(std::stoull(*loader)))) continue;
        files.push_back(curseforge_file(hosts, file));
    }
    return answer(page(std::move(files), number_or(query_value(request, "index"), 0),
                       number_or(query_value(request, "pageSize"), 50)));
}

// Splits what follows "/mods/" and chooses by the number of pieces: one for the project, two for
// "description" or "files", four for the changelog of a file. Other shapes get a 404, as does an
// unknown project in the first piece.
Reply curseforge_mods_route(const CurseForgeHosts& hosts, std::string_view rest,
                            const Recorded& request) {
    const auto parts = split(rest, '/');
    const auto project = find_curseforge_project(parts.front());
    if (!project) return Reply::refuse(404);
    if (parts.size() == 1) return answer(Object{{"data", curseforge_project(hosts, *project)}});
    if (parts.size() == 2 && parts[1] == "description")
        return answer(Object{{"data", cf::description}});
    if (parts.size() == 2 && parts[1] == "files")
        return curseforge_project_files(hosts, *project, request);
    if (parts.size() == 4 && parts[1] == "files" && parts[3] == "changelog") {
        for (const auto& file : curseforge_files()) {
            // The file must belong to the project in the path; asking for the changelog of another
            // project's file falls through to the 404.
            if (std::to_string(file.id) == parts[2] && file.project == project->id)
                return answer(Object{
                    {"data", "<ul><li>Changes of " + std::string(file.name) + "</li></ul>"}});
        }
    }
    return Reply::refuse(404);
}

// Shared by the two lookups by id. `each` gets an id and the array to fill and may append nothing,
// so unknown ids are left out without an error. The answer follows the order of the request; a
// missing list or one that is not an array gets a 400.
Reply curseforge_by_ids(const Recorded& request, const char* key, auto&& each) {
    const auto body = json::parse_value(request.body);
    const auto* ids = json::find(body, {key});
    if (!ids || !ids->is_array()) return Reply::refuse(400);
    Array data;
    for (const auto& id : ids->as_array()) each(id.to_number<std::uint64_t>(), data);
    return answer(Object{{"data", data}});
}

// The website's own listing has rows with fewer and differently named fields than the API's file
// records, and no game versions. Neither game version nor loader filters the result.
Reply curseforge_website_files(const CurseForgeProject& project, const Recorded& request) {
    Array rows;
    for (const auto& file : curseforge_files()) {
        if (file.project != project.id) continue;
        // The remainder of the id makes the counts differ between files: an id ending in 34 gives
        // 284.
        rows.push_back(Object{{"id", file.id},
                              {"projectId", file.project},
                              {"totalDownloads", 250 + file.id % 100},
                              {"dateCreated", file.date},
                              {"displayName", file.name}});
    }
    // This route counts pages of 50, while `page` wants the index of an entry, hence the product:
    // page 1 starts at entry 50.
    return answer(page(std::move(rows), number_or(query_value(request, "pageIndex"), 0) * 50, 50));
}

/// Refuses a request without the key, as the service does.
Handler keyed(const std::string& key, Handler handler) {
    // Key and handler are held by value because the returned handler is called long after the
    // arguments are gone. The key is compared first, so a refused request never reaches the inner
    // handler.
    return [key, handler = std::move(handler)](const Recorded& request) {
        if (request.header("x-api-key") != key) return Reply::refuse(403);
        return handler(request);
    };
}

} // namespace

std::string catalogue_file(std::string_view filename) {
    // The records and the download routes call this separately, so equal names must give equal
    // bytes. The name is part of the text, which also gives each file a digest of its own.
    const auto text = "stand-in catalogue file " + std::string(filename) + "\n";
    if (!filename.ends_with(".zip")) return text;
    // Packs are real archives, so that an install checks them as it checks any pack.
    return testing::stored_zip(
        {testing::file_entry("pack.mcmeta",
                             R"({"pack":{"pack_format":34,"description":"Stand-in pack"}})"),
         testing::file_entry("assets/minecraft/textures/block/stone.png", text)});
}

// The handlers run after this function has returned, so they hold copies of the hosts and of their
// path prefix and no references to the arguments.
void serve_modrinth(StandIn& services, const ModrinthHosts& hosts) {
    const auto [host, base] = host_and_path(hosts.api_base);
    services.route("GET", host, base + "/search",
                   [hosts](const Recorded& request) { return modrinth_search(hosts, request); });
    // This answer does not depend on the request, so it is built once at registration and needs no
    // handler.
    services.route("GET", host, base + "/tag/category",
                   Reply::json(json::write_value(modrinth_categories())));
    // The trailing slash belongs to the prefix: it keeps "/projects", a route of its own below,
    // from matching, just as "/version/" does not match "/version_files". The handler cuts off
    // exactly this prefix to get at the id and what follows it.
    services.route_prefix("GET", host, base + "/project/",
                          [hosts, prefix = base + "/project/"](const Recorded& request) {
                              return modrinth_project_route(
                                  hosts, std::string_view(request.path).substr(prefix.size()),
                                  request);
                          });
    services.route_prefix("GET", host, base + "/version/",
                          [hosts, prefix = base + "/version/"](const Recorded& request) {
                              return modrinth_version_route(
                                  hosts, std::string_view(request.path).substr(prefix.size()));
                          });
    services.route("POST", host, base + "/version_files", [hosts](const Recorded& request) {
        return modrinth_version_files(hosts, request);
    });
    services.route("GET", host, base + "/projects", [hosts](const Recorded& request) {
        return modrinth_projects_route(hosts, request);
    });
    services.route_prefix("GET", hosts.cdn_host, "/data/", [hosts](const Recorded& request) {
        return modrinth_file(hosts, request.path);
    });
}

// Registers the API routes behind the key, and the website and file host routes without one. The
// copies that `keyed` and the handlers take let them outlive `hosts`.
void serve_curseforge(StandIn& services, const CurseForgeHosts& hosts) {
    const auto [host, base] = host_and_path(hosts.api_base);
    const auto& key = hosts.api_key;
    services.route("GET", host, base + "/mods/search",
                   keyed(key, [hosts](const Recorded& r) { return curseforge_search(hosts, r); }));
    services.route("GET", host, base + "/categories", keyed(key, [hosts](const Recorded& request) {
                       const auto class_id = number_or(query_value(request, "classId"), 0);
                       Array tags;
                       for (const auto& tag : curseforge_categories(hosts)) {
                           const auto& object = tag.as_object();
                           const auto* of = object.if_contains("classId");
                           const auto id = object.at("id").to_number<std::uint64_t>();
                           // A class id selects the class itself and its children: 12 gives
                           // "Resource Packs" and "16x". A class has no "classId", so the pointer
                           // is tested before it is read. Zero, or no parameter, gives the whole
                           // list.
                           if (!class_id || id == class_id ||
                               (of && of->to_number<std::uint64_t>() == class_id))
                               tags.push_back(tag);
                       }
                       return answer(Object{{"data", tags}});
                   }));
    services.route_prefix("GET", host, base + "/mods/",
                          keyed(key, [hosts, prefix = base + "/mods/"](const Recorded& request) {
                              return curseforge_mods_route(
                                  hosts, std::string_view(request.path).substr(prefix.size()),
                                  request);
                          }));
    services.route("POST", host, base + "/mods", keyed(key, [hosts](const Recorded& request) {
                       // The inner lambda may capture by reference because it is called before
                       // curseforge_by_ids returns.
                       return curseforge_by_ids(
                           request, "modIds", [&](std::uint64_t id, Array& data) {
                               // The lookup takes text, as it also serves ids out of paths, so the
                               // number from the body is written out again first.
                               if (const auto project = find_curseforge_project(std::to_string(id)))
                                   data.push_back(curseforge_project(hosts, *project));
                           });
                   }));
    services.route("POST", host, base + "/mods/files", keyed(key, [hosts](const Recorded& request) {
                       return curseforge_by_ids(
                           request, "fileIds", [&](std::uint64_t id, Array& data) {
                               for (const auto& file : curseforge_files()) {
                                   if (file.id == id) data.push_back(curseforge_file(hosts, file));
                               }
                           });
                   }));
    services.route_prefix("GET", hosts.website_host, "/api/v1/mods/", [](const Recorded& request) {
        // 13 is the length of the prefix "/api/v1/mods/" registered above; the two must change
        // together. What is left has to be a project id followed by "files".
        const auto parts = split(std::string_view(request.path).substr(13), '/');
        const auto project = find_curseforge_project(parts.front());
        if (!project || parts.size() != 2 || parts[1] != "files") return Reply::refuse(404);
        return curseforge_website_files(*project, request);
    });
    services.route_prefix("GET", hosts.file_host, "/files/", [hosts](const Recorded& request) {
        for (const auto& file : curseforge_files()) {
            // The request path is compared with the path of the same address that the file record
            // carries, so the two cannot drift apart. A file marked as not downloadable gets a 404
            // even if its address is worked out from the id.
            if (file.downloadable &&
                parse_url(curseforge_file_url(hosts, file))->path == request.path)
                return Reply::bytes(catalogue_file(file.name));
        }
        return Reply::refuse(404);
    });
}

} // namespace orvane::standins

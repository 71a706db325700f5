// Searching and browsing CurseForge projects.

#include "backend-protocol/provider_icon.hpp"
#include "model/instance.hpp"
#include "providers/curseforge.hpp"
#include "support/error.hpp"

#include <algorithm>

namespace orvane_core::curseforge {

using orvane::Error;
namespace json = orvane::json;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t default_page_size = 20;
constexpr std::string_view default_sort_key = "downloads";
// The largest page a search accepts. A larger limit is an error and is not cut down to fit.
constexpr std::uint64_t max_page_size = 50;
/// CurseForge answers no search beyond this position.
constexpr std::uint64_t max_search_results = 10000;
constexpr std::size_t max_category_filters = 10;
constexpr std::size_t projects_per_request = 50;
constexpr auto icon_time_limit = 5s;
constexpr auto description_time_limit = 4s;

// Translates the sort names used by the shared search into CurseForge's field numbers. An unknown
// name throws, so a caller never gets results in an order it did not ask for.
std::uint64_t sort_field(std::string_view index) {
    static constexpr std::pair<std::string_view, std::uint64_t> fields[] = {
        {"relevance", 2}, {"downloads", 6}, {"updated", 3}, {"newest", 11}};
    for (const auto& [name, field] : fields) {
        if (name == index) return field;
    }
    throw Error("Unsupported CurseForge sorting");
}

/// Checks that an answer describes the project that was asked for.
template <class Record>
const Record& expected_project(const Record& record, std::uint64_t id) {
    // Works for any record with id and game_id, here Mod and ProjectMetadata. It hands back the
    // reference it was given, so the record must outlive the result.
    if (record.id != id || record.game_id != minecraft_game_id)
        throw Error("Unexpected CurseForge project");
    return record;
}

} // namespace

// None of the codes is 0, and project_versions relies on that: it uses 0 to mean no loader filter.
std::uint64_t mod_loader_type(std::string_view loader) {
    if (loader == "forge") return 1;
    if (loader == "fabric") return 4;
    if (loader == "neoforge") return 6;
    throw Error("Unsupported CurseForge loader");
}

// Checks and converts the paging, filters and sorting before the request is built, so a bad option
// throws without network traffic.
modrinth::Search CurseForge::search(const std::string& query, const std::string& kind,
                                    std::uint64_t offset,
                                    const modrinth::SearchOptions& options) const {
    const auto page_size = options.limit.value_or(default_page_size);
    // The order of the tests matters: page_size must be known to be at most 50 before it is
    // subtracted, or the unsigned result could wrap. With a size of 20, offset 9980 is the last
    // one allowed, as it ends exactly at 10000.
    if (page_size < 1 || page_size > max_page_size || offset > max_search_results - page_size)
        throw Error("CurseForge page is outside its supported range");
    if (options.categories.size() > max_category_filters)
        throw Error("CurseForge supports up to 10 category filters");
    json::Array categories;
    // Each filter is a category id as text, the form that category puts in its name field.
    for (const auto& category : options.categories) categories.push_back(numeric(category));
    json::Array loaders;
    for (const auto& loader : options.loaders) loaders.push_back(mod_loader_type(loader));
    // A missing index and an empty one both fall back to sorting by downloads.
    const auto sort =
        sort_field(options.index && !options.index->empty() ? *options.index : default_sort_key);
    const auto wanted_class = class_id(kind);

    Query pairs{{"gameId", std::to_string(minecraft_game_id)},
                {"classId", std::to_string(wanted_class)},
                {"searchFilter", query},
                {"sortField", std::to_string(sort)},
                {"sortOrder", "desc"},
                {"index", std::to_string(offset)},
                {"pageSize", std::to_string(page_size)}};
    // Loaders are sent for mods and modpacks only. For other kinds they are ignored here, though
    // an unsupported loader name has already thrown above. The list goes out as a JSON array in
    // one parameter: fabric and neoforge give [4,6].
    if ((kind == "mod" || kind == "modpack") && !loaders.empty())
        pairs.emplace_back("modLoaderTypes", json::write_value(loaders));
    if (!categories.empty()) pairs.emplace_back("categoryIds", json::write_value(categories));
    if (options.game && !options.game->empty()) {
        model::identifier(*options.game);
        pairs.emplace_back("gameVersion", *options.game);
    }

    const auto page = fetch_record<Page<Mod>>(request("mods/search", pairs));
    modrinth::Search result;
    // Projects of another game or class are left out, so a page can hold fewer hits than were
    // asked for. The total and offset below still count the server's results, so paging should
    // advance by the page size and not by the number of hits.
    for (const auto& project : page.data) {
        if (project.game_id == minecraft_game_id && project.class_id == wanted_class)
            result.hits.push_back(project_hit(project));
    }
    // Capped so that callers do not offer pages that the range check above would refuse: 25000
    // matches are reported as 10000.
    result.total_hits = std::min(page.pagination.total_count, max_search_results);
    result.offset = page.pagination.index;
    return result;
}

std::vector<modrinth::Category> CurseForge::categories(const std::string& kind) const {
    const auto wanted_class = class_id(kind);
    const auto tags = fetch_record<Envelope<std::vector<Tag>>>(
        request("categories", {{"gameId", std::to_string(minecraft_game_id)},
                               {"classId", std::to_string(wanted_class)}}));
    std::vector<modrinth::Category> result;
    for (const auto& tag : tags.data) {
        // Entries that are classes themselves are skipped, as are categories of any other class
        // than the requested kind.
        if (!tag.is_class && tag.class_id == wanted_class) result.push_back(category(tag, kind));
    }
    return result;
}

// Gives nothing when the project has no logo or when provider_icon_url turns its URL down; an
// answer about a different project throws instead.
std::optional<std::string> CurseForge::project_icon(const std::string& project) const {
    const auto id = numeric(project);
    auto get = request("mods/" + std::to_string(id));
    // The limit belongs to this one request and has to be set before it is moved into
    // fetch_record.
    get.time_limit = icon_time_limit;
    const auto answer = fetch_record<Envelope<Mod>>(std::move(get));
    const auto& mod = expected_project(answer.data, id);
    if (mod.logo && orvane_backend_protocol::provider_icon_url(mod.logo->url)) return mod.logo->url;
    return std::nullopt;
}

ProjectMetadata CurseForge::project_metadata(const std::string& project) const {
    const auto id = numeric(project);
    auto answer = fetch_record<Envelope<ProjectMetadata>>(request("mods/" + std::to_string(id)));
    // Called only for its exception; the returned reference is not needed.
    expected_project(answer.data, id);
    // The data is a member of a local object, so returning it without the move would copy it.
    return std::move(answer.data);
}

// The answer is bare text with no project id in it, so expected_project cannot be applied here.
std::string CurseForge::project_description(const std::string& project) const {
    auto get = request("mods/" + std::to_string(numeric(project)) + "/description");
    get.time_limit = description_time_limit;
    return fetch_record<Envelope<std::string>>(std::move(get)).data;
}

// Looks up a pack's projects in batches and returns them keyed by id, so callers need not care
// about the order of the answers. It is all or nothing: one missing project or one from another
// game throws.
std::map<std::uint64_t, Mod>
CurseForge::content_projects(const std::vector<std::uint64_t>& ids) const {
    std::map<std::uint64_t, Mod> found;
    for (std::size_t start = 0; start < ids.size(); start += projects_per_request) {
        const auto end = std::min(ids.size(), start + projects_per_request);
        json::Array chunk;
        // Each batch is a half-open range: 120 ids give 0 to 50, 50 to 100 and 100 to 120. No ids
        // means no request and an empty map.
        for (auto i = start; i < end; ++i) chunk.push_back(ids[i]);
        const auto answer = fetch_record<Envelope<std::vector<Mod>>>(
            request("mods", {}, json::Value(json::Object{{"modIds", chunk}})));
        for (const auto& project : answer.data) {
            if (project.game_id != minecraft_game_id)
                throw Error("Pack project is not for Minecraft");
            // If a project comes back more than once, the last record replaces the earlier one.
            found.insert_or_assign(project.id, project);
        }
    }
    // Tests each requested id instead of comparing sizes, so an id that is listed twice in the
    // pack does not count as missing.
    if (!std::ranges::all_of(ids, [&](std::uint64_t id) { return found.contains(id); }))
        throw Error("CurseForge did not return all pack projects");
    return found;
}

} // namespace orvane_core::curseforge

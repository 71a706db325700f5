/*
 * Turns typed calls into HTTP requests to the Modrinth API and its JSON answers into the shared
 * content records. Operations let `request` build the address and time limit and pass the result
 * to `call`, which sends it and hands the answer to `api_response`, so parsing starts only after
 * the status has passed. Search filters go through `SearchOptions::parameters` first, and a bad
 * one throws before anything is sent. Hash lookups are split into several requests, and each
 * answer is matched against the hashes asked for.
 */
#include "providers/modrinth.hpp"

#include "model/instance.hpp"
#include "net/addresses.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace orvane_core::modrinth {

using orvane::Error;
namespace http = orvane::http;
namespace json = orvane::json;
using namespace std::chrono_literals;

namespace {

constexpr auto categories_time_limit = 20s;
constexpr auto search_time_limit = 20s;
constexpr auto hashes_time_limit = 15s;
constexpr std::size_t hashes_per_request = 100;
constexpr std::uint64_t default_page_size = 20;
constexpr std::uint64_t max_page_size = 100;
constexpr std::size_t max_loaders = 3;
constexpr std::size_t max_categories = 20;

constexpr std::array project_kinds{"mod", "modpack", "resourcepack", "shader", "datapack"};
constexpr std::array sort_orders{"relevance", "downloads", "follows", "newest", "updated"};
constexpr std::array mod_loaders{"fabric", "forge", "neoforge"};

template <std::size_t N>
bool one_of(const std::array<const char*, N>& names, std::string_view text) {
    return std::ranges::find(names, text) != names.end();
}

// Accepts "game-mechanics" and "423" but refuses "", "Game" and "a:b", so no colon or quote gets
// into a facet through a category.
bool category_name(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-';
    });
}

/// The printable ASCII text of a header (tabs allowed), so that it can go into a sentence.
bool printable(std::string_view text) {
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7e.
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

/// The loaders a search filters by: the caller's one, else those of the options.
std::vector<std::string> search_loaders(const SearchOptions& options,
                                        const std::optional<std::string>& loader) {
    // An empty loader counts as none given. When the caller's loader applies, the options' list is
    // neither used nor counted, so four entries there cause no error.
    if (loader && !loader->empty()) return {*loader};
    if (options.loaders.size() > max_loaders) throw Error("Too many loaders");
    return options.loaders;
}

// The context covers parsing only: `body` has been fetched by then, so a failed request or status
// does not carry it.
template <class T>
T read_answer(const std::string& body, const char* context) {
    return orvane::with_context(context, [&] { return json::parse<T>(body); });
}

} // namespace

SearchParameters SearchOptions::parameters(const std::string& kind,
                                           const std::optional<std::string>& game_version,
                                           const std::optional<std::string>& loader) const {
    if (!one_of(project_kinds, kind)) throw Error("Unsupported project type");
    SearchParameters result;
    result.index = index.value_or("relevance");
    if (!one_of(sort_orders, result.index)) throw Error("Invalid search sorting");
    result.limit = limit.value_or(default_page_size);
    // A limit of 0 or 101 throws instead of being clamped; no limit gives 20.
    if (result.limit < 1 || result.limit > max_page_size) throw Error("Invalid page size");

    json::Array facets;
    facets.push_back(json::Array{json::Value("project_type:" + kind)});
    // A game version that is given but empty still takes the place of the options' own and leaves
    // the facet out; `search_loaders` treats an empty loader as not given.
    const auto game = game_version ? game_version : this->game;
    if (game && !game->empty()) {
        model::identifier(*game);
        facets.push_back(json::Array{json::Value("versions:" + *game)});
    }
    if (kind == "mod" || kind == "modpack") {
        // The loaders share one group, so a project that matches one of them passes, while each
        // category below forms a group of its own and has to match as well.
        json::Array alternatives;
        for (const auto& name : search_loaders(*this, loader)) {
            if (!one_of(mod_loaders, name)) throw Error("Unsupported loader");
            alternatives.push_back(json::Value("categories:" + name));
        }
        if (!alternatives.empty()) facets.push_back(std::move(alternatives));
    }
    if (categories.size() > max_categories) throw Error("Too many categories");
    for (const auto& category : categories) {
        if (!category_name(category)) throw Error("Invalid category");
        facets.push_back(json::Array{json::Value("categories:" + category)});
    }
    // For kind "mod", game "1.20.1", loader "fabric" and category "magic" this writes
    // [["project_type:mod"],["versions:1.20.1"],["categories:fabric"],["categories:magic"]].
    result.facets = json::write_value(facets);
    return result;
}

const http::Response& api_response(const http::Response& response) {
    if (response.status == 429) {
        const auto reset = response.header("x-ratelimit-reset");
        // The header's text is used as it stands, so "17" gives "Retry in 17 seconds"; a missing
        // or unprintable header gives 60.
        const auto wait = reset && printable(*reset) ? *reset : std::string("60");
        throw Error(fmt::format("Modrinth rate limit reached. Retry in {} seconds", wait));
    }
    if (response.status >= 400 && response.status <= 599) throw http::status_error(response);
    return response;
}

Modrinth::Modrinth(net::Network network)
    : network_(std::move(network)), base_(net::addresses().modrinth_api) {}

http::Request Modrinth::request(const std::string& path, const Query& query,
                                std::optional<std::chrono::milliseconds> time_limit) const {
    http::Request request;
    request.url = base_ + path;
    if (!query.empty()) request.url += "?" + orvane::form_encode(query);
    request.time_limit = time_limit;
    return request;
}

std::string Modrinth::call(const http::Request& request) const {
    // The answer is a temporary and `api_response` returns a reference to it, so the body is
    // copied out before the statement ends.
    return api_response(network_.client().send(request)).body;
}

std::vector<Category> Modrinth::categories() const {
    const auto body = call(request("/tag/category", {}, categories_time_limit));
    return read_answer<std::vector<Category>>(body, "Invalid Modrinth categories");
}

Search Modrinth::search_filtered(const std::string& query, const std::string& kind,
                                 const std::optional<std::string>& game_version,
                                 const std::optional<std::string>& loader, std::uint64_t offset,
                                 const SearchOptions& options) const {
    const auto parameters = options.parameters(kind, game_version, loader);
    const Query pairs{{"query", query},
                      {"facets", parameters.facets},
                      {"index", parameters.index},
                      {"limit", std::to_string(parameters.limit)},
                      {"offset", std::to_string(offset)}};
    const auto body = call(request("/search", pairs, search_time_limit));
    return read_answer<Search>(body, "Invalid Modrinth search response");
}

// Asks in chunks: 250 hashes make three requests, of 100, 100 and 50, and an empty list makes
// none. A chunk that fails throws and drops what earlier ones found.
std::map<std::string, Version>
Modrinth::versions_for_hashes(const std::vector<std::string>& hashes) const {
    std::map<std::string, Version> found;
    for (std::size_t start = 0; start < hashes.size(); start += hashes_per_request) {
        const auto end = std::min(hashes.size(), start + hashes_per_request);
        const std::vector<std::string> chunk(hashes.begin() + static_cast<std::ptrdiff_t>(start),
                                             hashes.begin() + static_cast<std::ptrdiff_t>(end));
        json::Object body;
        body["algorithm"] = "sha512";
        body["hashes"] = json::to_value(chunk);
        auto post = request("/version_files", {}, hashes_time_limit);
        post.method = "POST";
        post.headers.push_back({"Content-Type", "application/json"});
        post.body = json::write_value(body);
        const auto answer = json::parse<std::map<std::string, Version>>(call(post));

        const std::set<std::string_view> asked(chunk.begin(), chunk.end());
        for (const auto& answered : answer) {
            const auto& hash = answered.first;
            const auto& version = answered.second;
            if (!asked.contains(hash)) continue;
            // The key must be one of the asked texts as sent; a checksum may come in either case.
            const auto wanted = orvane::ascii_lower(hash);
            const bool owns = std::ranges::any_of(version.files, [&](const Artifact& file) {
                const auto sha512 = file.hashes.find("sha512");
                return sha512 != file.hashes.end() && orvane::ascii_lower(sha512->second) == wanted;
            });
            // An asked hash whose version lists no file with that SHA-512 fails the whole lookup,
            // whereas a key that was not asked for is merely skipped above.
            if (!owns)
                throw Error("Modrinth returned a version that does not match the installed file");
            found.insert_or_assign(hash, version);
        }
    }
    return found;
}

Version Modrinth::version(const std::string& id) const {
    // The id goes into the path without any encoding, so it has to pass this check first.
    model::identifier(id);
    const auto body = call(request("/version/" + id, {}, std::nullopt));
    return read_answer<Version>(body, "Invalid Modrinth version");
}

std::vector<Version> Modrinth::versions(const std::string& project, const std::string& game_version,
                                        const std::string& loader) const {
    model::identifier(project);
    Query pairs{{"include_changelog", "false"}};
    // The filters travel as JSON arrays in the query, such as ["1.20.1"], which `request` then
    // form-encodes.
    if (!game_version.empty())
        pairs.emplace_back("game_versions", json::write(std::vector{game_version}));
    if (!loader.empty()) pairs.emplace_back("loaders", json::write(std::vector{loader}));
    auto listing = json::parse<std::vector<Version>>(
        call(request("/project/" + project + "/version", pairs, std::nullopt)));
    // Dates are compared as text, which follows time as long as they share one year-first format:
    // "2024-03-01" comes before "2023-12-31". Versions with equal dates keep the order of the
    // answer, and an empty date goes last. `preferred` in the dependency resolution relies on
    // newest first.
    std::ranges::stable_sort(listing, std::ranges::greater{}, &Version::date_published);
    return listing;
}

} // namespace orvane_core::modrinth

#include "launcher-core/tests/providers/test_services.hpp"
#include "providers/modrinth.hpp"
#include "support/digest.hpp"
#include "tests/testing/matchers.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace orvane_core::modrinth {
namespace {

using orvane::standins::Reply;
using orvane::testing::FailsWith;
using test_services::base_path;
using test_services::Catalogues;
namespace catalogue = orvane::standins::modrinth_catalogue;

// An owned string, so that the tests can join it into paths such as "/project/" + lumen +
// "/version".
const std::string lumen(catalogue::lumen);

struct Fixture : Catalogues {
    Modrinth client{network};
    std::string api = base_path(addresses.modrinth_api);

    // Prefixes the API's base path, so tests write paths relative to the API, such as
    // "/version/broken". The reply is taken by value: a caller can change its own copy and route
    // it again, and the newest route for a path is the one that answers.
    void route(const std::string& method, const std::string& path, Reply reply) {
        services.route(method, modrinth_host, api + path, std::move(reply));
    }
};

/// An answer of the hash lookup: under `key`, a version whose one file has the SHA-512 `sha512`.
std::string hash_answer(const std::string& key, const std::string& sha512) {
    // Doubled braces are literal braces; the two single pairs take `key` and then `sha512`. The
    // empty arrays and one-letter values are there because the version reader demands those
    // fields.
    return fmt::format(R"({{"{}":{{"id":"v","project_id":"p","name":"n","version_number":"1",)"
                       R"("game_versions":[],"loaders":[],"files":[{{"filename":"a.jar",)"
                       R"("url":"u","hashes":{{"sha512":"{}"}},"size":1}}]}}}})",
                       key, sha512);
}

// The first search leaves everything to the defaults, the second sets every filter, so together
// they show which parts of the query are fixed and which follow the arguments.
TEST(ModrinthSearch, SendsTheQueryFacetsSortAndPageAsTheApiTakesThem) {
    Fixture f;
    const auto search = f.client.search_filtered("", "mod", std::nullopt, std::nullopt, 0, {});
    EXPECT_EQ(search.total_hits, 3u);
    EXPECT_EQ(search.hits.front().project_id, lumen);
    EXPECT_EQ(search.hits.front().author, "Ada");
    const auto sent = f.modrinth("/search");
    ASSERT_EQ(sent.size(), 1u);
    // Decoded, the facets are [["project_type:mod"]]. The sorting "relevance" and the limit 20
    // come from the client, since the options were empty, and the empty query is still sent as a
    // key.
    EXPECT_EQ(sent[0].query, "query=&facets=%5B%5B%22project_type%3Amod%22%5D%5D&index=relevance"
                             "&limit=20&offset=0");
    // Modrinth requests carry no API key header, but they do name the launcher as their user
    // agent.
    EXPECT_FALSE(sent[0].header("x-api-key"));
    EXPECT_EQ(sent[0].header("user-agent"), "ProjectOrvane/0.1.0");

    const SearchOptions options{.categories = {"decoration"}, .index = "downloads", .limit = 5};
    const auto glowing =
        f.client.search_filtered("glow vine*", "mod", "1.21.1", "fabric", 40, options);
    // The space becomes "+" while "*" stays as it is. Each filter gets an inner array of its own,
    // in the order type, game version, loader, category; Modrinth requires all inner arrays to
    // match, and any one entry within each.
    EXPECT_EQ(f.modrinth("/search").at(1).query,
              "query=glow+vine*&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22versions%3A1.21.1%"
              "22%5D%2C%5B%22categories%3Afabric%22%5D%2C%5B%22categories%3Adecoration%22%5D%5D&"
              "index=downloads&limit=5&offset=40");
    EXPECT_TRUE(glowing.hits.empty());
    // The page's offset is reported even when it holds no hits.
    EXPECT_EQ(glowing.offset, 40u);
}

// Checks the options alone first, as a table, and then through the client to see that a refusal
// comes before any request.
TEST(ModrinthSearch, TurnsTheOptionsIntoFacetsOrRefusesThemInOrder) {
    // Returns its argument unchanged; it gives the designated initialisers in the table a named
    // type.
    const auto with = [](SearchOptions options) { return options; };
    struct Case {
        std::string kind;
        std::optional<std::string> game;
        std::optional<std::string> loader;
        SearchOptions options;
        // Selects the check: empty means the call only has to succeed, text starting with "[" is
        // the expected facets, and anything else is the expected error message.
        std::string facets_or_error;
    };
    // Used where the list must have no effect: a resource pack gets no loader facet, and an
    // explicit loader argument takes the place of the list.
    const std::vector<std::string> five{"fabric", "forge", "neoforge", "fabric", "forge"};
    // Twenty categories are the most that is accepted; the one added below makes the first refused
    // count.
    std::vector<std::string> twenty(20, "magic");
    auto twenty_one = twenty;
    twenty_one.push_back("tech");
    // An absent game argument falls back to the option, as in the modpack case with 1.20.1, but an
    // empty one overrides it and means no version filter. Several loaders share one inner array,
    // so either may match. The limits 0 and 101 lie just outside the accepted page sizes, and a
    // category may hold "+", "-" and digits but no capital, space or underscore.
    const Case cases[] = {
        {"resourcepack", {}, {}, with({.loaders = five}), R"([["project_type:resourcepack"]])"},
        {"mod", "1.21.1", "fabric", with({.loaders = five}),
         R"([["project_type:mod"],["versions:1.21.1"],["categories:fabric"]])"},
        {"modpack",
         {},
         {},
         with({.game = "1.20.1", .loaders = {"forge", "neoforge"}}),
         R"([["project_type:modpack"],["versions:1.20.1"],["categories:forge","categories:neoforge"]])"},
        {"mod", "", {}, with({.game = "1.20.1"}), R"([["project_type:mod"]])"},
        {"shader", {}, {}, with({.categories = twenty}), ""},
        {"mod",
         {},
         {},
         with({.categories = {"a+b-9"}}),
         R"([["project_type:mod"],["categories:a+b-9"]])"},
        {"plugin", {}, {}, {}, "Unsupported project type"},
        {"mod", {}, {}, with({.index = "oldest"}), "Invalid search sorting"},
        {"mod", {}, {}, with({.limit = 0}), "Invalid page size"},
        {"mod", {}, {}, with({.limit = 101}), "Invalid page size"},
        {"mod", "..", {}, {}, "Invalid version identifier"},
        {"mod", {}, {}, with({.game = "1.20 1"}), "Invalid version identifier"},
        {"mod",
         {},
         {},
         with({.loaders = {"fabric", "forge", "neoforge", "quilt"}}),
         "Too many loaders"},
        {"mod", {}, "quilt", {}, "Unsupported loader"},
        {"datapack", {}, {}, with({.categories = twenty_one}), "Too many categories"},
        {"mod", {}, {}, with({.categories = {"Magic"}}), "Invalid category"},
        {"mod", {}, {}, with({.categories = {"a b"}}), "Invalid category"},
        {"mod", {}, {}, with({.categories = {"a_b"}}), "Invalid category"},
        {"mod", {}, {}, with({.categories = {""}}), "Invalid category"},
    };
    for (const auto& c : cases) {
        // The test for empty has to come first, because front() may not be called on an empty
        // string.
        if (c.facets_or_error.empty() || c.facets_or_error.front() == '[') {
            const auto parameters = c.options.parameters(c.kind, c.game, c.loader);
            if (!c.facets_or_error.empty()) {
                EXPECT_EQ(parameters.facets, c.facets_or_error);
            }
        } else {
            EXPECT_THAT([&] { c.options.parameters(c.kind, c.game, c.loader); },
                        FailsWith(c.facets_or_error))
                << c.facets_or_error;
        }
    }
    Fixture f;
    EXPECT_THAT([&] { f.client.search_filtered("x", "mod", "..", {}, 0, {}); },
                FailsWith("Invalid version identifier"));
    // The bad version was refused before anything was sent, so the log has no search.
    EXPECT_TRUE(f.modrinth("/search").empty());
}

TEST(ModrinthSearch, ReadsTheOptionsThatTheInterfaceSends) {
    // A null index or limit counts as not given, so the defaults below apply, and the unknown key
    // "extra" is skipped.
    const auto options = orvane::json::parse<SearchOptions>(
        R"({"game":null,"index":null,"limit":null,"loaders":["fabric"],"extra":1})");
    EXPECT_EQ(options.parameters("mod", {}, {}).limit, 20u);
    EXPECT_EQ(options.parameters("mod", {}, {}).index, "relevance");
    EXPECT_THAT([] { orvane::json::parse<SearchOptions>(R"({"loaders":"fabric"})"); },
                FailsWith("invalid type"));
    // An array is read by position, so the complaint is about its first element, a number where a
    // string belongs. A bare number is refused as a whole.
    EXPECT_THAT([] { orvane::json::parse<SearchOptions>("[1]"); }, FailsWith("expected a string"));
    EXPECT_THAT([] { orvane::json::parse<SearchOptions>("7"); },
                FailsWith("expected struct SearchOptions"));
}

TEST(ModrinthVersions, ListsNewestFirstWithTheFiltersSentAsJsonArrays) {
    Fixture f;
    // Two of the project's three versions match; the beta comes first because it is the newer one.
    const auto fabric = f.client.versions(lumen, "1.21.1", "fabric");
    ASSERT_EQ(fabric.size(), 2u);
    EXPECT_EQ(fabric[0].id, catalogue::lumen_beta);
    EXPECT_EQ(fabric[1].id, catalogue::lumen_release);
    EXPECT_EQ(
        f.modrinth("/project/" + lumen + "/version").at(0).query,
        "include_changelog=false&game_versions=%5B%221.21.1%22%5D&loaders=%5B%22fabric%22%5D");
    // Empty strings mean no filter: all three versions come back, and the query below leaves both
    // keys out instead of sending empty arrays.
    EXPECT_EQ(f.client.versions(lumen, "", "").size(), 3u);
    EXPECT_EQ(f.modrinth("/project/" + lumen + "/version").at(1).query, "include_changelog=false");

    EXPECT_EQ(f.client.version(std::string(catalogue::glowvine_release)).dependencies.size(), 3u);
    // Identifiers become part of the request path, so one that would change the path, such as ".."
    // or "a/b", is refused.
    EXPECT_THAT([&] { f.client.versions("..", "", ""); }, FailsWith("Invalid version identifier"));
    EXPECT_THAT([&] { f.client.version("a/b"); }, FailsWith("Invalid version identifier"));
}

// The sort by date has to be stable. The service sends b, c, a; c is newest and moves to the
// front, while b and a share a date and keep their order. Sorting ties by identifier would put a
// before b.
TEST(ModrinthVersions, EqualDatesKeepTheServicesOrder) {
    Fixture f;
    const auto record = [](const char* id, const char* date) {
        return fmt::format(R"({{"id":"{}","project_id":"same","name":"n","version_number":"1",)"
                           R"("game_versions":[],"loaders":[],"files":[],"date_published":"{}"}})",
                           id, date);
    };
    f.route("GET", "/project/same/version",
            Reply::json("[" + record("b", "2024-01") + "," + record("c", "2024-02") + "," +
                        record("a", "2024-01") + "]"));
    const auto listing = f.client.versions("same", "", "");
    EXPECT_EQ(listing.at(0).id, "c");
    EXPECT_EQ(listing.at(1).id, "b");
    EXPECT_EQ(listing.at(2).id, "a");
}

TEST(ModrinthHashes, AsksInChunksOf100AndKeepsOnlyVersionsThatOwnTheHash) {
    Fixture f;
    const auto known = orvane::digest_hex(orvane::DigestKind::sha512,
                                          orvane::standins::catalogue_file("glowvine-3.1.jar"));
    std::vector<std::string> hashes;
    // Produces 249 distinct strings of 128 hex digits, the length of a SHA-512. With the known
    // hash added last there are 250, so the only match lies in the final, shorter chunk.
    for (int i = 0; i < 249; ++i) hashes.push_back(fmt::format("{:0128x}", i));
    hashes.push_back(known);
    const auto found = f.client.versions_for_hashes(hashes);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at(known).id, catalogue::glowvine_release);
    const auto sent = f.modrinth("/version_files");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    // rfind with position 0 matches only at the start, so this checks how the body begins without
    // spelling out all its hashes.
    EXPECT_EQ(sent[0].body.rfind(R"({"algorithm":"sha512","hashes":[")" + hashes[0] + "\",", 0),
              0u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto body = orvane::json::parse_value(sent[i].body);
        // 250 hashes split into 100, 100 and 50.
        EXPECT_EQ(body.at("hashes").as_array().size(), i < 2 ? 100u : 50u);
    }
    // With nothing to ask, no request goes out, so the count below is still 3.
    EXPECT_TRUE(f.client.versions_for_hashes({}).empty());
    EXPECT_EQ(f.modrinth("/version_files").size(), 3u);

    // An entry under a key that was not asked for is dropped without an error.
    f.route("POST", "/version_files", Reply::json(hash_answer("unasked", "unasked")));
    EXPECT_TRUE(f.client.versions_for_hashes({"asked"}).empty());
    // Here the key was asked for, but the version has no file with that hash, so the whole lookup
    // fails instead of skipping the entry.
    f.route("POST", "/version_files", Reply::json(hash_answer("asked", "other")));
    EXPECT_THAT([&] { f.client.versions_for_hashes({"asked"}); },
                FailsWith("Modrinth returned a version that does not match the installed file"));
}

// Two comparisons with different rules: the file's own hash may differ in case from the one asked,
// but the answer's key has to repeat the asked text exactly. In the last case only the key differs
// in case, and the entry is dropped.
TEST(ModrinthHashes, MatchTheFilesHashIgnoringCaseAndTheAnswersKeyExactly) {
    Fixture f;
    const std::string lower(128, 'e'), upper(128, 'E');
    struct Case {
        std::string asked, key, sha512;
        bool found;
    };
    const Case cases[] = {
        {upper, upper, lower, true},
        {lower, lower, upper, true},
        {upper, lower, lower, false},
    };
    for (const auto& c : cases) {
        f.route("POST", "/version_files", Reply::json(hash_answer(c.key, c.sha512)));
        EXPECT_EQ(f.client.versions_for_hashes({c.asked}).size(), c.found ? 1u : 0u)
            << c.asked[0] << c.key[0] << c.sha512[0];
    }
}

TEST(ModrinthAnswers, ARateLimitTimeOutOrMalformedAnswerGivesItsMessage) {
    Fixture f;
    // Without a reset header the message falls back to 60 seconds.
    auto limited = Reply::refuse(429);
    f.route("GET", "/tag/category", limited);
    EXPECT_THAT([&] { f.client.categories(); },
                FailsWith("Modrinth rate limit reached. Retry in 60 seconds"));
    limited.headers = {{"X-Ratelimit-Reset", "12"}};
    f.route("GET", "/tag/category", limited);
    EXPECT_THAT([&] { f.client.categories(); },
                FailsWith("Modrinth rate limit reached. Retry in 12 seconds"));
    // A header that is not a number, here with a non-ASCII character as well, also gives 60
    // seconds.
    limited.headers = {{"X-Ratelimit-Reset", "soon\xc3\xa9"}};
    f.route("GET", "/tag/category", limited);
    EXPECT_THAT([&] { f.client.categories(); }, FailsWith("Retry in 60 seconds"));

    // The message names what was being read before the parser's own complaint, so each kind of
    // answer has its own prefix.
    f.route("GET", "/tag/category", Reply::json(R"([{"name":"x"}])"));
    EXPECT_THAT([&] { f.client.categories(); },
                FailsWith("Invalid Modrinth categories: missing field `project_type`"));
    f.route("GET", "/search", Reply::json(R"({"hits":[]})"));
    EXPECT_THAT([&] { f.client.search_filtered("", "mod", {}, {}, 0, {}); },
                FailsWith("Invalid Modrinth search response: missing field `total_hits`"));
    f.route("GET", "/version/broken", Reply::json("{"));
    EXPECT_THAT([&] { f.client.version("broken"); }, FailsWith("Invalid Modrinth version: "));
    // Statuses other than 429 are reported by their number.
    f.route("GET", "/version/gone", Reply::refuse(404));
    EXPECT_THAT([&] { f.client.version("gone"); }, FailsWith("HTTP status 404"));
    f.route("GET", "/project/" + lumen + "/version", Reply::json(R"([{"id":1}])"));
    EXPECT_THAT([&] { f.client.versions(lumen, "", ""); }, FailsWith("invalid type"));

    auto slow = Reply::json(R"({"icon_url":null})");
    // The client has to give up before the six seconds have passed.
    slow.delay = std::chrono::seconds(6);
    f.route("GET", "/project/slow", slow);
    EXPECT_THAT([&] { f.client.project_icon("slow"); }, FailsWith("failed"));
}

TEST(ModrinthPages, ServeTheProjectsIconTeamDetailsAndChangelog) {
    Fixture f;
    EXPECT_EQ(f.client.project_icon(lumen),
              "https://" + f.addresses.modrinth_cdn_host + "/data/" + lumen + "/icon.png");
    const auto members = f.client.project_members(lumen);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].user.username, "Ada");
    EXPECT_EQ(members[0].role, "Owner");

    const auto details =
        f.client.discovery_details({lumen, std::string(catalogue::pebble), "unknown"});
    // Three projects were asked for; the unknown one is simply missing from the result, so a
    // caller cannot pair details with identifiers by position.
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].license->id, "MIT");
    EXPECT_EQ(details[0].donation_urls->at(0).platform, "Ko-fi");
    EXPECT_TRUE(details[0].gallery.at(0).featured);
    EXPECT_EQ(f.modrinth("/projects").at(0).query,
              "ids=%5B%22LuMenAPI%22%2C%22PebbLeRP%22%2C%22unknown%22%5D");
    // Unlike the hash lookup, an empty list is still sent, as the empty array checked below.
    EXPECT_TRUE(f.client.discovery_details({}).empty());
    EXPECT_EQ(f.modrinth("/projects").at(1).query, "ids=%5B%5D");

    EXPECT_EQ(f.client.version_changelog(std::string(catalogue::lumen_release)),
              "- Changes of 1.0.0");
    // A null changelog reads as empty text, not as an error.
    f.route("GET", "/version/quiet", Reply::json(R"({"id":"quiet","changelog":null})"));
    EXPECT_EQ(f.client.version_changelog("quiet"), "");
}

TEST(ModrinthPages, TellAProjectsContentKindAndRefuseWhatIsNoContent) {
    Fixture f;
    f.route("GET", "/project/packed", Reply::json(R"({"project_type":"resourcepack","id":"p"})"));
    EXPECT_EQ(f.client.project_kind("packed"), instance_content::Kind::ResourcePack);
    // A modpack is a valid project on Modrinth but not a kind of instance content, so reading its
    // kind fails.
    f.route("GET", "/project/bundle", Reply::json(R"({"project_type":"modpack"})"));
    EXPECT_THAT([&] { f.client.project_kind("bundle"); }, FailsWith("unknown variant `modpack`"));
    f.route("GET", "/project/odd", Reply::json("3"));
    EXPECT_THAT([&] { f.client.project_kind("odd"); }, FailsWith("expected struct ProjectKind"));
    // The same answer is read as a different record by each call, and the message names that
    // record.
    EXPECT_THAT([&] { f.client.project_icon("odd"); }, FailsWith("expected struct Artwork"));
    f.route("GET", "/version/odd", Reply::json("3"));
    EXPECT_THAT([&] { f.client.version_changelog("odd"); },
                FailsWith("expected struct ReleaseNotes"));
    EXPECT_THAT([&] { f.client.project_kind("a/b"); }, FailsWith("Invalid version identifier"));
}

TEST(ModrinthPages, RefuseBadIdentifiersAndForeignIconsAndKeepTheClientsStatusForIcons) {
    Fixture f;
    // One project too many, and the last is invalid as well: the message shows that the count is
    // checked before the identifiers.
    std::vector<std::string> many(101, "a");
    many.back() = "..";
    EXPECT_THAT([&] { f.client.discovery_details(many); },
                FailsWith("Too many discovery projects"));
    // Now there are exactly 100, which the count allows, and the bad identifier in last place is
    // still found.
    many.pop_back();
    many.back() = "..";
    EXPECT_THAT([&] { f.client.discovery_details(many); }, FailsWith("Invalid version identifier"));
    for (const auto* bad : {"", "..", "a b", "a/b"}) {
        EXPECT_THAT([&] { f.client.project_members(bad); },
                    FailsWith("Invalid version identifier"));
        EXPECT_THAT([&] { f.client.project_icon(bad); }, FailsWith("Invalid version identifier"));
        EXPECT_THAT([&] { f.client.version_changelog(bad); },
                    FailsWith("Invalid version identifier"));
    }
    EXPECT_TRUE(f.modrinth("/projects").empty());

    // The icon's host only begins with the name of Modrinth's file host. The whole host has to
    // match, and any other gives no icon rather than an error.
    f.route("GET", "/project/foreign",
            Reply::json(R"({"icon_url":"https://cdn.modrinth.com.evil.example/i.png"})"));
    EXPECT_EQ(f.client.project_icon("foreign"), std::nullopt);
    // For icons a 429 keeps the plain status message, while the members request below turns the
    // same status into the rate limit message.
    f.route("GET", "/project/busy", Reply::refuse(429));
    const auto message = orvane::testing::error_of([&] { f.client.project_icon("busy"); });
    EXPECT_THAT(message, testing::HasSubstr("429"));
    EXPECT_THAT(message, testing::Not(testing::HasSubstr("rate limit")));
    f.route("GET", "/project/" + lumen + "/members", Reply::refuse(429));
    EXPECT_THAT([&] { f.client.project_members(lumen); }, FailsWith("Modrinth rate limit reached"));
}

} // namespace
} // namespace orvane_core::modrinth

// The catalogue browsing commands through the dispatcher, over a real core whose network client
// reaches the stand-in catalogues.

#include "commands/content_install.hpp"
#include "commands/curseforge.hpp"
#include "commands/dispatcher.hpp"
#include "commands/mod_updates.hpp"
#include "commands/modrinth.hpp"
#include "desktop/tests/commands/cleanup_woken.hpp"
#include "desktop/tests/commands/page_calls.hpp"
#include "instances/store.hpp"
#include "launcher-core/tests/providers/test_services.hpp"
#include "launcher/launcher.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/cache_cleanup.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace json = orvane::json;
namespace core = orvane_core;
using namespace std::chrono_literals;
using Served = orvane::standins::Reply;
using core::test_services::base_path;
namespace mr = orvane::standins::modrinth_catalogue;
namespace cf = orvane::standins::curseforge_catalogue;

// The whole message is compared, so a change to its wording has to be made here too.
constexpr auto not_configured =
    "CurseForge access is not configured for this build yet. Use Modrinth for now.";

/// Sets the CurseForge key variable for one test and removes it afterwards.
struct KeyVariable {
    // The last argument lets a later object replace the value of an earlier one, which the test
    // without a key uses to override the fixture's key. The destructor removes the variable and
    // does not restore what was there before. The environment belongs to the whole process, so
    // tests that use it cannot run side by side in one process.
    explicit KeyVariable(const char* value) { ::setenv("ORVANE_CURSEFORGE_API_KEY", value, 1); }
    ~KeyVariable() { ::unsetenv("ORVANE_CURSEFORGE_API_KEY"); }
};

// Collects one text member from each object, in the order of the array, so comparisons with the
// result also check how the records are sorted.
std::vector<std::string> strings(const json::Value& array, std::string_view key) {
    std::vector<std::string> values;
    for (const auto& item : array.as_array())
        values.emplace_back(item.as_object().at(key).as_string());
    return values;
}

// Lists the member names in the order they were written. Comparing with the exact list therefore
// notices an additional member, a missing one and a changed order.
std::vector<std::string> keys_of(const json::Value& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.as_object()) keys.emplace_back(member.key());
    return keys;
}

// Declaration order carries the set-up and the teardown. The catalogue base class is ready before
// the launcher takes its authority and proxy, the pool and states exist before the dispatcher that
// refers to them, and the temporary directory is removed only after the launcher member is
// released. The key is set first and removed last.
struct CatalogueCommands : ::testing::Test, core::test_services::Catalogues {
    KeyVariable key{curseforge_key};
    orvane::testing::TempDir data;
    std::shared_ptr<core::Launcher> launcher = core::Launcher::open(
        data.path(), core::net::Connection{services.authority_pem(), services.proxy()});
    /// Downloads unused for 0 days go at once, so every wake-up reaches the loop.
    std::shared_ptr<cache_cleanup::CacheCleanup> cleanup =
        std::make_shared<cache_cleanup::CacheCleanup>(0);
    orvane::TaskPool pool;
    shell::States states;
    Commands commands{pool, states};

    // Runs after all members are initialised, including the page declared below, so the page
    // already refers to the dispatcher while the commands are still being added to it.
    CatalogueCommands() {
        states.add(launcher);
        states.add(cleanup);
        add_modrinth_commands(commands);
        add_curseforge_commands(commands);
        add_content_install_commands(commands);
        add_mod_update_commands(commands);
    }

    PageCalls page{commands};

    json::Value value(const std::string& name, std::string_view args = "{}") {
        return page.ok(name, json::parse_value(args));
    }
    /// The text answered by a command whose result is a string.
    std::string text(const std::string& name, std::string_view args) {
        // An answer that is not a string is turned into its JSON text, so the caller's comparison
        // fails with readable output.
        const auto answer = value(name, args);
        return answer.is_string() ? std::string(answer.get_string()) : json::write_value(answer);
    }
    std::string error(const std::string& name, std::string_view args = "{}") {
        return page.error(name, json::parse_value(args));
    }

    // Creates an instance in the real store and returns its identifier as text, ready to be pasted
    // into command arguments. The loader is set in the callback given to the creation. The game
    // version is moved inside the outer callback, which therefore must not run twice.
    std::string instance(std::string game_version, core::model::Loader loader) {
        const auto created = launcher->mutate(std::nullopt, [&](core::store::Store& store) {
            return store.create_version("Test", std::move(game_version),
                                        [&](core::model::Instance& made) { made.loader = loader; });
        });
        return orvane::to_string(created.id);
    }

    std::size_t sent() const { return services.requests().size(); }
};

TEST_F(CatalogueCommands, ModrinthCommandsAnswerTheCataloguesRecords) {
    const auto search = value("modrinth_search", R"({"query": "", "kind": "mod", "offset": 0})");
    EXPECT_THAT(keys_of(search), ElementsAre("hits", "total_hits", "offset"));
    EXPECT_EQ(strings(search.at("hits"), "project_id"),
              (std::vector<std::string>{"LuMenAPI", "GlowVine", "DuskLeaf"}));
    // A null `options` is the default: relevance, 20 a page, no conditions.
    value("modrinth_search", R"({"query": "glow", "kind": "mod", "offset": 1, "options": null})");
    value("modrinth_search", R"({"query": "glow", "kind": "mod", "offset": 1, "options": {}})");
    const auto searches = modrinth("/search");
    // The count keeps the index accesses below in range. The first search had no options at all,
    // the second had null and the third an empty object. The first shows the defaults, and the
    // other two must send the very same query.
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_THAT(searches[0].query, HasSubstr("index=relevance&limit=20&offset=0"));
    EXPECT_EQ(searches[1].query, searches[2].query);

    // Modrinth's categories have no title, which the record leaves out.
    const auto categories = value("modrinth_categories");
    // These are all the members, in order, so a title would fail here. The CurseForge categories
    // further down do start with one.
    EXPECT_THAT(keys_of(categories.at(0)), ElementsAre("name", "project_type", "header", "icon"));
    EXPECT_THAT(strings(categories, "project_type"),
                ElementsAre("mod", "mod", "resourcepack", "modpack", "modpack"));

    // Two identifiers go in and one record comes out: the unknown "none" is left out of the answer
    // and does not fail the command.
    const auto details = value("modrinth_discovery_details", R"({"ids": ["LuMenAPI", "none"]})");
    ASSERT_EQ(details.as_array().size(), 1u);
    EXPECT_EQ(details.at(0).at("id").as_string(), "LuMenAPI");

    const auto members = value("modrinth_project_members", R"({"project": "GlowVine"})");
    // Comparing the full JSON text fixes the nesting, the order and the absence of other members
    // in one step.
    EXPECT_EQ(json::write_value(members), R"([{"user":{"username":"Bram","avatar_url":"https://)" +
                                              addresses.modrinth_cdn_host +
                                              R"(/user/UsEr0001/avatar.png"},"role":"Owner"}])");

    const auto versions = value("modrinth_versions", R"({"project": "LuMenAPI"})");
    // No instance is named, so the beta and the Forge version stay in the list, and the query
    // below has no condition on game version or loader.
    EXPECT_EQ(strings(versions, "id"),
              (std::vector<std::string>{"LmB2beta1", "LmR1rel01", "LmF1forge"}));
    EXPECT_EQ(modrinth("/project/LuMenAPI/version").at(0).query, "include_changelog=false");
}

// The page may send its own filter together with an instance. Game version and loader then come
// from the instance, for both catalogues, and the other options are kept.
TEST_F(CatalogueCommands, AnInstanceDecidesTheGameVersionAndLoaderOfAQuery) {
    const auto fabric = instance("1.21.1", core::model::Fabric{"0.16.10"});
    value("modrinth_search", R"({"query": "", "kind": "mod", "offset": 0, "id": ")" + fabric +
                                 R"(", "options": {"game": "1.20.1", "loaders": ["forge"],
                                "categories": ["decoration"], "index": "downloads", "limit": 5}})");
    // The query holds 1.21.1 and fabric from the instance, while 1.20.1 and forge from the options
    // are gone. The decoration category, the downloads order and the limit of 5 come through
    // unchanged.
    EXPECT_EQ(modrinth("/search").at(0).query,
              "query=&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22versions%3A1.21.1%22%5D%2C%"
              "5B%22categories%3Afabric%22%5D%2C%5B%22categories%3Adecoration%22%5D%5D&index="
              "downloads&limit=5&offset=0");

    // The listing asks for the instance's versions; what the catalogue answers anyway is
    // checked again, by exact text and for servers-only versions.
    const auto version = [](std::string id, std::string date, std::string games,
                            std::string loaders, std::string environment) {
        // Game versions and loaders are inserted as finished JSON arrays, while the other
        // arguments are put between quotes. The identifier doubles as the name.
        return R"({"id": ")" + id + R"(", "project_id": "LuMenAPI", "name": ")" + id +
               R"(", "version_number": "1", "game_versions": )" + games + R"(, "loaders": )" +
               loaders + R"(, "files": [], "date_published": ")" + date +
               R"(", "downloads": 1, "environment": ")" + environment + R"("})";
    };
    // Replaces the catalogue's usual answer with five versions of which two fit. "other-game" has
    // 1.21, which is not 1.21.1; "server" is for dedicated servers only; "upper" writes the loader
    // with a capital letter. An empty environment does not exclude "older", and "newer" needs only
    // one match in each of its two lists.
    services.route(
        "GET", modrinth_host, base_path(addresses.modrinth_api) + "/project/LuMenAPI/version",
        Served::json(
            "[" + version("older", "2024-01-01", R"(["1.21.1"])", R"(["fabric"])", "") + "," +
            version("other-game", "2024-07-01", R"(["1.21"])", R"(["fabric"])", "") + "," +
            version("server", "2024-08-01", R"(["1.21.1"])", R"(["fabric"])",
                    "dedicated_server_only") +
            "," + version("upper", "2024-09-01", R"(["1.21.1"])", R"(["Fabric"])", "") + "," +
            version("newer", "2024-06-01", R"(["1.20", "1.21.1"])", R"(["quilt", "fabric"])",
                    "client_and_server") +
            "]"));
    const auto versions =
        value("modrinth_versions", R"({"project": "LuMenAPI", "id": ")" + fabric + R"("})");
    EXPECT_EQ(strings(versions, "id"), (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(
        modrinth("/project/LuMenAPI/version").at(0).query,
        "include_changelog=false&game_versions=%5B%221.21.1%22%5D&loaders=%5B%22fabric%22%5D");

    const auto neoforge = instance("1.20.1", core::model::NeoForge{"47.1.3"});
    const auto files =
        value("curseforge_versions", R"({"project": "cf:310001", "id": ")" + neoforge + R"("})");
    // Of the project's two files only this one is kept for the NeoForge instance. The call at the
    // end of the test names no instance and gets both.
    EXPECT_EQ(strings(files, "id"), std::vector<std::string>{"cf:4100002"});
    EXPECT_THAT(curseforge("/mods/310001/files").at(0).query,
                HasSubstr("gameVersion=1.20.1&modLoaderType=6"));
    // The bare number names the same project as the form with the "cf:" prefix. This request is
    // sent last, so the filtered query read above is still the first one recorded.
    EXPECT_EQ(strings(value("curseforge_versions", R"({"project": "310001"})"), "id"),
              (std::vector<std::string>{"cf:4100002", "cf:4100001"}));
}

// Covers the two ways an instance can fail a query, no loader and no such instance, through three
// commands of both catalogues.
TEST_F(CatalogueCommands, AnInstanceThatCannotFilterFailsTheQueryBeforeAnyRequest) {
    const auto vanilla = instance("1.21.1", core::model::Vanilla{});
    // A random identifier has the right form, so it passes the reading of arguments and fails only
    // when the instance is looked up. Text such as "nope" would fail earlier with another message.
    const auto gone = orvane::to_string(orvane::random_uuid());
    const auto no_loader = "Select and save a mod loader before installing mods";
    const struct {
        std::string name;
        std::string args;
        std::string error;
    } cases[] = {
        {"modrinth_search",
         R"({"query": "", "kind": "resourcepack", "offset": 0, "id": ")" + vanilla + R"("})",
         no_loader},
        {"modrinth_versions", R"({"project": "PebbLeRP", "id": ")" + vanilla + R"("})", no_loader},
        {"curseforge_versions", R"({"project": "cf:310003", "id": ")" + vanilla + R"("})",
         no_loader},
        {"modrinth_search", R"({"query": "", "kind": "mod", "offset": 0, "id": ")" + gone + R"("})",
         "Instance not found"},
        {"modrinth_versions", R"({"project": "LuMenAPI", "id": ")" + gone + R"("})",
         "Instance not found"},
        {"curseforge_versions", R"({"project": "cf:310001", "id": ")" + gone + R"("})",
         "Instance not found"},
    };
    for (const auto& [name, args, expected] : cases) {
        // The vanilla instance is refused even for a resource pack here, because these browsing
        // commands filter by loader for that kind too. The content_versions command does not ask
        // for resource packs by loader.
        EXPECT_EQ(error(name, args), expected) << name << " " << args;
    }
    // Checked after all six cases, so a single request from any of them would show.
    EXPECT_EQ(sent(), 0u);
}

TEST_F(CatalogueCommands, TheIdentifierFormChoosesTheCatalogueOfAnIconOrChangelog) {
    EXPECT_EQ(text("provider_project_icon", R"({"project": "cf:310001"})"),
              "https://" + addresses.curseforge_image_hosts.front() +
                  "/attachments/310/310001/logo.png");
    // One request so far. The same count is repeated after the malformed identifiers to show that
    // none of them reached this CurseForge project.
    EXPECT_EQ(curseforge("/mods/310001").size(), 1u);
    EXPECT_EQ(text("provider_project_icon", R"({"project": "LuMenAPI"})"),
              "https://" + addresses.modrinth_cdn_host + "/data/LuMenAPI/icon.png");
    // Only a lower-case "cf:" prefix names CurseForge; anything else is a Modrinth identifier.
    EXPECT_THAT(error("provider_project_icon", R"({"project": "cf310001"})"), HasSubstr("404"));
    // Without the colon the text is an ordinary Modrinth identifier, so it is sent and the
    // catalogue answers 404. The upper-case form below contains a colon and is refused as an
    // identifier instead.
    EXPECT_THAT(error("provider_project_icon", R"({"project": "cf"})"), HasSubstr("404"));
    EXPECT_EQ(error("provider_project_icon", R"({"project": "CF:310001"})"),
              "Invalid version identifier");
    EXPECT_EQ(modrinth("/project/cf310001").size(), 1u);
    EXPECT_EQ(modrinth("/project/cf").size(), 1u);
    // Still the one request from the start of the test, so "cf310001", "cf" and "CF:310001" were
    // not taken for the CurseForge project.
    EXPECT_EQ(curseforge("/mods/310001").size(), 1u);

    // Both identifiers are needed here: the numbers without their prefixes form the path
    // /mods/310001/files/4100001/changelog that is counted below.
    EXPECT_EQ(
        value("project_version_changelog", R"({"project": "cf:310001", "version": "cf:4100001"})"),
        "<ul><li>Changes of ember-core-1.0.jar</li></ul>");
    EXPECT_EQ(curseforge("/mods/310001/files/4100001/changelog").size(), 1u);
    // A Modrinth version is fetched by itself, whatever project the page names.
    EXPECT_EQ(
        value("project_version_changelog", R"({"project": "GlowVine", "version": "LmR1rel01"})"),
        "- Changes of 1.0.0");
    // The path has no project in it, which is why naming GlowVine does not get in the way of a
    // version that is listed under LuMenAPI.
    EXPECT_EQ(modrinth("/version/LmR1rel01").size(), 1u);
}

TEST_F(CatalogueCommands, CurseForgeCommandsAnswerTheCataloguesRecords) {
    // Available because the fixture has set the key variable; the next test covers the opposite.
    EXPECT_EQ(value("curseforge_available"), true);

    const auto search =
        value("curseforge_search", R"({"query": "", "kind": "mod", "offset": 0, "options": {}})");
    EXPECT_THAT(keys_of(search), ElementsAre("hits", "total_hits", "offset"));
    EXPECT_EQ(strings(search.at("hits"), "project_id"),
              (std::vector<std::string>{"cf:310001", "cf:310002"}));
    // An empty options object leaves the sort field and the page size to the command, so these two
    // values are its defaults for CurseForge.
    EXPECT_THAT(curseforge("/mods/search").at(0).query, HasSubstr("sortField=6"));
    EXPECT_THAT(curseforge("/mods/search").at(0).query, HasSubstr("pageSize=20"));

    const auto categories = value("curseforge_categories", R"({"kind": "mod"})");
    // The title comes first here, ahead of the four members that Modrinth's categories also have.
    EXPECT_THAT(keys_of(categories.at(0)),
                ElementsAre("title", "name", "project_type", "header", "icon"));
    EXPECT_EQ(categories.at(0).at("project_type").as_string(), "mod");

    const auto downloads =
        value("curseforge_version_downloads", R"({"project": "cf:310001", "page": 0})");
    EXPECT_THAT(keys_of(downloads.at(0)),
                ElementsAre("id", "projectId", "totalDownloads", "dateCreated"));
    // The number with and without its prefix must lead to equal records. The metadata command
    // below is checked for the same.
    EXPECT_EQ(downloads,
              value("curseforge_version_downloads", R"({"project": "310001", "page": 0})"));

    EXPECT_EQ(text("curseforge_project_description", R"({"project": "cf:310001"})"),
              cf::description);
    const auto metadata = value("curseforge_project_metadata", R"({"project": "310002"})");
    EXPECT_THAT(keys_of(metadata), ElementsAre("id", "gameId", "screenshots", "authors", "links"));
    EXPECT_EQ(metadata, value("curseforge_project_metadata", R"({"project": "cf:310002"})"));
    // Goes through the requests recorded for this project and expects each to carry the configured
    // key in its header.
    for (const auto& request : curseforge("/mods/310002"))
        EXPECT_EQ(request.header("x-api-key"), curseforge_key);
}

TEST_F(CatalogueCommands, WithoutAKeyCurseForgeIsUnavailableAndAsksNothing) {
    // Replaces the fixture's key with two spaces, which count as no key. The commands were added
    // before this line, so the test passes only if the variable is read when a command runs and
    // not when it is added.
    const KeyVariable blank("  ");
    // Answered on the dispatching thread, before the dispatch returns.
    std::optional<shell::Answer> available;
    // Dispatches directly, without the page helper, because the test has to see whether the reply
    // has come by the time dispatch returns. The local is read right afterwards with no waiting,
    // so an answer given later from a pool thread would fail the test.
    EXPECT_TRUE(
        commands.dispatch(Call{"curseforge_available", json::Object{}, Caller{"main", 1},
                               shell::Reply([&](shell::Answer given) { available = given; })}));
    ASSERT_TRUE(available);
    EXPECT_EQ(available->value, false);

    const auto gone = orvane::to_string(orvane::random_uuid());
    // Eight commands have to give the same message. The last two serve both catalogues and reach
    // CurseForge only through the "cf:" prefix in their arguments.
    for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
             {"curseforge_search", R"({"query": "", "kind": "mod", "offset": 0, "options": {}})"},
             {"curseforge_categories", R"({"kind": "mod"})"},
             {"curseforge_versions", R"({"project": "cf:310001"})"},
             {"curseforge_version_downloads", R"({"project": "cf:310001", "page": 0})"},
             {"curseforge_project_description", R"({"project": "cf:310001"})"},
             {"curseforge_project_metadata", R"({"project": "cf:310001"})"},
             {"provider_project_icon", R"({"project": "cf:310001"})"},
             {"project_version_changelog", R"({"project": "cf:310001", "version": "cf:4100001"})"},
         }) {
        EXPECT_EQ(error(name, args), not_configured) << name;
    }
    // The instance is looked up before the client is built.
    EXPECT_EQ(error("curseforge_versions", R"({"project": "cf:310001", "id": ")" + gone + R"("})"),
              "Instance not found");
    // Must be counted before the Modrinth call below, which works without the key and does send a
    // request.
    EXPECT_EQ(sent(), 0u);
    // Modrinth does not need the key.
    value("provider_project_icon", R"({"project": "LuMenAPI"})");
}

// Each case has one argument that is missing or has the wrong type or range, and the error has to
// name that argument together with the command.
TEST_F(CatalogueCommands, ArgumentsThatCannotBeReadFailBeforeAnyRequest) {
    const auto invalid = [](std::string key, std::string command) {
        return "invalid args `" + key + "` for command `" + command + "`: ";
    };
    // Builds on the general prefix. For query and modrinth_search the text is "invalid args
    // `query` for command `modrinth_search`: command modrinth_search missing required key query".
    const auto missing = [&](std::string key, std::string command) {
        return invalid(key, command) + "command " + command + " missing required key " + key;
    };
    // Null options count as missing for curseforge_search, while modrinth_search takes null as its
    // default. A null id does no harm, so that case complains only about the project. Page
    // 4294967296 is one more than an unsigned 32-bit number can hold.
    const struct {
        std::string name;
        std::string args;
        std::string error;
    } cases[] = {
        {"modrinth_search", R"({"kind": "mod", "offset": 0})", missing("query", "modrinth_search")},
        {"modrinth_search", R"({"query": "", "kind": "mod", "id": "nope", "offset": 0})",
         invalid("id", "modrinth_search")},
        {"modrinth_search", R"({"query": "", "kind": "mod", "offset": -1})",
         invalid("offset", "modrinth_search")},
        {"modrinth_search",
         R"({"query": "", "kind": "mod", "offset": 0, "options": {"limit": "x"}})",
         invalid("options", "modrinth_search")},
        {"modrinth_versions", R"({"id": null})", missing("project", "modrinth_versions")},
        {"modrinth_discovery_details", R"({"ids": "LuMenAPI"})",
         invalid("ids", "modrinth_discovery_details")},
        {"project_version_changelog", R"({"project": "LuMenAPI"})",
         missing("version", "project_version_changelog")},
        {"curseforge_search", R"({"query": "", "kind": "mod", "offset": 0})",
         missing("options", "curseforge_search")},
        {"curseforge_search", R"({"query": "", "kind": "mod", "offset": 0, "options": null})",
         missing("options", "curseforge_search")},
        {"curseforge_version_downloads", R"({"project": "cf:310001", "page": 4294967296})",
         invalid("page", "curseforge_version_downloads")},
        {"curseforge_categories", R"({"kind": 6})", invalid("kind", "curseforge_categories")},
    };
    for (const auto& [name, args, expected] : cases) {
        // Only the start is compared, because for a value of the wrong type the rest is the
        // reader's own explanation, which this test leaves open.
        EXPECT_THAT(error(name, args), ::testing::StartsWith(expected)) << name << " " << args;
    }
    EXPECT_EQ(sent(), 0u);
}

TEST_F(CatalogueCommands, ClientFailuresReachThePageAsTheirText) {
    // The kind is readable as text, so it passes the reading of arguments and is refused by the
    // client for its value.
    EXPECT_EQ(error("modrinth_search", R"({"query": "", "kind": "plugin", "offset": 0})"),
              "Unsupported project type");
    // Starting at 9990 with 20 results, the page would end at 10010. It is refused before anything
    // is sent.
    EXPECT_EQ(error("curseforge_search", R"({"query": "", "kind": "mod", "offset": 9990,
                                             "options": {"limit": 20}})"),
              "CurseForge page is outside its supported range");
    EXPECT_EQ(error("curseforge_project_metadata", R"({"project": "cf:999"})"),
              "This CurseForge project or file is no longer available.");
    // Only the unknown project had to be looked up. The unsupported kind and the page out of range
    // were refused without a request.
    EXPECT_EQ(sent(), 1u);
}

// The kind decides how versions are filtered: mods must suit the loader of the instance, while
// resource packs are asked for without one.
TEST_F(CatalogueCommands, ContentVersionsKeepWhatSuitsTheInstanceAndKind) {
    const auto fabric = instance("1.21.1", core::model::Fabric{"0.16.0"});
    const auto mods = value("content_versions", R"({"id": ")" + fabric +
                                                    R"(", "kind": "mod", "project": "LuMenAPI",
                                                    "curseforge": false})");
    // The unfiltered listing of this project has three versions; for a Fabric instance two of them
    // remain, the beta ahead of the release.
    EXPECT_THAT(strings(mods, "id"), ElementsAre(mr::lumen_beta, mr::lumen_release));
    const auto packs = value("content_versions", R"({"id": ")" + fabric +
                                                     R"(", "kind": "resourcepack",
                                                     "project": "PebbLeRP", "curseforge": false})");
    EXPECT_THAT(strings(packs, "id"), ElementsAre(mr::pebble_release));
    // The latest request is the one for the resource pack. Its query must not mention loaders,
    // since a pack is not tied to one.
    EXPECT_THAT(modrinth("/project/PebbLeRP/version").back().query,
                ::testing::Not(HasSubstr("loaders")));

    const auto vanilla = instance("1.21.1", core::model::Vanilla{});
    // The calls above have already sent requests, so the check compares with this count and not
    // with zero.
    const auto before = sent();
    EXPECT_EQ(error("content_versions", R"({"id": ")" + vanilla +
                                            R"(", "kind": "mod", "project": "LuMenAPI",
                                            "curseforge": true})"),
              "Select and save a mod loader before installing mods");
    EXPECT_EQ(sent(), before);
}

TEST_F(CatalogueCommands, InstallContentAnswersTheNumberOfFilesPlaced) {
    const auto fabric = instance("1.21.1", core::model::Fabric{"0.16.0"});
    // The plan is asked for with the same version that is installed next, and only the member
    // names of its first entry are checked.
    const auto plan = value("content_install_plan",
                            R"({"id": ")" + fabric + R"(", "kind": "mod", "version": ")" +
                                std::string(mr::glowvine_release) + R"(", "curseforge": false})");
    EXPECT_THAT(keys_of(plan.at(0)), ElementsAre("project_id", "id", "name"));
    const auto installed =
        value("install_content", R"({"id": ")" + fabric + R"(", "kind": "mod", "version": ")" +
                                     std::string(mr::glowvine_release) +
                                     R"(", "curseforge": false, "projects": null})");
    // One version was requested and the answer is 2, so the number includes a file placed in
    // addition to the requested one.
    EXPECT_EQ(json::write_value(installed), "2");
    // Nine projects are refused as a selection. The version "x" is not what the error speaks of,
    // so the selection is judged first.
    EXPECT_EQ(error("install_content", R"({"id": ")" + fabric +
                                           R"(", "kind": "mod", "version": "x", "curseforge": false,
                                           "projects": ["1","2","3","4","5","6","7","8","9"]})"),
              "Invalid project selection");
}

// Follows one instance through install, preview, a refused update and an accepted one. The steps
// build on each other: the refusal must leave the file as it was, or the selection used afterwards
// would no longer match.
TEST_F(CatalogueCommands, AModUpdateTakesOnlyThePreviewedDependenciesAndThenWakesTheCleanupLoop) {
    const auto fabric = instance("1.21.1", core::model::Fabric{"0.16.0"});
    // With null projects the arguments name no selection of their own. The answer of 1 below shows
    // that this version brings no second file.
    const auto mod = [&](std::string_view version) {
        return R"({"id": ")" + fabric + R"(", "kind": "mod", "version": ")" + std::string(version) +
               R"(", "curseforge": false, "projects": null})";
    };
    EXPECT_EQ(value("install_content", mod(mr::lumen_release)), 1);
    // The name is read from the instance, because a selection refers to an installed file by its
    // name there.
    const auto installed = launcher->mods(*orvane::parse_uuid(fabric)).at(0).filename;
    // Names the file, the version it has now and the version it should get.
    const auto selection = json::write_value(
        json::Object{{"filename", installed}, {"from", mr::lumen_release}, {"to", mr::lumen_beta}});
    // Both parameters are pasted in as JSON: the selection becomes the single element of an array,
    // and the dependencies must already be an array such as "[]".
    const auto with = [&](std::string_view selected, std::string_view dependencies) {
        return R"({"id": ")" + fabric + R"(", "selected": [)" + std::string(selected) +
               R"(], "dependencies": )" + std::string(dependencies) + "}";
    };
    // The preview finds no dependencies for this update. The empty array is what an accepted
    // update has to repeat.
    EXPECT_EQ(value("preview_mod_updates",
                    R"({"id": ")" + fabric + R"(", "selected": [)" + selection + "]}")
                  .at("dependencies"),
              json::Array());

    // The page claims a dependency that the preview did not name, so the two lists differ and
    // nothing is applied.
    EXPECT_EQ(error("apply_mod_updates", with(selection, R"(["GvR1rel01"])")),
              "Required dependencies changed. Review the updates again.");
    // That nothing happens can only be seen by waiting, so the wait is limited to one second. It
    // has to come before the accepted update, which does wake the loop.
    EXPECT_FALSE(cleanup_woken(*cleanup, 1s)) << "a refused update leaves nothing unused";
    EXPECT_EQ(launcher->mods(*orvane::parse_uuid(fabric)).at(0).filename, installed);

    // A selection may also come as its three texts in order.
    const auto as_array = json::write_value(json::Array{
        json::Value(installed), json::Value(mr::lumen_release), json::Value(mr::lumen_beta)});
    // The order is file name, current version, new version. An accepted update answers null,
    // unlike an installation, which answers a number.
    EXPECT_EQ(value("apply_mod_updates", with(as_array, "[]")), nullptr);
    EXPECT_TRUE(cleanup_woken(*cleanup)) << "the replaced download may now be unused";
    const auto updated = launcher->mods(*orvane::parse_uuid(fabric));
    // A single file shows that the new version took the place of the old one and was not put
    // beside it. It also keeps the index below in range.
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_NE(updated[0].filename, installed);
}

} // namespace
} // namespace orvane_desktop

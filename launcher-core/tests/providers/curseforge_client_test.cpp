#include "backend-protocol/provider_icon.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "launcher-core/tests/providers/test_services.hpp"
#include "net/addresses.hpp"
#include "platform/build_settings.hpp"
#include "providers/curseforge.hpp"
#include "providers/resolution.hpp"
#include "support/file_io.hpp"
#include "tests/testing/matchers.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_core::curseforge {
namespace {

using orvane::json::parse;
using orvane::json::write;
using orvane::standins::Recorded;
using orvane::standins::Reply;
using orvane::testing::error_of;
using orvane::testing::FailsWith;
using test_services::base_path;
using test_services::Catalogues;
namespace catalogue = orvane::standins::curseforge_catalogue;

// Tests that set this variable must not run at the same time in one process, since they would
// change each other's key.
constexpr auto key_variable = "ORVANE_CURSEFORGE_API_KEY";

/// Sets the key variable for one test and removes it afterwards.
struct KeyVariable {
    // The final 1 overwrites a value that is already set, so a key from the surrounding shell does
    // not leak into the test.
    explicit KeyVariable(const char* value) { ::setenv(key_variable, value, 1); }
    // The variable is removed, not put back to an earlier value. Nesting two of these therefore
    // leaves it unset once the inner one ends, which is why the key tests keep them in separate
    // scopes.
    ~KeyVariable() { ::unsetenv(key_variable); }
};

// Member order matters here. The base brings up the services and the key text, then the variable
// is set, and only then is the client built, because its constructor throws when no key is
// configured. Destruction runs the other way, so the variable outlives the client.
struct Fixture : Catalogues {
    KeyVariable key{curseforge_key};
    CurseForge client{network};
    std::string api = base_path(addresses.curseforge_api);

    // Paths are given without the API's base path, which is added here. Routing the same method
    // and path again takes the place of the earlier reply; the status loop and the paging test
    // depend on that.
    void route(const std::string& method, const std::string& path, Reply reply) {
        services.route(method, curseforge_host, api + path, std::move(reply));
    }
    // This overload computes the reply from the request, for answers that must differ from page to
    // page.
    void route(const std::string& method, const std::string& path,
               orvane::standins::Handler handler) {
        services.route(method, curseforge_host, api + path, std::move(handler));
    }
};

// Builds the prefixed form in which the client returns ids. Methods that take an id as text accept
// it with or without the prefix.
std::string id(std::uint64_t number) {
    return "cf:" + std::to_string(number);
}

TEST(CurseForgeKey, TheVariableWinsAndABlankOneSwitchesCurseForgeOff) {
    Catalogues c;
    ::unsetenv(key_variable);
    // With the variable unset the key built into the program decides, so the expected value is
    // taken from the build settings and the test holds for builds with and without a key.
    EXPECT_EQ(configured(), !orvane::build::curseforge_api_key().empty());
    {
        // A variable of spaces counts as set but blank. It must turn the provider off even when
        // the build has its own key, instead of falling back to that key.
        KeyVariable blank("   ");
        EXPECT_FALSE(configured());
        EXPECT_THAT([&] { CurseForge{c.network}; },
                    FailsWith("CurseForge access is not configured for this build yet. Use "
                              "Modrinth for now."));
    }
    {
        // A line break inside the key cannot be sent in a header. configured() only asks whether
        // there is a key, so it still says yes, and the refusal comes from the constructor.
        KeyVariable broken("secret\nvalue");
        EXPECT_TRUE(configured());
        const auto message = error_of([&] { CurseForge{c.network}; });
        EXPECT_THAT(message, testing::HasSubstr("Invalid CurseForge API key"));
        // The message may end up on screen or in a log, so it must not repeat any part of the key.
        EXPECT_THAT(message, testing::Not(testing::HasSubstr("secret")));
    }
    // A line break at the end, as left by reading a key from a file, is trimmed. The header is
    // compared with the plain key to show that the trimmed form is what gets sent.
    KeyVariable trailing("stand-in-curseforge-key\n");
    const CurseForge client(c.network);
    client.categories("mod");
    EXPECT_EQ(c.curseforge("/categories").at(0).header("x-api-key"), c.curseforge_key);
}

TEST(CurseForgeIds, AreNonZeroNumbersWithAnOptionalPrefix) {
    // One leading plus sign is accepted, so "+7" gives 7, while "++5" in the list below is
    // refused.
    EXPECT_EQ(numeric("cf:123"), 123u);
    EXPECT_EQ(numeric("123"), 123u);
    EXPECT_EQ(numeric("+7"), 7u);
    // The prefix is case-sensitive and is removed once, so "cf:cf:5" fails on its second prefix.
    // Spaces are not trimmed on either side, zero is no id, and the last text is 2 to the power of
    // 64, one more than an unsigned 64-bit number can hold.
    for (const auto* text : {"cf:", "cf:0", "0", " 5", "-5", "CF:5", "++5", "5 ", "cf:cf:5", "",
                             "18446744073709551616"}) {
        EXPECT_THAT([&] { numeric(text); }, FailsWith("Invalid CurseForge ID")) << text;
    }
    EXPECT_EQ(class_id("shader"), 6552u);
    EXPECT_EQ(class_id("modpack"), 4471u);
    // Kinds are matched exactly: a capital letter, a plural or an empty text is an error, not a
    // default class.
    for (const auto* kind : {"Mod", "mods", ""})
        EXPECT_THAT([&] { class_id(kind); }, FailsWith("Unsupported project type")) << kind;
}

TEST(CurseForgeAnswers, StatusesTimeOutsAndMalformedAnswersGiveTheirMessages) {
    Fixture f;
    // The first four statuses have wording of their own, with 401 and 403 sharing theirs. 500
    // stands for the remaining ones, whose message carries the number.
    const std::pair<int, std::string> statuses[] = {
        {401, "CurseForge access was denied. The launcher API key may need approval."},
        {403, "CurseForge access was denied. The launcher API key may need approval."},
        {404, "This CurseForge project or file is no longer available."},
        {429, "CurseForge is busy. Please try again shortly."},
        {500, "CurseForge request failed (500). Please try again."},
    };
    for (const auto& [status, message] : statuses) {
        f.route("GET", "/categories", Reply::refuse(status));
        EXPECT_EQ(error_of([&] { f.client.categories("mod"); }), message) << status;
    }
    // Redirects are not followed. The 302 is reported like any other failed status, and the count
    // for the target path proves that no second request, with the key in its headers, was made.
    f.route("GET", "/categories", Reply::redirect("https://" + f.curseforge_host + "/v1/other"));
    EXPECT_EQ(error_of([&] { f.client.categories("mod"); }),
              "CurseForge request failed (302). Please try again.");
    EXPECT_EQ(f.curseforge("/other").size(), 0u);

    // The error names the missing field and its place in the answer, so a change in the service's
    // format can be found from the message alone.
    f.route("GET", "/categories", Reply::json(R"({"data":[{"id":1}]})"));
    EXPECT_THAT([&] { f.client.categories("mod"); },
                FailsWith("error decoding response body: missing field `name` at data[0]"));
    // The object itself is complete; it is the text after it that makes the body invalid. A reader
    // that stopped at the closing brace would wrongly accept it.
    f.route("GET", "/categories", Reply::json(R"({"data":[]} trailing)"));
    EXPECT_THAT([&] { f.client.categories("mod"); }, FailsWith("error decoding response body: "));

    // The body is well formed, so the delay is the only thing that can fail here. The test needs
    // the network's time limit to be shorter than these five seconds.
    auto slow = Reply::json(R"({"data":"late"})");
    slow.delay = std::chrono::seconds(5);
    f.route("GET", "/mods/310001/description", slow);
    EXPECT_THAT([&] { f.client.project_description("310001"); },
                FailsWith("Cannot reach CurseForge: "));
}

TEST(CurseForgeAnswers, WithoutTheKeyTheServiceRefuses) {
    Catalogues c;
    // This key has a valid form, so the constructor accepts it and the refusal can only come from
    // the service's answer.
    KeyVariable wrong("another key");
    const CurseForge client(c.network);
    EXPECT_THAT([&] { client.categories("mod"); }, FailsWith("CurseForge access was denied"));
}

TEST(CurseForgeSearch, SendsTheFiltersInTheirOrderAndKeepsOnlyProjectsOfTheClass) {
    Fixture f;
    // Empty options show the defaults in the query below: sort field 6, descending, and 20 hits a
    // page. An empty search text is still sent as an empty parameter.
    const auto all = f.client.search("", "mod", 0, {});
    ASSERT_EQ(all.hits.size(), 2u);
    EXPECT_EQ(all.hits[0].project_id, id(catalogue::ember));
    EXPECT_EQ(all.total_hits, 2u);
    const auto sent = f.curseforge("/mods/search");
    EXPECT_EQ(sent.at(0).query, "gameId=432&classId=6&searchFilter=&sortField=6&sortOrder=desc&"
                                "index=0&pageSize=20");
    EXPECT_EQ(sent.at(0).header("user-agent"), "ProjectOrvane/0.1.0");
    EXPECT_EQ(sent.at(0).header("x-api-key"), f.curseforge_key);

    // Traced into the query: "relevance" becomes sort field 2, the loaders become [4,1] in the
    // order given, and "cf:412" loses its prefix. The brackets and the comma are percent-encoded.
    // Offset 9950 with 50 hits ends exactly at 10000, the furthest a search may reach.
    const modrinth::SearchOptions options{.game = "1.20.1",
                                          .loaders = {"fabric", "forge"},
                                          .categories = {"cf:412"},
                                          .index = "relevance",
                                          .limit = 50};
    const auto hearth = f.client.search("hearth tools", "modpack", 9950, options);
    EXPECT_EQ(f.curseforge("/mods/search").at(1).query,
              "gameId=432&classId=4471&searchFilter=hearth+tools&sortField=2&sortOrder=desc&"
              "index=9950&pageSize=50&modLoaderTypes=%5B4%2C1%5D&categoryIds=%5B412%5D&"
              "gameVersion=1.20.1");
    EXPECT_TRUE(hearth.hits.empty());
    // Resource packs have no loader, so the filter is left out of the query even though "fabric"
    // is a valid name.
    f.client.search("", "resourcepack", 0, {.loaders = {"fabric"}});
    EXPECT_THAT(f.curseforge("/mods/search").at(2).query,
                testing::Not(testing::HasSubstr("modLoaderTypes")));

    // a project of the asked game and class without "classId" is no hit, but still counted
    f.route("GET", "/mods/search",
            Reply::json(R"({"data":[{"id":9,"gameId":432,"name":"n",)"
                        R"("summary":"s","authors":[],"categories":[],)"
                        R"("downloadCount":1,"dateModified":"d",)"
                        R"("links":{"websiteUrl":"w"},"classId":null}],)"
                        R"("pagination":{"index":40,"totalCount":25000}})"));
    const auto capped = f.client.search("", "mod", 40, {});
    EXPECT_TRUE(capped.hits.empty());
    // The reported total of 25000 is cut to 10000, the same bound the offset check uses, so a
    // caller paging by this number is not led to pages that would be refused.
    EXPECT_EQ(capped.total_hits, 10000u);
    EXPECT_EQ(capped.offset, 40u);
}

TEST(CurseForgeSearch, RefusesOptionsInTheOrderOfItsChecks) {
    Fixture f;
    // One more than the ten category filters allowed; a row below sends exactly ten and is
    // accepted.
    std::vector<std::string> eleven(11, "412");
    struct Case {
        std::uint64_t offset;
        modrinth::SearchOptions options;
        std::string kind;
        std::string error; // empty: accepted
    };
    // The default limit is 20, so offset 9980 ends at 10000 and passes while 9981 ends at 10001
    // and fails. The row with both "cf:0" and "Relevance" has two faults and must report the id,
    // which fixes the order of those checks. The "quilt" row shows that loaders are checked even
    // for a kind whose query leaves them out.
    const Case cases[] = {
        {0, {.limit = 0}, "mod", "CurseForge page is outside its supported range"},
        {0, {.limit = 51}, "mod", "CurseForge page is outside its supported range"},
        {9981, {}, "mod", "CurseForge page is outside its supported range"},
        {9980, {}, "mod", ""},
        {0, {.categories = eleven}, "mod", "CurseForge supports up to 10 category filters"},
        {0, {.categories = std::vector<std::string>(10, "412")}, "mod", ""},
        {0, {.categories = {"cf:0"}, .index = "Relevance"}, "mod", "Invalid CurseForge ID"},
        {0, {.loaders = {"quilt"}}, "resourcepack", "Unsupported CurseForge loader"},
        {0, {.index = "Relevance"}, "mod", "Unsupported CurseForge sorting"},
        {0, {}, "plugin", "Unsupported project type"},
        {0, {.game = ".."}, "mod", "Invalid version identifier"},
        {0, {.game = ""}, "mod", ""},
        {0, {.index = ""}, "mod", ""},
    };
    for (const auto& c : cases) {
        // An empty game or sort key means "not given" and is accepted, unlike a wrong one such as
        // ".." or "Relevance".
        if (c.error.empty()) {
            EXPECT_NO_THROW(f.client.search("", c.kind, c.offset, c.options));
        } else {
            EXPECT_THAT([&] { f.client.search("", c.kind, c.offset, c.options); },
                        FailsWith(c.error))
                << c.error;
        }
    }
    const auto sent = f.curseforge("/mods/search");
    // Four rows are accepted, so four requests must have arrived: the refused ones stop before the
    // network. In table order, index 2 is the row with the empty game and index 3 the one with the
    // empty sort key.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_THAT(sent[2].query, testing::Not(testing::HasSubstr("gameVersion")));
    EXPECT_THAT(sent[3].query, testing::HasSubstr("&sortField=6&")) << "an empty sort key";
}

TEST(CurseForgeBrowsing, ListsCategoriesAndServesAProjectsPage) {
    Fixture f;
    const auto categories = f.client.categories("mod");
    ASSERT_EQ(categories.size(), 2u);
    // The category's number becomes its name, as text, because that is the value a caller passes
    // back as a search filter. The readable name goes into the title.
    EXPECT_EQ(write(categories[0]), R"({"title":"Technology","name":"412","project_type":"mod",)"
                                    R"("header":"categories","icon":""})");
    EXPECT_EQ(f.curseforge("/categories").at(0).query, "gameId=432&classId=6");

    EXPECT_EQ(f.client.project_icon(id(catalogue::ember)),
              "https://" + f.addresses.curseforge_image_hosts.front() +
                  "/attachments/310/310001/logo.png");
    // The id is passed without its prefix here and with it in the calls around, since both forms
    // must reach the same project.
    const auto metadata = f.client.project_metadata(std::to_string(catalogue::hearth));
    EXPECT_EQ(metadata.screenshots.at(0).title, "At the hearth");
    // Metadata is written back with the service's own field names, not with the names used for
    // search hits. An absent link is kept as null and an empty one as an empty string, as the next
    // check shows.
    EXPECT_EQ(write(metadata).substr(0, 36), R"({"id":310002,"gameId":432,"screensho)");
    EXPECT_THAT(write(metadata),
                testing::HasSubstr(R"("links":{"websiteUrl":"https://www.curseforge.com/minecraft/)"
                                   R"(mc-mods/hearth-tools","sourceUrl":null,"wikiUrl":"",)"));
    EXPECT_EQ(f.client.project_description("cf:310001"), catalogue::description);

    // The answer to a request for project 77 claims to be project 78. Both methods that read this
    // address compare the ids and refuse it, so data of one project is not shown under another.
    f.route("GET", "/mods/77",
            Reply::json(R"({"data":{"id":78,"gameId":432,"name":"n",)"
                        R"("summary":"s","authors":[],"categories":[],)"
                        R"("downloadCount":1,"dateModified":"d",)"
                        R"("links":{"websiteUrl":"w"},"screenshots":[]}})"));
    EXPECT_THAT([&] { f.client.project_icon("77"); }, FailsWith("Unexpected CurseForge project"));
    EXPECT_THAT([&] { f.client.project_metadata("77"); },
                FailsWith("Unexpected CurseForge project"));
    // A logo on a host outside the image host list is dropped without an error: the project stays
    // usable and just has no icon.
    f.route("GET", "/mods/76",
            Reply::json(R"({"data":{"id":76,"gameId":432,"name":"n",)"
                        R"("summary":"s","authors":[],"categories":[],)"
                        R"("downloadCount":1,"dateModified":"d",)"
                        R"("logo":{"url":"https://evil.example/l.png"},)"
                        R"("links":{"websiteUrl":"w"}}})"));
    EXPECT_EQ(f.client.project_icon("76"), std::nullopt);
    EXPECT_THAT([&] { f.client.project_icon("cf:x"); }, FailsWith("Invalid CurseForge ID"));
}

TEST(CurseForgeBrowsing, FetchesProjectsInChunksOf50AndRequiresEveryOne) {
    Fixture f;
    const auto found = f.client.content_projects({catalogue::ember, catalogue::cinder});
    EXPECT_EQ(found.at(catalogue::cinder).folder(), "resourcepacks");
    EXPECT_EQ(f.curseforge("/mods").at(0).body, R"({"modIds":[310001,310003]})");
    // An empty list is answered without a request. The count on the next line stays at 1, from the
    // call before.
    EXPECT_TRUE(f.client.content_projects({}).empty());
    EXPECT_EQ(f.curseforge("/mods").size(), 1u);

    // The 120 ids are sent as chunks of 50, 50 and 20. With the earlier call at index 0 that makes
    // four requests, and the loop looks at indexes 1 to 3. The services do not know all these ids,
    // and since the three chunks have all arrived, the check for missing projects must come after
    // the last one.
    std::vector<std::uint64_t> many;
    for (std::uint64_t i = 1; i <= 120; ++i) many.push_back(i);
    EXPECT_THAT([&] { f.client.content_projects(many); },
                FailsWith("CurseForge did not return all pack projects"));
    const auto sent = f.curseforge("/mods");
    ASSERT_EQ(sent.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(orvane::json::parse_value(sent[i].body).at("modIds").as_array().size(),
                  i < 3 ? 50u : 20u);
    }
    // The id matches the one asked for, so only the game number can cause the refusal.
    f.route("POST", "/mods",
            Reply::json(R"({"data":[{"id":5,"gameId":1,"name":"n",)"
                        R"("summary":"s","authors":[],"categories":[],)"
                        R"("downloadCount":1,"dateModified":"d",)"
                        R"("links":{"websiteUrl":"w"}}]})"));
    EXPECT_THAT([&] { f.client.content_projects({5}); },
                FailsWith("Pack project is not for Minecraft"));
}

TEST(CurseForgeFiles, ListsUsableFilesAsVersionsNewestFirst) {
    Fixture f;
    // The newest file is a beta and still comes first: the listing sorts by date and leaves the
    // choice between release types to the caller.
    const auto versions = f.client.project_versions(id(catalogue::ember), "1.20.1", "forge");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].id, id(catalogue::ember_beta));
    EXPECT_EQ(versions[0].version_type, "beta");
    EXPECT_EQ(versions[0].loaders, (std::vector<std::string>{"forge", "neoforge"}));
    EXPECT_EQ(versions[1].version_type, "release");
    // "forge" becomes loader type 1, and "neoforge" further down becomes 6. Empty filters are left
    // out of the query instead of being sent empty.
    EXPECT_EQ(f.curseforge("/mods/310001/files").at(0).query,
              "index=0&pageSize=50&gameVersion=1.20.1&modLoaderType=1");
    EXPECT_EQ(f.client.project_versions("310001", "", "neoforge").size(), 1u);
    EXPECT_EQ(f.curseforge("/mods/310001/files").at(1).query,
              "index=0&pageSize=50&modLoaderType=6");
    EXPECT_EQ(f.client.versions("310003", "", "").at(0).project_id, id(catalogue::cinder));
    EXPECT_EQ(f.curseforge("/mods/310003/files").at(0).query, "index=0&pageSize=50");

    // The loader name is checked before anything is sent, so the count below stays at the two
    // earlier requests.
    EXPECT_THAT([&] { f.client.project_versions("310001", "", "quilt"); },
                FailsWith("Unsupported CurseForge loader"));
    EXPECT_EQ(f.curseforge("/mods/310001/files").size(), 2u);
}

/// A page of `count` files of project 9 from `index` on, out of `total`.
std::string file_page(std::uint64_t index, std::uint64_t count, std::uint64_t total,
                      const std::string& extra = R"(,"isAvailable":true)") {
    // Ids start at 1 while names and checksums start at 0, so the first file of the page at index
    // 50 has id 51 and name "f50". The checksum is padded to 40 hex digits because a shorter one
    // would be refused.
    std::string files;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!files.empty()) files += ",";
        // The extra text is placed directly after the last field, so it has to start with a comma.
        // Passing it replaces the default, and with it "isAvailable", which the caller must then
        // give again.
        files += fmt::format(
            R"({{"id":{},"modId":9,"gameId":432,"displayName":"f{}","fileName":"f{}.jar",)"
            R"("fileLength":1,"hashes":[{{"value":"{:040x}","algo":1}}],"gameVersions":[],)"
            R"("releaseType":1,"fileDate":"2024-01-01","dependencies":[]{}}})",
            index + i + 1, index + i, index + i, index + i, extra);
    }
    return fmt::format(R"({{"data":[{}],"pagination":{{"index":{},"totalCount":{}}}}})", files,
                       index, total);
}

TEST(CurseForgeFiles, StopsPagingAtTheTotalOrAfterThe200thPage) {
    Fixture f;
    // The first page already holds all 30 files of the total, so no second page may be asked for,
    // even though the page is shorter than 50.
    f.route("GET", "/mods/9/files", Reply::json(file_page(0, 30, 30)));
    EXPECT_EQ(f.client.project_versions("9", "", "").size(), 30u);
    EXPECT_EQ(f.curseforge("/mods/9/files").size(), 1u);

    // The total of 20000 is never reached, so only the page limit can end the loop. 200 pages of
    // 50 files give 10000 versions, and the last request starts at 199 times 50, which is 9950.
    // The count is 201 because the single request from above is included.
    f.route("GET", "/mods/9/files", [](const Recorded& request) {
        const auto at = request.query.find("index=") + 6;
        // Takes the digits between "index=" and the next "&", so each reply starts where its
        // request asked. Fixed ids would return the same files on every page.
        const auto index = std::stoull(request.query.substr(at, request.query.find('&', at) - at));
        return Reply::json(file_page(index, 50, 20000));
    });
    EXPECT_EQ(f.client.project_versions("9", "", "").size(), 10000u);
    EXPECT_EQ(f.curseforge("/mods/9/files").size(), 201u);
    EXPECT_THAT(f.curseforge("/mods/9/files").back().query, testing::StartsWith("index=9950&"));

    // Server packs and, below, unavailable files are left out silently. A listing made up of
    // nothing else is empty, not an error.
    f.route("GET", "/mods/9/files",
            Reply::json(file_page(0, 2, 2, R"(,"isAvailable":true,"isServerPack":true)")));
    EXPECT_TRUE(f.client.project_versions("9", "", "").empty());
    f.route("GET", "/mods/9/files",
            Reply::json(file_page(0, 2, 2, R"(,"isAvailable":false,"fileStatus":7)")));
    EXPECT_TRUE(f.client.project_versions("9", "", "").empty());
    // The generated files name project 9 as their owner. Unlike an unusable file, a file of
    // another project is not skipped: it fails the whole listing.
    f.route("GET", "/mods/10/files", Reply::json(file_page(0, 1, 1)));
    EXPECT_THAT([&] { f.client.project_versions("10", "", ""); },
                FailsWith("CurseForge file belongs to another project"));
}

TEST(CurseForgeFiles, FetchesExactlyTheRequestedFiles) {
    Fixture f;
    const auto files = f.client.files({catalogue::hearth_release, catalogue::cinder_release});
    EXPECT_EQ(files.at(0).file_name, "hearth-tools-1.0.jar");
    // The ids go out as plain numbers, in the order in which they were passed.
    EXPECT_EQ(f.curseforge("/mods/files").at(0).body, R"({"fileIds":[4100010,4100020]})");
    EXPECT_TRUE(f.client.files({}).empty());
    EXPECT_EQ(f.curseforge("/mods/files").size(), 1u);
    EXPECT_THAT(
        [&] {
            // One known and one unknown id: a partial answer is an error, so a caller never gets
            // fewer files than it asked for.
            f.client.files({catalogue::hearth_release, 999});
        },
        FailsWith("CurseForge did not return all requested files"));
    EXPECT_THAT(
        [&] {
            // Asking twice for the same file fails in the same way, so callers have to remove
            // duplicates first.
            f.client.files({catalogue::hearth_release, catalogue::hearth_release});
        },
        FailsWith("CurseForge did not return all requested files"));
    EXPECT_THAT([&] { f.client.file("cf:999"); }, FailsWith("CurseForge file is missing"));

    // A file without a download address still becomes a version. Its empty url is the sign that
    // the player has to fetch it by hand.
    const auto manual = f.client.version(id(catalogue::hearth_manual));
    EXPECT_EQ(manual.files.at(0).url, "");
    EXPECT_EQ(f.client.version_changelog("310002", id(catalogue::hearth_release)),
              "<ul><li>Changes of hearth-tools-1.0.jar</li></ul>");
}

TEST(CurseForgeFiles, ReadsTheWebsitesDownloadCountsWithoutTheKey) {
    Fixture f;
    // The page number 0 becomes "pageIndex" in the query, counted in pages, while the API's own
    // listings count "index" in files.
    const auto rows = f.client.version_downloads("cf:310001", 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(write(rows[0]).substr(0, 35), R"({"id":4100002,"projectId":310001,"t)");
    // These counts come from the website's host and path, not from the API, so the requests are
    // looked up there.
    const auto sent =
        f.services.requests(f.addresses.curseforge_website_host, "/api/v1/mods/310001/files");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "pageIndex=0&pageSize=50&sort=dateCreated&sortDescending=true");
    // The key belongs to the API alone and must not be sent to another host.
    EXPECT_FALSE(sent[0].header("x-api-key"));
    // The row belongs to project 6 although project 5 was asked for. Rows are checked against the
    // request as single projects are.
    f.services.route("GET", f.addresses.curseforge_website_host, "/api/v1/mods/5/files",
                     Reply::json(R"({"data":[{"id":1,"projectId":6,"totalDownloads":1,)"
                                 R"("dateCreated":"d"}]})"));
    EXPECT_THAT([&] { f.client.version_downloads("5", 1); },
                FailsWith("Unexpected CurseForge project"));
}

TEST(CurseForgeResolution, ARequiredLibraryResolvesToItsReleaseOverANewerBeta) {
    Fixture f;
    // Nothing is installed yet, so the required library cannot be satisfied by an existing file
    // and has to be added.
    const modrinth::InstalledIndex none({});
    const auto additions = none.additions(f.client, id(catalogue::hearth_release),
                                          std::string(catalogue::game_version), "forge");
    // The listing test shows this library's beta first, so taking the newest file would pick the
    // wrong one here. The library also has to come before the file that needs it.
    ASSERT_EQ(additions.size(), 2u);
    EXPECT_EQ(additions[0].id, id(catalogue::ember_release));
    EXPECT_EQ(additions[1].id, id(catalogue::hearth_release));
}

// ---- Records and mappings ----

const char* file_json = R"({"id":7,"modId":9,"gameId":432,"displayName":"Seven",
    "fileName":"seven.jar","fileLength":10,"hashes":[{"value":"md5","algo":2},
    {"value":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","algo":1},{"value":"second","algo":1}],
    "gameVersions":["1.20.1","Forge","NeoForge","forge"],"releaseType":3,"fileDate":"2024",
    "dependencies":[{"modId":3,"relationType":3},{"modId":4,"relationType":5},
    {"modId":5,"relationType":2},{"modId":6,"relationType":6}],"isAvailable":true})";

// Of the hashes, the first with algorithm 1 is taken; the MD5 before it and the second SHA-1 after
// it are ignored. Loaders are picked out of the game versions, lowercased and without repeats,
// while the game versions themselves stay as they came. Relation 3 becomes "required" and 5
// "incompatible"; 2 and 6 are dropped. The missing download address becomes an empty url.
TEST(CurseForgeRecords, AFileBecomesAVersionWithOneArtifact) {
    const auto version = parse<File>(file_json).version();
    EXPECT_EQ(write(version),
              R"({"id":"cf:7","project_id":"cf:9","name":"Seven","version_number":"Seven",)"
              R"("game_versions":["1.20.1","Forge","NeoForge","forge"],)"
              R"("loaders":["forge","neoforge"],"files":[{"filename":"seven.jar","url":"",)"
              R"("hashes":{"sha1":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},"size":10,)"
              R"("primary":true}],"dependencies":[{"project_id":"cf:3","version_id":null,)"
              R"("dependency_type":"required"},{"project_id":"cf:4","version_id":null,)"
              R"("dependency_type":"incompatible"}],"version_type":"alpha",)"
              R"("date_published":"2024","downloads":null,"environment":""})");
}

TEST(CurseForgeRecords, UnusableFilesAreRefusedInTheOrderOfTheRules) {
    // Lays the given fields over the valid record, so a case differs from it only in what it
    // names. A field is replaced as a whole: a new hash list does not keep the old hashes.
    const auto with = [](const std::string& change) {
        auto value = orvane::json::parse_value(file_json);
        const auto patch = orvane::json::parse_value(change);
        for (const auto& [key, item] : patch.as_object()) value.as_object()[key] = item;
        return orvane::json::from_value<File>(value);
    };
    const std::pair<std::string, std::string> cases[] = {
        {R"({"gameId":1})", "Invalid Minecraft file from CurseForge: seven.jar (file 7)"},
        {R"({"modId":0})", "Invalid Minecraft file from CurseForge: seven.jar (file 7)"},
        {R"({"isAvailable":false})", "CurseForge file seven.jar (file 7) is unavailable"},
        {R"({"fileName":"mods/seven.jar"})", "Invalid CurseForge filename"},
        {R"({"fileName":"..\\seven.jar"})", "Invalid CurseForge filename"},
        {R"({"fileName":"nul.jar"})", "Invalid portable artifact path: nul.jar"},
        {R"({"fileName":"seven.jar\u0000"})", "Invalid portable artifact path"},
        {R"({"fileName":"seven?.jar"})", "Invalid portable artifact path"},
        {R"({"hashes":[{"value":"x","algo":2}]})", "CurseForge file has no SHA-1 checksum"},
        {R"({"hashes":[{"value":"abc","algo":1}]})", "Invalid CurseForge checksum"},
        {R"({"hashes":[{"value":"gggggggggggggggggggggggggggggggggggggggg","algo":1}]})",
         "Invalid CurseForge checksum"},
    };
    for (const auto& [change, message] : cases) {
        EXPECT_THAT([&] { with(change).validate(); }, FailsWith(message)) << change;
    }
    // File status 8 lets a file through although it is marked unavailable. The same flag without a
    // status is refused above, and with status 7 the file is left out of listings.
    EXPECT_NO_THROW(with(R"({"isAvailable":false,"fileStatus":8})").validate());
    // An empty hash list can be read and held; the error comes only when the checksum is needed,
    // and version() needs it.
    const auto bare = with(R"({"hashes":[]})");
    EXPECT_THAT([&] { bare.sha1(); }, FailsWith("CurseForge file has no SHA-1 checksum"));
    EXPECT_THAT([&] { bare.version(); }, FailsWith("CurseForge file has no SHA-1 checksum"));
    EXPECT_THAT([] { parse<File>(R"({"id":1})"); }, FailsWith("missing field `modId`"));
    EXPECT_THAT([] { parse<File>("1"); }, FailsWith("expected struct File"));
}

// Only "one" may end up among the latest hashes: the other entries are an MD5, a file of project 8
// and a server pack. The download count has a fraction because the service sends it as a
// floating-point number.
const char* mod_json = R"({"id":9,"gameId":432,"classId":6,"name":"Nine","summary":"S",
    "authors":[{"name":"A"},{"name":"B","url":null}],"categories":[{"id":1,"name":"Tech"}],
    "downloadCount":1234.9,"dateModified":"m","links":{"websiteUrl":"w"},
    "latestFiles":[{"modId":9,"hashes":[{"value":"one","algo":1},{"value":"md5","algo":2}]},
    {"modId":8,"hashes":[{"value":"other","algo":1}]},
    {"modId":9,"isServerPack":true,"hashes":[{"value":"server","algo":1}]}]})";

TEST(CurseForgeRecords, AProjectBecomesASearchHit) {
    const auto mod = parse<Mod>(mod_json);
    // The fraction of 1234.9 is cut off, not rounded, and the authors are joined with a comma.
    // Text fields missing from the record become empty, while the icon stays null.
    EXPECT_EQ(write(project_hit(mod)),
              R"({"project_id":"cf:9","slug":"","project_links":["w"],"latest_hashes":["one"],)"
              R"("title":"Nine","description":"S","author":"A, B","downloads":1234,)"
              R"("icon_url":null,"categories":["Tech"],"display_categories":[],"follows":0,)"
              R"("date_modified":"m","date_created":"","client_side":"","server_side":""})");
    auto linked = mod;
    linked.links = {"w", "s", "", "i"};
    // The hit carries the logo address on unchanged, even from an unlisted host; project_icon()
    // and manual_download() are the ones that filter it.
    linked.logo = Logo{"https://anywhere.example/logo.png"};
    const auto hit = project_hit(linked);
    // The source link is second in the record but last in the list. The empty link keeps its
    // place, so positions in the list stay fixed for readers.
    EXPECT_EQ(hit.project_links, (std::vector<std::string>{"w", "", "i", "s"}));
    EXPECT_EQ(hit.source_url, "s");
    EXPECT_EQ(hit.icon_url, "https://anywhere.example/logo.png");
    // Counts are clamped before they become whole numbers: -5 gives 0 and 1e20 gives the largest
    // 64-bit value. Converting such a number directly would be undefined behaviour in C++.
    for (const auto& [count, downloads] :
         {std::pair{-5.0, 0ull}, {1e20, 18446744073709551615ull}, {7.0, 7ull}}) {
        linked.download_count = count;
        EXPECT_EQ(project_hit(linked).downloads, downloads) << count;
    }
    linked.authors.clear();
    EXPECT_EQ(project_hit(linked).author, "");
    EXPECT_EQ(parse<Mod>(R"({"id":1,"gameId":432,"classId":null,"name":"n","summary":"s",)"
                         R"("authors":[],"categories":[],"downloadCount":1,"dateModified":"d",)"
                         R"("links":{"websiteUrl":"w"}})")
                  .class_id,
              std::nullopt);
    EXPECT_THAT([] { parse<Mod>(R"({"id":1,"gameId":432,"name":"n","authors":[]})"); },
                FailsWith("missing field `summary`"));
    auto pack = mod;
    // A modpack is a valid project for a search but has no folder inside a pack, and neither has a
    // project without a class. The error names the project so that the player can tell which entry
    // is meant.
    pack.class_id = 4471;
    EXPECT_THAT([&] { pack.folder(); }, FailsWith("Unsupported project type in pack: Nine"));
    pack.class_id.reset();
    EXPECT_THAT([&] { pack.folder(); }, FailsWith("Unsupported project type in pack: Nine"));
}

TEST(CurseForgeManualDownloads, SendThePlayerToTheFilesPageOnTheWebsite) {
    const auto& addresses = net::addresses();
    const auto site = "https://" + addresses.curseforge_website_host;
    auto project = parse<Mod>(mod_json);
    project.logo = Logo{"https://" + addresses.curseforge_image_hosts.front() + "/l.png"};
    // The two slashes at the end must go before "/download/77" is added, or the address would
    // contain empty path parts.
    project.links.website_url = site + "/minecraft/mc-mods/nine//";
    const auto file = parse<File>(R"({"id":77,"modId":9,"gameId":432,"displayName":"N",)"
                                  R"("fileName":"nine.jar","fileLength":1,"hashes":[],)"
                                  R"("gameVersions":[],"releaseType":1,"fileDate":"d",)"
                                  R"("dependencies":[],"isAvailable":true})");
    EXPECT_EQ(write(project.manual_download(file, true)),
              R"({"id":"cf:77","filename":"nine.jar","name":"Nine","icon":")" + project.logo->url +
                  R"(","verified":true,"url":")" + site +
                  R"(/minecraft/mc-mods/nine/download/77"})");

    // The foreign logo only costs the icon; the download entry itself is still made.
    project.logo = Logo{"https://anywhere.example/l.png"};
    // A port after the right host is accepted and kept in the result.
    project.links.website_url = site + ":8443/minecraft/mc-mods/nine";
    const auto elsewhere = project.manual_download(file, false);
    EXPECT_EQ(elsewhere.icon, std::nullopt) << "a logo off the image hosts is not shown";
    EXPECT_EQ(elsewhere.url, site + ":8443/minecraft/mc-mods/nine/download/77");

    // Only https pages of the website below "/minecraft/" pass. A query or fragment would swallow
    // the added download path, and a user name can disguise the host. "/minecraftx/y" shows that
    // the path is compared up to the slash and not just by its first letters.
    for (const auto& page :
         {site + "/minecraft/x?page=2", site + "/minecraft/x#files",
          "https://someone@" + addresses.curseforge_website_host + "/minecraft/x",
          "http://" + addresses.curseforge_website_host + "/minecraft/x",
          std::string("https://www.example.org/minecraft/x"), site + "/minecraftx/y",
          site + "/members/x"}) {
        project.links.website_url = page;
        EXPECT_THAT([&] { project.manual_download(file, false); },
                    FailsWith("Invalid CurseForge website URL"))
            << page;
    }
    project.links.website_url = site + "/minecraft/x";
    // Each pair has one fault, so both halves are tested: the right project id with another game,
    // then the right game with an id that is not the file's project.
    for (const auto& [id, game] : {std::pair{9ull, 1ull}, {8ull, 432ull}}) {
        auto other = project;
        other.id = id;
        other.game_id = game;
        EXPECT_THAT([&] { other.manual_download(file, false); },
                    FailsWith("Unexpected CurseForge project"));
    }
}

// ---- Recorded answers of the real service ----

std::string sample(const std::filesystem::path& folder, const char* name) {
    return orvane::read_file(folder / "curseforge" / name);
}

TEST(CurseForgeSamples, EveryRecordedAnswerIsReadAndMapped) {
    REQUIRE_SAMPLES(samples);
    // The service wraps single answers in a "data" field, which Envelope takes off; Page below
    // does the same for lists.
    const auto jei = parse<Envelope<Mod>>(sample(samples, "mod-238222-jei.json")).data;
    EXPECT_EQ(jei.id, 238222u);
    EXPECT_EQ(jei.folder(), "mods");
    const auto hit = project_hit(jei);
    EXPECT_EQ(hit.project_id, "cf:238222");
    EXPECT_EQ(hit.source_url, "https://github.com/mezz/JustEnoughItems");
    // This project has no wiki link, and the empty text still holds its place at index 1.
    EXPECT_EQ(hit.project_links.at(1), "");
    EXPECT_FALSE(hit.latest_hashes.empty());
    // 40 characters is the length of a SHA-1 in hex. An MD5, with 32, would show up here if the
    // algorithms were mixed up.
    for (const auto& hash : hit.latest_hashes) EXPECT_EQ(hash.size(), 40u);
    // The protocol's own check has to accept the icon as well, or a logo the client passes on
    // would be refused further along.
    EXPECT_TRUE(orvane_backend_protocol::provider_icon_url(*hit.icon_url));
    // The same recording is read a second time as metadata, since both types must cope with the
    // fields the other one ignores.
    const auto metadata = parse<Envelope<ProjectMetadata>>(sample(samples, "mod-238222-jei.json"));
    EXPECT_EQ(metadata.data.links.website_url, "https://www.curseforge.com/minecraft/mc-mods/jei");

    const auto pack = parse<Envelope<Mod>>(sample(samples, "mod-modpack-atm7.json")).data;
    EXPECT_EQ(pack.class_id, 4471u);
    EXPECT_EQ(project_hit(pack).downloads, 1052019u);

    for (const auto* name : {"search-one-hit.json", "search-page-of-50.json"}) {
        const auto page = parse<Page<Mod>>(sample(samples, name));
        ASSERT_FALSE(page.data.empty()) << name;
        // Mapping each project of the page also shows that optional fields missing in real answers
        // do not make it throw.
        for (const auto& mod : page.data) EXPECT_EQ(project_hit(mod).title, mod.name);
    }
    EXPECT_EQ(parse<Page<Mod>>(sample(samples, "search-page-of-50.json")).data.size(), 50u);

    const auto tags = parse<Envelope<std::vector<Tag>>>(sample(samples, "categories.json")).data;
    // The category list mixes classes with the categories that belong to them, so both kinds have
    // to be present after reading.
    EXPECT_TRUE(std::ranges::any_of(tags, [](const Tag& tag) { return tag.is_class; }));
    EXPECT_TRUE(std::ranges::any_of(tags, [](const Tag& tag) { return tag.class_id == 6u; }));

    const auto release = parse<Envelope<File>>(sample(samples, "file-238222-4593548.json")).data;
    const auto version = release.version();
    EXPECT_EQ(version.id, "cf:4593548");
    EXPECT_EQ(version.project_id, "cf:238222");
    // The real file lists its loader among the game versions, so this checks the same sorting out
    // as the literal record above.
    EXPECT_EQ(version.loaders, std::vector<std::string>{"forge"});
    EXPECT_EQ(version.version_type, "release");
    EXPECT_EQ(version.files.at(0).hashes.at("sha1"), "95ac179f935376235eb35fa6a854b5051590dcfe");
    EXPECT_EQ(version.files.at(0).url,
              "https://edge.forgecdn.net/files/4593/548/jei-1.18.2-forge-10.2.1.1005.jar");
    EXPECT_EQ(parse<Envelope<File>>(sample(samples, "file-238222-4644453.json"))
                  .data.version()
                  .version_type,
              "beta");
    // The changelog is passed on as the service's HTML, with its line breaks untouched.
    EXPECT_EQ(parse<Envelope<std::string>>(sample(samples, "file-changelog.json")).data,
              "<ul>\n<li>List 26.3 support</li>\n</ul>\n");
}

} // namespace
} // namespace orvane_core::curseforge

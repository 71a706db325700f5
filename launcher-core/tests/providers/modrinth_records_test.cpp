/*
 * Fixes how the Modrinth records are read from JSON and written back: which keys may be missing,
 * which errors a bad record gives, and the exact order of the written keys. Most checks parse a
 * short literal and compare the written text, or parse that text again and expect an equal record.
 * Unknown keys are skipped on reading and so vanish on writing. The last test reads recorded
 * answers from a sample folder instead of literals.
 */
#include "launcher-core/tests/install/samples.hpp"
#include "providers/modrinth_records.hpp"
#include "support/file_io.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::modrinth {
namespace {

using orvane::json::parse;
using orvane::json::pretty;
using orvane::json::write;
using orvane::testing::FailsWith;

// The input lacks five keys of the version and `primary` of its file, and has two unknown ones,
// "changelog" and "featured". The written form has the missing keys with their defaults and
// neither unknown one. The hashes go in as sha512, sha1 and come out sorted by name.
TEST(ContentRecords, AVersionWithoutItsDefaultedKeysIsWrittenBackWithAllTwelve) {
    const auto version = parse<Version>(R"({"id":"v1","project_id":"p","name":"One",
        "version_number":"1.0","game_versions":["1.21.1"],"loaders":["fabric"],"changelog":"x",
        "featured":true,"files":[{"filename":"a.jar","url":"https://cdn.modrinth.com/a.jar",
        "hashes":{"sha512":"aa","sha1":"bb"},"size":3}]})");
    // A missing download count stays unset and is written as null, so it can be told apart from
    // zero downloads.
    EXPECT_FALSE(version.downloads);
    EXPECT_FALSE(version.files.at(0).primary);
    EXPECT_EQ(write(version),
              R"({"id":"v1","project_id":"p","name":"One","version_number":"1.0",)"
              R"("game_versions":["1.21.1"],"loaders":["fabric"],"files":[{"filename":"a.jar",)"
              R"("url":"https://cdn.modrinth.com/a.jar","hashes":{"sha1":"bb","sha512":"aa"},)"
              R"("size":3,"primary":false}],"dependencies":[],"version_type":"",)"
              R"("date_published":"","downloads":null,"environment":""})");
    // Both the compact and the indented text have to read back as an equal record.
    EXPECT_EQ(parse<Version>(write(version)), version);
    EXPECT_EQ(parse<Version>(pretty(version)), version);
}

TEST(ContentRecords, ThePrettyFormPutsOneMemberOnEachLine) {
    // Fields not named here keep their defaults, and the text below shows how each is written: an
    // unset identifier as null, and empty arrays and objects closed on the same line.
    const Version version{.id = "v",
                          .project_id = "p",
                          .name = "n",
                          .version_number = "1",
                          .files = {{.filename = "a.jar", .url = "u", .size = 1}},
                          .dependencies = {{.project_id = "q", .dependency_type = "required"}}};
    EXPECT_EQ(pretty(version), R"({
  "id": "v",
  "project_id": "p",
  "name": "n",
  "version_number": "1",
  "game_versions": [],
  "loaders": [],
  "files": [
    {
      "filename": "a.jar",
      "url": "u",
      "hashes": {},
      "size": 1,
      "primary": false
    }
  ],
  "dependencies": [
    {
      "project_id": "q",
      "version_id": null,
      "dependency_type": "required"
    }
  ],
  "version_type": "",
  "date_published": "",
  "downloads": null,
  "environment": ""
})");
}

TEST(ContentRecords, ReadersRefuseWhatTheRecordsDoNotAllow) {
    // The required keys except `id` and `files`, so that each case can leave out, repeat or spoil
    // one thing.
    const std::string base = R"("project_id":"p","name":"n","version_number":"1",)"
                             R"("game_versions":[],"loaders":[])";
    // A default stands in for a missing key only: `version_type` may be absent, but null is
    // refused. A dependency may have a null project, since the complaint there is about its
    // missing type. A download count cannot be negative, and a repeated key is an error rather
    // than the last one winning.
    const std::pair<std::string, std::string> versions[] = {
        {"{\"id\":\"v\"," + base + "}", "missing field `files`"},
        {"{" + base + "}", "missing field `id`"},
        {"{\"id\":\"v\",\"id\":\"v\"," + base + ",\"files\":[]}", "duplicate field `id`"},
        {"{\"id\":\"v\"," + base + ",\"files\":[],\"downloads\":-1}", "integer `-1`"},
        {"{\"id\":\"v\"," + base + ",\"files\":[],\"version_type\":null}", "invalid type: null"},
        {"{\"id\":\"v\"," + base + R"(,"files":[],"dependencies":[{"project_id":null}]})",
         "missing field `dependency_type`"},
        {R"("v")", "invalid type: string \"v\", expected struct Version"},
        {R"(["v","p","n"])", "invalid length 3, expected struct Version with 12 elements"},
    };
    for (const auto& [text, message] : versions) {
        EXPECT_THAT([&] { parse<Version>(text); }, FailsWith(message)) << text;
    }
    EXPECT_THAT([] { parse<Search>(R"({"hits":[],"offset":0,"limit":10})"); },
                FailsWith("missing field `total_hits`"));
    EXPECT_THAT(
        [] {
            parse<Project>(R"({"project_id":"p","title":"t","description":"d",)"
                           R"("author":"a"})");
        },
        FailsWith("missing field `downloads`"));
    // Records may also come as arrays of values in field order; this one stops after two of the
    // five.
    EXPECT_THAT([] { parse<Artifact>("[\"a\",\"u\"]"); },
                FailsWith("invalid length 2, expected struct Artifact with 5 elements"));
}

TEST(ContentRecords, PositionalRecordsMayEndBeforeTheirDefaultedFields) {
    // Four of the five values are given; the missing one is `primary`, which becomes false.
    const auto artifact = parse<Artifact>(R"(["a.jar","u",{"sha1":"ab"},4])");
    EXPECT_EQ(artifact.size, 4u);
    EXPECT_FALSE(artifact.primary);
    // "downloads" is optional, not defaulted: the array may not end before it
    EXPECT_THAT([] { parse<Version>(R"(["v","p","n","1",[],[],[],[],"release","2024"])"); },
                FailsWith("invalid length 10"));
}

TEST(ContentRecords, ProjectHitsLeaveOutOnlyTheirEmptyLinksAndHashes) {
    // Has the required keys plus an unknown "x" with a nested value, which the reader has to skip
    // whole.
    const auto hit = parse<Project>(
        R"({"project_id":"p","title":"t","description":"d","author":"a","downloads":5,"x":[1]})");
    // No source link, project links or latest hashes appear, because they are empty. Other empty
    // fields are still written: the icon as null, the categories as [].
    EXPECT_EQ(write(hit), R"({"project_id":"p","slug":"","title":"t","description":"d",)"
                          R"("author":"a","downloads":5,"icon_url":null,"categories":[],)"
                          R"("display_categories":[],"follows":0,"date_modified":"",)"
                          R"("date_created":"","client_side":"","server_side":""})");
    auto linked = hit;
    linked.source_url = "https://github.com/x";
    linked.project_links = {"https://www.curseforge.com/minecraft/mc-mods/x"};
    linked.latest_hashes = {"ab"};
    // Once filled, the three fields appear between "slug" and "title", not at the end.
    EXPECT_THAT(write(linked),
                testing::HasSubstr(R"("slug":"","source_url":"https://github.com/x",)"
                                   R"("project_links":["https://www.curseforge.com/minecraft/)"
                                   R"(mc-mods/x"],"latest_hashes":["ab"],"title")"));
    EXPECT_EQ(parse<Project>(write(linked)), linked);

    // A category's missing title is left out, while its missing header and icon are written as
    // empty text.
    EXPECT_EQ(write(parse<Category>(R"({"name":"magic","project_type":"mod"})")),
              R"({"name":"magic","project_type":"mod","header":"","icon":""})");
    // The values are given in field order, title first, and a title that is set is written before
    // the name.
    EXPECT_EQ(write(Category{"Magic", "412", "mod", "categories", ""}),
              R"({"title":"Magic","name":"412","project_type":"mod","header":"categories",)"
              R"("icon":""})");
}

TEST(ProjectDetailRecords, AreWrittenWithTheirNineKeysAndNullsAsRead) {
    // The top-level "title" is not a field of this record and is dropped; the one inside the
    // gallery is kept as null.
    const auto details = parse<ProjectDetails>(R"({"id":"p","body":"text","title":"extra",
        "license":null,"gallery":[{"url":"https://cdn.modrinth.com/g.png","title":null}]})");
    EXPECT_EQ(write(details), R"({"id":"p","source_url":null,"wiki_url":null,"issues_url":null,)"
                              R"("discord_url":null,"donation_urls":null,"license":null,)"
                              R"("body":"text","gallery":[{"url":"https://cdn.modrinth.com/g.png",)"
                              R"("title":null,"description":null,"featured":false}]})");
    // An empty donation list stays [] and does not turn into null, so the two remain distinct. The
    // missing gallery, in contrast, becomes [], and the licence gets a null `url`.
    const auto empty =
        parse<ProjectDetails>(R"({"id":"p","body":"","donation_urls":[],"license":{"id":"MIT"}})");
    EXPECT_THAT(write(empty), testing::HasSubstr(R"("donation_urls":[],"license":{"id":"MIT",)"
                                                 R"("url":null},"body":"","gallery":[])"));
    // The link's own "id" is read past and not written again.
    EXPECT_EQ(write(parse<DonationLink>(R"({"id":"patreon","platform":"Patreon","url":"u"})")),
              R"({"platform":"Patreon","url":"u"})");

    // The body is required even where it is empty, and a fault inside a nested record can name the
    // field it was found in, as "at license" does.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {R"({"id":"p"})", "missing field `body`"},
        {R"({"id":"p","body":"","license":{"url":"u"}})", "missing field `id` at license"},
        {R"({"id":"p","body":"","gallery":[{"title":"t"}]})", "missing field `url`"},
        {R"(7)", "expected struct ProjectDetails"},
        {R"(["p"])", "invalid length 1, expected struct ProjectDetails with 9 elements"},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_THAT([&] { parse<ProjectDetails>(text); }, FailsWith(std::string(message))) << text;
    }
    EXPECT_EQ(
        write(parse<TeamMember>(R"({"user":{"username":"u","avatar_url":null},"role":"Owner"})")),
        R"({"user":{"username":"u","avatar_url":null},"role":"Owner"})");
    // The user also lacks an avatar, yet the complaint is about the role: the avatar is optional
    // and the role is not.
    EXPECT_THAT([] { parse<TeamMember>(R"({"user":{"username":"u"}})"); },
                FailsWith("missing field `role`"));
}

// ---- Recorded answers of the real service ----

std::string sample(const std::filesystem::path& folder, const char* name) {
    return orvane::read_file(folder / "modrinth" / name);
}

TEST(ContentRecordSamples, EveryRecordedModrinthAnswerIsRead) {
    // Has to come first, since it provides `samples`, the folder that the reads below use.
    REQUIRE_SAMPLES(samples);
    const auto search = parse<Search>(sample(samples, "search.json"));
    ASSERT_FALSE(search.hits.empty());
    EXPECT_EQ(search.hits.front().project_id, "P7dR8mSH");
    EXPECT_EQ(search.hits.front().author, "modmuss50");
    // The total counts all matches of the search, while the answer holds one page of them.
    EXPECT_GT(search.total_hits, search.hits.size());

    const auto categories = parse<std::vector<Category>>(sample(samples, "tag-category.json"));
    EXPECT_GT(categories.size(), 50u);
    EXPECT_EQ(categories.front().name, "128x");
    EXPECT_EQ(categories.front().header, "resolutions");
    // The service sends no title for a category, so the field stays unset.
    EXPECT_FALSE(categories.front().title);

    for (const auto* name :
         {"versions-clickvillagers.json", "versions-entityculling-forge.json",
          "versions-fabric-api.json", "versions-nucledoom.json", "versions-only-beta.json"}) {
        const auto versions = parse<std::vector<Version>>(sample(samples, name));
        // An empty list would let the loop below pass without checking anything, so it ends the
        // test.
        ASSERT_FALSE(versions.empty()) << name;
        for (const auto& version : versions) {
            EXPECT_FALSE(version.files.empty()) << name << " " << version.id;
            // at() throws if a file has no SHA-512, so this checks its presence too; 64 bytes make
            // 128 hex digits.
            for (const auto& file : version.files)
                EXPECT_EQ(file.hashes.at("sha512").size(), 128u) << name << " " << version.id;
            // Every recorded version also has to survive being written and read again.
            EXPECT_EQ(parse<Version>(write(version)), version);
        }
    }
    const auto forge =
        parse<std::vector<Version>>(sample(samples, "versions-entityculling-forge.json"));
    EXPECT_EQ(forge.front().loaders, std::vector<std::string>{"forge"});
    EXPECT_EQ(forge.front().downloads, 293074u);

    for (const auto* name :
         {"project-fabric-api.json", "project-modmenu.json", "project-nucledoom.json"}) {
        const auto details = parse<ProjectDetails>(sample(samples, name));
        EXPECT_FALSE(details.body.empty()) << name;
    }
    EXPECT_EQ(parse<ProjectDetails>(sample(samples, "project-modmenu.json")).id, "mOgUt4GM");
    // Several projects asked for together come as an array of the same record that a single
    // project gives.
    const auto lithium =
        parse<std::vector<ProjectDetails>>(sample(samples, "projects-lithium.json"));
    EXPECT_EQ(lithium.at(0).id, "gvQqBUqZ");
    const auto members = parse<std::vector<TeamMember>>(sample(samples, "project-members.json"));
    EXPECT_EQ(members.at(0).user.username, "Prospector");
    EXPECT_EQ(members.at(0).role, "Owner");
}

} // namespace
} // namespace orvane_core::modrinth

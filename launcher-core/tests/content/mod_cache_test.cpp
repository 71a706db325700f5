#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace orvane_core::mod_cache {
namespace {

namespace fs = std::filesystem;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

const std::string sha512(128, 'a');

// Builds a record with exactly one file. The default address is on Modrinth's download host, so
// CurseForge cases have to pass their own.
modrinth::Version version(std::string id, std::string project, std::string file_name,
                          std::map<std::string, std::string> hashes,
                          std::string url = "https://cdn.modrinth.com/data/p/versions/v/a.jar") {
    modrinth::Version record;
    record.id = std::move(id);
    record.project_id = std::move(project);
    record.files = {{.filename = std::move(file_name),
                     .url = std::move(url),
                     .hashes = std::move(hashes),
                     .size = 3}};
    return record;
}

TEST(ModSources, AreTakenOnlyFromVersionsThatProveThem) {
    const auto sha1 = std::string(40, 'b');
    // The recorded digest is lowercase and the one asked for is uppercase; they still match.
    EXPECT_EQ(Source::from_version(version("v1", "p1", "a.jar", {{"sha512", sha512}}), "a.jar",
                                   std::string(128, 'A')),
              (Source{Source::Modrinth{"p1", "v1"}}));
    // The `cf:` prefix marks a CurseForge record, so "cf:3" and "cf:7" become project 3 and file
    // 7. The record has no SHA-512 to compare, and the source keeps its SHA-1 instead.
    EXPECT_EQ(Source::from_version(version("cf:7", "cf:3", "a.jar", {{"sha1", sha1}},
                                           "https://edge.forgecdn.net/files/a.jar"),
                                   "a.jar", sha512),
              (Source{Source::CurseForge{3, 7, sha1}}));
    // Each record departs from an accepted one in a single way: an uppercase extension, another
    // digest, a slash in the id, a foreign host, or project number 0.
    const std::pair<modrinth::Version, std::string_view> refused[] = {
        {version("v1", "p1", "a.JAR", {{"sha512", sha512}}), "a.JAR"},
        {version("v1", "p1", "a.jar", {{"sha512", std::string(128, 'c')}}), "a.jar"},
        {version("v/1", "p1", "a.jar", {{"sha512", sha512}}), "a.jar"},
        {version("cf:7", "cf:3", "a.jar", {{"sha1", sha1}}, "https://example.com/a.jar"), "a.jar"},
        {version("cf:7", "cf:0", "a.jar", {{"sha1", sha1}}, "https://edge.forgecdn.net/a.jar"),
         "a.jar"},
    };
    for (const auto& [record, name] : refused)
        EXPECT_FALSE(Source::from_version(record, name, sha512)) << name;

    // The project and version come from the path segments after `data` and `versions`; the query
    // and fragment are ignored.
    EXPECT_EQ(
        Source::from_pack_url("https://cdn.modrinth.com/data/AANobbMI/versions/xyz/a.jar?x#y"),
        (Source{Source::Modrinth{"AANobbMI", "xyz"}}));
    // These fail in turn for an extra path segment, a file that is not a jar, plain http, a
    // different host, and text that is no address.
    for (const auto* url : {"https://cdn.modrinth.com/data/p/versions/v/x/a.jar",
                            "https://cdn.modrinth.com/data/p/versions/v/a.zip",
                            "http://cdn.modrinth.com/data/p/versions/v/a.jar",
                            "https://cdn-raw.modrinth.com/data/p/versions/v/a.jar", "not a url"})
        EXPECT_FALSE(Source::from_pack_url(url)) << url;
}

TEST(ModSources, AreWrittenOnceAndReadStrictly) {
    TempDir dir;
    const Source first{Source::Modrinth{"p", "v"}};
    first.remember(dir.path(), sha512);
    // A receipt already exists for this digest, so this second source is dropped without an error
    // and the first one stays.
    Source{Source::CurseForge{1, 2, "s"}}.remember(dir.path(), sha512);
    EXPECT_EQ(read_file(receipt_path(dir.path(), sha512)),
              R"({"Modrinth":{"project":"p","version":"v"}})");
    EXPECT_EQ(source(dir.path(), sha512), first);
    EXPECT_EQ(source(dir.path(), std::string(128, 'A')), first); // found whatever the case
    // An unknown digest gives no source, but a malformed one throws, so callers can tell the two
    // apart.
    EXPECT_FALSE(source(dir.path(), std::string(128, 'b')));
    EXPECT_THAT([&] { source(dir.path(), "short"); }, FailsWith("Invalid SHA-512 checksum"));
    // A damaged receipt raises an error instead of passing for a missing one.
    write_file(receipt_path(dir.path(), sha512), R"({"Modrinth":{"project":"p"}})");
    EXPECT_THAT([&] { source(dir.path(), sha512); }, FailsWith("missing field `version`"));
    EXPECT_EQ(write_source({Source::CurseForge{1, 2, "S"}}),
              R"({"CurseForge":{"project":1,"file":2,"sha1":"S"}})");

    // The version is one that from_version accepts for a.jar, but the path lies in a subfolder of
    // mods, and the record is not remembered.
    modpack::SharedFile nested{.path = "mods/sub/a.jar",
                               .sha512 = sha512,
                               .storage = "symlink",
                               .version = version("v1", "p1", "a.jar", {{"sha512", sha512}})};
    EXPECT_FALSE(remember_record(dir.path(), nested));
}

// Sets up a mod link whose target object does not exist. Tests choose the receipt and the answers,
// then call restore_link. `services` and `dir` must stay above the members built from them.
struct RestoreTest : ::testing::Test {
    StandIn services;
    TempDir dir;
    // canonical fails on a path that does not exist, so it is applied to the temporary folder and
    // `data` is added afterwards.
    fs::path root = fs::canonical(dir.path()) / "data";
    // `lines` is declared further down, so this callback may run only once the whole fixture is
    // built.
    net::Network network{[this](const std::string& line) { lines.push_back(line); },
                         net::Connection{services.authority_pem(), services.proxy()}};
    content::ContentStore store;
    std::vector<std::string> lines;
    std::string bytes = "mod bytes";
    // Derived from `bytes`, so the content served by a test matches the digest in the link even if
    // the text is changed.
    std::string hash = orvane::digest_hex(orvane::DigestKind::sha512, bytes);
    fs::path link = dir / "game/mods/a.jar";
    // Throws when called, so a Modrinth test that strays into the CurseForge path fails with a
    // clear message.
    CurseForgeLookup no_curseforge = [](std::uint64_t) -> CurseForgeFile {
        throw orvane::Error("CurseForge access is not configured");
    };

    RestoreTest() {
        fs::create_directories(link.parent_path());
        // A symlink can be made before its target exists; nothing has stored the object, so the
        // link dangles.
        fs::create_symlink(content::object_path(root, hash), link);
    }

    /// Modrinth's answer for the recorded release "v" of project "p", its file at `url`.
    Reply release(std::string_view url) const {
        // Doubled braces are literal braces to fmt. Digest and size describe `bytes`, which leaves
        // the address as the only part that varies between tests.
        return Reply::json(
            fmt::format(R"({{"id":"v","project_id":"p","name":"n","version_number":"1",)"
                        R"("game_versions":[],"loaders":[],"files":[{{"filename":"a.jar",)"
                        R"("url":"{}","hashes":{{"sha512":"{}"}},"size":{}}}]}})",
                        url, hash, bytes.size()));
    }
};

TEST_F(RestoreTest, AMissingObjectIsDownloadedAgainFromItsRecordedRelease) {
    // With no receipt there is nothing to download from, so the user is told to reinstall.
    EXPECT_THAT([&] { restore_link(root, link, hash, network, store, no_curseforge); },
                FailsWith("Shared mod content is missing; reinstall this mod"));
    Source{Source::Modrinth{"p", "v"}}.remember(root, hash);
    services.route("GET", "api.modrinth.com", "/v2/version/v",
                   release("https://cdn.modrinth.com/data/p/versions/v/a.jar"));
    services.route("GET", "cdn.modrinth.com", "/data/p/versions/v/a.jar", Reply::bytes(bytes));
    restore_link(root, link, hash, network, store, no_curseforge);
    // Reading through the link proves that the object now exists at the link's target.
    EXPECT_EQ(read_file(link), bytes);
    EXPECT_EQ(lines, std::vector<std::string>{"Restoring a.jar"});
    restore_link(root, link, hash, network, store, no_curseforge); // present: nothing asked
    // Still one request after two calls, because the second found the object in place.
    EXPECT_EQ(services.requests("api.modrinth.com", "/v2/version/v").size(), 1u);
}

TEST_F(RestoreTest, AsksModrinthAsTheCatalogueDoesAndFetchesOnlyFromItsHosts) {
    Source{Source::Modrinth{"p", "v"}}.remember(root, hash);
    services.route("GET", "api.modrinth.com", "/v2/version/v", Reply::refuse(429));
    EXPECT_THAT([&] { restore_link(root, link, hash, network, store, no_curseforge); },
                FailsWith("Modrinth rate limit reached. Retry in 60 seconds"));
    for (const auto* url : {"https://cdn.modrinth.com/data/p/versions/v/a\\u0009.jar",
                            "https://elsewhere.example/a.jar", "not an address"}) {
        services.route("GET", "api.modrinth.com", "/v2/version/v", release(url));
        EXPECT_THAT([&] { restore_link(root, link, hash, network, store, no_curseforge); },
                    FailsWith(std::string_view(url).starts_with("https")
                                  ? "Unsupported modpack download host"
                                  : "Invalid download address: not an address"))
            << url;
    }
    // exists follows the link, so false here means that none of the refused answers produced an
    // object.
    EXPECT_FALSE(fs::exists(link));
}

TEST_F(RestoreTest, RefusesForeignLinksAndOtherFiles) {
    // The link points at the object for `hash`, so asking for another digest is refused before any
    // source matters.
    EXPECT_THAT(
        [&] { restore_link(root, link, std::string(128, 'c'), network, store, no_curseforge); },
        FailsWith("Unexpected shared mod link"));
    Source{Source::CurseForge{3, 7, std::string(40, 'd')}}.remember(root, hash);
    // File number and SHA-1 agree with the receipt; only the project differs, 4 instead of 3.
    const CurseForgeLookup other = [](std::uint64_t file) {
        return CurseForgeFile{.project = 4, .file = file, .sha1 = std::string(40, 'd')};
    };
    EXPECT_THAT([&] { restore_link(root, link, hash, network, store, other); },
                FailsWith("CurseForge returned a different mod file"));
    // The project and file now match, which leaves the absent SHA-1 as the only reason to refuse.
    const CurseForgeLookup unsigned_file = [](std::uint64_t file) {
        return CurseForgeFile{.project = 3, .file = file};
    };
    EXPECT_THAT([&] { restore_link(root, link, hash, network, store, unsigned_file); },
                FailsWith("CurseForge file has no SHA-1 checksum"));
    // A bare file name has an empty parent path, so there is no mod directory to work in.
    EXPECT_THAT([&] { restore_link(root, "a.jar", hash, network, store, other); },
                FailsWith("Invalid mod directory"));
}

} // namespace
} // namespace orvane_core::mod_cache

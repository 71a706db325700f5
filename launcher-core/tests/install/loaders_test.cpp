/*
 * Checks how loader versions are found: which repository is asked, how its answer is read, and how
 * the versions are filtered, sorted and flagged. Most catalogue tests fill StandIn's table of
 * addresses, call version_catalog through its network and compare the rows, and some then look at
 * the recorded requests. An address missing from the table answers 503, so a mistyped key behaves
 * like a source that is down. The parts beneath the catalogue, installer_source, sort_key and
 * versions::read, are tested directly without a service.
 */
#include "install/loaders.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "net/addresses.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <map>

namespace orvane_core::loaders {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::read_file;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace json = orvane::json;

const auto& hosts = net::addresses();

/// Answers from a table of whole addresses on the stand-in server; every request is recorded.
struct StandIn {
    std::map<std::string, std::pair<int, std::string>> answers;
    orvane::standins::StandIn services;
    // Built from the certificate and proxy of services, so it has to be declared after it.
    net::Network client{[](const std::string&) {},
                        net::Connection{services.authority_pem(), services.proxy()}};

    StandIn() {
        // The tests build their keys from net::addresses(), so the hosts written here must be the
        // same ones. The handler captures this, which ties it to the object's address: a StandIn
        // must not be copied or moved.
        for (const auto* host : {"meta.fabricmc.net", "maven.minecraftforge.net",
                                 "files.minecraftforge.net", "maven.neoforged.net"}) {
            services.route_prefix(
                "GET", host, "/", [this, host](const orvane::standins::Recorded& r) {
                    // Looked up at request time, so a test may add or erase answers between two
                    // calls.
                    const auto found = answers.find(std::string("https://") + host + r.path);
                    if (found == answers.end()) return orvane::standins::Reply::refuse(503);
                    auto reply = orvane::standins::Reply::text(found->second.second);
                    reply.status = found->second.first;
                    return reply;
                });
        }
    }
    const net::Network& network() const { return client; }
    // Gives the requests in the same form as the keys of answers, so the two can be compared
    // directly.
    std::vector<std::string> requests() const {
        std::vector<std::string> made;
        for (const auto& request : services.requests())
            made.push_back("https://" + request.host + request.path);
        return made;
    }
};

// Joins the versions in the order given and without escaping, so they must not contain characters
// special to XML.
std::string metadata(std::initializer_list<const char*> versions) {
    std::string xml = "<metadata><versioning><versions>";
    for (const auto* version : versions) xml += std::string("<version>") + version + "</version>";
    return xml + "</versions></versioning></metadata>";
}

// Flattens each row to one string so that order and flags are compared together; a row with both
// flags would end in "latest recommended".
std::vector<std::string> listed(const std::vector<LoaderVersion>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.version + (row.latest ? " latest" : "") +
                      (row.recommended ? " recommended" : ""));
    }
    return out;
}

TEST(LoaderCatalogue, RefusesBadRequestsBeforeAsking) {
    StandIn service;
    // Vanilla is an accepted kind with nothing to list, unlike the unknown kind below, which is an
    // error.
    EXPECT_THAT(version_catalog(service.network(), "1.21", "vanilla"), IsEmpty());
    EXPECT_THAT([&] { version_catalog(service.network(), "1.21/..", "vanilla"); },
                FailsWith("Invalid version identifier"));
    // Kinds are matched with their case: fabric is known, Fabric is not.
    EXPECT_THAT([&] { version_catalog(service.network(), "1.21", "Fabric"); },
                FailsWith("Unknown loader"));
    // Holds for all three calls above, so the checks on version and kind come before any traffic.
    EXPECT_THAT(service.requests(), IsEmpty());
}

TEST(LoaderCatalogue, FabricKeepsTheServicesOrder) {
    StandIn service;
    // Of the six entries three are dropped: a version that is a number, a loader without a version
    // and an entry without a loader. The repeated 0.16.0 stays, and the first row is the latest
    // even though 0.17.0 is the higher number.
    service.answers[hosts.fabric_meta + "/v2/versions/loader/1.21"] = {
        200, R"([{"loader":{"version":"0.16.0"}},{"loader":{"version":5}},{"loader":{}},)"
             R"({"x":1},{"loader":{"version":"0.17.0"}},{"loader":{"version":"0.16.0"}}])"};
    service.answers[hosts.fabric_meta + "/v2/versions/loader/1.0"] = {404, "gone"};
    service.answers[hosts.fabric_meta + "/v2/versions/loader/1.1"] = {500, "down"};
    service.answers[hosts.fabric_meta + "/v2/versions/loader/1.2"] = {200, R"({"a":1})"};
    EXPECT_THAT(listed(version_catalog(service.network(), "1.21", "fabric")),
                ElementsAre("0.16.0 latest", "0.17.0", "0.16.0"));
    // For Fabric a 404 means that the game has no loader versions, which is an empty list and not
    // a failure.
    EXPECT_THAT(version_catalog(service.network(), "1.0", "fabric"), IsEmpty());
    // The status is 200 but the body is an object where a list is expected.
    EXPECT_THAT([&] { version_catalog(service.network(), "1.2", "fabric"); },
                FailsWith("Invalid Fabric versions"));
}

TEST(LoaderCatalogue, AnUnreachableSourceIsNamedForThePlayerWithTheDetailAsItsCause) {
    StandIn service;
    service.answers[hosts.fabric_meta + "/v2/versions/loader/1.1"] = {500, "down"};
    // Unlike Fabric's, a 404 here is a failure: this one file lists the versions for many games,
    // so its absence says nothing about a single game.
    service.answers[hosts.neoforge_maven + "/releases/net/neoforged/neoforge/maven-metadata.xml"] =
        {404, "gone"};
    const struct {
        const char* game;
        const char* kind;
        const char* sentence;
        const char* cause;
    } cases[] = {
        {"1.1", "fabric", "Couldn’t load the Fabric versions for Minecraft 1.1", "HTTP status 500"},
        // Nothing answers for Forge: the stand-in refuses with 503.
        {"1.20.1", "forge", "Couldn’t load the Forge versions for Minecraft 1.20.1",
         "HTTP status 503"},
        {"1.21.1", "neoforge", "Couldn’t load the NeoForge versions for Minecraft 1.21.1",
         "HTTP status 404 from maven.neoforged.net/releases/net/neoforged/neoforge"},
    };
    for (const auto& [game, kind, sentence, cause] : cases) {
        try {
            version_catalog(service.network(), game, kind);
            // Without this a call that returns normally would skip the catch block and the case
            // would pass.
            ADD_FAILURE() << kind << " did not fail";
        } catch (const orvane::Error& error) {
            // The player's sentence is compared whole and the HTTP detail is looked for only among
            // the causes.
            EXPECT_EQ(error.message(), sentence);
            EXPECT_THAT(error.causes(), Contains(HasSubstr(cause))) << kind;
        }
    }
}

TEST(LoaderCatalogue, ForgeSortsNumericallyAndFlagsTheRecommendedVersion) {
    StandIn service;
    // For 1.20.1 three rows remain: 1.20.2-48.0.1 belongs to another game, the +snapshot build is
    // dropped and the second 47.10.1 is merged with the first. Compared as text, 47.9.3 would come
    // before 47.10.1; as numbers, 10 is greater than 9.
    service.answers[hosts.forge_maven + "/net/minecraftforge/forge/maven-metadata.xml"] = {
        200, metadata({"1.20.1-47.2.0", "1.20.1-47.10.1", "1.20.2-48.0.1", "1.20.1-47.3.0+snapshot",
                       "1.20.1-47.10.1", "1.20.1-47.9.3"})};
    // Promotions name the build without the game, so 47.2.0 under 1.20.1-recommended flags the row
    // 1.20.1-47.2.0.
    service.answers[hosts.forge_promotions] = {
        200, R"({"promos":{"1.20.1-recommended":"47.2.0","1.20.1-latest":"47.10.1"}})"};
    EXPECT_THAT(listed(version_catalog(service.network(), "1.20.1", "forge")),
                ElementsAre("1.20.1-47.10.1 latest", "1.20.1-47.9.3", "1.20.1-47.2.0 recommended"));

    // The promotions address now answers 503. The list still arrives and keeps its latest flag,
    // which comes from the sorting; only the recommended flag is lost.
    service.answers.erase(hosts.forge_promotions);
    EXPECT_THAT(listed(version_catalog(service.network(), "1.20.1", "forge")),
                ElementsAre("1.20.1-47.10.1 latest", "1.20.1-47.9.3", "1.20.1-47.2.0"));

    // Marks where the next call's requests begin. With no version for 1.19 there is nothing to
    // flag, so the promotions are not asked for.
    const auto earlier = service.requests().size();
    EXPECT_THAT(version_catalog(service.network(), "1.19", "forge"), IsEmpty());
    // requests() returns a new vector on each call, so one copy is kept for both iterators.
    const auto made = service.requests();
    EXPECT_THAT(std::vector(made.begin() + static_cast<std::ptrdiff_t>(earlier), made.end()),
                ElementsAre(hosts.forge_maven + "/net/minecraftforge/forge/maven-metadata.xml"));
}

TEST(LoaderCatalogue, NeoForgeChoosesItsRepositoryAndPrefix) {
    StandIn service;
    // Game 1.21.1 gives the prefix 21.1. and its final dot keeps 21.10.1 out. The beta has the
    // same numbers as 21.1.0 and sorts below it because it is not a release.
    service.answers[hosts.neoforge_maven + "/releases/net/neoforged/neoforge/maven-metadata.xml"] =
        {200, metadata({"21.1.0-beta", "21.1.0", "21.10.1", "21.1.2"})};
    EXPECT_THAT(listed(version_catalog(service.network(), "1.21.1", "neoforge")),
                ElementsAre("21.1.2 latest", "21.1.0", "21.1.0-beta"));
    EXPECT_THAT(service.requests(), ::testing::Not(Contains(hosts.forge_promotions)));
}

TEST(InstallerSource, MapsGameVersionsToRepositoriesAndPrefixes) {
    // NeoForge for 1.20.1 has its own repository path and full game prefix. From 1.20.2 the
    // leading 1. is dropped and a missing patch counts as 0, so 1.21 gives 21.0. while 26.1 keeps
    // its major number and gives 26.1.0.
    const std::tuple<const char*, const char*, std::string, const char*> cases[] = {
        {"forge", "1.20.1", hosts.forge_maven + "/net/minecraftforge/forge", "1.20.1-"},
        {"neoforge", "1.20.1", hosts.neoforge_maven + "/releases/net/neoforged/forge", "1.20.1-"},
        {"neoforge", "1.20.2", hosts.neoforge_maven + "/releases/net/neoforged/neoforge", "20.2."},
        {"neoforge", "1.21.1", hosts.neoforge_maven + "/releases/net/neoforged/neoforge", "21.1."},
        {"neoforge", "1.21", hosts.neoforge_maven + "/releases/net/neoforged/neoforge", "21.0."},
        {"neoforge", "26.1.1", hosts.neoforge_maven + "/releases/net/neoforged/neoforge",
         "26.1.1."},
        {"neoforge", "26.1", hosts.neoforge_maven + "/releases/net/neoforged/neoforge", "26.1.0."},
    };
    for (const auto& [kind, game, repository, prefix] : cases) {
        const auto source = installer_source(game, kind);
        EXPECT_EQ(source.repository, repository) << game;
        EXPECT_EQ(source.prefix, prefix) << game;
        EXPECT_EQ(source.artifact, std::string(kind) == "neoforge" && std::string(game) != "1.20.1"
                                       ? "neoforge"
                                       : "forge");
    }
    // These are all made of numbers and dots but outside the supported range or shape. 1.20.01 is
    // not taken for 1.20.1.
    for (const auto* game :
         {"1.20", "1.20.0", "1.20.01", "1.19.2", "1", "1.2.3.4", "25.1", "2.1", "0.5"}) {
        EXPECT_THAT([&] { installer_source(game, "neoforge"); },
                    FailsWith(std::string("NeoForge does not support Minecraft ") + game));
    }
    // These cannot be read as release numbers: a suffix, a snapshot name, an empty part and a
    // number too large for 32 bits. They get a different message from the unsupported versions
    // above.
    for (const auto* game : {"1.21-pre1", "24w14a", "1..2", "1.99999999999"}) {
        EXPECT_EQ(orvane::testing::error_of([&] { installer_source(game, "neoforge"); }),
                  "NeoForge requires a release Minecraft version")
            << game;
    }
}

TEST(SortKey, ReadsTheNumbersAfterTheGameVersion) {
    // The game prefix is removed first, leaving 10.13.4.1614-1.7.10. The numbers stop at the dash,
    // and the text after it makes release false.
    const auto key = sort_key("1.7.10-10.13.4.1614-1.7.10", "1.7.10");
    EXPECT_THAT(key.numbers, ElementsAre(10, 13, 4, 1614));
    EXPECT_FALSE(key.release);
    // A dash with nothing behind it does not count as a suffix.
    EXPECT_TRUE(sort_key("21.1.0-", "1.21.1").release);
    // The plus sign in front is passed over. The parts x, 99999999999 and the empty one after the
    // last dot each become 0, so odd input still yields a key and no error.
    EXPECT_THAT(sort_key("+1.x.99999999999.", "g").numbers, ElementsAre(1, 0, 0, 0));
}

TEST(MavenMetadata, RequiresOneVersionsListWithEntries) {
    // Each pair is a document and a piece of the expected message: an empty list, a missing
    // element, two doubled elements and a document that breaks off.
    const std::pair<const char*, const char*> cases[] = {
        {"<metadata><versioning><versions></versions></versioning></metadata>", "`version`"},
        {"<metadata><other/></metadata>", "`versioning`"},
        {"<metadata><versioning/><versioning/></metadata>", "duplicate element `versioning`"},
        {"<metadata><versioning><versions><version>1</version></versions><versions/></versioning></"
         "metadata>",
         "duplicate element `versions`"},
        {"<metadata><versioning>", "Maven metadata"},
    };
    for (const auto& [xml, message] : cases) {
        EXPECT_THAT([&] { versions::read(xml); }, FailsWith(message)) << xml;
    }
    // The root element's name does not matter and unknown elements are skipped. The blanks around
    // 1.0 are trimmed.
    EXPECT_THAT(versions::read("<any><x/><versioning><versions><version> 1.0 </version><version>2"
                               "</version></versions></versioning></any>")
                    .versioning.versions.version,
                ElementsAre("1.0", "2"));
}

// The real lists of the three repositories.
TEST(LoaderCatalogue, SortsAndFlagsTheRealForgeAndNeoForgeLists) {
    // Has to come first, as it provides samples, the directory that the reads below start from.
    REQUIRE_SAMPLES(samples);
    StandIn service;
    service.answers[hosts.forge_maven + "/net/minecraftforge/forge/maven-metadata.xml"] = {
        200, read_file(samples / "forge/maven-metadata.xml")};
    service.answers[hosts.forge_promotions] = {200,
                                               read_file(samples / "forge/promotions_slim.json")};
    service.answers[hosts.neoforge_maven + "/releases/net/neoforged/neoforge/maven-metadata.xml"] =
        {200, read_file(samples / "neoforge/maven-metadata-neoforge.xml")};
    service.answers[hosts.neoforge_maven + "/releases/net/neoforged/forge/maven-metadata.xml"] = {
        200, read_file(samples / "neoforge/maven-metadata-forge-1.20.1.xml")};
    // The promotions were recorded later than the metadata: 1.20.1's recommended build is not
    // listed yet, so nothing is flagged there.
    const std::tuple<const char*, const char*, const char*> forge[] = {
        {"1.20.1", "1.20.1-47.3.7", ""},
        {"1.12.2", "1.12.2-14.23.5.2860", "1.12.2-14.23.5.2859"},
        {"1.8.9", "1.8.9-11.15.1.2318-1.8.9", "1.8.9-11.15.1.2318-1.8.9"},
        {"1.7.10", "1.7.10-10.13.4.1614-1.7.10", "1.7.10-10.13.4.1614-1.7.10"},
        {"1.16.5", "1.16.5-36.2.42", "1.16.5-36.2.34"},
    };
    for (const auto& [game, first, recommended] : forge) {
        const auto rows = version_catalog(service.network(), game, "forge");
        // Stops the test before front() can be called on an empty list.
        ASSERT_GT(rows.size(), 80u) << game;
        EXPECT_EQ(rows.front().version, first);
        std::vector<std::string> flagged;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].latest, i == 0);
            EXPECT_TRUE(rows[i].version.starts_with(std::string(game) + "-"));
            // Comparing neighbours is enough to prove descending order; equal keys are allowed.
            if (i > 0) {
                EXPECT_GE(sort_key(rows[i - 1].version, game), sort_key(rows[i].version, game));
            }
            if (rows[i].recommended) flagged.push_back(rows[i].version);
        }
        // An empty string in the table means that no row may be flagged, as for 1.20.1. For 1.12.2
        // the flagged build 2859 is not the first row, which is 2860.
        const auto expected =
            *recommended ? std::vector<std::string>{recommended} : std::vector<std::string>{};
        EXPECT_EQ(flagged, expected) << game;
    }

    const auto neo = versions(service.network(), "1.21.1", "neoforge");
    ASSERT_FALSE(neo.empty());
    EXPECT_EQ(neo.front(), "21.1.226");
    // 26.1 goes through the prefix that keeps the major number, and +snapshot builds must be left
    // out there as well.
    for (const auto& version : versions(service.network(), "26.1", "neoforge")) {
        EXPECT_EQ(version.find("+snapshot"), std::string::npos) << version;
    }
    for (std::size_t i = 0; i < neo.size(); ++i) {
        EXPECT_TRUE(neo[i].starts_with("21.1.")) << neo[i];
        EXPECT_EQ(neo[i].find("+snapshot"), std::string::npos);
        if (i > 0) {
            EXPECT_GE(sort_key(neo[i - 1], "1.21.1"), sort_key(neo[i], "1.21.1"));
        }
    }
    // This game reads the other NeoForge list, where versions still start with the game version
    // and a dash.
    const auto legacy_neo = versions(service.network(), "1.20.1", "neoforge");
    ASSERT_FALSE(legacy_neo.empty());
    EXPECT_EQ(legacy_neo.front(), "1.20.1-47.1.84");
}

} // namespace
} // namespace orvane_core::loaders

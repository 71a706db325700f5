#include "install/loaders.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <map>

namespace orvane_core::loaders {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::read_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace json = orvane::json;

const LoaderHosts hosts{.fabric_meta = "https://fabric.test",
                        .forge_maven = "https://forge.test",
                        .forge_promotions = "https://files.forge.test/promotions_slim.json",
                        .neoforge_maven = "https://neo.test"};

/// Answers from a table of URLs; every request is recorded.
struct StandIn {
    std::map<std::string, HttpAnswer> answers;
    std::vector<std::string> requests;

    Fetch fetch() {
        const auto answer = [this](const std::string& url) {
            requests.push_back(url);
            const auto found = answers.find(url);
            if (found == answers.end()) throw orvane::Error("connection refused");
            return found->second;
        };
        return {.get = answer,
                .text =
                    [answer](const std::string& url) {
                        auto got = answer(url);
                        if (got.status != 200)
                            throw orvane::Error("status " + std::to_string(got.status));
                        return got.body;
                    },
                .json =
                    [answer](const std::string& url) {
                        auto got = answer(url);
                        if (got.status != 200)
                            throw orvane::Error("status " + std::to_string(got.status));
                        return json::parse_value(got.body);
                    }};
    }
};

std::string metadata(std::initializer_list<const char*> versions) {
    std::string xml = "<metadata><versioning><versions>";
    for (const auto* version : versions) xml += std::string("<version>") + version + "</version>";
    return xml + "</versions></versioning></metadata>";
}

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
    EXPECT_THAT(version_catalog(hosts, service.fetch(), "1.21", "vanilla"), IsEmpty());
    EXPECT_THAT([&] { version_catalog(hosts, service.fetch(), "1.21/..", "vanilla"); },
                FailsWith("Invalid version identifier"));
    EXPECT_THAT([&] { version_catalog(hosts, service.fetch(), "1.21", "Fabric"); },
                FailsWith("Unknown loader"));
    EXPECT_THAT(service.requests, IsEmpty());
}

TEST(LoaderCatalogue, FabricKeepsTheServicesOrder) {
    StandIn service;
    service.answers["https://fabric.test/v2/versions/loader/1.21"] = {
        200, R"([{"loader":{"version":"0.16.0"}},{"loader":{"version":5}},{"loader":{}},)"
             R"({"x":1},{"loader":{"version":"0.17.0"}},{"loader":{"version":"0.16.0"}}])"};
    service.answers["https://fabric.test/v2/versions/loader/1.0"] = {404, "gone"};
    service.answers["https://fabric.test/v2/versions/loader/1.1"] = {500, "down"};
    service.answers["https://fabric.test/v2/versions/loader/1.2"] = {200, R"({"a":1})"};
    EXPECT_THAT(listed(version_catalog(hosts, service.fetch(), "1.21", "fabric")),
                ElementsAre("0.16.0 latest", "0.17.0", "0.16.0"));
    EXPECT_THAT(version_catalog(hosts, service.fetch(), "1.0", "fabric"), IsEmpty());
    EXPECT_THAT([&] { version_catalog(hosts, service.fetch(), "1.1", "fabric"); },
                FailsWith("500"));
    EXPECT_THAT([&] { version_catalog(hosts, service.fetch(), "1.2", "fabric"); },
                FailsWith("Invalid Fabric versions"));
}

TEST(LoaderCatalogue, ForgeSortsNumericallyAndFlagsTheRecommendedVersion) {
    StandIn service;
    service.answers["https://forge.test/net/minecraftforge/forge/maven-metadata.xml"] = {
        200, metadata({"1.20.1-47.2.0", "1.20.1-47.10.1", "1.20.2-48.0.1", "1.20.1-47.3.0+snapshot",
                       "1.20.1-47.10.1", "1.20.1-47.9.3"})};
    service.answers[hosts.forge_promotions] = {
        200, R"({"promos":{"1.20.1-recommended":"47.2.0","1.20.1-latest":"47.10.1"}})"};
    EXPECT_THAT(listed(version_catalog(hosts, service.fetch(), "1.20.1", "forge")),
                ElementsAre("1.20.1-47.10.1 latest", "1.20.1-47.9.3", "1.20.1-47.2.0 recommended"));

    service.answers.erase(hosts.forge_promotions);
    EXPECT_THAT(listed(version_catalog(hosts, service.fetch(), "1.20.1", "forge")),
                ElementsAre("1.20.1-47.10.1 latest", "1.20.1-47.9.3", "1.20.1-47.2.0"));

    service.requests.clear();
    EXPECT_THAT(version_catalog(hosts, service.fetch(), "1.19", "forge"), IsEmpty());
    EXPECT_THAT(service.requests,
                ElementsAre("https://forge.test/net/minecraftforge/forge/maven-metadata.xml"));
}

TEST(LoaderCatalogue, NeoForgeChoosesItsRepositoryAndPrefix) {
    StandIn service;
    service.answers["https://neo.test/releases/net/neoforged/neoforge/maven-metadata.xml"] = {
        200, metadata({"21.1.0-beta", "21.1.0", "21.10.1", "21.1.2"})};
    EXPECT_THAT(listed(version_catalog(hosts, service.fetch(), "1.21.1", "neoforge")),
                ElementsAre("21.1.2 latest", "21.1.0", "21.1.0-beta"));
    EXPECT_THAT(service.requests, ::testing::Not(::testing::Contains(hosts.forge_promotions)));
}

TEST(InstallerSource, MapsGameVersionsToRepositoriesAndPrefixes) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"forge", "1.20.1", "https://forge.test/net/minecraftforge/forge", "1.20.1-"},
        {"neoforge", "1.20.1", "https://neo.test/releases/net/neoforged/forge", "1.20.1-"},
        {"neoforge", "1.20.2", "https://neo.test/releases/net/neoforged/neoforge", "20.2."},
        {"neoforge", "1.21.1", "https://neo.test/releases/net/neoforged/neoforge", "21.1."},
        {"neoforge", "1.21", "https://neo.test/releases/net/neoforged/neoforge", "21.0."},
        {"neoforge", "26.1.1", "https://neo.test/releases/net/neoforged/neoforge", "26.1.1."},
        {"neoforge", "26.1", "https://neo.test/releases/net/neoforged/neoforge", "26.1.0."},
    };
    for (const auto& [kind, game, repository, prefix] : cases) {
        const auto source = installer_source(hosts, game, kind);
        EXPECT_EQ(source.repository, repository) << game;
        EXPECT_EQ(source.prefix, prefix) << game;
        EXPECT_EQ(source.artifact, std::string(kind) == "neoforge" && std::string(game) != "1.20.1"
                                       ? "neoforge"
                                       : "forge");
    }
    for (const auto* game :
         {"1.20", "1.20.0", "1.20.01", "1.19.2", "1", "1.2.3.4", "25.1", "2.1", "0.5"}) {
        EXPECT_THAT([&] { installer_source(hosts, game, "neoforge"); },
                    FailsWith(std::string("NeoForge does not support Minecraft ") + game));
    }
    for (const auto* game : {"1.21-pre1", "24w14a", "1..2", "1.99999999999"}) {
        EXPECT_THAT([&] { installer_source(hosts, game, "neoforge"); },
                    FailsWith("NeoForge requires a release Minecraft version: "))
            << game;
    }
}

TEST(SortKey, ReadsTheNumbersAfterTheGameVersion) {
    const auto key = sort_key("1.7.10-10.13.4.1614-1.7.10", "1.7.10");
    EXPECT_THAT(key.numbers, ElementsAre(10, 13, 4, 1614));
    EXPECT_FALSE(key.release);
    EXPECT_TRUE(sort_key("21.1.0-", "1.21.1").release);
    EXPECT_THAT(sort_key("+1.x.99999999999.", "g").numbers, ElementsAre(1, 0, 0, 0));
}

TEST(MavenMetadata, RequiresOneVersionsListWithEntries) {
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
    EXPECT_THAT(versions::read("<any><x/><versioning><versions><version> 1.0 </version><version>2"
                               "</version></versions></versioning></any>")
                    .versioning.versions.version,
                ElementsAre("1.0", "2"));
}

// The real lists of the three repositories.
TEST(LoaderCatalogue, SortsAndFlagsTheRealForgeAndNeoForgeLists) {
    REQUIRE_SAMPLES(samples);
    StandIn service;
    service.answers["https://forge.test/net/minecraftforge/forge/maven-metadata.xml"] = {
        200, read_file(samples / "forge/maven-metadata.xml")};
    service.answers[hosts.forge_promotions] = {200,
                                               read_file(samples / "forge/promotions_slim.json")};
    service.answers["https://neo.test/releases/net/neoforged/neoforge/maven-metadata.xml"] = {
        200, read_file(samples / "neoforge/maven-metadata-neoforge.xml")};
    service.answers["https://neo.test/releases/net/neoforged/forge/maven-metadata.xml"] = {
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
        const auto rows = version_catalog(hosts, service.fetch(), game, "forge");
        ASSERT_GT(rows.size(), 80u) << game;
        EXPECT_EQ(rows.front().version, first);
        std::vector<std::string> flagged;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].latest, i == 0);
            EXPECT_TRUE(rows[i].version.starts_with(std::string(game) + "-"));
            if (i > 0) {
                EXPECT_GE(sort_key(rows[i - 1].version, game), sort_key(rows[i].version, game));
            }
            if (rows[i].recommended) flagged.push_back(rows[i].version);
        }
        const auto expected =
            *recommended ? std::vector<std::string>{recommended} : std::vector<std::string>{};
        EXPECT_EQ(flagged, expected) << game;
    }

    const auto neo = list_versions(hosts, service.fetch(), "1.21.1", "neoforge");
    ASSERT_FALSE(neo.empty());
    EXPECT_EQ(neo.front(), "21.1.226");
    for (const auto& version : list_versions(hosts, service.fetch(), "26.1", "neoforge")) {
        EXPECT_EQ(version.find("+snapshot"), std::string::npos) << version;
    }
    for (std::size_t i = 0; i < neo.size(); ++i) {
        EXPECT_TRUE(neo[i].starts_with("21.1.")) << neo[i];
        EXPECT_EQ(neo[i].find("+snapshot"), std::string::npos);
        if (i > 0) {
            EXPECT_GE(sort_key(neo[i - 1], "1.21.1"), sort_key(neo[i], "1.21.1"));
        }
    }
    const auto legacy_neo = list_versions(hosts, service.fetch(), "1.20.1", "neoforge");
    ASSERT_FALSE(legacy_neo.empty());
    EXPECT_EQ(legacy_neo.front(), "1.20.1-47.1.84");
}

} // namespace
} // namespace orvane_core::loaders

#include "providers/resolution.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <map>

namespace orvane_core::modrinth {
namespace {

using orvane::testing::FailsWith;

constexpr auto game = "1.21.1";
constexpr auto fabric = "fabric";

Dependency requires_project(std::string project) {
    return {.project_id = std::move(project), .dependency_type = "required"};
}
Dependency requires_version(std::string version, std::optional<std::string> project = {}) {
    return {.project_id = std::move(project),
            .version_id = std::move(version),
            .dependency_type = "required"};
}
Dependency conflicts_with(std::optional<std::string> project, std::optional<std::string> version) {
    return {.project_id = std::move(project),
            .version_id = std::move(version),
            .dependency_type = "incompatible"};
}

/// A version "{project}-{n}" with one file named after it.
Version make(std::string project, std::string id, std::vector<Dependency> dependencies = {},
             std::string type = "release", std::string date = "2024-01-01") {
    Version v;
    v.id = std::move(id);
    v.project_id = std::move(project);
    v.name = "Name of " + v.id;
    v.game_versions = {game};
    v.loaders = {fabric};
    v.files = {{.filename = v.id + ".jar"}};
    v.dependencies = std::move(dependencies);
    v.version_type = std::move(type);
    v.date_published = std::move(date);
    return v;
}

/// A catalogue in memory that counts what it is asked.
class Shelf : public Catalog {
public:
    void add(Version version) {
        listings_[version.project_id].push_back(version);
        by_id_[version.id] = std::move(version);
    }
    Version version(const std::string& id) const override {
        ++version_calls;
        const auto found = by_id_.find(id);
        if (found == by_id_.end()) throw orvane::Error("No such version " + id);
        return found->second;
    }
    std::vector<Version> versions(const std::string& project, const std::string&,
                                  const std::string&) const override {
        ++listing_calls[project];
        const auto found = listings_.find(project);
        return found == listings_.end() ? std::vector<Version>{} : found->second;
    }
    mutable int version_calls = 0;
    mutable std::map<std::string, int> listing_calls;

private:
    std::map<std::string, Version> by_id_;
    std::map<std::string, std::vector<Version>> listings_;
};

std::vector<std::string> ids(const std::vector<Version>& versions) {
    std::vector<std::string> result;
    for (const auto& v : versions) result.push_back(v.id);
    return result;
}

using Ids = std::vector<std::string>;

TEST(Resolution, AddsTheSelectionAndItsRequiredDependenciesInProjectOrder) {
    Shelf shelf;
    shelf.add(make("zeta", "zeta-1",
                   {requires_project("alpha"),
                    {.project_id = "optional-lib", .dependency_type = "optional"},
                    {.project_id = "embedded", .dependency_type = "embedded"}}));
    shelf.add(make("alpha", "alpha-1", {requires_project("Beta")}));
    shelf.add(make("Beta", "Beta-1"));
    shelf.add(make("item10", "item10-1"));
    const InstalledIndex none({});
    EXPECT_EQ(ids(none.additions(shelf, "zeta-1", game, fabric)),
              (Ids{"Beta-1", "alpha-1", "zeta-1"}));
    EXPECT_EQ(shelf.listing_calls.count("optional-lib") + shelf.listing_calls.count("embedded"),
              0u);

    const InstalledIndex installed({make("zeta", "zeta-1"), make("alpha", "alpha-1")});
    EXPECT_TRUE(installed.additions(shelf, "zeta-1", game, fabric).empty());

    // byte order: upper case first, "10" before "9"
    shelf.add(make("item9", "item9-1", {requires_project("item10")}));
    EXPECT_EQ(ids(none.additions(shelf, "item9-1", game, fabric)), (Ids{"item10-1", "item9-1"}));
}

TEST(Resolution, PrefersTheNewestReleaseOverANewerBeta) {
    Shelf shelf;
    shelf.add(make("app", "app-1", {requires_project("lib")}));
    shelf.add(make("lib", "lib-beta", {}, "beta", "2024-06-01"));
    shelf.add(make("lib", "lib-release", {}, "release", "2024-01-01"));
    shelf.add(make("other", "other-1", {requires_project("betas")}));
    shelf.add(make("betas", "betas-2", {}, "beta"));
    shelf.add(make("betas", "betas-1", {}, "alpha"));
    shelf.add(make("lonely", "lonely-1", {requires_project("missing")}));
    const InstalledIndex none({});
    EXPECT_EQ(ids(none.additions(shelf, "app-1", game, fabric)), (Ids{"app-1", "lib-release"}));
    EXPECT_EQ(ids(none.additions(shelf, "other-1", game, fabric)), (Ids{"betas-2", "other-1"}));
    EXPECT_THAT([&] { none.additions(shelf, "lonely-1", game, fabric); },
                FailsWith("Required dependency has no compatible version"));
}

TEST(Resolution, ALaterPinReplacesACandidateAndDropsWhatOnlyItNeeded) {
    Shelf shelf;
    // "root" needs "lib" (a candidate: lib-new, which needs "extra") and "pinner", which needs
    // exactly lib-old.
    shelf.add(make("root", "root-1", {requires_project("lib"), requires_project("pinner")}));
    shelf.add(make("lib", "lib-new", {requires_project("extra")}, "release", "2024-06-01"));
    shelf.add(make("lib", "lib-old", {}, "release", "2023-01-01"));
    shelf.add(make("extra", "extra-1"));
    shelf.add(make("pinner", "pinner-1", {requires_version("lib-old", "lib")}));
    const InstalledIndex none({});
    EXPECT_EQ(ids(none.additions(shelf, "root-1", game, fabric)),
              (Ids{"lib-old", "pinner-1", "root-1"}));
}

TEST(Resolution, ACandidateMetAfterAPinIsDropped) {
    Shelf shelf;
    shelf.add(make("root", "root-1", {requires_version("lib-old"), requires_project("user")}));
    shelf.add(make("user", "user-1", {requires_project("lib")}));
    shelf.add(make("lib", "lib-new", {}, "release", "2024-06-01"));
    shelf.add(make("lib", "lib-old", {}, "release", "2023-01-01"));
    const InstalledIndex none({});
    EXPECT_EQ(ids(none.additions(shelf, "root-1", game, fabric)),
              (Ids{"lib-old", "root-1", "user-1"}));
}

TEST(Resolution, MutualDependenciesEndAndYieldBoth) {
    Shelf shelf;
    shelf.add(make("a", "a-1", {requires_project("b")}));
    shelf.add(make("b", "b-1", {requires_version("a-1")}));
    const InstalledIndex none({});
    EXPECT_EQ(ids(none.additions(shelf, "a-1", game, fabric)), (Ids{"a-1", "b-1"}));
    EXPECT_EQ(shelf.listing_calls["a"], 0);
}

TEST(Resolution, SelectedVersionsSatisfyEachOtherAndTwoPinsOfOneProjectConflict) {
    Shelf shelf;
    const InstalledIndex none({});
    const auto result = none.additions_for(
        shelf, {make("a", "a-1", {requires_project("b")}), make("b", "b-1")}, game, fabric);
    EXPECT_EQ(ids(result), (Ids{"a-1", "b-1"}));
    EXPECT_EQ(shelf.listing_calls["b"], 0);
    EXPECT_THAT(
        [&] {
            none.additions_for(shelf, {make("a", "a-1"), make("a", "a-2")}, game, fabric);
        },
        FailsWith("Conflicting versions are required for a-2.jar"));
}

TEST(Resolution, InstalledVersionsSatisfyDependenciesAndTheirOwnAreResolved) {
    Shelf shelf;
    shelf.add(make("app", "app-1", {requires_project("lib")}));
    shelf.add(make("core", "core-1"));
    shelf.add(make("app", "app-2", {requires_project("twice")}));
    shelf.add(make("app", "app-3", {requires_version("lib-9", "lib")}));
    shelf.add(make("lib", "lib-9"));
    const InstalledIndex index({make("lib", "lib-1", {requires_project("core")}),
                                make("twice", "twice-1"), make("twice", "twice-2")});
    EXPECT_EQ(ids(index.additions(shelf, "app-1", game, fabric)), (Ids{"app-1", "core-1"}));
    EXPECT_EQ(shelf.listing_calls["lib"], 0);
    EXPECT_THAT([&] { index.additions(shelf, "app-2", game, fabric); },
                FailsWith("app-2.jar requires a project with multiple installed versions: "
                          "twice-1.jar, twice-2.jar. Choose one version in the instance Content "
                          "tab."));
    EXPECT_THAT([&] { index.additions(shelf, "app-3", game, fabric); },
                FailsWith("lib-9.jar requires a different version than the installed lib-1.jar."));
}

TEST(Resolution, NamesConflictsWithInstalledAndSelectedContent) {
    Shelf shelf;
    shelf.add(make("lib", "lib-1"));
    shelf.add(make("lib", "lib-2"));
    shelf.add(make("app", "app-1", {conflicts_with("guard", std::nullopt)}));
    const InstalledIndex whole({make("guard", "guard-1", {conflicts_with("lib", std::nullopt)})});
    EXPECT_THAT([&] { whole.additions(shelf, "lib-1", game, fabric); },
                FailsWith("lib-1.jar conflicts with the installed guard-1.jar."));
    const InstalledIndex one({make("guard", "guard-1", {conflicts_with(std::nullopt, "lib-2")})});
    EXPECT_EQ(ids(one.additions(shelf, "lib-1", game, fabric)), (Ids{"lib-1"}));
    EXPECT_THAT([&] { one.additions(shelf, "lib-2", game, fabric); },
                FailsWith("lib-2.jar conflicts with the installed guard-1.jar."));
    EXPECT_THAT([&] { one.additions(shelf, "app-1", game, fabric); },
                FailsWith("Name of app-1 conflicts with another selected mod"));
    const InstalledIndex other({make("lib", "lib-1")});
    EXPECT_THAT([&] { other.additions(shelf, "lib-2", game, fabric); },
                FailsWith("lib-2.jar requires a different version than the installed lib-1.jar."));
    EXPECT_EQ(shelf.version_calls, 5);
}

TEST(Resolution, RefusesDependenciesItCannotFollow) {
    Shelf shelf;
    auto elsewhere = make("not-lib", "lib-x");
    shelf.add(elsewhere);
    shelf.add(make("a", "a-1", {requires_version("lib-x", "lib")}));
    shelf.add(make("b", "b-1", {{.dependency_type = "required"}}));
    auto old = make("old", "old-1");
    old.game_versions = {"1.12.2"};
    shelf.add(old);
    shelf.add(make("c", "c-1", {requires_project("old")}));
    const InstalledIndex none({});
    EXPECT_THAT([&] { none.additions(shelf, "a-1", game, fabric); },
                FailsWith("Dependency project/version mismatch"));
    EXPECT_THAT([&] { none.additions(shelf, "b-1", game, fabric); },
                FailsWith("A required dependency has no Modrinth project or version ID"));
    EXPECT_THAT([&] { none.additions(shelf, "c-1", game, fabric); },
                FailsWith("Name of old-1 is incompatible with Minecraft 1.21.1 / fabric"));
    EXPECT_THAT([&] { none.additions(shelf, "missing", game, fabric); },
                FailsWith("No such version missing"));
}

/// A chain "n0" → "n1" → … of `length` versions that are not installed, with installed
/// versions on the way that do not count.
TEST(Resolution, TheSizeLimitCountsOnly512VersionsThatAreNotInstalled) {
    const auto chain = [](int length) {
        Shelf shelf;
        for (int i = 0; i < length; ++i) {
            std::vector<Dependency> needs{requires_project("installed" + std::to_string(i))};
            if (i + 1 < length) needs.push_back(requires_project("n" + std::to_string(i + 1)));
            shelf.add(make("n" + std::to_string(i), "n" + std::to_string(i) + "-1", needs));
        }
        return shelf;
    };
    std::vector<Version> installed;
    for (int i = 0; i < 600; ++i)
        installed.push_back(make("installed" + std::to_string(i), "i" + std::to_string(i)));
    const InstalledIndex index(installed);
    const auto fits = chain(512);
    EXPECT_EQ(index.additions(fits, "n0-1", game, fabric).size(), 512u);
    const auto too_long = chain(513);
    EXPECT_THAT([&] { index.additions(too_long, "n0-1", game, fabric); },
                FailsWith("Dependency graph exceeds supported size"));
}

TEST(Resolution, ResolveListsTheInstalledVersionsFirst) {
    Shelf shelf;
    shelf.add(make("app", "app-1", {requires_project("lib")}));
    shelf.add(make("lib", "lib-1"));
    const std::vector installed{make("z", "z-1"), make("a", "a-1")};
    EXPECT_EQ(ids(resolve(shelf, "app-1", game, fabric, installed)),
              (Ids{"z-1", "a-1", "app-1", "lib-1"}));
    shelf.add(make("z", "z-1"));
    EXPECT_EQ(ids(resolve(shelf, "z-1", game, fabric, installed)), (Ids{"z-1", "a-1"}));
}

TEST(Resolution, TheFirstOfTwoInstalledRecordsWithOneIdentifierCounts) {
    auto first = make("lib", "lib-1");
    auto second = make("other", "lib-1", {conflicts_with("app", std::nullopt)});
    const InstalledIndex index({first, second});
    Shelf shelf;
    shelf.add(make("app", "app-1"));
    EXPECT_EQ(ids(index.additions(shelf, "app-1", game, fabric)), (Ids{"app-1"}));

    Version unnamed = make("p", "p-1");
    unnamed.files = {{.filename = "first.jar"}, {.filename = "second.jar", .primary = true}};
    EXPECT_EQ(display_file(unnamed), "first.jar");
    unnamed.files.clear();
    EXPECT_EQ(display_file(unnamed), "Name of p-1");
}

} // namespace
} // namespace orvane_core::modrinth

/*
 * Checks the rules that decide which installed mods may be updated and to which release, with
 * versions built in memory and no disk or network. A helper builds versions that fit one game
 * version, loader and project, so a test changes just the field it is about and a refusal can be
 * traced to that field. The checks go from judging a single candidate, through choosing among
 * several, to filtering the whole set of installed mods. The last test covers how a chosen update
 * is read back from JSON.
 */
#include "mod_updates/rules.hpp"

#include <gmock/gmock.h>

namespace orvane_core::mod_updates {
namespace {

using modrinth::Version;

// The defaults match the "1.20.1" and "fabric" that the tests pass in, so an unchanged version is
// acceptable on everything but its date. An empty file name yields a version with no files at all.
// The date stays plain text, which lets a test pass one that does not parse.
Version version(std::string id, std::string date, std::string type = "release",
                std::string file = "mod.jar") {
    Version made;
    // The id is moved first, so the name and number below must be built from made.id; the
    // parameter no longer holds a dependable value.
    made.id = std::move(id);
    made.project_id = "project";
    made.name = "Name " + made.id;
    made.version_number = "n-" + made.id;
    made.game_versions = {"1.20.1"};
    made.loaders = {"fabric"};
    if (!file.empty()) made.files.push_back({.filename = std::move(file), .primary = true});
    made.version_type = std::move(type);
    made.date_published = std::move(date);
    return made;
}

Installed installed(Version current, std::string filename = "mod.jar") {
    return {.version = std::move(current), .filename = std::move(filename)};
}

// Dates are compared as instants, not as text. "10:00:00+02:00" sorts after "09:00:00Z" as a
// string but is 08:00 UTC, so it is no update. Fractions count down to the nanosecond, and a
// candidate date that cannot be parsed gives no update instead of an error.
TEST(ModUpdateRules, OnlyStrictlyNewerParsableDatesCountAsUpdates) {
    const auto current = version("old", "2024-05-01T09:00:00Z");
    const struct {
        const char* date;
        bool update;
    } cases[] = {
        {"2024-05-01T09:00:00Z", false},          // the same instant
        {"2024-05-01T10:00:00+02:00", false},     // 08:00 UTC: earlier
        {"2024-05-01T09:00:00.000000001Z", true}, // one nanosecond later
        {"yesterday", false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(is_update(current, version("new", each.date), "1.20.1", "fabric"), each.update)
            << each.date;
        // With a single candidate, update_for has a value exactly when is_update says yes, so the
        // two must not drift apart.
        EXPECT_EQ(update_for(installed(current), {version("new", each.date)}, "1.20.1", "fabric")
                      .has_value(),
                  each.update)
            << each.date;
    }
    // An unreadable date on the installed side also means no update, however late the candidate
    // is.
    EXPECT_FALSE(is_update(version("old", "garbage"), version("new", "2030-01-01T00:00:00Z"),
                           "1.20.1", "fabric"));
}

TEST(ModUpdateRules, RefusesCandidatesThatCannotReplaceTheInstalledVersion) {
    const auto current = version("old", "2024-01-01T00:00:00Z");
    auto other_project = version("a", "2025-01-01T00:00:00Z");
    other_project.project_id = "elsewhere";
    auto server_only = version("b", "2025-01-01T00:00:00Z");
    server_only.environment = "server_only";
    auto other_loader = version("c", "2025-01-01T00:00:00Z");
    other_loader.loaders = {"forge"};
    // Apart from the installed date of 2024, all of these are dated 2025, so age cannot be the
    // reason for a refusal. "X.JAR" shows that the file ending is matched with its case, and "old"
    // is refused by its id although its date differs.
    const Version refused[] = {
        other_project,
        server_only,
        other_loader,
        version("old", "2025-01-01T00:00:00Z"), // the installed version itself
        version("d", "2025-01-01T00:00:00Z", "release", "x.zip"),
        version("e", "2025-01-01T00:00:00Z", "release", "X.JAR"),
        version("f", "2025-01-01T00:00:00Z", "release", ""), // no files
    };
    for (const auto& candidate : refused)
        EXPECT_FALSE(selectable(current, candidate, "1.20.1", "fabric")) << candidate.id;
    // Being selectable does not depend on the date: a version from 2000 may replace one from 2024.
    // That makes a deliberate downgrade possible, while is_update adds the demand for a newer
    // date.
    EXPECT_TRUE(selectable(current, version("g", "2000-01-01T00:00:00Z"), "1.20.1", "fabric"));
}

TEST(ModUpdateRules, RecommendsTheNewestVersionAtLeastAsStableAndListsEveryNewerOne) {
    const auto release = version("r1", "2024-01-01T00:00:00Z", "release");
    // The catalogue order here is neither by date nor by stability, so the order of the results
    // must come from update_for itself.
    const std::vector candidates{
        version("beta", "2024-03-01T00:00:00Z", "beta"),
        version("alpha", "2024-04-01T00:00:00Z", "alpha"),
        version("r2", "2024-02-01T00:00:00Z", "Release"), // any other word ranks as a release
    };
    const auto for_release = update_for(installed(release), candidates, "1.20.1", "fabric");
    ASSERT_TRUE(for_release);
    // The installed release rules out beta and alpha as the recommendation, so r2 from February
    // wins although it is the oldest of the three. The field "to" holds an id, while "current" and
    // "available" hold version numbers.
    EXPECT_EQ(for_release->to, "r2");
    EXPECT_EQ(for_release->current, "n-r1");
    EXPECT_EQ(for_release->available, "n-r2");
    std::vector<std::string> listed;
    for (const auto& option : for_release->versions) listed.push_back(option.id);
    // The list of choices ignores stability and runs from newest to oldest: April, March,
    // February.
    EXPECT_THAT(listed, testing::ElementsAre("alpha", "beta", "r2"));

    const auto only_unstable = std::vector{candidates[0], candidates[1]};
    // Newer versions exist here, but with none stable enough to recommend there is no update at
    // all, not an update with just a list.
    EXPECT_FALSE(update_for(installed(release), only_unstable, "1.20.1", "fabric"));
    const auto beta = version("b1", "2024-01-01T00:00:00Z", "beta");
    // For an installed beta the April alpha is still too unstable, and the March beta is newer
    // than the February release. An installed alpha, below, accepts any stability, so the newest
    // candidate wins.
    EXPECT_EQ(update_for(installed(beta), candidates, "1.20.1", "fabric")->to, "beta");
    const auto alpha = version("a1", "2024-01-01T00:00:00Z", "alpha");
    EXPECT_EQ(update_for(installed(alpha), candidates, "1.20.1", "fabric")->to, "alpha");
}

// Equal dates leave the candidates in the order given, so sorting by date must be stable;
// otherwise the recommendation could change between runs.
TEST(ModUpdateRules, SameInstantsKeepTheCatalogueOrderAndLabelsFallBackToTheName) {
    auto first = version("first", "2024-02-01T00:00:00Z");
    // An empty version number makes the label fall back to the version's name.
    first.version_number = "";
    const auto second = version("second", "2024-02-01T00:00:00Z");
    const auto update = update_for(installed(version("old", "2024-01-01T00:00:00Z")),
                                   {first, second}, "1.20.1", "fabric");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->to, "first");
    EXPECT_EQ(update->versions[0].label, "Name first");
    EXPECT_EQ(update->versions[1].label, "n-second");
}

TEST(ModUpdateRules, PinnedDuplicatedAndBundledModsAreNotEligible) {
    auto lib = installed(version("lib-1", "2024-01-01T00:00:00Z"), "lib.jar");
    lib.version.project_id = "lib";
    auto pinned_by_pack = installed(version("app-1", "2024-01-01T00:00:00Z"), "app.jar");
    pinned_by_pack.version.project_id = "app";
    pinned_by_pack.bundled = true;
    // The dependency names an exact version, lib-1. It is the one thing that speaks against
    // updating lib, which is neither bundled nor installed twice.
    pinned_by_pack.version.dependencies.push_back(
        {.project_id = "lib", .version_id = "lib-1", .dependency_type = "required"});
    auto loose = installed(version("free-1", "2024-01-01T00:00:00Z"), "free.jar");
    loose.version.project_id = "free";
    // This dependency names a project without a version, and needing another mod does not stop
    // "free.jar" itself from being updated.
    loose.version.dependencies.push_back({.project_id = "app", .dependency_type = "required"});
    auto twice_a = installed(version("t-1", "2024-01-01T00:00:00Z"), "t1.jar");
    twice_a.version.project_id = "twice";
    auto twice_b = installed(version("t-2", "2024-01-01T00:00:00Z"), "t2.jar");
    twice_b.version.project_id = "twice";
    auto self_alternate = installed(version("cf:1", "2024-01-01T00:00:00Z"), "cf.jar");
    self_alternate.version.project_id = "same";
    // The alternate record belongs to the same project as the main one, and this single file is
    // left out just as the two files of project "twice" are.
    self_alternate.alternate = version("m-1", "2024-01-01T00:00:00Z");
    self_alternate.alternate->project_id = "same";

    const std::vector mods{lib, pinned_by_pack, loose, twice_a, twice_b, self_alternate};
    std::vector<std::string> names;
    for (const Installed& mod : eligible(mods)) names.push_back(mod.filename);
    EXPECT_THAT(names, testing::ElementsAre("free.jar"));
}

// The object form ignores unknown keys such as "x"; the array form goes by position: filename,
// from, to. A missing field and a repeated key both throw, so a selection is not filled in by
// default or settled by the last value.
TEST(ModUpdateRules, SelectionsReadFromObjectsOrArraysAndNeedEveryField) {
    EXPECT_EQ(orvane::json::parse<Selection>(R"({"filename":"a.jar","from":"1","to":"2","x":0})"),
              (Selection{"a.jar", "1", "2"}));
    EXPECT_EQ(orvane::json::parse<Selection>(R"(["a.jar","1","2"])"),
              (Selection{"a.jar", "1", "2"}));
    EXPECT_THROW(orvane::json::parse<Selection>(R"({"filename":"a.jar","from":"1"})"),
                 orvane::Error);
    EXPECT_THROW(orvane::json::parse<Selection>(R"({"filename":"a","from":"1","to":"2","to":"3"})"),
                 orvane::Error);
}

} // namespace
} // namespace orvane_core::mod_updates

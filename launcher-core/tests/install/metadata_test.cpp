/*
 * Checks how install metadata is read: Maven coordinates become repository paths, libraries get a
 * key, and the version manifest is parsed, written back and filtered. Most cases are tables of an
 * input and the exact text or error expected for it. The filter tests tie two pieces of code
 * together: an id that installable_versions offers must also pass the validation of an instance,
 * which accepted() runs. The last test repeats that check on a sample manifest read from disk.
 */
#include "install/metadata.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "model/instance.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::metadata {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::read_file;
using ::testing::ElementsAre;
namespace json = orvane::json;

TEST(MavenPath, BuildsRepositoryPaths) {
    // Dots in the first field become folders, while dots in later fields stay as they are:
    // com.example.deep:a.b gives com/example/deep/a.b. A fourth field is appended after the
    // version with a dash, and the text after @ replaces the jar extension.
    const std::pair<const char*, const char*> cases[] = {
        {"org.lwjgl:lwjgl:3.3.3", "org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3.jar"},
        {"org.lwjgl:lwjgl:3.3.3:natives-linux",
         "org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar"},
        {"net.example:tool:1.0@zip", "net/example/tool/1.0/tool-1.0.zip"},
        {"com.example.deep:a.b:1.0+build_7:c.d@e.f",
         "com/example/deep/a.b/1.0+build_7/a.b-1.0+build_7-c.d.e.f"},
    };
    for (const auto& [coordinate, path] : cases) EXPECT_EQ(maven_path(coordinate), path);
    // 199 characters is still accepted for a field; the refusal test below uses 200, so the two
    // pin the limit from both sides.
    EXPECT_EQ(maven_path("g:a:" + std::string(199, 'v')),
              "g/a/" + std::string(199, 'v') + "/a-" + std::string(199, 'v') + ".jar");
}

TEST(MavenPath, RefusesMalformedCoordinates) {
    // Too few or too many fields give an error that quotes the coordinate. The count is checked
    // with the @ part present, as the five-field case shows.
    EXPECT_THAT([] { maven_path("g:a"); }, FailsWith("Invalid Maven coordinate: g:a"));
    EXPECT_THAT([] { maven_path("g:a:v:c:x@zip"); },
                FailsWith("Invalid Maven coordinate: g:a:v:c:x@zip"));
    const std::string long_field(200, 'v');
    // These have an acceptable number of fields, but one of them is empty, too long, or holds a
    // space, a slash, a backslash, a second @ or just dots. That gives the other message.
    for (const auto& coordinate :
         {std::string("g:a:v@"), std::string("g:a:.."), std::string("g:a:1 0"), std::string("g::1"),
          std::string("g:a:1@x@y"), "g:a:" + long_field, std::string("g/../x:a:1"),
          std::string("g:a:1:c\\d")}) {
        EXPECT_THAT([&] { maven_path(coordinate); }, FailsWith("Invalid version identifier"))
            << coordinate;
    }
}

TEST(LibraryKey, LeavesOutTheVersion) {
    // The third field is dropped and the fourth is kept together with its @ part, so g:a:1.0:c@zip
    // gives g:a:c@zip. A name that is missing or not text, or a library that is not an object,
    // gives the bare separators instead of an error.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":"org.ow2.asm:asm:9.6"})", "org.ow2.asm:asm:"},
        {R"({"name":"g:a"})", "g:a:"},
        {R"({"name":"g:a:1:natives-linux"})", "g:a:natives-linux"},
        {R"({"name":"g:a:1.0:c@zip"})", "g:a:c@zip"},
        {R"({"name":7})", "::"},
        {R"({})", "::"},
        {R"(["g:a:1"])", "::"},
    };
    for (const auto& [library, key] : cases) {
        EXPECT_EQ(library_key(json::parse_value(library)), key) << library;
    }
}

TEST(Manifest, ReadsPublishedEntriesAndWritesTheFrontEndForm) {
    // The input names the field type and the output names it kind. Members the struct does not
    // hold, here time and complianceLevel, are accepted and then dropped.
    const auto manifest = json::parse<Manifest>(
        R"({"latest":{"release":"1.21"},"versions":[{"id":"1.21","type":"release","url":"u",)"
        R"("time":"t","sha1":"ab","complianceLevel":1}]})");
    ASSERT_EQ(manifest.versions.size(), 1u);
    EXPECT_EQ(json::write(manifest.versions),
              R"([{"id":"1.21","url":"u","sha1":"ab","kind":"release"}])");
}

TEST(Manifest, RefusesIncompleteDocuments) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"versions":[]})", "missing field `latest`"},
        {R"({"latest":{},"versions":[{"id":"a","url":"u","sha1":"s"}]})", "missing field `type`"},
        {R"({"latest":{},"latest":{},"versions":[]})", "duplicate field `latest`"},
        {R"({"latest":{},"versions":[{"id":"a","id":"b","url":"u","sha1":"s","type":"t"}]})",
         "duplicate field `id`"},
        {"not json", ""},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { json::parse<Manifest>(text); }, FailsWith(message)) << text;
    }
}

/// Whether an instance can be made for the game version.
bool accepted(const std::string& game_version) {
    model::Instance instance("Test", "/games/test");
    instance.game_version = game_version;
    // Only orvane::Error counts as a refusal; an exception of another type leaves this function
    // and fails the calling test.
    try {
        instance.validate();
        return true;
    } catch (const orvane::Error&) {
        return false;
    }
}

TEST(Manifest, OffersOnlyTheVersionsThatAnInstanceCanBeMadeFor) {
    const std::vector<std::string> refused = {
        "1.14.2 Pre-Release 4", "1.14.2 Pre-Release 3", "1.14.2 Pre-Release 2",
        "1.14.2 Pre-Release 1", "1.14.1 Pre-Release 2", "1.14.1 Pre-Release 1",
        "1.14 Pre-Release 5",   "1.14 Pre-Release 4",   "1.14 Pre-Release 3",
        "1.14 Pre-Release 2",   "1.14 Pre-Release 1",   "3D Shareware v1.34"};
    Manifest manifest;
    for (const auto* id : {"1.14.2", "1.14.1", "1.14", "19w14b", "rd-132211"})
        manifest.versions.push_back({.id = id, .url = "u", .sha1 = "s", .kind = "release"});
    // The list already holds five entries, so an offset of 0 to 4 is valid from the first
    // insertion on. The twelve refused ids end up in mixed order ahead of 1.14.2, and the filter
    // must drop them without disturbing the order of the rest.
    for (std::size_t i = 0; i < refused.size(); ++i)
        manifest.versions.insert(manifest.versions.begin() + static_cast<std::ptrdiff_t>(i % 5),
                                 {.id = refused[i], .url = "u", .sha1 = "s", .kind = "snapshot"});
    std::vector<std::string> offered;
    for (const auto& entry : installable_versions(manifest)) offered.push_back(entry.id);
    EXPECT_THAT(offered, ElementsAre("1.14.2", "1.14.1", "1.14", "19w14b", "rd-132211"));
    // Checking both directions keeps the filter and the instance validation in step: loosening or
    // tightening one of them alone fails here.
    for (const auto& id : offered) EXPECT_TRUE(accepted(id)) << id;
    for (const auto& id : refused) EXPECT_FALSE(accepted(id)) << id;
}

TEST(Platform, HostIsLinuxWithAnEmptyVersion) {
    EXPECT_EQ(json::write(Platform::host()), R"({"os":"linux","arch":"x86_64","version":""})");
    // An empty version is written out and must be present when read; leaving the member out is an
    // error, not a default.
    EXPECT_THAT([] { json::parse<Platform>(R"({"os":"linux","arch":"x86_64"})"); },
                FailsWith("missing field `version`"));
}

TEST(Manifest, ReadsTheRealManifest) {
    REQUIRE_SAMPLES(samples);
    const auto manifest =
        json::parse<Manifest>(read_file(samples / "mojang" / "version_manifest_v2.json"));
    // The numbers and ids belong to this sample and change with it. 907 entries less 895 offered
    // leaves 12, the same number as the refused ids listed in the test above.
    EXPECT_EQ(manifest.versions.size(), 907u);
    EXPECT_EQ(manifest.versions.front().id, "26.3-snapshot-9");
    EXPECT_EQ(manifest.versions.front().kind, "snapshot");
    EXPECT_EQ(manifest.versions.back().id, "rd-132211");
    const auto offered = installable_versions(manifest);
    EXPECT_EQ(offered.size(), 895u);
    for (const auto& entry : offered) EXPECT_TRUE(accepted(entry.id)) << entry.id;
}

} // namespace
} // namespace orvane_core::metadata

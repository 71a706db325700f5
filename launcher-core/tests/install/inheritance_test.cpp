/*
 * Parses a base profile and a loader profile from JSON text, merges them with inherit and compares
 * the outcome. Libraries are flattened into one string of names so that their order is tested
 * along with their presence. Other members are compared as written JSON, where member order counts
 * too.
 */
#include "install/inheritance.hpp"
#include "tests/testing/matchers.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace orvane_core::metadata {
namespace {

using orvane::testing::FailsWith;
namespace json = orvane::json;

json::Value merged(const char* base, const char* loader) {
    return inherit(json::parse_value(base), json::parse_value(loader));
}

// A library without a name shows as "-", which keeps its place in the list visible.
std::string names(const json::Value& profile) {
    std::string out;
    for (const auto& library : profile.at("libraries").as_array()) {
        if (!out.empty()) out += ' ';
        out += library.as_object().contains("name") ? library.at("name").as_string().c_str() : "-";
    }
    return out;
}

TEST(Inherit, LoaderLibrariesComeFirstAndReplaceTheirKey) {
    // A library's key leaves out the version but keeps the classifier: g:a:2 replaces g:a:1, while
    // g:a:2:natives-linux stands beside it. Duplicates within the loader collapse to the last one,
    // but duplicates in the base stay. In the last case the loader's {} has no key and displaces
    // the base entries whose name is absent or not a string.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {R"([{"name":"g:a:1"},{"name":"g:b:1"}])", R"([{"name":"g:c:1"},{"name":"g:a:2"}])",
         "g:a:2 g:c:1 g:b:1"},
        {R"([{"name":"g:a:1"}])", R"([{"name":"g:a:2:natives-linux"}])",
         "g:a:2:natives-linux g:a:1"},
        {R"([{"name":"g:a:1:natives-linux"}])", R"([{"name":"g:a:2"}])",
         "g:a:2 g:a:1:natives-linux"},
        {"[]", R"([{"name":"g:a:1"},{"name":"g:a:2"}])", "g:a:2"},
        {R"([{"name":"g:a:1"},{"name":"g:a:2"}])", R"([{"name":"g:b:1"}])", "g:b:1 g:a:1 g:a:2"},
        {R"([{"url":"x"},{"name":"g:a:1"},{"name":5}])", R"([{}])", "- g:a:1"},
    };
    for (const auto& [base, loader, expected] : cases) {
        const auto profile = merged(fmt::format(R"({{"libraries":{}}})", base).c_str(),
                                    fmt::format(R"({{"libraries":{}}})", loader).c_str());
        EXPECT_EQ(names(profile), expected) << base << " + " << loader;
    }
    // Loader libraries come out in reverse, even when the base has no list: a, b becomes b, a.
    EXPECT_EQ(names(merged("{}", R"({"libraries":[{"name":"g:a:1"},{"name":"g:b:1"}]})")),
              "g:b:1 g:a:1");
}

TEST(Inherit, AppendsArgumentListsAndReplacesOtherMembers) {
    const auto profile = merged(
        R"({"id":"1.21","inheritsFrom":"x","mainClass":"Main","arguments":{"jvm":["-a"],"game":["--g"],"x":1},"type":"release"})",
        R"({"id":"loader","inheritsFrom":"1.21","mainClass":"Loader","arguments":{"game":["--g","--l"],"other":[1]},"type":null})");
    // The game lists are joined without removing duplicates, so --g appears twice. The loader's
    // "other" list is dropped, its null type replaces "release", and inheritsFrom stays the base's
    // "x".
    EXPECT_EQ(json::write_value(profile),
              R"({"id":"loader","inheritsFrom":"x","mainClass":"Loader","arguments":{"jvm":["-a"],)"
              R"("game":["--g","--g","--l"],"x":1},"type":null})");
}

TEST(Inherit, GivesALegacyBaseBothArgumentLists) {
    for (const auto* base :
         {R"({"minecraftArguments":"--a"})", R"({"arguments":null})", R"({"arguments":"text"})"}) {
        // The loader brings only jvm, yet game must appear as an empty list.
        const auto profile = merged(base, R"({"arguments":{"jvm":["-j"]}})");
        EXPECT_EQ(json::write_value(profile.at("arguments")), R"({"jvm":["-j"],"game":[]})")
            << base;
    }
    EXPECT_FALSE(merged(R"({"id":"a"})", R"({"id":"b"})").as_object().contains("arguments"));
    // The loader's inheritsFrom is not copied even when the base has none.
    EXPECT_FALSE(merged("{}", R"({"inheritsFrom":"1.21"})").as_object().contains("inheritsFrom"));
}

TEST(Inherit, RefusesProfilesOfTheWrongShape) {
    // Both profiles are wrong here, and the base is the one reported.
    EXPECT_THAT([] { merged("[]", "3"); }, FailsWith("Invalid base profile"));
    EXPECT_THAT([] { merged("{}", "[]"); }, FailsWith("Invalid loader profile"));
    EXPECT_THAT([] { merged(R"({"libraries":[]})", R"({"libraries":{}})"); },
                FailsWith("Invalid libraries"));
}

} // namespace
} // namespace orvane_core::metadata

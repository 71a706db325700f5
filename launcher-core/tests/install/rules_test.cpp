/*
 * Checks how launch rules are judged for a platform and its features, how argument lists are built
 * from them, and how ${name} placeholders are filled. Rule cases go through applies, which parses
 * JSON text and passes the list on; argument cases exercise rules and placeholders together; the
 * last tests call expand on its own. Most cases are tables of input and expected result, and the
 * loops over them print the input when one fails.
 */
#include "install/rules.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::metadata {
namespace {

using orvane::testing::FailsWith;
using testing::ElementsAre;
namespace json = orvane::json;

const Platform linux_host{"linux", "x86_64", ""};

bool applies(const char* rules, const Features& features = {},
             const Platform& platform = linux_host) {
    // The pointer passed on is to a parsed value, so the text null arrives as a JSON null and not
    // as a missing list.
    const auto value = json::parse_value(rules);
    return allowed_with_features(&value, platform, features);
}

// The answer is that of the last rule that matches, and false when none does. An allow followed by
// a disallow for linux gives false; the same two rules in the other order give true.
TEST(Rules, LastMatchingRuleDecides) {
    // The arch is a pattern searched for within the name: x86 is found in x86_64, while ^x86$ is
    // not. A name, os or features member of the wrong type sets no condition, so the rule still
    // matches. An action that is missing or spelled Allow does not allow.
    const std::pair<const char*, bool> cases[] = {
        {"[]", false},
        {R"([{"action":"allow"},{"action":"disallow","os":{"name":"linux"}}])", false},
        {R"([{"action":"disallow","os":{"name":"linux"}},{"action":"allow"}])", true},
        {R"([{"action":"allow","os":{"name":"windows"}}])", false},
        {R"([{"action":"allow","os":{"name":"osx"}}])", false},
        {R"([{"action":"allow","os":{"arch":"x86"}}])", true},
        {R"([{"action":"allow","os":{"arch":"^x86$"}}])", false},
        {R"([{"action":"allow","os":{"version":"."}}])", false},
        {R"([{"action":"allow","os":{"name":7}}])", true},
        {R"([{"action":"allow","os":"linux"}])", true},
        {R"([{"os":{"name":"linux"}}])", false},
        {R"([{"action":"allow"},{"action":"Allow"}])", false},
        {R"([{"action":"allow","features":{"is_quick_play_singleplayer":true}}])", false},
        {R"([{"action":"allow","features":{"is_demo_user":false}}])", true},
        {R"([{"action":"allow","features":"x"}])", true},
    };
    for (const auto& [rules, expected] : cases) EXPECT_EQ(applies(rules), expected) << rules;
}

TEST(Rules, FeaturesMustBeBooleansThatMatchTheLaunch) {
    const Features single{{"is_quick_play_singleplayer", true}};
    EXPECT_TRUE(
        applies(R"([{"action":"allow","features":{"is_quick_play_singleplayer":true}}])", single));
    EXPECT_FALSE(applies(R"([{"action":"allow","features":{"is_quick_play_singleplayer":"true"}}])",
                         single));
    // All the features a rule names must match. The launch sets no feature called other, so one
    // match out of two is not enough.
    EXPECT_FALSE(applies(
        R"([{"action":"allow","features":{"is_quick_play_singleplayer":true,"other":true}}])",
        single));
}

TEST(Rules, TheRuntimesOwnVersionIsMatched) {
    const Platform reported{"linux", "x86_64", "6.1.0-18-amd64"};
    // The JSON escape turns the two backslashes into one, so the pattern is ^6\. and needs a real
    // dot after the 6.
    EXPECT_TRUE(
        applies(R"([{"action":"allow","os":{"name":"linux","version":"^6\\."}}])", {}, reported));
    EXPECT_FALSE(
        applies(R"([{"action":"allow","os":{"name":"linux","version":"^5\\."}}])", {}, reported));
}

TEST(Rules, RefusesRuleListsOfTheWrongShapeAndBadPatterns) {
    // A null pointer means that there are no rules, which allows; a JSON null is a list of the
    // wrong shape and is refused.
    EXPECT_TRUE(allowed(nullptr, linux_host));
    for (const auto* rules : {"null", "{}", R"("allow")", "3"}) {
        EXPECT_THAT([&] { applies(rules); }, FailsWith("Rules must be an array")) << rules;
    }
    // The pattern is compiled even though the name test already failed.
    EXPECT_THAT([] { applies(R"([{"action":"allow","os":{"name":"windows","arch":"("}}])"); },
                FailsWith("missing )"));
}

TEST(Arguments, ExpandsPlainAndApplyingElementsInOrder) {
    // An array value is spliced in at its place, and an element without rules applies. The value 5
    // causes no error because its rules fail first, so values are checked only for elements that
    // apply.
    const auto list = json::parse_value(R"([
        "--a", "${x}",
        {"rules":[{"action":"allow","os":{"name":"linux"}}],"value":["--b","${x}"]},
        {"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"-XstartOnFirstThread"},
        {"rules":[{"action":"disallow"}],"value":5},
        {"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],"value":"--w"},
        {"value":"--c"}
    ])");
    EXPECT_THAT(arguments(list, linux_host, {{"x", "1"}}),
                ElementsAre("--a", "1", "--b", "1", "--c"));
    EXPECT_THAT(
        arguments_with_features(list, linux_host, {{"x", "1"}}, {{"has_custom_resolution", true}}),
        ElementsAre("--a", "1", "--b", "1", "--w", "--c"));
}

// A single string is not taken as a list of one argument.
TEST(Arguments, ListsOtherThanArraysGiveNothing) {
    for (const auto* list : {"null", "{}", R"("--a")"}) {
        EXPECT_TRUE(arguments(json::parse_value(list), linux_host, {}).empty()) << list;
    }
}

TEST(Arguments, RefusesApplyingElementsOfTheWrongShape) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"rules":[{"action":"allow"}]}])", "Invalid argument value"},
        {R"([{"value":{}}])", "Invalid argument value"},
        {"[3]", "Invalid argument value"},
        {"[null]", "Invalid argument value"},
        {R"([{"value":["--a",1]}])", "Invalid argument"},
        {R"([{"rules":{},"value":"--a"}])", "Rules must be an array"},
        {R"(["${missing}"])", "Unsupported launch variable: missing"},
    };
    for (const auto& [list, message] : cases) {
        EXPECT_THAT([&] { arguments(json::parse_value(list), linux_host, {}); }, FailsWith(message))
            << list;
    }
}

TEST(Expand, ReplacesEachPlaceholderEverywhereInOrder) {
    // Placeholders are taken from the original text from left to right, and each is replaced
    // everywhere. In ${c}${b}, c turns into ${b} first and both are then filled, giving xx. In
    // ${b}${c}, b is already done when c brings in a new ${b}, which stays.
    const Variables variables{{"a", "1"}, {"b", "x"}, {" a ", "spaced"}, {"c", "${b}"}};
    const std::pair<const char*, const char*> cases[] = {
        {"${a} and ${a}", "1 and 1"}, {"${c}${b}", "xx"},  {"${b}${c}", "x${b}"},
        {"$a ${} ${a", "$a ${} ${a"}, {"${}${a}", "${}1"}, {"${ a }", "spaced"},
        {"-Dx=${a}/${b}", "-Dx=1/x"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(expand(text, variables), expected) << text;
}

TEST(Expand, RefusesUnknownNames) {
    EXPECT_THAT(
        [] {
            expand("${a}${nope}", {{"a", "1"}});
        },
        FailsWith("Unsupported launch variable: nope"));
    // A name runs from the first ${ to the next closing brace, so the name here is ${a, not a.
    EXPECT_THAT(
        [] {
            expand("${${a}", {{"a", "1"}});
        },
        FailsWith("Unsupported launch variable: ${a"));
}

} // namespace
} // namespace orvane_core::metadata

#include "support/json.hpp"
#include "support/uuid.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane::json {
namespace {

using orvane::testing::FailsWith;
using namespace std::string_view_literals;

enum class Kind { mod, resourcepack, default_ };
BOOST_DESCRIBE_ENUM(Kind, mod, resourcepack, default_)

struct Entry {
    std::string path;
    bool kept = false;
    std::optional<std::uint32_t> size;
    Kind kind = Kind::mod;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (path, kept, size, kind))

struct Settings {
    std::uint64_t max_memory = 4096;
    std::vector<Entry> entries;
    std::map<std::string, std::string> hashes;
};
BOOST_DESCRIBE_STRUCT(Settings, (), (max_memory, entries, hashes))

struct Strict {
    std::string name;
};
BOOST_DESCRIBE_STRUCT(Strict, (), (name))

struct Hit {
    std::string id;
    std::vector<std::string> links;
    std::optional<std::string> icon;
};
BOOST_DESCRIBE_STRUCT(Hit, (), (id, links, icon))

struct Vanilla {};
BOOST_DESCRIBE_STRUCT(Vanilla, (), ())
struct Fabric {
    std::string version;
};
BOOST_DESCRIBE_STRUCT(Fabric, (), (version))
using Loader = std::variant<Vanilla, Fabric>;

} // namespace

template <>
struct Rules<Entry> : RecordRules {
    static constexpr std::array defaulted{"kept"sv, "kind"sv};
};
template <>
struct Rules<Settings> : RecordRules {
    static constexpr Keys keys = Keys::camel_case;
    static constexpr bool all_defaulted = true;
};
template <>
struct Rules<Strict> : RecordRules {
    static constexpr bool deny_unknown = true;
};
template <>
struct Rules<Hit> : RecordRules {
    static constexpr std::array defaulted{"links"sv};
    static constexpr std::array omitted_when_empty{"links"sv};
};
template <>
struct Rules<Vanilla> : Tagged<"vanilla"> {};
template <>
struct Rules<Fabric> : Tagged<"fabric"> {};
template <>
struct Rules<Loader> : TaggedBy<"kind"> {};

namespace {

TEST(Json, RecordsRoundTripInDeclarationOrder) {
    Settings settings;
    settings.entries.push_back({"mods/a.jar", true, 12, Kind::default_});
    settings.hashes = {{"sha1", "ab"}};
    const auto text = write(settings);
    EXPECT_EQ(text, R"({"maxMemory":4096,"entries":[{"path":"mods/a.jar","kept":true,"size":12,)"
                    R"("kind":"default"}],"hashes":{"sha1":"ab"}})");
    const auto back = parse<Settings>(text);
    EXPECT_EQ(back.entries.at(0).kind, Kind::default_);
    EXPECT_EQ(back.entries.at(0).size, 12u);
    EXPECT_EQ(pretty(Strict{"x"}), "{\n  \"name\": \"x\"\n}");
}

TEST(Json, DefaultsAndOptionalsFollowTheRecordsRules) {
    const auto entry = parse<Entry>(R"({"path":"p","size":null,"extra":1})");
    EXPECT_FALSE(entry.kept);
    EXPECT_FALSE(entry.size);
    EXPECT_EQ(parse<Settings>("{}").max_memory, 4096u);
}

TEST(Json, RefusesWhatTheRecordDoesNotAllow) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"kept":true})", "missing field `path`"},
        {R"({"path":"a","path":"b"})", "duplicate field `path`"},
        {R"({"path":"a","size":-1})", "invalid value: integer `-1`"},
        {R"({"path":"a","size":4294967296})", "invalid value: integer `4294967296`"},
        {R"({"path":"a","size":1.5})", "invalid type: floating point `1.5`"},
        {R"({"path":null})", "invalid type: null, expected a string at path"},
        {R"({"path":"a","kind":"shader"})", "unknown variant `shader`"},
        {R"(["a",true,1,"mod","x"])", "invalid length 5, expected struct Entry with 4 elements"},
        {R"("a")", "expected struct Entry"},
        {R"({"path":"a"} x)", "at line 1 column 14"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { parse<Entry>(text); }, FailsWith(std::string(message))) << text;
    }
    EXPECT_THAT([] { parse<Strict>(R"({"name":"a","other":1})"); },
                FailsWith("unknown field `other`, expected `name`"));
    EXPECT_THAT([] { parse<Settings>(R"({"entries":[{"path":"a"},{"kept":true}]})"); },
                FailsWith("missing field `path` at entries[1]"));
}

TEST(Json, NamesTheFirstFaultyMemberInTheObjectsOrderAndAnAbsentOneOnlyAfterThem) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"size":"big"})", "invalid type: string \"big\""},
        {R"({"kind":"shader","path":"a","size":-1})", "unknown variant `shader`"},
        {R"({"size":-1,"kind":"shader","path":"a"})", "invalid value: integer `-1`"},
        {R"({"kept":true,"size":2})", "missing field `path`"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { parse<Entry>(text); }, FailsWith(std::string(message))) << text;
    }
    EXPECT_THAT([] { parse<Strict>(R"({"name":5,"other":1})"); },
                FailsWith("invalid type: integer `5`"));
    EXPECT_THAT([] { parse<Strict>(R"({"other":1,"name":5})"); },
                FailsWith("unknown field `other`"));
}

TEST(Json, RecordsReadFromArraysInFieldOrder) {
    const auto entry = parse<Entry>(R"(["a",true,7,"resourcepack"])");
    EXPECT_EQ(entry.path, "a");
    EXPECT_EQ(entry.kind, Kind::resourcepack);
}

TEST(Json, PositionalRecordsMayEndOnlyBeforeDefaultedMembers) {
    EXPECT_EQ(parse<Entry>(R"(["a",true,null])").kind, Kind::mod);
    EXPECT_THAT([] { parse<Entry>(R"(["a"])"); },
                FailsWith("invalid length 1, expected struct Entry with 4 elements"));
}

TEST(Json, ListsNamedToBeLeftOutWhenEmptyAreNotWritten) {
    EXPECT_EQ(write(Hit{"a", {}, std::nullopt}), R"({"id":"a","icon":null})");
    EXPECT_EQ(write(Hit{"a", {"l"}, std::nullopt}), R"({"id":"a","links":["l"],"icon":null})");
    EXPECT_TRUE(parse<Hit>(R"({"id":"a"})").links.empty());
}

TEST(Json, MapsKeepTheLastOfARepeatedKey) {
    const auto settings = parse<Settings>(R"({"hashes":{"a":"1","a":"2"}})");
    EXPECT_EQ(settings.hashes.at("a"), "2");
    EXPECT_EQ(settings.hashes.size(), 1u);
}

// The reader marks the keys an object repeats under a member whose name starts with a NUL, so
// such a key from outside could pass for a repeat or hide a map entry.
TEST(Json, RefusesAKeyThatStartsWithANul) {
    for (const auto* text : {
             R"({"entries":[{"path":"a","\u0000duplicates":["path"]}]})",
             R"({"hashes":{"\u0000duplicates":"1","a":"2"}})",
             R"({"\u0000":1})",
         }) {
        EXPECT_THAT([&] { parse<Settings>(text); },
                    FailsWith("object key starts with a NUL character at line 1 column"))
            << text;
    }
    EXPECT_EQ(parse<Settings>(R"({"hashes":{"a\u0000":"1"}})").hashes.count(std::string("a\0", 2)),
              1u);
}

TEST(Json, TaggedVariantsCarryTheirTag) {
    EXPECT_EQ(write(Loader{Fabric{"0.16"}}), R"({"kind":"fabric","version":"0.16"})");
    EXPECT_TRUE(std::holds_alternative<Vanilla>(parse<Loader>(R"({"kind":"vanilla"})")));
    EXPECT_THAT([] { parse<Loader>(R"({"kind":"forge"})"); },
                FailsWith("unknown variant `forge`, expected `vanilla` or `fabric`"));
}

TEST(Json, TaggedVariantsReadFromArraysOfTagAndValues) {
    EXPECT_EQ(std::get<Fabric>(parse<Loader>(R"(["fabric","0.16"])")).version, "0.16");
    EXPECT_TRUE(std::holds_alternative<Vanilla>(parse<Loader>(R"(["vanilla"])")));
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(["fabric"])", "invalid length 0, expected struct Fabric with 1 element"},
        {R"([1,"0.16"])", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"([])", "invalid type: sequence, expected internally tagged enum"},
        {R"("fabric")", "invalid type: string \"fabric\", expected internally tagged enum"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { parse<Loader>(text); }, FailsWith(std::string(message))) << text;
    }
}

TEST(Json, WritesNumbersAndTextAsTheyRead) {
    EXPECT_EQ(write_value(parse_value(R"([0.5,1.0,-3,"a\u0001\"é"])")),
              R"([0.5,1.0,-3,"a\u0001\"é"])");
    EXPECT_EQ(write_value(parse_value(R"({"a":1,"a":2})")), R"({"a":2})");
    std::string deep(200, '[');
    EXPECT_THAT([&] { parse_value(deep); }, FailsWith("too deep"));
}

TEST(Json, EscapesEveryByteThatNeedsItWhereverItFalls) {
    // Text is scanned a word at a time: each byte to escape is tried at every place in and
    // around a word, beside bytes that stay as they are.
    const struct {
        char byte;
        std::string_view escaped;
    } cases[] = {{'"', R"(\")"},        {'\\', R"(\\)"},  {'\n', R"(\n)"}, {'\x01', R"(\u0001)"},
                 {'\x1f', R"(\u001f)"}, {'\x7f', "\x7f"}, {' ', " "},      {'\xc3', "\xc3"}};
    for (const auto& [byte, escaped] : cases) {
        for (std::size_t at = 0; at < 18; ++at) {
            std::string text(19, 'a');
            text[at] = byte;
            const auto expected =
                '"' + text.substr(0, at) + std::string(escaped) + text.substr(at + 1) + '"';
            EXPECT_EQ(write(text), expected) << int(byte) << " at " << at;
        }
    }
}

TEST(Json, UuidsAndPaths) {
    for (const auto* text :
         {R"("0F8FAD5B-D9CB-469F-A165-70867728950E")", R"("0f8fad5bd9cb469fa16570867728950e")",
          R"("{0f8fad5b-d9cb-469f-a165-70867728950E}")",
          R"("urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e")"}) {
        EXPECT_EQ(write(parse<Uuid>(text)), R"("0f8fad5b-d9cb-469f-a165-70867728950e")") << text;
    }
    for (const auto* text : {R"("0f8fad5b")", R"("{0f8fad5bd9cb469fa16570867728950e}")",
                             R"("URN:UUID:0f8fad5b-d9cb-469f-a165-70867728950e")",
                             R"("0f8fad5b-d9cb-469f-a165-7086772895")"}) {
        EXPECT_THAT([&] { parse<Uuid>(text); }, FailsWith("expected a UUID")) << text;
    }
    EXPECT_THAT([] { parse<Uuid>("7"); }, FailsWith("expected a formatted UUID string"));
    EXPECT_THAT([] { write(std::filesystem::path("bad\xff")); },
                FailsWith("path contains invalid UTF-8 characters"));
}

} // namespace
} // namespace orvane::json

/*
 * Pins the JSON form of the social records from both sides: texts are parsed into records, records
 * are written back, and broken texts must fail with a given message. Most snapshot texts come from
 * one helper that pastes friends and extra keys into a fixed frame, so a case shows just what it
 * changes. Key order and the wording of errors are compared too, so renaming or reordering a
 * described member breaks tests here.
 */
#include "backend-protocol/records.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_backend_protocol {
namespace {

using orvane::json::parse;
using orvane::json::write;
using orvane::testing::FailsWith;

constexpr auto id = "0f8fad5b-d9cb-469f-a165-70867728950e";

// `friends` lands inside the array brackets and `extra` after the last key, so a non-empty `extra`
// has to begin with a comma. With `,"online":4` the text holds `online` twice, which the duplicate
// case relies on. `availability` is absent unless `extra` brings it.
std::string snapshot_with(std::string_view friends, std::string_view extra = "") {
    return std::string(R"({"privacy":{"visible":true,"requests":false},"friends":[)") +
           std::string(friends) + R"(],"incoming":[],"outgoing":[],"blocked":[],"online":3)" +
           std::string(extra) + "}";
}

TEST(BackendRecords, SnapshotReadsTheServiceAndWritesTheFrontEndForm) {
    // The same UUID comes once bare in upper case and once in braces, so the output below shows
    // both brought to the hyphenated lower-case text. The unknown `x` and `extra` are dropped.
    const auto text = snapshot_with(
        R"({"id":"0F8FAD5BD9CB469FA16570867728950E","name":"Alex","online":true,"playing":null,"x":1},)"
        R"({"name":"Sam","id":"{0f8fad5b-d9cb-469f-a165-70867728950e}","online":false,"busy":true,)"
        R"("playing":{"modpack":{"name":"Pack","icon_url":null}},"playing_seconds":61})",
        R"(,"extra":[1])");
    const auto snapshot = parse<Snapshot>(text);
    ASSERT_EQ(snapshot.friends.size(), 2u);
    EXPECT_FALSE(snapshot.friends[0].busy);
    EXPECT_FALSE(snapshot.availability);
    // An empty optional is written in two ways here: `availability` as null, but the first
    // friend's `playing` not at all, since the rules of `ContactState` set `omit_empty`. The
    // absent `busy` comes out as false.
    EXPECT_EQ(
        write(snapshot),
        std::string(R"({"privacy":{"visible":true,"requests":false},"availability":null,)") +
            R"("friends":[{"id":")" + id + R"(","name":"Alex","online":true,"busy":false},)" +
            R"({"id":")" + id + R"(","name":"Sam","online":false,"busy":true,)" +
            R"("playing":{"modpack":{"name":"Pack","icon_url":null}},"playing_seconds":61}],)" +
            R"("incoming":[],"outgoing":[],"blocked":[],"online":3})");
    // Reading the output back proves that a left-out `playing` and a null `availability` both
    // return as empty.
    EXPECT_EQ(parse<Snapshot>(write(snapshot)), snapshot);
}

TEST(BackendRecords, ReadersAcceptThePositionalFormExceptForContactsAndActions) {
    EXPECT_EQ(parse<Player>(std::string(R"([")") + id + R"(","Alex"])").name, "Alex");
    EXPECT_EQ(parse<Grant>(std::string(R"([")") + id + R"(","t"])").token, "t");
    // Seven values stand for the members in declaration order, so inserting a member in `Snapshot`
    // shifts this form. A negative count is read as it is.
    const auto snapshot = parse<Snapshot>(R"([[true,true],"busy",[],[],[],[],-4])");
    EXPECT_EQ(snapshot.availability, Availability::busy);
    EXPECT_EQ(snapshot.online, -4);
    EXPECT_EQ(parse<Playing>(R"([["Pack","https://x/i.png"]])").modpack->icon_url,
              "https://x/i.png");
    // `Contact` has its own codec, which refuses whatever is not an object before it looks at
    // members.
    EXPECT_THAT([] { parse<Contact>(R"(["0f8fad5b-d9cb-469f-a165-70867728950e","A",true])"); },
                FailsWith("invalid type: sequence, expected struct Contact"));
}

TEST(BackendRecords, AServiceAnswerThatBreaksARuleFailsAsAWhole) {
    // A default covers just an absent key: `"busy":null` still fails as a non-boolean. One bad
    // friend fails the whole snapshot, and an array must have its full length, 7 here, even where
    // the missing values come last.
    const std::pair<std::string, std::string_view> cases[] = {
        {snapshot_with(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"A"})"),
         "missing field `online`"},
        {snapshot_with(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"A",)"
                       R"("online":true,"busy":null})"),
         "invalid type: null, expected a boolean"},
        {snapshot_with(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"A","online":true,)"
                       R"("playing":{"modpack":{"name":"P","url":"u"}}})"),
         "unknown field `url`, expected `name` or `icon_url`"},
        {snapshot_with(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"A","online":true,)"
                       R"("playing":{"modpack":null,"world":"w"}})"),
         "unknown field `world`, expected `modpack`"},
        {snapshot_with(R"({"id":7,"name":"A","online":true})"),
         "invalid type: integer `7`, expected a formatted UUID string"},
        {snapshot_with(R"({"id":"not-a-uuid","name":"A","online":true})"), "expected a UUID"},
        {snapshot_with("", R"(,"online":4)"), "duplicate field `online`"},
        {R"({"privacy":{"visible":true,"requests":false},"friends":[],"incoming":[],)"
         R"("outgoing":[],"blocked":[],"online":1.5})",
         "invalid type: floating point `1.5`, expected a signed integer"},
        {snapshot_with("", R"(,"availability":"away")"),
         "unknown variant `away`, expected one of `online`, `busy`, `invisible`"},
        {R"([[true,true],null,[],[],[]])",
         "invalid length 5, expected struct Snapshot with 7 elements"},
        {R"("x")", "invalid type: string \"x\", expected struct Snapshot"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { parse<Snapshot>(text); }, FailsWith(std::string(message))) << text;
    }
    EXPECT_THAT([] { parse<Grant>(R"({"player":"0f8fad5b-d9cb-469f-a165-70867728950e"})"); },
                FailsWith("missing field `token`"));
    EXPECT_EQ(parse<Grant>(R"({"token":"t","player":"0f8fad5b-d9cb-469f-a165-70867728950e","x":1})")
                  .token,
              "t");
    EXPECT_THAT([] { parse<Player>(R"(["0f8fad5b-d9cb-469f-a165-70867728950e"])"); },
                FailsWith("invalid length 1, expected struct Player with 2 elements"));
    // An optional member may be absent from an object but not from an array: `[]` fails, while
    // `{}` reads as no modpack in the next test.
    EXPECT_THAT([] { parse<Playing>(R"([])"); },
                FailsWith("invalid length 0, expected struct Playing with 1 element"));
}

TEST(BackendRecords, OptionalMembersOfPresenceAndPlayingAreWrittenAsNull) {
    EXPECT_EQ(write(Presence{}), R"({"playing":null})");
    // The outer optional is filled and the inner one empty, so null moves one level down compared
    // with the line before.
    EXPECT_EQ(write(Presence{Playing{parse<Playing>("{}")}}), R"({"playing":{"modpack":null}})");
    EXPECT_EQ(write(Playing{PlayingPack{"Über \"Pack\"", {}}}),
              R"({"modpack":{"name":"Über \"Pack\"","icon_url":null}})");
}

TEST(BackendRecords, ActionsAreWrittenWithTheirTagFirst) {
    const auto player = *orvane::parse_uuid(id);
    const std::pair<Action, std::string> cases[] = {
        {action::Request{"Alex"}, R"({"type":"request","name":"Alex"})"},
        {action::Accept{player}, std::string(R"({"type":"accept","player":")") + id + "\"}"},
        {action::Unblock{player}, std::string(R"({"type":"unblock","player":")") + id + "\"}"},
        {action::Privacy{true, false}, R"({"type":"privacy","visible":true,"requests":false})"},
        {action::SetAvailability{Availability::invisible},
         R"({"type":"set_availability","status":"invisible"})"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(write(value), text);
        // `Accept` and `Unblock` have the same single member, so it is the tag that must select
        // the variant alternative for this comparison to hold.
        EXPECT_EQ(parse<Action>(text), value) << text;
    }
}

TEST(BackendRecords, ActionsFromTheFrontEndAreReadStrictly) {
    EXPECT_EQ(
        write(parse<Action>(R"({"player":"0F8FAD5BD9CB469FA16570867728950E","type":"block"})")),
        std::string(R"({"type":"block","player":")") + id + "\"}");
    EXPECT_EQ(parse<Action>(R"(["privacy",false,true])"), (Action{action::Privacy{false, true}}));
    EXPECT_EQ(parse<Action>(R"({"type":"set_availability","status":{"busy":null}})"),
              (Action{action::SetAvailability{Availability::busy}}));
    // The object form of an availability needs null as its value, so `{"busy":1}` is refused as a
    // map rather than as an unknown name. In `["request"]` the tag does not count towards the
    // length, hence 0 of 1. A repeated `type` fails instead of letting one of the two win.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"type":"accept"})", "missing field `player`"},
        {R"({"player":"0f8fad5b-d9cb-469f-a165-70867728950e"})", "missing field `type`"},
        {R"({"type":"poke"})",
         "unknown variant `poke`, expected one of `request`, `accept`, `decline`, `cancel`, "
         "`remove`, `block`, `unblock`, `privacy`, `set_availability`"},
        {R"({"type":"request","name":"A","player":"0f8fad5b-d9cb-469f-a165-70867728950e"})",
         "unknown field `player`, expected `name`"},
        {R"({"type":"privacy","visible":true,"requests":true,"x":0})",
         "unknown field `x`, expected `visible` or `requests`"},
        {R"({"type":"set_availability","status":"away"})",
         "unknown variant `away`, expected one of `online`, `busy`, `invisible`"},
        {R"({"type":"set_availability","status":{"busy":1}})",
         "invalid type: map, expected enum Availability"},
        {R"({"type":3})", "invalid type: integer `3`, expected variant identifier"},
        {R"({"type":"accept","type":"block"})", "duplicate field `type`"},
        {R"("accept")", "invalid type: string \"accept\", expected internally tagged enum Action"},
        {R"(["request"])",
         "invalid length 0, expected struct variant Action::Request with 1 element"},
        {R"({"type":"request","name":5})", "invalid type: integer `5`, expected a string"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { parse<Action>(text); }, FailsWith(std::string(message))) << text;
    }
}

} // namespace
} // namespace orvane_backend_protocol

/*
 * Checks how an instance record is read, written, created and validated, along with the rules for
 * names and version identifiers. The tests start from one stored text or one valid instance and
 * change a single detail, so the expected message points to the rule that was broken. Reading and
 * validating are separate steps: parsing refuses a wrong shape or type, while validate judges the
 * values. Names typed by a user go through a stricter check than names already stored.
 */
#include "model/instance.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::model {
namespace {

using orvane::testing::FailsWith;
namespace json = orvane::json;

// Several details are there to be changed by a round trip: the id in capitals, the loader's
// version before its kind, the Java overrides in text order, and an unknown key. The memory mode,
// icon, window and recommended memory are left out to show what reading puts in their place.
constexpr std::string_view stored_record = R"({
  "id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
  "name": "Survival",
  "game_version": "1.20.1",
  "loader": {"version": "0.16.10", "kind": "fabric"},
  "directory": "/games/survival",
  "java": {"mode": "auto"},
  "memory_min_mb": 1024,
  "memory_max_mb": 4096,
  "preset_jvm_args": ["-XX:+UseG1GC"],
  "user_jvm_args": [],
  "java_overrides": {"17": "/jdk17/bin/java", "8": "/jdk8/bin/java"},
  "unknown": true
})";

Instance valid_instance() {
    Instance instance("Survival", "/games/survival");
    instance.game_version = "1.20.1";
    return instance;
}

TEST(Instance, ReadsAStoredRecordAndWritesItBackInKeyOrder) {
    const auto instance = json::parse<Instance>(stored_record);
    // A record without a memory mode is read as custom, so its stored limits stay in force. A new
    // instance starts as auto instead.
    EXPECT_EQ(instance.memory_mode, MemoryMode::custom);
    EXPECT_EQ(instance.loader, Loader{Fabric{"0.16.10"}});
    EXPECT_FALSE(instance.window);
    // The id comes out in small letters and the unknown key is dropped. Optional values that are
    // not set are written as null. The overrides are ordered as numbers, 8 before 17, where text
    // order would put "17" first.
    EXPECT_EQ(json::write(instance),
              R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"Survival","icon_url":null,)"
              R"("game_version":"1.20.1","loader":{"kind":"fabric","version":"0.16.10"},)"
              R"("directory":"/games/survival","java":{"mode":"auto"},"memory_mode":"custom",)"
              R"("memory_min_mb":1024,"memory_max_mb":4096,"recommended_memory_mb":null,)"
              R"("preset_jvm_args":["-XX:+UseG1GC"],"user_jvm_args":[],"window":null,)"
              R"("java_overrides":{"8":"/jdk8/bin/java","17":"/jdk17/bin/java"}})");
}

TEST(Instance, WritesThePackOriginFirstAndOnlyWhenThereIsOne) {
    auto instance = valid_instance();
    instance.pack = PackOrigin{.name = "Pack", .provider = "modrinth"};
    // Only the width is given; the height of 720 and the window mode come from the defaults.
    instance.window = json::parse<WindowConfig>(R"({"width": 800})");
    const auto text = json::write(instance);
    // Unlike the icon or the window, a missing pack is left out entirely and not written as null.
    // Inside a pack, unset fields are written as null.
    EXPECT_THAT(text,
                ::testing::StartsWith(R"({"pack":{"project_id":null,"release_id":null,)"
                                      R"("name":"Pack","provider":"modrinth","version":null},)"));
    EXPECT_THAT(text,
                ::testing::HasSubstr(R"("window":{"width":800,"height":720,"fullscreen":false})"));
    EXPECT_EQ(json::parse<Instance>(text), instance);
}

TEST(Instance, ReadingRefusesWhatTheRecordDoesNotAllow) {
    // Replaces the first place where the text occurs. The text must match the stored record to the
    // letter, spaces included: if it is not found, replace throws std::out_of_range and the case
    // does not test what it names.
    const auto with = [](std::string_view from, std::string_view to) {
        auto text = std::string(stored_record);
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Variant names are matched with their case, so "Fabric" and "Auto" are unknown. The number
    // 4294967296 is 2 to the power of 32, one more than a 32-bit unsigned field can hold. Messages
    // for nested values end with the place, as in "at loader".
    const std::pair<std::string, std::string_view> cases[] = {
        {with(R"("preset_jvm_args": ["-XX:+UseG1GC"],)", ""), "missing field `preset_jvm_args`"},
        {with(R"("kind": "fabric")", R"("kind": "Fabric")"), "unknown variant `Fabric`"},
        {with(R"({"version": "0.16.10", "kind": "fabric"})", R"({"kind": "forge"})"),
         "missing field `version` at loader"},
        {with(R"({"mode": "auto"})", R"({"mode": "explicit"})"), "missing field `path` at java"},
        {with(R"("name": "Survival",)", R"("name": "A", "name": "B",)"), "duplicate field `name`"},
        {with(R"("memory_min_mb": 1024)", R"("memory_min_mb": 4294967296)"), "memory_min_mb"},
        {with(R"("17")", R"("x17")"), "java_overrides"},
        {with(R"("id": "0F8FAD5B-D9CB-469F-A165-70867728950E")", R"("id": "abc")"), "id"},
        {with(R"("unknown": true)", R"("memory_mode": "Auto")"), "unknown variant `Auto`"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { json::parse<Instance>(text); }, FailsWith(std::string(message))) << text;
    }
}

TEST(Instance, ANewInstanceHasTheDefaultsAndIsItsOwnCopy) {
    const Instance instance("New", "/games/new");
    EXPECT_EQ(instance.game_version, "1.8.9");
    EXPECT_EQ(instance.memory_mode, MemoryMode::auto_);
    EXPECT_EQ(instance.memory_min_mb, 512u);
    EXPECT_EQ(instance.memory_max_mb, 2048u);
    EXPECT_TRUE(std::holds_alternative<Vanilla>(instance.loader));
    EXPECT_TRUE(std::holds_alternative<AutoJava>(instance.java));
    // Two instances made from the same name and folder still get different random ids, so an id
    // can serve as a key.
    EXPECT_NE(instance.id, Instance("New", "/games/new").id);
    EXPECT_EQ(instance.id.version(), orvane::Uuid::version_random_number_based);
}

TEST(Instance, ValidationNamesTheFirstBrokenRule) {
    const std::string two_byte(2, '\0');
    const auto edit = [](auto change) {
        auto instance = valid_instance();
        change(instance);
        return instance;
    };
    // Rules are checked in a fixed order and the first broken one is reported. A bad icon together
    // with an empty name reports the icon; an empty name together with a relative folder reports
    // the name. Changing the order in validate changes which message the user sees.
    const std::pair<Instance, std::string_view> refused[] = {
        {edit([](Instance& i) { i.icon_url = "http://cdn.modrinth.com/a.png"; }),
         "Invalid instance icon URL"},
        {edit([](Instance& i) { i.icon_url = "https://x.invalid/a.png", i.name = ""; }),
         "Invalid instance icon URL"},
        {edit([](Instance& i) { i.name = "   "; }), "Name must contain 1–120 characters"},
        {edit([](Instance& i) { i.name = "\u3000"; }), "Name must contain 1–120 characters"},
        {edit([](Instance& i) { i.name = std::string(121, 'a'); }), "Name must contain"},
        {edit([](Instance& i) {
             i.name = "";
             i.directory = "relative";
         }),
         "Name must contain"},
        {edit([](Instance& i) {
             // The name limit counts bytes of UTF-8. "Survival" is kept and 61 letters of two
             // bytes are added: 8 + 122 = 130 bytes, over the limit of 120, though these are just
             // 69 characters.
             for (int k = 0; k < 61; ++k) i.name += "é";
         }),
         "Name must contain"},
        {edit([](Instance& i) { i.game_version = "1.20 1"; }), "Invalid version identifier"},
        {edit([](Instance& i) { i.loader = Forge{".."}; }), "Invalid version identifier"},
        {edit([](Instance& i) { i.directory = "games/x"; }), "Game directory must be absolute"},
        {edit([](Instance& i) { i.memory_min_mb = 255; }),
         "Memory must satisfy 256 ≤ minimum ≤ maximum ≤ 262144 MiB"},
        {edit([](Instance& i) { i.memory_min_mb = 1024, i.memory_max_mb = 512; }), "Memory must"},
        {edit([](Instance& i) { i.memory_max_mb = 262145; }), "Memory must"},
        {edit([](Instance& i) {
             // The width is one below the minimum, and asking for full screen does not excuse it.
             i.window = WindowConfig{319, 240, true};
         }),
         "Window size must be between 320 × 240 and 16384 × 16384"},
        {edit([](Instance& i) {
             i.window = WindowConfig{320, 239};
         }),
         "Window size"},
        {edit([](Instance& i) {
             i.window = WindowConfig{16385, 720};
         }),
         "Window size"},
        {edit([](Instance& i) { i.user_jvm_args = {"-Xmx4G"}; }),
         "Launcher-managed JVM option is not allowed: -Xmx4G"},
    };
    for (const auto& [instance, message] : refused) {
        EXPECT_THAT([&] { instance.validate(); }, FailsWith(std::string(message))) << instance.name;
    }
    // Most of these sit exactly on a limit, where the refused cases above are one step beyond it:
    // 120 bytes, 256 and 262144 MiB, 320 × 240 and 16384 × 16384. Equal minimum and maximum memory
    // is allowed, spaces around a name are too, and an icon address may spell out port 443.
    const Instance accepted[] = {
        edit([](Instance& i) { i.name = " a "; }),
        edit([](Instance& i) { i.name = std::string(120, 'a'); }),
        edit([](Instance& i) {
            // The name has to be emptied first: 60 letters of two bytes make exactly 120 bytes,
            // and "Survival" in front would bring it to 128.
            i.name.clear();
            for (int k = 0; k < 60; ++k) i.name += "é";
        }),
        edit([](Instance& i) { i.memory_min_mb = 256, i.memory_max_mb = 256; }),
        edit([](Instance& i) { i.memory_max_mb = 262144; }),
        edit([](Instance& i) {
            i.window = WindowConfig{320, 240};
        }),
        edit([](Instance& i) {
            i.window = WindowConfig{16384, 16384};
        }),
        edit([](Instance& i) { i.icon_url = "https://cdn.modrinth.com:443/data/icon.png"; }),
        edit([](Instance& i) { i.loader = NeoForge{"21.1.1"}; }),
    };
    for (const auto& instance : accepted) EXPECT_NO_THROW(instance.validate()) << instance.name;
}

TEST(GivenName, RefusesAControlCharacterThatAStoredNameMayHold) {
    // The name with a zero byte is given its length, because a string built from the bare literal
    // would end at that byte. U+0085 and U+009F belong to the C1 control characters, which take
    // two bytes each in UTF-8.
    const std::string control_names[] = {"a\nb",           std::string("a\0b", 3), "tab\there",
                                         "next\u0085line", "last\u009fof C1",      "del\x7f"};
    for (const auto& name : control_names) {
        EXPECT_THAT([&] { check_given_name(name); },
                    FailsWith("Name must not contain control characters"))
            << name;
        auto stored = valid_instance();
        stored.name = name;
        // The same names pass validate, so a record that already holds one stays usable; the
        // stricter rule applies just where a name is entered.
        EXPECT_NO_THROW(stored.validate()) << name;
    }
    // The rules on blank and overlong names hold here as well, with the same message.
    for (const auto& name : {std::string("   "), std::string(121, 'a')}) {
        EXPECT_THAT([&] { check_given_name(name); }, FailsWith("Name must contain")) << name;
    }
    // U+00A0 comes right after the last C1 control and is allowed. "Ü" is stored as the bytes C3
    // 9C, and 9C on its own would look like a control character, so the check has to decode the
    // text and not go byte by byte.
    for (const auto* name : {" a ", "no\u00a0break", "Über Pack"}) {
        EXPECT_NO_THROW(check_given_name(name)) << name;
    }
}

TEST(Identifier, AcceptsOnlyShortPlainVersionTexts) {
    // Three dots are accepted, while "." and ".." are refused below because they mean the current
    // and the parent folder in a path. Slashes, colons, spaces and letters outside ASCII are
    // refused as well. The longest text accepted has 199 characters; 200 is too long.
    for (const auto* text : {"1.20.1", "24w14a", "1.20.1-forge-47.2.0", "...", "a_b+c"})
        EXPECT_NO_THROW(identifier(text)) << text;
    EXPECT_NO_THROW(identifier(std::string(199, 'a')));
    for (const std::string& text :
         std::vector<std::string>{"", ".", "..", "a b", "a/b", "a:b", "é", std::string(200, 'a')})
        EXPECT_THAT([&] { identifier(text); }, FailsWith("Invalid version identifier")) << text;
}

} // namespace
} // namespace orvane_core::model

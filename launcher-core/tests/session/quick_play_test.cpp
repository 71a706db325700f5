#include "session/process.hpp"
#include "session/quick_play.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>

namespace orvane_core::quick_play {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using namespace std::chrono_literals;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using ::testing::ElementsAre;
using ::testing::Field;

/// A data directory with two instances whose game directories hold their Quick Play logs.
struct Fixture {
    // The folder comes first because the instances below are built from its path.
    TempDir data;
    std::vector<model::Instance> instances{instance("A"), instance("B")};

    model::Instance instance(const std::string& name) const {
        model::Instance made(name, data / "games" / name);
        made.game_version = "1.21";
        fs::create_directories(made.directory);
        return made;
    }
    fs::path history() const { return data / "recent-play.json"; }
    void log(const model::Instance& instance, std::string_view text) const {
        write_file(instance.directory / log_path(instance.game_version), text);
    }
    // The values go in unescaped, so a caller can pass JSON escapes through to the log but must
    // not pass bare quotes.
    static std::string entry(std::string_view type, std::string_view id, std::string_view time,
                             std::string_view name = "Name") {
        return fmt::format(R"({{"type":"{}","id":"{}","name":"{}","lastPlayedTime":"{}"}})", type,
                           id, name, time);
    }
    std::vector<RecentPlay> refresh() { return History{}.refresh(data.path(), instances); }
    /// Identifies the file on disk, which changes whenever it is written again.
    ino_t written() const {
        struct stat info {};
        EXPECT_EQ(::stat(history().c_str(), &info), 0);
        return info.st_ino;
    }
};

TEST(RecentPlays, MergeTheGamesLogsNewestFirstAndKeepTheirIds) {
    Fixture fixture;
    auto& a = fixture.instances[0];
    const auto& b = fixture.instances[1];
    // One log holds an array and the other a bare object, and both forms must be read.
    fixture.log(a,
                "[" + Fixture::entry("singleplayer", "World", "2024-05-01T12:00:00Z", "Old") + "]");
    fixture.log(b, Fixture::entry("multiplayer", "play.example.org:25566",
                                  "2024-05-02T08:30:00.123456Z", "My server"));
    const auto first = fixture.refresh();
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(first[0].kind, Kind::multiplayer);
    EXPECT_EQ(first[0].instance_id, b.id);
    EXPECT_EQ(first[0].target, "play.example.org:25566");
    // Fractions of a second come out with three digits: .123456 becomes .123.
    EXPECT_EQ(first[0].last_played, "2024-05-02T08:30:00.123Z");
    EXPECT_EQ(first[1].name, "Old");
    EXPECT_EQ(json::parse<std::vector<RecentPlay>>(read_file(fixture.history())), first);

    // Nothing new: the same answer, and the file is not written again.
    const auto inode = fixture.written();
    EXPECT_EQ(fixture.refresh(), first);
    EXPECT_EQ(fixture.written(), inode);

    // The same world joined again keeps its id, takes the new name (without the control
    // characters the game let through) and time, and moves up.
    fixture.log(
        a, "[" + Fixture::entry("singleplayer", "World", "2024-05-03T09:00:00Z", R"(N\u0000e\nw)") +
               "]");
    const auto again = fixture.refresh();
    ASSERT_EQ(again.size(), 2U);
    // first[1] was the world and first[0] the server, so the two have changed places while each id
    // stayed with its play.
    EXPECT_EQ(again[0].id, first[1].id);
    EXPECT_EQ(again[0].name, "New");
    EXPECT_EQ(again[1].id, first[0].id);

    // Another game version of the instance is another play.
    a.game_version = "1.21.1";
    fixture.log(a, "[" + Fixture::entry("singleplayer", "World", "2024-05-04T09:00:00Z") + "]");
    const auto other_version = fixture.refresh();
    ASSERT_EQ(other_version.size(), 3U);
    EXPECT_EQ(other_version[0].game_version, "1.21.1");
    EXPECT_NE(other_version[0].id, again[0].id);
}

TEST(RecentPlays, TakeOnlyEntriesThatQuickPlayCanOpen) {
    // In order: an unsupported kind, a placeholder as server address, a path leading out of the
    // saves folder, a time that cannot be parsed, cut-off text, an empty log and one good entry.
    // Bad input must be skipped without an error, and a missing name does not disqualify an entry.
    const struct {
        const char* log;
        std::vector<std::string> targets;
    } cases[] = {
        {R"([{"type":"realms","id":"123","lastPlayedTime":"2024-05-01T12:00:00Z"}])", {}},
        {R"([{"type":"multiplayer","id":"${auth_access_token}","lastPlayedTime":"2024-05-01T12:00:00Z"}])",
         {}},
        {R"([{"type":"singleplayer","id":"../escape","lastPlayedTime":"2024-05-01T12:00:00Z"}])",
         {}},
        {R"([{"type":"singleplayer","id":"World","lastPlayedTime":"yesterday"}])", {}},
        {R"([{"type":"singleplayer","id":"Wor)", {}}, // half written
        {"", {}},
        // The release notes' member name, nine fraction digits, no name.
        {R"({"type":"multiplayer","identifier":"mc.example.net","lastPlayedTime":"2024-05-01T12:00:00.123456789Z"})",
         {"mc.example.net"}},
    };
    for (const auto& test : cases) {
        Fixture fixture;
        fixture.log(fixture.instances[0], test.log);
        std::vector<std::string> targets;
        for (const auto& play : fixture.refresh()) targets.push_back(play.target);
        EXPECT_EQ(targets, test.targets) << test.log;
        // The history file must not appear when there is nothing to store.
        EXPECT_EQ(fs::exists(fixture.history()), !test.targets.empty()) << test.log;
    }
    Fixture no_log;
    EXPECT_TRUE(no_log.refresh().empty());
    EXPECT_FALSE(fs::exists(no_log.history()));
}

TEST(RecentPlays, TidyTheStoredHistory) {
    Fixture fixture;
    const auto known = fixture.instances[0].id;
    std::vector<RecentPlay> stored;
    for (int day = 1; day <= 70; ++day) {
        // day % 28 + 1 keeps the date within the month: day 27 gives 28, day 28 gives 01 and day
        // 70 gives 15. The dates therefore repeat and are out of order, so the refresh has to sort
        // them.
        stored.push_back({.kind = Kind::singleplayer,
                          .id = orvane::random_uuid(),
                          .instance_id = known,
                          .game_version = "1.21",
                          .target = fmt::format("World {}", day),
                          .name = "w",
                          .last_played = fmt::format("2024-03-{:02}T10:00:00Z", day % 28 + 1)});
    }
    // The same world as the last one, under another id and with an older time; only the newer
    // record may stay.
    auto duplicate = stored.back();
    duplicate.id = orvane::random_uuid();
    duplicate.last_played = "2020-01-01T00:00:00Z";
    stored.push_back(duplicate);
    // No instance in the fixture has this new id, so the record must go.
    auto removed_instance = stored.front();
    removed_instance.instance_id = orvane::random_uuid();
    removed_instance.target = "Gone";
    stored.push_back(removed_instance);
    // A target like this could be replaced by the real token when launch arguments are filled in,
    // so a stored one must be dropped too.
    auto placeholder = stored.front();
    placeholder.kind = Kind::multiplayer;
    placeholder.target = "${auth_access_token}";
    stored.push_back(placeholder);
    write_file(fixture.history(), json::pretty(stored));

    const auto plays = fixture.refresh();
    // No log exists here, so the list comes from the file alone, and its 70 usable worlds are cut
    // to the limit.
    ASSERT_EQ(plays.size(), max_recent_plays);
    for (std::size_t i = 1; i < plays.size(); ++i) {
        EXPECT_GE(*orvane::parse_iso8601(plays[i - 1].last_played),
                  *orvane::parse_iso8601(plays[i].last_played));
    }
    for (const auto& play : plays) {
        EXPECT_EQ(play.instance_id, known);
        EXPECT_NE(play.id, duplicate.id);
        EXPECT_NE(play.target, "${auth_access_token}");
    }
    // Tidying alone must be written back, even though no game added a play.
    EXPECT_EQ(json::parse<std::vector<RecentPlay>>(read_file(fixture.history())), plays);
}

TEST(RecentPlays, AnUnreadableHistoryFailsAndIsLeftUntouched) {
    Fixture fixture;
    // This play would have to be stored, so treating a broken history as empty would overwrite the
    // file and fail the test.
    fixture.log(fixture.instances[0],
                "[" + Fixture::entry("singleplayer", "World", "2024-05-01T12:00:00Z") + "]");
    // The first text is not JSON at all; the second parses but does not describe a valid play.
    for (const char* text : {"{not json", R"([{"kind":"realms"}])"}) {
        write_file(fixture.history(), text);
        EXPECT_THAT([&] { fixture.refresh(); },
                    FailsWith("Could not read recent-play.json; it was left untouched"));
        EXPECT_EQ(read_file(fixture.history()), text);
    }
}

TEST(RecentPlays, RecordWhatTheStandInGameJoined) {
    Fixture fixture;
    const auto& instance = fixture.instances[0];
    auto processes =
        process::Processes::open(fixture.data.path(), {.journal_folder = fixture.data.path()});
    std::mutex mutex;
    std::condition_variable changed;
    std::string phase;
    // The callback refers to local variables declared after the manager, so it is cleared below
    // before they go out of scope.
    processes->set_status_listener([&](const orvane::Uuid&, const process::Status& status) {
        std::lock_guard lock(mutex);
        phase = status.phase;
        changed.notify_all();
    });
    // The log path is relative to the instance's directory, which is also the game's working
    // directory, so the game writes where the refresh looks.
    const install::Prepared plan{.java = {.path = ORVANE_JAVA, .major = 17, .platform = "linux"},
                                 .directory = instance.directory,
                                 .args = {"-cp", ORVANE_STANDIN_GAME_CLASSES, "StandInGame",
                                          "--quickPlayPath", log_path(instance.game_version),
                                          "--quickPlayMultiplayer", "mc.example.net:25570"},
                                 .game_version = instance.game_version,
                                 .main_class = "StandInGame"};
    processes->start(instance.id, plan, {.uuid = orvane::random_uuid(), .name = "Steve"}, {});
    {
        std::unique_lock lock(mutex);
        // The limit only keeps a broken build from hanging.
        EXPECT_TRUE(changed.wait_for(lock, 60s, [&] { return phase == "exited"; }));
    }
    processes->clear_status_listener();
    EXPECT_THAT(fixture.refresh(),
                ElementsAre(AllOf(Field(&RecentPlay::kind, Kind::multiplayer),
                                  Field(&RecentPlay::target, "mc.example.net:25570"),
                                  Field(&RecentPlay::name, "Played mc.example.net:25570"),
                                  Field(&RecentPlay::instance_id, instance.id))));
}

TEST(WorldPath, FindsOnlyWorldsThatQuickPlayCanOpen) {
    Fixture fixture;
    const auto& instance = fixture.instances[0];
    write_file(instance.directory / "saves/World/level.dat", "level");
    EXPECT_EQ(world_path(instance, "World"), instance.directory / "saves/World");

    // These names are empty, could lead out of the saves folder, look like an option, or hold
    // separators, control characters or a placeholder. They are refused by name, whether or not
    // such a folder exists.
    for (const auto* name : {"", ".", "..", "-World", "a/b", "a:b", "a\\b", "a\x01", "${x}"}) {
        EXPECT_THAT([&] { world_path(instance, name); },
                    FailsWith("Invalid Quick Play world folder"))
            << name;
    }
    fs::create_directories(instance.directory / "saves/Empty");
    // Here level.dat is a directory, so a check for mere existence would accept the folder.
    fs::create_directories(instance.directory / "saves/Odd/level.dat");
    for (const auto* name : {"Missing", "Empty", "Odd"}) {
        EXPECT_THAT([&] { world_path(instance, name); }, FailsWith("This world no longer exists"))
            << name;
    }
    // The link leads to a valid world, so it is refused for being a link alone.
    fs::create_directory_symlink(instance.directory / "saves/World",
                                 instance.directory / "saves/Link");
    EXPECT_THAT([&] { world_path(instance, "Link"); },
                FailsWith("Symlinks are not allowed in managed paths"));
}

TEST(WorldPath, IconsAreSmallPngsOfTheWorld) {
    Fixture fixture;
    const auto& instance = fixture.instances[0];
    write_file(instance.directory / "saves/World/level.dat", "level");
    // A world without an icon is normal and gives no value rather than an error.
    EXPECT_EQ(world_icon(instance, "World"), std::nullopt);
    // The length 24 is given because the text contains zero bytes; without it the string would end
    // at the first one. Padding then brings the file to 64 bytes.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40", 24);
    png.resize(64, 'x');
    write_file(instance.directory / "saves/World/icon.png", png);
    const auto icon = world_icon(instance, "World");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->starts_with("data:image/png;base64,"));
    // A missing world gives no icon, where world_path would throw.
    EXPECT_EQ(world_icon(instance, "Missing"), std::nullopt);
}

} // namespace
} // namespace orvane_core::quick_play

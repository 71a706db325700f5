// The command bodies over a real core in a temporary data directory, called through the
// dispatcher as the page calls them.

#include "app/window_lifecycle.hpp"
#include "commands/accounts.hpp"
#include "commands/dispatcher.hpp"
#include "commands/instances.hpp"
#include "commands/launch.hpp"
#include "commands/logs.hpp"
#include "commands/mod_updates.hpp"
#include "commands/preferences.hpp"
#include "commands/skins.hpp"
#include "desktop/tests/commands/cleanup_woken.hpp"
#include "desktop/tests/commands/page_calls.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "session/quick_play.hpp"
#include "support/file_io.hpp"
#include "support/task_pool.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/cache_cleanup.hpp"
#include "updates/update_activity.hpp"
#include "updates/update_state.hpp"

#include <gmock/gmock.h>

#include <future>

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
namespace json = orvane::json;
namespace core = orvane_core;

TEST(LaunchTiming, NamesWhereTheTimeWentAndLeavesOutAClickItCannotMeasure) {
    // Without a click time the line drops the "from Play to request" part altogether and does not
    // print a zero for it.
    EXPECT_EQ(launch_timing_line(std::nullopt, 3ms, 1250ms),
              "Minecraft process started (3 ms queued, 1250 ms in native preparation and spawn).");
    EXPECT_EQ(launch_timing_line(412ms, 0ms, 980ms),
              "Minecraft process started (412 ms from Play to request, 0 ms queued, 980 ms in "
              "native preparation and spawn).");

    // The clock is passed in as a fixed value, so the differences are exact: a click at ...000
    // against a now of ...412 gives 412 ms, and a click in the same millisecond gives 0 ms, which
    // still counts as a measurement. A click at ...413 would give -1 ms, so there is no value.
    const auto now = std::chrono::system_clock::time_point(1'700'000'000'412ms);
    EXPECT_EQ(play_to_request(1'700'000'000'000, now), 412ms);
    EXPECT_EQ(play_to_request(1'700'000'000'412, now), 0ms);
    EXPECT_EQ(play_to_request(1'700'000'000'413, now), std::nullopt) << "a clock set back";
    EXPECT_EQ(play_to_request(std::nullopt, now), std::nullopt);
}

/// The stand-in game, planned in the instance's folder; "hang" keeps it running.
core::install::Prepared standin_plan(const core::model::Instance& instance, std::string mode) {
    return {.java = {.path = ORVANE_JAVA, .major = 17, .platform = {"linux", "x86_64", ""}},
            .directory = instance.directory,
            .args = {"-cp", ORVANE_STANDIN_GAME_CLASSES, "StandInGame", "--accessToken",
                     "${auth_access_token}", "--standin", std::move(mode)},
            .game_version = instance.game_version,
            .main_class = "StandInGame"};
}

// Each test gets its own data directory, launcher, shell and dispatcher, built in `SetUp` in
// dependency order. The tests mostly go through `page`, and reach into `launcher` or the shell's
// states only for what no command answers.
class Commands_ : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here also skips the test body, but `TearDown` still runs, with `launcher` null.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        // The manifest has one release and two snapshots. The third entry is there to be left out:
        // the version test expects only "1.21.4" and "25w02a" in the answer.
        standins.route(
            "GET", "piston-meta.mojang.com", "/mc/game/version_manifest_v2.json",
            orvane::standins::Reply::json(R"({"latest": {"release": "1.21.4"}, "versions": [
                           {"id": "1.21.4", "type": "release", "url": "https://x/1.json",
                            "sha1": "ab", "time": "", "releaseTime": ""},
                           {"id": "25w02a", "type": "snapshot", "url": "https://x/2.json",
                            "sha1": "cd"},
                           {"id": "1.14 Pre-Release 1", "type": "snapshot",
                            "url": "https://x/3.json", "sha1": "ef"}]})"));
        core::net::Connection connection;
        connection.extra_authority_pem = standins.authority_pem();
        connection.proxy = standins.proxy();
        launcher = core::Launcher::open(data.path(), connection);
        shell.emplace(pageless_shell(data / "webview"));
        // The same launcher is shared between the shell's states, where commands find it, and the
        // fixture, which uses it in `TearDown` and in the sign-in test.
        shell->states().add(launcher);
        shell->states().add(
            std::make_shared<window_lifecycle::Lifecycle>(*shell, nullptr, nullptr, [] {}));
        shell->states().add(std::make_shared<updates::Updates>("1.0.0", false));
        commands.emplace(pool, shell->states());
        add_instance_commands(*commands, *shell);
        // The handler passes its arguments on unchanged and adds this fixture's launch calls, so
        // `prepare` takes the real path through the core except for account and install.
        // `launch_calls` runs anew for each request.
        add_launch_commands(*commands, [this](const std::shared_ptr<core::Launcher>& app,
                                              const orvane::Uuid& id, bool launch,
                                              const std::optional<orvane::Uuid>& recent) {
            return core::Launcher::prepare_with_recent(app, id, launch, recent, launch_calls());
        });
        add_log_commands(*commands, *shell);
        add_account_commands(*commands, *shell);
        add_skin_commands(*commands, *shell);
        add_preferences_commands(*commands, *shell);
        add_mod_update_commands(*commands);
        // The retention starts at 30 days. This state is added after the commands are registered,
        // so a command that wakes the cleanup has to find it when it runs, not at registration.
        shell->states().add(std::make_shared<cache_cleanup::CacheCleanup>(30));
        page.emplace(*commands);
    }
    void TearDown() override {
        // A test that started the game in "hang" mode may end before its own `stop`, so games
        // still running are ended here. The check is for a skipped `SetUp`, which leaves no
        // launcher.
        if (launcher) launcher->processes()->stop_all();
    }

    core::LaunchCalls launch_calls() {
        // The lambdas copy the account, so they stay valid after this function returns. The token
        // is a recognisable text that the launch test searches for in the answered plan.
        const core::auth::Account account{
            .uuid = orvane::random_uuid(), .name = "Steve", .access_token = "secret-token"};
        return {.account = [account](const core::net::Network&) { return account; },
                .account_for = [account](const core::net::Network&,
                                         const orvane::Uuid&) { return account; },
                .install =
                    [this](const core::net::Network&, const core::model::Instance& instance,
                           const std::filesystem::path&, core::process::Processes&,
                           const std::optional<core::quick_play::RecentPlay>& destination) {
                        // The target is recorded only when a recent play was asked for. An install
                        // without one leaves the earlier value in `opened`.
                        if (destination) opened = destination->target;
                        // `game_mode` is read when the install step runs, so a test can still
                        // change it after `SetUp`, as long as it does so before calling `prepare`.
                        return standin_plan(instance, game_mode);
                    }};
    }

    json::Value create(std::string name, std::string version = "1.21.4") {
        return page->ok("create_instance",
                        {{"name", std::move(name)}, {"gameVersion", std::move(version)}});
    }
    static json::Value by_id(const json::Value& instance) { return {{"id", instance.at("id")}}; }
    // The names keep the order in which `instances` answers them, which the library order test
    // relies on.
    std::vector<std::string> names() {
        std::vector<std::string> names;
        const auto instances = page->ok("instances");
        for (const auto& each : instances.as_array()) {
            names.emplace_back(each.at("name").as_string());
        }
        return names;
    }
    // Reads one page from the start of the log and puts a line break after each message, so a
    // pattern can be matched across several messages.
    std::string live_log(const json::Value& instance) {
        const auto live =
            page->ok("live_log_page", {{"id", instance.at("id")}, {"session", 0}, {"offset", 0}});
        std::string text;
        for (const auto& message : live.at("messages").as_array()) {
            text += std::string(message.at("text").as_string()) + "\n";
        }
        return text;
    }

    // Members are destroyed from the last to the first: `page` before the commands it calls, the
    // commands before the pool and shell they were built over, and the directory at the very end.
    // Moving a member changes that order.
    orvane::testing::TempDir data;
    orvane::standins::StandIn standins;
    std::shared_ptr<core::Launcher> launcher;
    // The shell, like the dispatcher and `page` below, is optional because it can be built only
    // inside `SetUp`, once a display is known to exist.
    std::optional<shell::Shell> shell;
    orvane::TaskPool pool;
    std::optional<Commands> commands;
    std::optional<PageCalls> page;
    std::string game_mode = "exit";
    /// The Quick Play target the last install was asked for.
    std::string opened;
};

TEST_F(Commands_, InstancesKeepLibraryOrderAndASavedOneMovesLast) {
    EXPECT_EQ(page->ok("instances"), json::Array());
    const auto a = create("A");
    create("B");
    const auto c = create("C");
    // The page sends the whole instance back, and the id decides which one is replaced. Saving
    // takes the entry out of its place and puts it at the end: A, B, C becomes B, C, A2.
    auto renamed = a;
    renamed.as_object()["name"] = "A2";
    EXPECT_EQ(page->ok("save_instance", {{"instance", renamed}}).at("name"), "A2");
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A2"}));

    EXPECT_EQ(page->error("unlink_modpack", by_id(c)), "Instance is not linked to a modpack");
    // The same content under an id nobody has is refused and not stored as a new instance. The
    // list checked after the deletion, B and A2, would show an extra entry otherwise.
    auto unknown = a;
    unknown.as_object()["id"] = orvane::to_string(orvane::random_uuid());
    EXPECT_EQ(page->error("save_instance", {{"instance", unknown}}), "Instance not found");

    EXPECT_EQ(page->ok("delete_instance", by_id(c)), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "A2"}));
    // Deleting removes the game folder as well as the library entry. The path comes from the
    // answer to the creation, since the instance can no longer be asked for.
    EXPECT_FALSE(std::filesystem::exists(std::string(c.at("directory").as_string())));
}

TEST_F(Commands_, ACreatedInstanceStartsFromTheLauncherSettings) {
    // The file is written after `SetUp` has opened the launcher, so the creation must use what is
    // on disk by then and not values kept from the opening.
    orvane::testing::write_file(data / "launcher-settings.json",
                                R"({"memoryMaxMb": 3072, "jvmArgs": ["-XX:+UseZGC"]})");
    const auto created = create("  Spaced");
    EXPECT_EQ(created.at("name"), "  Spaced");
    EXPECT_EQ(created.at("memory_max_mb"), 3072);
    EXPECT_EQ(created.at("user_jvm_args"), json::Array{"-XX:+UseZGC"});
    const auto id = std::string(created.at("id").as_string());
    // The answered directory is a resolved path, so the expected one is resolved too. They would
    // differ on a system whose temporary directory is reached through a symbolic link.
    EXPECT_EQ(std::string(created.at("directory").as_string()),
              (std::filesystem::canonical(data.path()) / "games" / id).string());
    // The marker file holds the id and nothing else, not even a line break at the end.
    EXPECT_EQ(orvane::read_file(data / "games" / id / ".orvane-instance"), id);

    // Three spaces are within the length limit but still count as an empty name, while "  Spaced"
    // above kept its leading spaces. The version is not trimmed either: one trailing space is
    // enough for a refusal.
    for (const auto& [name, version, message] :
         {std::tuple{"   ", "1.21.4", "Name must contain 1–120 characters"},
          std::tuple{"x", "1.21.4 ", "Invalid version identifier"}}) {
        EXPECT_EQ(page->error("create_instance", {{"name", name}, {"gameVersion", version}}),
                  message);
    }
    EXPECT_EQ(names().size(), 1u) << "a refused instance is not stored";
}

TEST_F(Commands_, AnInstanceWithoutAGameAnswersEmptyLogsAndStatuses) {
    const auto instance = create("Fresh");
    const auto id = instance.at("id");
    EXPECT_EQ(page->ok("status", by_id(instance)).at("phase"), "idle");
    EXPECT_EQ(page->ok("log_files", by_id(instance)), json::Array());
    // Session 7 and offset 40 belong to no game, and the answer goes back to zeros instead of
    // repeating them. Comparing the written text also fixes the order of the keys.
    EXPECT_EQ(
        json::write_value(page->ok("live_log_page", {{"id", id}, {"session", 7}, {"offset", 40}})),
        R"({"session":0,"next":0,"total":0,"messages":[]})");
    // The name is refused for its form, because "../" would lead out of the log folder. The
    // message is not one about a file that was not found.
    EXPECT_EQ(page->error("read_log_file", {{"id", id}, {"name", "../latest.log"}}),
              "Invalid log filename");
    EXPECT_EQ(page->error("stop", by_id(instance)), "Instance is not running");
    EXPECT_EQ(page->ok("instance_last_played"), json::Object());
    EXPECT_EQ(page->ok("recent_plays"), json::Array());

    // A fresh random id matches nothing. `server_status` reads it as the id of a recent play and
    // the others as an instance id, so the same argument gives differently worded refusals.
    const json::Value unknown = {{"id", orvane::to_string(orvane::random_uuid())}};
    EXPECT_EQ(page->error("server_status", unknown), "Recent server no longer exists");
    EXPECT_EQ(page->error("open_instance_folder", unknown), "Instance no longer exists");
    EXPECT_EQ(page->error("open_log_window", unknown), "Instance no longer exists");
    EXPECT_EQ(page->error("log_files", unknown), "Instance not found");
}

TEST_F(Commands_, ARemovedInstanceWakesTheCacheCleanupOnlyAtARetentionOfZeroDays) {
    const auto cleanup = shell->states().get<cache_cleanup::CacheCleanup>();
    EXPECT_EQ(page->ok("delete_instance", by_id(create("Kept thirty days"))), nullptr);
    EXPECT_FALSE(cleanup_woken(*cleanup, 1s)) << "the downloads are kept for 30 days";

    // The retention is changed on the cleanup object directly, without saving settings, so the
    // only wake-up waiting afterwards is the one from this call.
    cleanup->settings_changed(0);
    // Looking also uses up the wake-up. Without this step the check after the next removal could
    // pass because of the changed retention and not because of the removal.
    ASSERT_TRUE(cleanup_woken(*cleanup)) << "a new retention wakes it";
    EXPECT_EQ(page->ok("delete_instance", by_id(create("Kept no day"))), nullptr);
    EXPECT_TRUE(cleanup_woken(*cleanup)) << "its downloads may now be unused";
    EXPECT_EQ(page->error("delete_instance", {{"id", orvane::to_string(orvane::random_uuid())}}),
              "Instance not found");
    // The check before this one took the wake-up of the successful removal, so anything seen here
    // would have to come from the refused one.
    EXPECT_FALSE(cleanup_woken(*cleanup, 1s)) << "a refused removal leaves nothing unused";
}

TEST_F(Commands_, FoldersOpenWithoutWaitingForTheMainThread) {
    // This shell's event loop never runs, as if its thread were stuck: the opener is reached
    // without it. Each folder is gone, so the opener answers its own failure and shows nothing.
    const auto instance = create("Gone");
    std::filesystem::remove_all(std::string(instance.at("directory").as_string()));
    // The moved directory stays beside the original under the same parent, so a plain rename is
    // enough in both directions.
    const auto moved = data.path().string() + "-moved";
    // The instance folder is already deleted, so its case has nothing to hide. The storage folder
    // is the data directory itself and may be away only for the length of one call.
    const struct {
        std::string command;
        json::Value args;
        std::function<void()> hide, restore;
    } cases[] = {
        {"open_instance_folder", by_id(instance), [] {}, [] {}},
        {"open_storage_folder", json::Object(),
         [&] { std::filesystem::rename(data.path(), moved); },
         [&] { std::filesystem::rename(moved, data.path()); }},
    };
    for (const auto& [command, args, hide, restore] : cases) {
        hide();
        const auto refusal = page->error(command, args);
        // The directory is put back before the answer is checked, so the next case and the
        // fixture's clean-up find it in its place whatever the check says.
        restore();
        EXPECT_THAT(refusal, ::testing::StartsWith("Could not open file://")) << command;
    }
}

TEST_F(Commands_, GameAndLoaderVersionsComeFromTheirServices) {
    // The manifest's "type" is answered as "kind", and its time fields are not passed on. The
    // second entry has no time fields at all and is still accepted.
    EXPECT_EQ(json::write_value(page->ok("game_versions")),
              R"([{"id":"1.21.4","url":"https://x/1.json","sha1":"ab","kind":"release"},)"
              R"({"id":"25w02a","url":"https://x/2.json","sha1":"cd","kind":"snapshot"}])");
    // Vanilla is a known kind with no loader versions, so it gets an empty list, while an unknown
    // kind is an error.
    EXPECT_EQ(page->ok("loader_versions", {{"game", "1.21.4"}, {"kind", "vanilla"}}),
              json::Array());
    EXPECT_EQ(page->error("loader_versions", {{"game", "1.21.4"}, {"kind", "quilt"}}),
              "Unknown loader");
    // With no recommendation to go by, a modded game is advised 4096. The comfortable limit is
    // only checked for being there.
    const auto advice = page->ok("memory_advice", {{"recommendation", nullptr}, {"modded", true}});
    EXPECT_EQ(advice.at("requested"), 4096);
    EXPECT_TRUE(advice.as_object().contains("comfortableLimit"));
}

TEST_F(Commands_, PrepareWithoutLaunchAnswersTheRedactedPlanAndWritesNoTimingLine) {
    const auto instance = create("Check");
    // With `launch` false the account and install steps still run and a plan comes back, but no
    // process starts: the phase ends at "ready", where an untouched instance says "idle".
    const auto plan = page->ok("prepare", {{"id", instance.at("id")}, {"launch", false}});
    EXPECT_EQ(plan.at("main_class"), "StandInGame");
    EXPECT_EQ(plan.at("java"), ORVANE_JAVA);
    // The plan was made with a placeholder for the token, and the answer shows "<account>" in the
    // arguments.
    EXPECT_THAT(json::write_value(plan.at("args")), HasSubstr("<account>"));
    EXPECT_EQ(page->ok("status", by_id(instance)).at("phase"), "ready");
    EXPECT_THAT(live_log(instance), ::testing::Not(HasSubstr("Minecraft process started")));
}

TEST_F(Commands_, PrepareWithLaunchStartsTheGameAndRecordsWhereTheTimeWent) {
    // The game has to be alive still when the status and the second `prepare` are checked. In the
    // default "exit" mode it could be gone by then.
    game_mode = "hang";
    orvane::testing::write_file(data / "launcher-settings.json", R"({"minimizeOnLaunch": false})");
    const auto instance = create("Play");
    const auto clicked = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // The click is dated 412 ms back, so the log must show at least that. The pattern below
    // accepts 400 to 499 ms, which leaves up to 87 ms for the request to arrive.
    const auto plan = page->ok("prepare", {{"id", instance.at("id")},
                                           {"launch", true},
                                           {"recent", nullptr},
                                           {"clickedAt", clicked - 412}});
    EXPECT_THAT(json::write_value(plan), ::testing::Not(HasSubstr("secret-token")));
    EXPECT_EQ(page->ok("status", by_id(instance)).at("phase"), "running");
    // The matcher has to cover the entire log, not find a part of it, hence the groups at both
    // ends that also accept line breaks.
    EXPECT_THAT(live_log(instance),
                MatchesRegex("(.|\n)*Minecraft process started \\(4[0-9][0-9] ms from Play to "
                             "request, [0-9]+ ms queued, [0-9]+ ms in native preparation and "
                             "spawn\\)\\.\n(.|\n)*"));
    EXPECT_EQ(page->error("prepare", {{"id", instance.at("id")}, {"launch", true}}),
              "Instance is already running");

    EXPECT_EQ(page->ok("stop", by_id(instance)), nullptr);
}

TEST_F(Commands_, RecentPlaysOpenThroughQuickPlayAndTheirServersArePinged) {
    const auto instance = create("Server");
    const auto directory = std::filesystem::path(std::string(instance.at("directory").as_string()));
    // The test writes the file in which the game would record its Quick Play history, at the path
    // that belongs to this game version: one server and one world, a day apart.
    orvane::testing::write_file(directory / core::quick_play::log_path("1.21.4"),
                                R"([{"type":"multiplayer","id":"127.0.0.1:1","name":"Local",)"
                                R"("lastPlayedTime":"2024-05-02T08:30:00Z"},)"
                                R"({"type":"singleplayer","id":"World","name":"World",)"
                                R"("lastPlayedTime":"2024-05-01T08:30:00Z"}])");
    const auto plays = page->ok("recent_plays");
    ASSERT_EQ(plays.as_array().size(), 2u);
    const auto& server = plays.at(0);
    std::vector<std::string> keys;
    for (const auto& [key, value] : server.as_object()) keys.emplace_back(key);
    // This fixes the exact set of keys and also their order, so a new field in the answer needs an
    // entry here.
    EXPECT_THAT(keys, ::testing::ElementsAre("kind", "id", "instance_id", "game_version", "target",
                                             "name", "last_played", "icon"));
    EXPECT_EQ(server.at("kind"), "multiplayer");
    EXPECT_EQ(server.at("icon"), nullptr);
    EXPECT_EQ(plays.at(1).at("icon"), nullptr) << "the world has no icon";

    // A server that does not respond is an ordinary answer with `available` false, not a failed
    // command. The world's id is a real recent play, but it is refused just as an unknown one
    // would be.
    const auto status = page->ok("server_status", {{"id", server.at("id")}});
    EXPECT_EQ(status.at("available"), false) << "nothing listens on port 1";
    EXPECT_EQ(page->error("server_status", {{"id", plays.at(1).at("id")}}),
              "Recent server no longer exists");

    // The page sends only the id of the recent play. The core looks up its target and hands it to
    // the install step, which notes it in `opened` even though nothing is launched.
    page->ok("prepare",
             {{"id", instance.at("id")}, {"launch", false}, {"recent", server.at("id")}});
    EXPECT_EQ(opened, "127.0.0.1:1");
    // The second instance has the same game version, so only the owner of the recent play differs,
    // and that alone is enough for the refusal.
    const auto other = create("Other");
    EXPECT_EQ(page->error("prepare",
                          {{"id", other.at("id")}, {"launch", false}, {"recent", server.at("id")}}),
              "This recent destination no longer belongs to the selected instance/version");
}

TEST_F(Commands_, SavedSettingsAreWhatTheNextReadAnswers) {
    // Starting from a full answer keeps the other fields at their current values, so the whole
    // object can be compared after saving.
    auto settings = page->ok("launcher_settings");
    settings.as_object()["minimizeOnLaunch"] = false;
    settings.as_object()["memoryMaxMb"] = 4096;
    EXPECT_EQ(page->ok("save_launcher_settings", {{"settings", settings}}), settings);
    EXPECT_EQ(page->ok("launcher_settings"), settings);

    // No account is selected, so the development channel is refused. The read that follows shows
    // that the refused save left the stored settings as they were.
    auto development = settings;
    development.as_object()["updateChannel"] = "development";
    EXPECT_EQ(page->error("save_launcher_settings", {{"settings", development}}),
              "Development access is not available for the selected Minecraft account.");
    EXPECT_EQ(page->ok("launcher_settings"), settings);
}

TEST_F(Commands_, AccountsAnswerTheirStateAndStructuredSignInFailures) {
    EXPECT_EQ(page->ok("account_state").at("accounts"), json::Array());
    EXPECT_EQ(page->ok("account").at("account"), nullptr);
    EXPECT_EQ(page->ok("sign_out"), nullptr);
    const json::Value unknown = {{"uuid", orvane::to_string(orvane::random_uuid())}};
    EXPECT_EQ(page->error("remove_account", unknown),
              "Account is no longer available; add it again");
    // `select_account` answers its failure as JSON text with a kind and a retry time, where
    // `remove_account` gives the bare message for the same cause.
    EXPECT_EQ(page->error("select_account", unknown),
              R"({"kind":"other","message":"Account is no longer available; add it again",)"
              R"("retry_after_seconds":null})");
    EXPECT_EQ(page->error("remember_account"), "Select an account first");

    // Cancelling moves the attempt counter on by exactly one, even though no sign-in is running.
    const auto before = launcher->sign_in_attempt()->load();
    EXPECT_EQ(page->ok("cancel_sign_in"), nullptr);
    EXPECT_EQ(launcher->sign_in_attempt()->load(), before + 1);

    EXPECT_EQ(page->error("change_wardrobe", {{"uuid", unknown.at("uuid")},
                                              {"change", {{"kind", "cape"}, {"id", nullptr}}}}),
              "Sign in to edit your appearance");
    EXPECT_EQ(page->error("lookup_player", {{"username", "two words"}}),
              "Enter a Java username using letters, numbers or underscores.");
    {
        // The guard must have a name: an unnamed one would be destroyed at the end of its own
        // statement. `select_account` wraps the restart message in its structured form, `sign_out`
        // gives it plain, and reading the accounts still works.
        const auto restart = update_activity::restart();
        EXPECT_EQ(page->error("select_account", unknown),
                  R"({"kind":"other","message":"The launcher is restarting to update.",)"
                  R"("retry_after_seconds":null})");
        EXPECT_EQ(page->error("sign_out"), "The launcher is restarting to update.");
        EXPECT_EQ(page->ok("account_state").at("accounts"), json::Array());
    }
}

TEST_F(Commands_, ASkinExportChecksThePngBeforeAnyDialog) {
    const auto png = [](std::uint32_t width, std::uint32_t height) {
        json::Array bytes;
        // The page sends the file as an array of numbers from 0 to 255. Where `char` is signed,
        // the first byte of a PNG, 137, would become -119 without the cast.
        for (const char byte : orvane::standins::MicrosoftServices::png(width, height))
            bytes.push_back(static_cast<unsigned char>(byte));
        return bytes;
    };
    const auto export_skin = [&](const char* model, json::Array bytes) {
        return page->error("export_skin_png",
                           {{"name", "Steve"}, {"model", model}, {"png", bytes}});
    };
    // A readable PNG of the wrong size and bytes that are no PNG get the same message. A size of
    // 64 × 32 passes that check, but is then refused for the slim model.
    EXPECT_EQ(export_skin("classic", png(32, 32)),
              "Choose a 64 × 64 or 64 × 32 Minecraft skin PNG");
    EXPECT_EQ(export_skin("classic", {1, 2, 3}), "Choose a 64 × 64 or 64 × 32 Minecraft skin PNG");
    EXPECT_EQ(export_skin("slim", png(64, 32)), "Legacy 64 × 32 skins require the Classic model");
    // The last picture is valid, so the export could go on to its dialog. The restart refuses it
    // first, and the test does not have to deal with a window.
    const auto restart = update_activity::restart();
    EXPECT_EQ(export_skin("classic", png(64, 64)), "The launcher is restarting to update.");
}

TEST_F(Commands_, ARestartToUpdateRefusesChangesButNotReading) {
    const auto instance = create("Kept");
    {
        const auto restart = update_activity::restart();
        EXPECT_EQ(page->error("create_instance", {{"name", "New"}, {"gameVersion", "1.21.4"}}),
                  "The launcher is restarting to update.");
        // Even a preparation that launches nothing is refused during a restart. The status read
        // below is still "idle", so the refused call did not move the phase.
        EXPECT_EQ(page->error("prepare", {{"id", instance.at("id")}, {"launch", false}}),
                  "The launcher is restarting to update.");
        EXPECT_EQ(page->error("delete_instance", by_id(instance)),
                  "The launcher is restarting to update.");
        EXPECT_EQ(page->ok("status", by_id(instance)).at("phase"), "idle");
        // One unchanged name covers both refusals: the creation added nothing and the deletion
        // removed nothing.
        EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
    }
    EXPECT_EQ(page->ok("launcher_settings").at("minimizeOnLaunch"), true);
}

TEST_F(Commands_, StorageAnswersItsSavedReportAndRefusesAWalkDuringARestart) {
    // The cached report is null until a first `storage_usage` has run, and afterwards it is the
    // very report which that call answered.
    EXPECT_EQ(page->ok("cached_storage_usage"), nullptr);
    const auto report = page->ok("storage_usage");
    EXPECT_EQ(page->ok("cached_storage_usage"), report);
    // The candidate matches nothing in the cache. That is not an error: the answer counts zero
    // bytes and zero files.
    EXPECT_EQ(page->ok("cleanup_storage", {{"kind", "mods"}, {"candidates", json::Array{"f00d"}}}),
              (json::Object{{"removedBytes", 0}, {"removedFiles", 0}}));
    EXPECT_THAT(
        page->error("cleanup_storage", {{"kind", "everything"}, {"candidates", json::Array()}}),
        testing::HasSubstr("invalid args"));
    // This guard lasts to the end of the test, so the calls that must succeed come before it.
    // `storage_usage` is refused as well, although it only reports.
    const auto restart = update_activity::restart();
    EXPECT_EQ(page->error("storage_usage"), "The launcher is restarting to update.");
    EXPECT_EQ(page->error("cleanup_storage", {{"kind", "mods"}, {"candidates", json::Array()}}),
              "The launcher is restarting to update.");
}

TEST_F(Commands_, ModUpdateCommandsReadWholeSelectionsAndAreRefusedDuringARestart) {
    const auto instance = create("Mods");
    // This selection has only a filename and a `from` value, which is incomplete, so the whole
    // call fails while its arguments are read.
    const json::Value selection{{"filename", "a.jar"}, {"from", "1"}};
    EXPECT_THAT(page->error("apply_mod_updates", {{"id", instance.at("id")},
                                                  {"selected", json::Array{selection}},
                                                  {"dependencies", json::Array()}}),
                testing::HasSubstr("invalid args"));
    // The instance was created without a mod loader, and the check for updates stops at that.
    EXPECT_EQ(page->error("check_mod_updates", by_id(instance)),
              "Select and save a mod loader before installing mods");
    // Empty lists are valid arguments, so the refusal below comes from the restart and not from
    // reading the arguments as in the first call.
    const auto restart = update_activity::restart();
    EXPECT_EQ(page->error("apply_mod_updates", {{"id", instance.at("id")},
                                                {"selected", json::Array()},
                                                {"dependencies", json::Array()}}),
              "The launcher is restarting to update.");
}

} // namespace
} // namespace orvane_desktop

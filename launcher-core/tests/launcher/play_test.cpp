#include "install/java.hpp"
#include "launcher-core/tests/install/fake_java.hpp"
#include "launcher/launcher.hpp"
#include "net/addresses.hpp"
#include "support/file_io.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin_game_version.hpp"
#include "tests/testing/environment.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace orvane_core::testing {
namespace {

namespace fs = std::filesystem;
namespace standins = orvane::standins;
using namespace std::chrono_literals;
using orvane::testing::ScopedVariable;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view game_version = "1.21";

/// Polls `holds` until it is true; the limit only keeps a broken build from hanging.
bool eventually(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

/// The arguments of a running process, from the system's own record of it.
std::vector<std::string> command_line(std::uint32_t pid) {
    const auto text = orvane::read_file(fs::path("/proc") / std::to_string(pid) / "cmdline");
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\0', at);
        arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return arguments;
}

/// Every file below `folder` whose bytes hold `secret`.
std::vector<std::string> files_holding(const fs::path& folder, const std::string& secret) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        if (orvane::read_file(entry.path()).find(secret) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

std::string text_of(const std::vector<process::LogMessage>& messages) {
    std::string text;
    for (const auto& message : messages) text += message.text + "\n";
    return text;
}

/// A launcher on stand-in services with a signed-in player and a served game version whose
/// client jar is the stand-in game; the machine's own Java runs it.
struct Play {
    // The variables that would inject options into every runtime; the game must not see them.
    ScopedVariable tool_options{"JAVA_TOOL_OPTIONS", "-Dinjected.option=1"};
    ScopedVariable class_path{"CLASSPATH", "/injected/classes"};
    standins::StandInPlay world{{.id = std::string(game_version),
                                 .java_major = java::inspect(ORVANE_JAVA).major,
                                 .libraries = 3,
                                 .assets = 5,
                                 .game_arguments = {"--standin", "hang"}}};
    const orvane::testing::TempDir& scratch = world.scratch;
    const orvane::testing::TempDir& data = world.data;
    standins::StandIn& services = world.services;
    std::shared_ptr<Launcher> launcher = world.launcher;

    /// The game token the launcher holds for the player.
    std::string game_token() {
        return launcher->accounts().with([&](auth::accounts::Accounts& accounts) {
            return accounts.account(launcher->network()).access_token;
        });
    }

    model::Instance create(std::string name) {
        return launcher->mutate(std::nullopt, [&](store::Store& store) {
            return store.create_version(std::move(name), std::string(game_version),
                                        [](model::Instance&) {});
        });
    }

    /// A world that an earlier game of the instance opened, as its Quick Play log tells.
    quick_play::RecentPlay played_world(const model::Instance& instance, const std::string& name) {
        orvane::testing::write_file(instance.directory / "saves" / name / "level.dat", "level");
        orvane::testing::write_file(
            instance.directory / quick_play::log_path(game_version),
            R"([{"id":")" + name + R"(","name":")" + name +
                R"(","type":"singleplayer","gamemode":"survival","lastPlayedTime":"2024-04-01T12:00:00Z"}])");
        const auto plays = launcher->recent_plays();
        EXPECT_EQ(plays.size(), 1u);
        return plays.at(0);
    }

    process::Status status(const orvane::Uuid& id) const {
        return launcher->processes()->status(id);
    }
    std::string game_output(const orvane::Uuid& id) const { return text_of(status(id).logs); }
};

TEST(Play, StartsTheStandInGameUnderTheRealJavaWithTheTokenOnlyInTheChild) {
    Play play;
    const auto instance = play.create("Survival");
    const auto world = play.played_world(instance, "New World");

    const auto plan = Launcher::prepare_with_recent(play.launcher, instance.id, true, world.id);

    ASSERT_TRUE(eventually([&] {
        return play.game_output(instance.id).find("\nready\n") != std::string::npos;
    })) << play.game_output(instance.id);
    const auto running = play.status(instance.id);
    EXPECT_EQ(running.phase, "running");
    ASSERT_TRUE(running.pid);

    // The real runtime of the machine runs the stand-in game from the client jar, with the
    // plan's arguments and the account filled in only there.
    EXPECT_EQ(plan.java.path, fs::canonical(ORVANE_JAVA));
    EXPECT_EQ(fs::read_symlink(fs::path("/proc") / std::to_string(*running.pid) / "exe"),
              fs::canonical(ORVANE_JAVA));
    EXPECT_EQ(plan.main_class, "StandInGame");
    EXPECT_EQ(plan.directory, instance.directory);
    const auto token = play.game_token();
    auto expected = plan.args;
    for (std::size_t at = 1; at < expected.size(); ++at) {
        if (expected[at - 1] == "--accessToken") expected[at] = token;
        if (expected[at - 1] == "--username") expected[at] = "Alex";
    }
    auto launched = command_line(*running.pid);
    ASSERT_FALSE(launched.empty());
    launched.erase(launched.begin());
    ASSERT_EQ(launched.size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        if (expected[at] != "<account>") {
            EXPECT_EQ(launched[at], expected[at]) << at;
        }
    }
    EXPECT_THAT(plan.args, Contains("<account>"));
    EXPECT_THAT(launched, Contains("StandInGame"));

    const auto output = play.game_output(instance.id);
    EXPECT_THAT(output, HasSubstr("=--quickPlaySingleplayer\n"));
    EXPECT_THAT(output, HasSubstr("=New World\n"));
    EXPECT_THAT(output, HasSubstr("=Alex\n"));
    EXPECT_THAT(output, HasSubstr("cwd=" + instance.directory.string() + "\n"));
    EXPECT_THAT(output, HasSubstr("env:HOME="));
    EXPECT_THAT(output, Not(HasSubstr("JAVA_TOOL_OPTIONS")));
    EXPECT_THAT(output, Not(HasSubstr("env:CLASSPATH")));
    EXPECT_THAT(output, Not(HasSubstr("Picked up")));
    EXPECT_THAT(running.logs.front().text, HasSubstr("Launch preflight took"));

    // The token stays out of everything the launcher shows or keeps.
    const auto page =
        play.launcher->processes()->live_log_page(instance.id, running.log_session, 0);
    EXPECT_THAT(text_of(page.messages), HasSubstr("=Alex\n"));
    EXPECT_THAT(text_of(page.messages), Not(HasSubstr(token)));
    EXPECT_THAT(orvane::json::write(running), Not(HasSubstr(token)));
    EXPECT_THAT(orvane::json::write(plan), Not(HasSubstr(token)));
    EXPECT_TRUE(fs::exists(play.data / "plans" / (orvane::to_string(instance.id) + ".json")));
    EXPECT_THAT(files_holding(play.data.path(), token), ::testing::IsEmpty());

    // While the game runs, its Quick Play log reaches the history without anyone asking.
    ASSERT_TRUE(eventually([&] {
        const auto file = play.data / "recent-play.json";
        return fs::exists(file) &&
               orvane::read_file(file).find("Played New World") != std::string::npos;
    }));

    play.launcher->processes()->stop(instance.id);
    ASSERT_TRUE(eventually([&] { return play.status(instance.id).phase == "stopped"; }));
    const auto stopped = play.status(instance.id);
    EXPECT_TRUE(stopped.has_played);
    EXPECT_THAT(orvane::read_file(play.data / "playtime.json"),
                HasSubstr(orvane::to_string(instance.id)));
    EXPECT_THAT(files_holding(play.data.path(), token), ::testing::IsEmpty());

    // Everything is in place and the game token is fresh: playing again asks nothing.
    const auto requests = play.services.requests().size();
    Launcher::prepare_with_recent(play.launcher, instance.id, true, world.id);
    EXPECT_EQ(play.status(instance.id).phase, "running");
    EXPECT_EQ(play.services.requests().size(), requests);
    play.launcher->processes()->stop(instance.id);
    EXPECT_TRUE(eventually([&] { return play.status(instance.id).phase == "stopped"; }));
}

TEST(Play, AnInstanceStoredWithAControlCharacterInItsNameStillPlays) {
    Play play;
    const auto instance = play.create("Survival");
    // The library as an earlier version wrote it, before names were held to the rule for new
    // ones.
    play.launcher->mutate(instance.id, [](store::Store& store) {
        auto library = store.instances();
        library.at(0).name = "Sur\tvival";
        store.commit(std::move(library));
    });

    Launcher::prepare_with_recent(play.launcher, instance.id, true, std::nullopt);
    EXPECT_EQ(play.status(instance.id).phase, "running");
    play.launcher->processes()->stop(instance.id);
    EXPECT_TRUE(eventually([&] { return play.status(instance.id).phase == "stopped"; }));
}

TEST(Play, ARuntimeThatCouldNotStartTheGameIsInspectedAgainNextTime) {
    Play play;
    const auto java_home = play.scratch / "jdk";
    const auto java = make_fake_java(
        java_home, {.version = fmt::format("{}.0.2", java::inspect(ORVANE_JAVA).major)});
    // One argument longer than the system takes: the runtime inspects, but cannot start.
    const auto oversized = "-Dpadding=" + std::string(200'000, 'x');
    auto instance = play.launcher->mutate(std::nullopt, [&](store::Store& store) {
        return store.create_version(
            "Broken", std::string(game_version), [&](model::Instance& made) {
                made.java_overrides[java::inspect(ORVANE_JAVA).major] = java;
                made.user_jvm_args = {oversized};
            });
    });

    EXPECT_THAT(orvane::testing::error_of(
                    [&] { Launcher::prepare_with_recent(play.launcher, instance.id, true); }),
                HasSubstr("Java game process could not start"));
    EXPECT_EQ(play.status(instance.id).phase, "failed");
    EXPECT_EQ(starts_of(java_home), 1);

    instance.user_jvm_args.clear();
    play.launcher->mutate(instance.id,
                          [&](store::Store& store) { return store.save(instance, false); });
    Launcher::prepare_with_recent(play.launcher, instance.id, true);
    ASSERT_TRUE(eventually([&] { return play.status(instance.id).phase == "exited"; }));
    EXPECT_EQ(starts_of(java_home), 3) << "inspected again, then run as the game";
}

} // namespace
} // namespace orvane_core::testing

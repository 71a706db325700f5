#include "session/crash_assistant.hpp"
#include "session/process.hpp"
#include "tests/testing/gate.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <thread>

namespace orvane_core::process {
namespace {

using namespace std::chrono_literals;
using orvane::testing::FailsWith;
using orvane::testing::Gate;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Three parts joined by dots after eyJ give it the form of a JSON Web Token.
constexpr const char* token = "eyJtoken.secret-value.123";

/// A process manager on a movable clock, with a listener that records every phase.
struct Fixture {
    // Members are built in this order, so the folder and the clock are ready when the manager
    // opens. The default constructor relies on it too: it passes on a reference to the clock
    // before the clock is built.
    TempDir data;
    TempDir game;
    orvane::ManualClock clock;
    std::shared_ptr<Processes> processes =
        Processes::open(data.path(), {.clock = &clock, .journal_folder = data.path()});
    orvane::Uuid id = orvane::random_uuid();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> phases;

    Fixture() : Fixture(clock) {}
    explicit Fixture(orvane::Clock& used)
        : processes(Processes::open(data.path(), {.clock = &used, .journal_folder = data.path()})) {
        processes->set_status_listener([this](const orvane::Uuid&, const Status& status) {
            std::lock_guard lock(mutex);
            phases.push_back(status.phase);
            changed.notify_all();
        });
    }

    // The listener uses the mutex, the condition variable and the phases, which are declared after
    // the manager and so would be destroyed before it. It is cleared and the manager released
    // here, while they still exist.
    ~Fixture() {
        processes->clear_status_listener();
        processes.reset();
    }

    // The placeholders stay in the arguments for start to fill from the account. Counted from 0
    // after the class name, the player name is argument 1 and the token argument 3, the index the
    // token test looks for.
    install::Prepared plan(std::string mode) const {
        return {.java = {.path = ORVANE_JAVA, .major = 17, .platform = "linux"},
                .directory = game.path(),
                .args = {"-cp", ORVANE_STANDIN_GAME_CLASSES, "StandInGame", "--username",
                         "${auth_player_name}", "--accessToken", "${auth_access_token}",
                         "--standin", std::move(mode)},
                .game_version = "1.21",
                .main_class = "StandInGame"};
    }
    auth::Account account() const {
        return {.uuid = orvane::random_uuid(), .name = "Steve", .access_token = token};
    }
    void start(std::string mode) { processes->start(id, plan(std::move(mode)), account(), {}); }

    /// Waits until the game has ended; the limit only keeps a broken build from hanging.
    Status ended() {
        std::unique_lock lock(mutex);
        // The condition also looks at phases recorded before the wait began, so a game that ended
        // early is not missed.
        const bool done = changed.wait_for(lock, 60s, [&] {
            return !phases.empty() && (phases.back() == "exited" || phases.back() == "failed" ||
                                       phases.back() == "stopped");
        });
        EXPECT_TRUE(done);
        return processes->status(id);
    }
    /// Waits until the game printed "ready".
    void ready() {
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             std::chrono::steady_clock::now() < deadline;) {
            // all_text puts a line break before every message, so this matches only at the start
            // of a line.
            if (all_text().find("\nready") != std::string::npos) return;
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 20ms);
        }
        ADD_FAILURE() << "the game never became ready";
    }
    std::string all_text() const {
        std::string text;
        for (const auto& message : processes->live_log_page(id, 0, 0).messages) {
            text += "\n" + message.text;
        }
        return text;
    }
};

/// A manual clock that can hold whoever reads the steady time at a gate: the monitor of a
/// running game reads it with the manager's lock held, as it holds it while it writes the play
/// time.
class GatedClock final : public orvane::Clock {
public:
    // Without a gate this is the plain manual clock. The pointer is atomic because the test sets
    // it while the monitor thread reads it.
    orvane::SteadyTime now() const override {
        if (auto* gate = gate_.load()) gate->pass();
        return moving_.now();
    }
    orvane::SystemTime wall() const override { return moving_.wall(); }
    bool sleep_until(orvane::SteadyTime deadline, std::stop_token stop) override {
        return moving_.sleep_until(deadline, std::move(stop));
    }
    void hold_at(Gate& gate) { gate_ = &gate; }

private:
    orvane::ManualClock moving_;
    std::atomic<Gate*> gate_ = nullptr;
};

TEST(Processes, TheLastPlayedTimesAnswerWhileTheManagersLockIsHeld) {
    // Clock and gate are declared before the fixture so that they outlive its manager, whose
    // monitor uses both.
    GatedClock clock;
    Gate gate;
    Fixture fixture(clock);
    fixture.start("hang");
    fixture.ready();
    clock.hold_at(gate);
    gate.wait_entered();
    // The call runs on its own thread so that one that blocks ends in a timeout rather than
    // hanging the test. The gate opens before the checks, since a call blocked on the lock could
    // not finish until then and get would wait forever.
    auto last_played =
        std::async(std::launch::async, [&] { return fixture.processes->last_played(); });
    const auto answered = last_played.wait_for(60s);
    gate.open();
    EXPECT_EQ(answered, std::future_status::ready) << "the window would wait for the lock";
    EXPECT_TRUE(last_played.get().contains(fixture.id));
    fixture.processes->stop(fixture.id);
    EXPECT_EQ(fixture.ended().phase, "stopped");
}

TEST(Processes, RunsTheGameUnderJavaWithFilledArgumentsScrubbedEnvironmentAndNoLeakedDescriptor) {
    Fixture fixture;
    ::setenv("JAVA_TOOL_OPTIONS", "-Dleaked=1", 1);
    ::setenv("CLASSPATH", "/nowhere", 1);
    const auto marker = fixture.data / "marker";
    const int leaked = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600); // not close-on-exec
    // The child inherits environment and descriptors when it starts, so everything it must not see
    // is set up before this call and removed from the test process right after.
    fixture.start("exit");
    ::close(leaked);
    ::unsetenv("JAVA_TOOL_OPTIONS");
    ::unsetenv("CLASSPATH");

    const auto status = fixture.ended();
    EXPECT_EQ(status.phase, "exited");
    EXPECT_EQ(status.exit_code, 0);
    EXPECT_FALSE(status.pid);
    const auto text = fixture.all_text();
    EXPECT_THAT(text, HasSubstr("=Steve\n"));
    EXPECT_THAT(text, HasSubstr("cwd=" + fixture.game.path().string()));
    EXPECT_THAT(text, HasSubstr("plain error line"));
    // A Java virtual machine announces this variable by name when it picks it up, so its absence
    // shows that the game never got it.
    EXPECT_THAT(text, Not(HasSubstr("JAVA_TOOL_OPTIONS")));
    EXPECT_THAT(text, Not(HasSubstr("env:CLASSPATH")));
    EXPECT_THAT(text, Not(HasSubstr(marker.string())));
    // The game's log4j event must have become one readable line with time, thread and level; the
    // last check makes sure no raw event markup remains.
    EXPECT_THAT(
        text, ::testing::ContainsRegex(
                  R"(\[[0-9]{2}:[0-9]{2}:[0-9]{2}\] \[Render thread/INFO\]: Setting user: Steve)"));
    EXPECT_THAT(text, Not(HasSubstr("log4j:Event")));
}

TEST(Processes, TheTokenTheGamePrintsReachesNoLogPageStatusOrFile) {
    Fixture fixture;
    fixture.start("exit");
    const auto status = fixture.ended();
    const auto text = fixture.all_text();
    // The redacted argument must still be there, which shows that the token was printed and
    // replaced rather than the line being lost.
    EXPECT_THAT(text, HasSubstr("--accessToken\narg[3]=<redacted>"));
    EXPECT_THAT(text, Not(HasSubstr(token)));
    for (const auto& message : status.logs) EXPECT_THAT(message.text, Not(HasSubstr(token)));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.data.path())) {
        if (entry.is_regular_file()) {
            EXPECT_THAT(read_file(entry.path()), Not(HasSubstr(token))) << entry.path();
        }
    }
}

TEST(Processes, EndsInThePhaseThatFitsHowTheGameEnded) {
    // Both non-zero codes count as failed. 134 is 128 + 6, the number a shell reports for a
    // process ended by SIGABRT.
    const struct {
        const char* mode;
        const char* phase;
        int code;
    } cases[] = {{"exit", "exited", 0}, {"crash", "failed", 3}, {"abort", "failed", 134}};
    for (const auto& test : cases) {
        Fixture fixture;
        fixture.start(test.mode);
        const auto status = fixture.ended();
        EXPECT_EQ(status.phase, test.phase) << test.mode;
        EXPECT_EQ(status.exit_code, test.code) << test.mode;
        EXPECT_TRUE(status.has_played);
        EXPECT_EQ(fixture.phases.front(), "running");
    }
}

TEST(Processes, AStopEndsInStoppedWithThePlayTimeOfTheClockAndTellsTheCrashAssistant) {
    Fixture fixture;
    // The signal file is written only if this folder exists; the next test covers its absence.
    std::filesystem::create_directories(fixture.game / crash_assistant::folder);
    fixture.start("hang");
    fixture.ready();
    EXPECT_TRUE(fixture.processes->running(fixture.id));
    // The pid is taken now because the status of an ended game has none, and the signal file's
    // name contains it.
    const auto pid = fixture.processes->status(fixture.id).pid;
    ASSERT_TRUE(pid);
    fixture.clock.advance(90s);
    fixture.processes->stop(fixture.id);
    const auto status = fixture.ended();
    EXPECT_EQ(status.phase, "stopped");
    EXPECT_EQ(status.playtime_seconds, 90U);
    EXPECT_EQ(read_file(fixture.game / "local/crash_assistant" /
                        ("normal_stop_pid" + std::to_string(*pid) + ".tmp")),
              std::to_string(orvane::unix_millis(fixture.clock.wall())));
    EXPECT_FALSE(fixture.processes->running(fixture.id));
    EXPECT_THAT(read_file(fixture.data / "playtime.json"), HasSubstr("\"seconds\": 90"));
    EXPECT_THAT([&] { fixture.processes->stop(fixture.id); }, FailsWith("Instance is not running"));

    // The record survives a new manager.
    auto reopened = Processes::open(fixture.data.path());
    EXPECT_EQ(reopened->status(fixture.id).playtime_seconds, 90U);
    EXPECT_TRUE(reopened->last_played().contains(fixture.id));
}

TEST(Processes, TheCrashAssistantSignalNeverHoldsUpAStop) {
    enum class Folder { absent, unwritable };
    for (const auto folder : {Folder::absent, Folder::unwritable}) {
        Fixture fixture;
        fixture.start("hang");
        fixture.ready();
        const auto pid = fixture.processes->status(fixture.id).pid;
        ASSERT_TRUE(pid);
        // A folder in the signal file's place makes writing it fail.
        const auto signal = crash_assistant::signal_file(fixture.game.path(), *pid);
        if (folder == Folder::unwritable) std::filesystem::create_directories(signal);
        fixture.processes->stop(fixture.id);
        EXPECT_EQ(fixture.ended().phase, "stopped");
        // With no folder, the stop must not create one. In the other case the test made it, and
        // the directory in the signal file's place must still be there.
        EXPECT_EQ(std::filesystem::exists(fixture.game / "local"), folder == Folder::unwritable);
        EXPECT_EQ(std::filesystem::is_directory(signal), folder == Folder::unwritable);
    }
}

TEST(Processes, ShutdownStopsEveryGameCountsItsTimeOnceAndRefusesNewOnes) {
    Fixture fixture;
    fixture.start("hang");
    fixture.ready();
    fixture.clock.advance(61s);
    // No call to ended follows, so stop_all itself must wait until the game is over and its time
    // is recorded.
    fixture.processes->stop_all();
    const auto status = fixture.processes->status(fixture.id);
    EXPECT_EQ(status.phase, "stopped");
    // Counting the time both at the stop and at the end of the process would give 122.
    EXPECT_EQ(status.playtime_seconds, 61U);
    EXPECT_FALSE(fixture.processes->has_running_game());
    EXPECT_THAT([&] { fixture.start("exit"); }, FailsWith("Launcher is closing"));
}

TEST(Processes, RefusesUnfilledArgumentsMissingJavaAndASecondGame) {
    Fixture fixture;
    auto plan = fixture.plan("hang");
    plan.args.push_back("${version_name}");
    EXPECT_THAT([&] { fixture.processes->start(fixture.id, plan, fixture.account(), {}); },
                FailsWith("Unresolved launch argument"));
    plan = fixture.plan("exit");
    plan.java.path = "/nonexistent/java";
    EXPECT_THAT([&] { fixture.processes->start(fixture.id, plan, fixture.account(), {}); },
                FailsWith("Java game process could not start"));
    // A failed start must not leave the instance registered as running.
    EXPECT_THAT([&] { fixture.processes->stop(fixture.id); }, FailsWith("Instance is not running"));

    // A value holding a placeholder is not filled in again.
    auto account = fixture.account();
    account.name = "${auth_access_token}";
    EXPECT_EQ(fill_placeholders("${auth_player_name}", account), "${auth_access_token}");
    account.uuid = *orvane::parse_uuid("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Hyphens are dropped from the uuid, the session joins the word token, the access token and
    // the uuid with colons, and xuid becomes 0.
    EXPECT_EQ(fill_placeholders("${auth_session} ${auth_uuid} x${auth_xuid}", account),
              "token:" + account.access_token + ":0f8fad5bd9cb469fa16570867728950e " +
                  "0f8fad5bd9cb469fa16570867728950e x0");

    fixture.start("hang");
    EXPECT_THAT([&] { fixture.start("exit"); }, FailsWith("Instance is already running"));
    fixture.processes->stop(fixture.id);
    fixture.ended();
}

TEST(Processes, LiveLogPagesFollowTheSession) {
    Fixture fixture;
    fixture.processes->begin_session(fixture.id);
    for (int i = 0; i < 1500; ++i) fixture.processes->launcher_log(fixture.id, std::to_string(i));
    const auto session = fixture.processes->status(fixture.id).log_session;
    auto page = fixture.processes->live_log_page(fixture.id, session, 1000);
    EXPECT_EQ(page.total, 1500U);
    EXPECT_EQ(page.next, 1500U);
    ASSERT_EQ(page.messages.size(), 500U);
    EXPECT_EQ(page.messages.front().text, "1000");
    EXPECT_EQ(page.messages.front().source, "launcher");
    page = fixture.processes->live_log_page(fixture.id, session + 7, 1000); // another session
    // A position from another session means nothing in this one, so the page begins again at 0 and
    // stops at 1024 messages, though 1500 are there.
    EXPECT_EQ(page.next, 1024U);
    EXPECT_EQ(page.messages.front().text, "0");
    EXPECT_EQ(fixture.processes->status(fixture.id).logs.size(), status_log_size);

    fixture.processes->begin_session(fixture.id);
    page = fixture.processes->live_log_page(fixture.id, session, 0);
    // A new session empties the log and raises the number by one, which is how a reader holding
    // the old number learns to start over.
    EXPECT_EQ(page.session, session + 1);
    EXPECT_EQ(page.total, 0U);
    EXPECT_EQ(fixture.processes->live_log_page(orvane::random_uuid(), 0, 0).total, 0U);
}

TEST(Processes, InstallersSucceedFailAndTimeOutAndCountAsRunning) {
    Fixture fixture;
    // These time limits run on the manual clock, which stands still here, so a slow machine cannot
    // make the programs time out.
    fixture.processes->run_installer(fixture.id, {.program = "/bin/true"}, 10s);
    EXPECT_THAT(
        [&] { fixture.processes->run_installer(fixture.id, {.program = "/bin/false"}, 10s); },
        FailsWith("mod loader installer failed (exit code 1)"));
    EXPECT_THAT(
        [&] { fixture.processes->run_installer(fixture.id, {.program = "/nonexistent"}, 10s); },
        FailsWith("Could not start mod loader installer"));

    std::string error;
    // run_installer blocks until the program ends, so it needs its own thread; error may be read
    // only after the join.
    std::jthread installer([&] {
        error = orvane::testing::error_of([&] {
            fixture.processes->run_installer(fixture.id,
                                             {.program = "/bin/sleep", .arguments = {"100"}}, 30s);
        });
    });
    while (!fixture.processes->running(fixture.id)) std::this_thread::yield();
    EXPECT_THAT([&] { fixture.processes->run_installer(fixture.id, {.program = "/bin/true"}, 1s); },
                FailsWith("Instance already has a process"));
    EXPECT_THAT([&] { fixture.start("exit"); }, FailsWith("Instance is already running"));
    fixture.clock.advance(30s);
    installer.join();
    EXPECT_EQ(error, "mod loader installer timed out; retry installation");
    EXPECT_FALSE(fixture.processes->running(fixture.id));
}

} // namespace
} // namespace orvane_core::process

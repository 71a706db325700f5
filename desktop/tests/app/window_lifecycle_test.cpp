// The launcher going to the tray and coming back, in real windows (the test runs under Xvfb).

#include "app/window_lifecycle.hpp"
#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "support/uuid.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gio/gio.h>
#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>

namespace orvane_desktop::window_lifecycle {
namespace {

// Gives the same answer for every instance, which is enough with one game a test. The flag is
// atomic and the log guarded, so that other threads may use them while the test does.
struct FakeGames : Games {
    std::atomic<bool> game_running = true;
    orvane::Guarded<std::vector<std::string>> log;
    bool running(const orvane::Uuid&) const override { return game_running; }
    void launcher_log(const orvane::Uuid&, const std::string& line) override {
        log.lock()->push_back(line);
    }
};

/// Stands in for the desktop's tray host: owns its bus name and accepts the tray icon's
/// registration, as a host does (the indicator library falls back to an icon of its own when
/// the registration fails).
struct TrayHost {
    // This is the process's shared session connection, which other users such as the indicator
    // library may hold as well. Dropping this reference therefore need not close it.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    guint watcher = 0;
    TrayHost() {
        static const GDBusInterfaceVTable answers{
            .method_call =
                [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                   GDBusMethodInvocation* invocation,
                   gpointer) { g_dbus_method_invocation_return_value(invocation, nullptr); },
            .get_property = [](GDBusConnection*, const char*, const char*, const char*,
                               const char* property, GError**, gpointer) -> GVariant* {
                // The tray icon's side needs to hear that a host is present, or it would take the
                // tray for missing.
                if (g_str_equal(property, "IsStatusNotifierHostRegistered"))
                    return g_variant_new_boolean(TRUE);
                if (g_str_equal(property, "ProtocolVersion")) return g_variant_new_int32(0);
                // What remains is the list of registered items, answered as an empty array of
                // strings.
                return g_variant_new_strv(nullptr, 0);
            },
            .set_property = nullptr,
            .padding = {}};
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_interface, nullptr);
        watcher =
            g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0],
                                              &answers, nullptr, nullptr, nullptr);
        // The registration keeps its own reference to the interface description, so the parsed
        // node can go now.
        g_dbus_node_info_unref(node);
        // The name is requested only once the object is registered, so whoever sees the name
        // appear finds something that answers.
        call("RequestName", g_variant_new("(su)", name, 0u));
    }
    ~TrayHost() {
        // The name has to be given back explicitly because the shared connection may live on. A
        // name still owned would make a later test without a tray host find one.
        call("ReleaseName", g_variant_new("(s)", name));
        g_dbus_connection_unregister_object(bus, watcher);
        g_object_unref(bus);
    }
    // Calls the bus itself and waits up to 2 s. The floating arguments are consumed by the call,
    // so callers do not free them. A failure gives a null reply and is passed over.
    void call(const char* method, GVariant* arguments) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    static constexpr const char* name = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcher_interface = R"(<node>
      <interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
        <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
        <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
        <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
        <property name="ProtocolVersion" type="i" access="read"/>
      </interface></node>)";
};

// Wires a real shell to the lifecycle, with a fake for the games and a counter around the function
// that rebuilds the window. Tests drive it through launches, the game flag and the tray's menu.
class WindowLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp at once, so the members below stay empty. TearDown checks
        // the lifecycle for that reason.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        shell.emplace(pageless_shell(data.path()));
        sizes = std::make_shared<window_size::WindowSize>(
            data.path(), [](const std::filesystem::path&, std::string_view) {});
        lifecycle = std::make_shared<Lifecycle>(*shell, games, sizes, [this] {
            // Counted before the possible failure, so that a rebuild that throws is included.
            ++builds;
            if (builds_fail) throw orvane::Error("The window could not be built");
            shell->build({.label = "main", .url = "index.html"});
        });
        // Going to the tray closes the only window. The answer tells the shell whether the
        // launcher is in the background at that moment or really has no window left.
        shell->on_last_window_closed = [this] { return lifecycle->backgrounded(); };
        shell->on_menu = [this](const std::string& id) {
            if (id == "reopen-launcher") lifecycle->reopen();
        };
    }
    void TearDown() override {
        if (lifecycle) lifecycle->stop_monitor();
    }

    orvane::testing::TempDir data;
    std::optional<shell::Shell> shell;
    std::shared_ptr<FakeGames> games = std::make_shared<FakeGames>();
    std::shared_ptr<window_size::WindowSize> sizes;
    std::shared_ptr<Lifecycle> lifecycle;
    const orvane::Uuid instance = orvane::random_uuid();
    std::atomic<bool> builds_fail = false;
    std::atomic<int> builds = 0;

    /// Backgrounds the launcher for a launch and ends the game: three monitor passes later the
    /// launcher must still be in the tray, and the tray's "Open Project Orvane" brings it back
    /// once, however often it is chosen. `builds` counts every rebuild tried.
    void expect_tray_until_reopened(LaunchSettings settings, int expected_builds) {
        // Each poll takes at most one step and then returns, so the event loop can run between
        // them and carry out what the step has set off.
        enum class Step { launched, ended, reopened, chosen_again, done } step = Step::launched;
        std::chrono::steady_clock::time_point since;
        std::uint64_t reopened_window = 0;
        testing::run_until(
            *shell,
            [&] {
                // The first window is built directly, not through the lifecycle's function, and so
                // does not count in builds.
                shell->build({.label = "main", .url = "index.html"});
                lifecycle->start_monitor();
                lifecycle->launched(instance, std::chrono::steady_clock::now(), settings);
            },
            [&] {
                const auto now = std::chrono::steady_clock::now();
                auto* main = shell->find("main");
                switch (step) {
                case Step::launched:
                    // The game may end only after the window has gone. A game that has already
                    // ended when the launch is handled would leave the launcher visible.
                    if (main) return false;
                    games->game_running = false;
                    since = now;
                    step = Step::ended;
                    return false;
                case Step::ended:
                    if (now - since < 3 * Lifecycle::monitor_interval) return false;
                    EXPECT_FALSE(main) << "the game's end alone brings the window back";
                    EXPECT_TRUE(std::holds_alternative<Backgrounded>(lifecycle->state()));
                    // No automatic return may be outstanding, whether the settings never asked for
                    // one or its single attempt failed.
                    EXPECT_FALSE(std::get<Backgrounded>(lifecycle->state()).restore);
                    // Lets the rebuild asked for next succeed in the test that made the earlier
                    // one fail.
                    builds_fail = false;
                    shell->on_menu("reopen-launcher");
                    step = Step::reopened;
                    return false;
                case Step::reopened:
                    // The window and the state need not change in the same pass, so both are
                    // awaited before the second choice.
                    if (!main || lifecycle->backgrounded()) return false;
                    // The serial tells this window from any later one with the same label. If the
                    // second choice built another, the comparison at the end would fail.
                    reopened_window = main->serial();
                    shell->on_menu("reopen-launcher");
                    since = now;
                    step = Step::chosen_again;
                    return false;
                case Step::chosen_again:
                    if (now - since < 2 * Lifecycle::monitor_interval) return false;
                    step = Step::done;
                    return true;
                case Step::done: return true;
                }
                return true;
            });
        // Makes sure that the loop ended because every step was reached, since the checks below
        // mean nothing otherwise.
        ASSERT_EQ(step, Step::done);
        ASSERT_TRUE(shell->find("main"));
        EXPECT_EQ(shell->find("main")->serial(), reopened_window);
        EXPECT_TRUE(std::holds_alternative<Visible>(lifecycle->state()));
        EXPECT_EQ(builds, expected_builds);
    }
};

TEST_F(WindowLifecycle, WithoutATrayHostTheWindowStays) {
    testing::run_until(
        *shell,
        [&] {
            shell->build({.label = "main", .url = "index.html"});
            lifecycle->launched(
                instance, std::chrono::steady_clock::now(),
                LaunchSettings{.minimize_on_launch = true, .restore_on_exit = true});
        },
        [&, passes = 0]() mutable { return ++passes > 25; });
    EXPECT_TRUE(shell->find("main"));
    EXPECT_TRUE(std::holds_alternative<Visible>(lifecycle->state()));
}

TEST_F(WindowLifecycle, GoesToTheTrayDuringTheGameAndComesBackWhenItEnds) {
    // The host must be there before the launch, because without one the launcher keeps its window,
    // as the test above shows.
    TrayHost host;
    bool released = false;
    testing::run_until(
        *shell,
        [&] {
            shell->build({.label = "main", .url = "index.html"});
            lifecycle->start_monitor();
            lifecycle->launched(
                instance, std::chrono::steady_clock::now(),
                LaunchSettings{.minimize_on_launch = true, .restore_on_exit = true});
        },
        [&] {
            // The first pass that finds no window ends the game, once. The loop then runs until
            // the monitor has noticed the end and the window is back with the state no longer in
            // the background.
            if (!released && !shell->find("main")) {
                released = true;
                EXPECT_TRUE(lifecycle->backgrounded());
                games->game_running = false;
            }
            return released && shell->find("main") && !lifecycle->backgrounded();
        });
    EXPECT_TRUE(released);
    EXPECT_TRUE(shell->find("main"));
    EXPECT_TRUE(std::holds_alternative<Visible>(lifecycle->state()));
    const auto log = *games->log.lock();
    ASSERT_EQ(log.size(), 1u);
    // The durations differ from run to run, so only their form is checked. The pattern has to
    // match the whole line.
    EXPECT_THAT(log[0], ::testing::MatchesRegex(
                            "Launcher backgrounded [0-9]+ ms after launch request \\([0-9]+ ms to "
                            "release webview\\)\\."));
}

TEST_F(WindowLifecycle, WithoutRestoreOnExitTheLauncherStaysInTheTrayUntilReopened) {
    TrayHost host;
    // One rebuild is expected, the one asked for from the tray.
    expect_tray_until_reopened({.minimize_on_launch = true, .restore_on_exit = false}, 1);
}

TEST_F(WindowLifecycle, AFailedRebuildLeavesTheTrayAndIsNotTriedAgainUntilReopened) {
    TrayHost host;
    builds_fail = true;
    // Two rebuilds are expected: the automatic one that fails when the game ends, and the one
    // asked for from the tray. A retry on each monitor pass would raise the count.
    expect_tray_until_reopened({.minimize_on_launch = true, .restore_on_exit = true}, 2);
}

TEST_F(WindowLifecycle, StaysVisibleWhenTheSettingsDoNotAskOrTheGameHasEnded) {
    // With a tray host present, the missing tray cannot be the reason why the window stays.
    TrayHost host;
    testing::run_until(
        *shell,
        [&] {
            shell->build({.label = "main", .url = "index.html"});
            // Three launches, each with one reason to stay: no settings, settings that do not ask,
            // and a game that is no longer running. The flag changes only before the third, so the
            // first two are decided by their settings.
            lifecycle->launched(instance, std::chrono::steady_clock::now(), std::nullopt);
            lifecycle->launched(instance, std::chrono::steady_clock::now(),
                                LaunchSettings{.minimize_on_launch = false});
            games->game_running = false;
            lifecycle->launched(instance, std::chrono::steady_clock::now(),
                                LaunchSettings{.minimize_on_launch = true});
        },
        [&, passes = 0]() mutable { return ++passes > 10; });
    EXPECT_TRUE(shell->find("main"));
    EXPECT_FALSE(lifecycle->backgrounded());
}

} // namespace
} // namespace orvane_desktop::window_lifecycle

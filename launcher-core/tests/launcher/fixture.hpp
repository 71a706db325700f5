#pragma once

#include "launcher/launcher.hpp"
#include "tests/testing/gate.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvane_core::testing {

using namespace std::chrono_literals;

inline constexpr const char* account_token = "eyJtoken.secret-value.123";

using orvane::testing::Gate;

/// A launcher on a fresh data directory whose launch calls run the stand-in game.
struct LauncherFixture {
    orvane::testing::TempDir data;
    std::shared_ptr<Launcher> launcher = Launcher::open(data.path());
    auth::Account signed_in{
        .uuid = orvane::random_uuid(), .name = "Steve", .access_token = account_token};
    std::mutex mutex;
    std::condition_variable changed;
    /// Every status change as "phase: message", per instance.
    std::map<orvane::Uuid, std::vector<std::string>> statuses;

    LauncherFixture() {
        launcher->processes()->set_status_listener(
            [this](const orvane::Uuid& id, const process::Status& status) {
                std::lock_guard lock(mutex);
                statuses[id].push_back(status.phase + ": " + status.message);
                changed.notify_all();
            });
    }
    ~LauncherFixture() {
        launcher->processes()->clear_status_listener();
        launcher->processes()->stop_all();
    }

    model::Instance create(std::string name) {
        return launcher->mutate(std::nullopt, [&](store::Store& store) {
            return store.create_version(std::move(name), "1.21", [](model::Instance&) {});
        });
    }

    /// The plan of the stand-in game in `mode` ("exit", "hang", …) in the instance's folder.
    static install::Prepared plan(const model::Instance& instance, std::string mode) {
        return {.java = {.path = ORVANE_JAVA, .major = 17, .platform = {"linux", "x86_64", ""}},
                .directory = instance.directory,
                .args = {"-cp", ORVANE_STANDIN_GAME_CLASSES, "StandInGame", "--username",
                         "${auth_player_name}", "--accessToken", "${auth_access_token}",
                         "--standin", std::move(mode)},
                .game_version = instance.game_version,
                .main_class = "StandInGame"};
    }

    /// Launch calls with the signed-in account and a pipeline that plans the stand-in game.
    LaunchCalls calls(std::string mode = "exit") {
        return {
            .account = [this](const net::Network&) { return signed_in; },
            .account_for = [this](const net::Network&, const orvane::Uuid&) { return signed_in; },
            .install =
                [mode](const net::Network&, const model::Instance& instance,
                       const std::filesystem::path&, process::Processes&,
                       const std::optional<quick_play::RecentPlay>&) {
                    return plan(instance, mode);
                }};
    }

    /// Waits until the instance's latest status is `phase`.
    void wait_for_phase(const orvane::Uuid& id, const std::string& phase) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] {
            const auto& seen = statuses[id];
            return !seen.empty() && seen.back().starts_with(phase + ":");
        })) << phase;
    }

    std::vector<std::string> statuses_of(const orvane::Uuid& id) {
        std::lock_guard lock(mutex);
        return statuses[id];
    }

    /// Nothing holds the storage lock or the install guard.
    void expect_locks_free() {
        EXPECT_NO_THROW(launcher->exclusive_storage());
        EXPECT_NO_THROW(launcher->mutate(std::nullopt, [](store::Store&) {}));
    }
};

} // namespace orvane_core::testing

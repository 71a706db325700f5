// The pending-install commands through the dispatcher, over a real core in a temporary data
// directory, with a local pack that needs no download.

#include "commands/dispatcher.hpp"
#include "commands/modpacks.hpp"
#include "desktop/tests/commands/cleanup_woken.hpp"
#include "desktop/tests/commands/page_calls.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "launcher/launcher.hpp"
#include "packs/pack_journal.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/cache_cleanup.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
namespace json = orvane::json;
namespace core = orvane_core;

// `commands` is built from `pool` and `states`, and `page` from `commands`, so these members stand
// in that order. The tests keep their own pointers to the launcher and the cleanup loop, the same
// objects the commands find in `states`, and so can see what a command did to them.
class ModpackCommands : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so the bodies may count on the shell and
    // the commands being there.
    void SetUp() override {
        // The progress channel needs the shell; no window listens, so every record is dropped.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        // The shell is optional because it may be built only after the display check above.
        shell.emplace(pageless_shell(data / "webview"));
        states.add(launcher);
        states.add(cleanup);
        add_modpack_commands(commands, *shell);
        // The index lists no files and asks for Minecraft alone, without a mod loader.
        orvane::testing::write_zip(
            pack, {orvane::testing::file_entry(
                      "modrinth.index.json",
                      R"({"formatVersion":1,"game":"minecraft","versionId":"1","name":"Glow",)"
                      R"("files":[],"dependencies":{"minecraft":"1.21.1"}})")});
    }

    // The arguments of one install of the local pack. The caller picks the id, since a repeat with
    // the same id has to be refused while a new one counts as another install.
    json::Object install(const orvane::Uuid& id) const {
        return {{"request",
                 {{"id", orvane::to_string(id)},
                  {"title", "Glow"},
                  {"source", {{"local", pack.string()}}},
                  {"version", "1"}}},
                {"progress", {{"channel", 7}}}};
    }

    orvane::testing::TempDir data;
    // Both this path and the launcher's directory are derived from `data`, which therefore has to
    // be declared before them.
    std::filesystem::path pack = data / "glow.mrpack";
    std::shared_ptr<core::Launcher> launcher = core::Launcher::open(data / "launcher");
    /// Downloads unused for 0 days go at once, so every wake-up reaches the loop.
    std::shared_ptr<cache_cleanup::CacheCleanup> cleanup =
        std::make_shared<cache_cleanup::CacheCleanup>(0);
    std::optional<shell::Shell> shell;
    orvane::TaskPool pool;
    shell::States states;
    Commands commands{pool, states};
    PageCalls page{commands};
};

// Checking for a wake-up also uses it up: the check after the refused install can be false only
// because the first check took the wake of the successful one.
TEST_F(ModpackCommands, AnInstalledPackAndADismissedInstallWakeTheCleanupLoop) {
    const auto id = orvane::random_uuid();
    const auto outcome = page.ok("install_pack", install(id));
    ASSERT_TRUE(outcome.as_object().contains("installed")) << json::write_value(outcome);
    EXPECT_EQ(outcome.at("installed").at("name"), "Glow");
    EXPECT_TRUE(cleanup_woken(*cleanup)) << "the installed pack's downloads may now be unused";
    EXPECT_EQ(page.ok("pending_pack_installs"), json::Array())
        << "an installed pack is no longer pending";
    // The id is the one just installed, so this call reaches the instance that is already there.
    EXPECT_THAT(page.error("install_pack", install(id)),
                testing::HasSubstr("Instance already exists"));
    EXPECT_FALSE(cleanup_woken(*cleanup, 1s)) << "a refused install leaves nothing unused";

    // The id is new and was never pending; the dismissal still succeeds with null and wakes the
    // loop.
    EXPECT_EQ(page.ok("dismiss_pack_install", {{"id", orvane::to_string(orvane::random_uuid())}}),
              nullptr);
    EXPECT_TRUE(cleanup_woken(*cleanup));
    EXPECT_EQ(page.ok("pause_pack_install", {{"id", orvane::to_string(id)}}), false)
        << "no install of that pack runs";
}

TEST_F(ModpackCommands, ARestartToUpdateRefusesInstallsButNotReadingOrPausing) {
    // Held in a variable until the test ends, so that all the calls below are made during the
    // restart.
    const auto restart = update_activity::restart();
    EXPECT_EQ(page.error("install_pack", install(orvane::random_uuid())),
              "The launcher is restarting to update.");
    EXPECT_EQ(
        page.error("dismiss_pack_install", {{"id", orvane::to_string(orvane::random_uuid())}}),
        "The launcher is restarting to update.");
    // One check after both refusals covers the two of them: a wake from either would show here.
    EXPECT_FALSE(cleanup_woken(*cleanup, 1s));
    EXPECT_EQ(page.ok("pending_pack_installs"), json::Array())
        << "a refused install records nothing";
    EXPECT_EQ(page.ok("pause_pack_install", {{"id", orvane::to_string(orvane::random_uuid())}}),
              false);
}

} // namespace
} // namespace orvane_desktop

// The command interface as a whole: the set of names the page may call and how each body runs.

#include "commands/all_commands.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_desktop {
namespace {

// The test holds a hand-written table of command names and run kinds against what the dispatcher
// has registered. `interface_commands` gives the expected pairs, and `rows` turns either table
// into sorted lines of text, so registration order has no effect and a mismatch shows up as a
// readable line. The comparison covers name, kind and label text, so adding, renaming or
// relabelling a command means changing the table here too. No command is called, so the bodies'
// own behaviour is not covered.
const Runs pooled{};

/// Every command of the interface, in the order the interface lists them. `prepare` and the
/// three structured sign-in commands register their operations inside their bodies (around the
/// preparation, and around each catalogue call), so the dispatcher runs them unlabelled.
std::vector<std::pair<std::string, Runs>> interface_commands() {
    // Labels are compared word for word but need not be unique: `install_curseforge_pack`,
    // `install_modrinth_pack` and `install_pack` all expect "installing a modpack". A new command
    // needs a row here and a higher count in the test below.
    return {
        {"social_count", pooled},
        {"social_snapshot", pooled},
        {"social_change", labelled("saving your Friends changes")},
        {"instances", pooled},
        {"create_instance", labelled("creating an instance")},
        {"save_instance", labelled("saving instance settings")},
        {"unlink_modpack", labelled("unlinking a modpack")},
        {"delete_instance", labelled("removing an instance")},
        {"open_instance_folder", pooled},
        {"game_versions", pooled},
        {"loader_versions", pooled},
        {"java_runtimes", pooled},
        {"system_memory", pooled},
        {"memory_advice", pooled},
        {"mods", pooled},
        {"mod_icons", pooled},
        {"log_files", pooled},
        {"live_log_page", pooled},
        {"read_log_file", pooled},
        {"share_log", labelled("uploading the game log")},
        {"identify_modrinth_projects", pooled},
        {"curseforge_requirements", pooled},
        {"import_curseforge_download", labelled("importing a downloaded file")},
        {"curseforge_available", synchronous},
        {"curseforge_search", pooled},
        {"curseforge_project_description", pooled},
        {"curseforge_project_metadata", pooled},
        {"modrinth_discovery_details", pooled},
        {"modrinth_project_members", pooled},
        {"curseforge_categories", pooled},
        {"curseforge_versions", pooled},
        {"curseforge_version_downloads", pooled},
        {"project_version_changelog", pooled},
        {"install_curseforge_mod", labelled("installing a mod")},
        {"install_curseforge_pack", labelled("installing a modpack")},
        {"modrinth_search", pooled},
        {"modrinth_categories", pooled},
        {"modrinth_versions", pooled},
        {"install_modrinth_mod", labelled("installing a mod")},
        {"preview_pack", pooled},
        {"install_modrinth_pack", labelled("installing a modpack")},
        {"install_pack", labelled("installing a modpack")},
        {"pending_pack_installs", pooled},
        {"dismiss_pack_install", labelled("removing a pending installation")},
        {"pause_pack_install", synchronous},
        {"import_modrinth_pack", labelled("importing a modpack")},
        {"content_files", pooled},
        {"check_project_membership", pooled},
        {"indexed_project_matches", pooled},
        {"content_membership_stamp", pooled},
        {"content_membership", pooled},
        {"content_identity_files", pooled},
        {"provider_project_icon", pooled},
        {"content_icons", pooled},
        {"content_count", pooled},
        {"content_listing", pooled},
        {"import_content", labelled("importing content")},
        {"change_content", labelled("updating installed content")},
        {"remove_content", labelled("removing content")},
        {"undo_content_removal", labelled("restoring removed content")},
        {"finish_mod_removal", labelled("finishing a mod removal")},
        {"set_content_managed", labelled("saving content settings")},
        {"install_content", labelled("installing content")},
        {"check_mod_updates", pooled},
        {"installed_mod_versions", pooled},
        {"preview_mod_updates", pooled},
        {"apply_mod_updates", labelled("updating installed mods")},
        {"content_requirements", pooled},
        {"content_versions", pooled},
        {"content_install_plan", pooled},
        {"instance_last_played", synchronous},
        {"import_mod", labelled("importing a mod")},
        {"change_mod", labelled("updating an installed mod")},
        {"prepare", pooled},
        {"recent_plays", pooled},
        {"server_status", pooled},
        {"status", pooled},
        {"stop", labelled("stopping Minecraft")},
        {"account", pooled},
        {"remember_account", labelled("saving your Minecraft account")},
        {"account_state", pooled},
        {"select_account", pooled},
        {"lookup_skin", pooled},
        {"lookup_player", pooled},
        {"player_skin", pooled},
        {"skin_png", pooled},
        {"export_skin_png", labelled("exporting a skin")},
        {"change_wardrobe", labelled("saving your wardrobe changes")},
        {"remove_account", labelled("removing a Minecraft account")},
        {"sign_out", labelled("signing out of Minecraft")},
        {"cancel_sign_in", pooled},
        {"begin_sign_in", pooled},
        {"delete_screenshot", pooled},
        {"screenshots", pooled},
        {"youtube_player_base", pooled},
        {"install_launcher_update", pooled},
        {"check_launcher_update", pooled},
        {"development_access", pooled},
        {"launcher_update_status", synchronous},
        {"download_launcher_update", pooled},
        {"open_storage_folder", pooled},
        {"cleanup_storage", labelled("cleaning cached files")},
        {"storage_usage", pooled},
        {"cached_storage_usage", pooled},
        {"save_launcher_settings", labelled("saving launcher settings")},
        {"launcher_settings", pooled},
        {"open_log_window", pooled},
    };
}

/// One row as a failure shows it: "stop: labelled stopping Minecraft".
std::vector<std::string> rows(std::vector<std::pair<std::string, Runs>> table) {
    // The table was passed by value, so sorting leaves the caller's list in its own order. Only
    // the name is the sort key, and equal names are not merged: a name listed twice gives two
    // rows.
    std::ranges::sort(table, {}, &std::pair<std::string, Runs>::first);
    std::vector<std::string> rows;
    for (const auto& [name, runs] : table) {
        // Only the labelled kind prints its label, so a label on another kind would not be
        // compared. The switch has no default: a kind outside these three would add no row, and
        // the lists would then differ in length. `pause_pack_install`, for example, becomes
        // "pause_pack_install: synchronous".
        switch (runs.kind) {
        case Runs::Kind::blocking: rows.push_back(name + ": on the pool"); break;
        case Runs::Kind::labelled: rows.push_back(name + ": labelled " + runs.label); break;
        case Runs::Kind::synchronous: rows.push_back(name + ": synchronous"); break;
        }
    }
    return rows;
}

TEST(CommandTable, EveryCommandOfTheInterfaceIsRegisteredOnceAndRunsAsItShould) {
    // The skip returns from the test at once, so without a display neither the shell nor the
    // commands are built.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    // Locals are destroyed in reverse order, so the order here matters: the commands go before the
    // pool and the shell whose states they were given, and the temporary directory goes last,
    // after the shell that was pointed into it.
    orvane::testing::TempDir data;
    shell::Shell shell(pageless_shell(data / "webview"));
    orvane::TaskPool pool;
    Commands commands(pool, shell.states());
    add_all_commands(commands, shell);

    const auto expected = interface_commands();
    // This checks the hand-written table itself, so a row lost or doubled while editing is noticed
    // here. ASSERT ends the test at that point, before a wrong table is compared with the
    // registered commands.
    ASSERT_EQ(expected.size(), 107u);
    // Both sides go through `rows`, so both are sorted by name. The matcher wants the same length
    // and the same line at each position, so a missing, extra or differently run command fails.
    EXPECT_THAT(rows(commands.registered()), testing::ElementsAreArray(rows(expected)));
}

} // namespace
} // namespace orvane_desktop

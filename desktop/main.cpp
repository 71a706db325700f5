#include "app/entry.hpp"
#include "app/screenshots.hpp"
#include "commands/accounts.hpp"
#include "commands/content.hpp"
#include "commands/content_install.hpp"
#include "commands/curseforge.hpp"
#include "commands/dispatcher.hpp"
#include "commands/instances.hpp"
#include "commands/launch.hpp"
#include "commands/logs.hpp"
#include "commands/mod_updates.hpp"
#include "commands/modrinth.hpp"
#include "commands/screenshots.hpp"
#include "commands/settings.hpp"
#include "commands/storage.hpp"
#include "commands/social.hpp"
#include "commands/updates.hpp"
#include "shell/embedded_files.hpp"
#include "support/task_pool.hpp"

int main() {
    orvane::TaskPool pool;
    std::optional<orvane_desktop::Commands> commands;
    return orvane_desktop::main(
        orvane_desktop::embedded_web_files(), [&](orvane_desktop::shell::Shell& shell) {
            auto& table = commands.emplace(pool, shell.states());
            orvane_desktop::add_instance_commands(table, shell);
            orvane_desktop::add_account_commands(table, shell);
            orvane_desktop::add_launch_commands(table);
            orvane_desktop::add_log_commands(table, shell);
            orvane_desktop::add_settings_commands(table, shell);
            orvane_desktop::add_screenshot_commands(table);
            orvane_desktop::add_modrinth_commands(table);
            orvane_desktop::add_curseforge_commands(table);
            orvane_desktop::add_mod_update_commands(table);
            orvane_desktop::add_storage_commands(table);
            orvane_desktop::add_content_install_commands(table);
            orvane_desktop::add_social_commands(table);
            orvane_desktop::add_update_commands(table, shell);
            orvane_desktop::add_content_commands(table);
            shell.add_scheme("screenshot",
                             orvane_desktop::screenshots::scheme(shell.states(), pool));
            return [&](orvane_desktop::Call call) { return commands->dispatch(std::move(call)); };
        });
}

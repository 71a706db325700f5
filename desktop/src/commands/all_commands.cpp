/*
 * Fills one command registry by handing it to each feature's registration function in turn. It
 * holds no state and makes no decisions; a feature's commands get in here only through its own
 * call, and the shell goes just to the features whose functions take it.
 */
#include "commands/all_commands.hpp"

#include "commands/accounts.hpp"
#include "commands/content.hpp"
#include "commands/content_install.hpp"
#include "commands/curseforge.hpp"
#include "commands/instances.hpp"
#include "commands/launch.hpp"
#include "commands/logs.hpp"
#include "commands/mod_updates.hpp"
#include "commands/modpacks.hpp"
#include "commands/modrinth.hpp"
#include "commands/preferences.hpp"
#include "commands/screenshots.hpp"
#include "commands/skins.hpp"
#include "commands/social.hpp"
#include "commands/updates.hpp"

namespace orvane_desktop {

// The account commands keep a reference to `shell` in their handlers, so it must outlive
// `commands`.
void add_all_commands(Commands& commands, shell::Shell& shell) {
    add_social_commands(commands);
    add_instance_commands(commands, shell);
    add_log_commands(commands, shell);
    add_content_commands(commands);
    add_curseforge_commands(commands);
    add_modrinth_commands(commands);
    add_content_install_commands(commands);
    add_modpack_commands(commands, shell);
    add_mod_update_commands(commands);
    add_launch_commands(commands);
    add_account_commands(commands, shell);
    add_skin_commands(commands, shell);
    add_screenshot_commands(commands);
    add_update_commands(commands, shell);
    add_preferences_commands(commands, shell);
}

} // namespace orvane_desktop

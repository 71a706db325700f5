#include "commands/social.hpp"

#include "backend-protocol/records.hpp"
#include "launcher/launcher.hpp"

namespace orvane_desktop {

using LauncherRef = std::shared_ptr<orvane_core::Launcher>;
using orvane_backend_protocol::Action;

void add_social_commands(Commands& commands) {
    commands.add("social_count", [](LauncherRef app) { return app->social_count(); });
    commands.add("social_snapshot", keys("account"), [](LauncherRef app, orvane::Uuid account) {
        return app->social_snapshot(account);
    });
    commands.add("social_change", labelled("saving your Friends changes"),
                 keys("account", "action"),
                 [](LauncherRef app, orvane::Uuid account, Action action) {
                     app->social_change(account, action);
                 });
}

} // namespace orvane_desktop

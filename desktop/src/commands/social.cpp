/*
 * Exposes the launcher's social calls as commands through free functions that forward their
 * arguments unchanged and let any exception reach the dispatcher.
 */
#include "commands/social.hpp"

#include "launcher/launcher.hpp"

namespace orvane_desktop {

std::int64_t social_count(std::shared_ptr<orvane_core::Launcher> app) {
    return app->social_count();
}

orvane_backend_protocol::Snapshot social_snapshot(std::shared_ptr<orvane_core::Launcher> app,
                                                  orvane::Uuid account) {
    return app->social_snapshot(account);
}

void social_change(std::shared_ptr<orvane_core::Launcher> app, orvane::Uuid account,
                   orvane_backend_protocol::Action action) {
    app->social_change(account, action);
}

void add_social_commands(Commands& commands) {
    commands.add("social_count", social_count);
    commands.add("social_snapshot", keys("account"), social_snapshot);
    // Only this command changes anything, and only it carries a label. The keys follow the order
    // of the function's parameters after the launcher.
    commands.add("social_change", labelled("saving your Friends changes"),
                 keys("account", "action"), social_change);
}

} // namespace orvane_desktop

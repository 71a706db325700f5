#include "commands/settings.hpp"

#include "launcher/launcher.hpp"
#include "model/settings.hpp"

namespace orvane_desktop {
namespace {

using orvane_core::settings::Settings;
using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

} // namespace

void add_settings_commands(Commands& commands, shell::Shell& shell) {
    commands.add("open_storage_folder", [&shell](LauncherRef app) {
        shell.run_on_main([&] { shell.open_path(app->root()); });
    });

    commands.add("launcher_settings", [](LauncherRef app) { return Settings::load(app->root()); });

    commands.add("save_launcher_settings", labelled("saving launcher settings"), keys("settings"),
                 [](LauncherRef app, Settings settings) {
                     settings.save(app->root());
                     return Settings::load(app->root());
                 });
}

} // namespace orvane_desktop

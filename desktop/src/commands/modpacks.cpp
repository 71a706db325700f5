/*
 * Registers the commands that preview, install, import, pause and dismiss modpacks, each a thin
 * lambda over the shared Launcher. The one-call installs return the new instance, while
 * install_pack takes a request and reports progress through channel_sink to the window that called
 * it. Several commands hand a notice for the CacheCleanup service to their FollowUp, and do so
 * only after the launcher call has returned, so a call that throws leaves none behind. The lambdas
 * keep the shell by reference, so it must outlive the registered commands.
 */
#include "commands/modpacks.hpp"

#include "launcher/launcher.hpp"
#include "packs/pack_journal.hpp"
#include "platform/user_folders.hpp"
#include "updates/cache_cleanup.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace orvane_desktop {

/// The page's progress channel of one call: {"channel": id}.
struct ProgressChannel {
    std::uint64_t channel = 0;
};
// Boost.Describe knows only the members listed here, so a new field must be added to this list as
// well as to the struct.
BOOST_DESCRIBE_STRUCT(ProgressChannel, (), (channel))

namespace {

namespace fs = std::filesystem;
using orvane::Uuid;
using orvane_core::Launcher;
using orvane_core::modpack::OptionalFiles;
using orvane_core::pack_install::Progress;
using LauncherRef = std::shared_ptr<Launcher>;
using CleanupRef = std::shared_ptr<cache_cleanup::CacheCleanup>;

/// Sends each record on the caller's channel, in order; a record the page can no longer take
/// is dropped and the install goes on.
orvane_core::pack_install::Sink channel_sink(shell::Shell& shell, const Caller& caller,
                                             const ProgressChannel& channel) {
    // The counter is on the heap so that copies of the sink share one sequence, and so that the
    // lambda can advance it without being mutable.
    auto index = std::make_shared<std::uint64_t>(0);
    // The window is kept as the caller's serial number, not as a pointer or a reference to
    // `caller`, so the sink does not depend on that argument staying alive.
    return [&shell, window = shell::WindowRef{caller.serial}, channel,
            index](const Progress& record) {
        try {
            // The number is taken before the record goes out: the first is sent as 0, the next as
            // 1. If sending record 1 throws, the one after it still goes as 2.
            shell.send_channel(window, channel.channel, (*index)++, orvane::json::to_value(record));
        } catch (const std::exception&) {
            // The page is gone or the record could not be written: the install carries on.
        }
    };
}

} // namespace

/// A pack that came in, or a pending install that went, may leave shared downloads unused: the
/// cleanup loop looks again.
void add_modpack_commands(Commands& commands, shell::Shell& shell) {
    // The names in `keys` pair by position with the parameters that come from the page, since a
    // lambda's parameter names do not exist at run time. Services such as the launcher have no
    // key. Reordering one list without the other would mix up arguments.
    commands.add("preview_pack", keys("version", "path", "curseforge"),
                 [](LauncherRef app, std::optional<std::string> version,
                    std::optional<fs::path> path,
                    bool curseforge) { return app->preview_pack(version, path, curseforge); });
    commands.add("install_modrinth_pack", labelled("installing a modpack"),
                 keys("version", "optional"),
                 [](LauncherRef app, CleanupRef cleanup, FollowUp follow_up, std::string version,
                    OptionalFiles optional) {
                     auto instance = app->modrinth_pack(version, optional);
                     // The lambda holds its own reference to the cleanup service, so the service
                     // is still alive if this runs after the command has returned.
                     follow_up.then([cleanup] { cleanup->cache_changed(); });
                     return instance;
                 });
    commands.add("install_curseforge_pack", labelled("installing a modpack"),
                 keys("version", "optional"),
                 [](LauncherRef app, std::string version, OptionalFiles optional) {
                     return app->curseforge_pack(version, optional);
                 });
    commands.add("import_modrinth_pack", labelled("importing a modpack"), keys("path", "optional"),
                 [](LauncherRef app, CleanupRef cleanup, FollowUp follow_up, fs::path path,
                    OptionalFiles optional) {
                     auto instance = app->import_pack(path, optional);
                     follow_up.then([cleanup] { cleanup->cache_changed(); });
                     return instance;
                 });

    commands.add("install_pack", labelled("installing a modpack"), keys("request", "progress"),
                 [&shell](LauncherRef app, CleanupRef cleanup, FollowUp follow_up, Caller caller,
                          orvane_core::pack_journal::Request request, ProgressChannel progress) {
                     auto outcome =
                         app->run_pending_pack(request, orvane::platform::downloads_folder(),
                                               channel_sink(shell, caller, progress));
                     // The outcome is a variant, and only its Installed case brought a pack in.
                     // Any other case goes back to the page without waking the cleanup loop.
                     if (std::holds_alternative<orvane_core::pack_install::Installed>(outcome))
                         follow_up.then([cleanup] { cleanup->cache_changed(); });
                     return outcome;
                 });
    commands.add("pending_pack_installs",
                 [](LauncherRef app) { return orvane_core::pack_journal::list(app->root()); });
    commands.add("pause_pack_install", synchronous, keys("id"),
                 [](LauncherRef app, Uuid id) { return app->pause_pack(id); });
    commands.add("dismiss_pack_install", labelled("removing a pending installation"), keys("id"),
                 [](LauncherRef app, CleanupRef cleanup, FollowUp follow_up, Uuid id) {
                     app->dismiss_pack(id);
                     follow_up.then([cleanup] { cleanup->cache_changed(); });
                 });
    // Version, id and path may each be absent and are passed on as they came; no combination is
    // checked here.
    commands.add("curseforge_requirements", keys("version", "id", "path", "optional"),
                 [](LauncherRef app, std::optional<std::string> version, std::optional<Uuid> id,
                    std::optional<fs::path> path, OptionalFiles optional) {
                     return app->curseforge_requirements(version, id, path, optional);
                 });
    commands.add("import_curseforge_download", labelled("importing a downloaded file"),
                 keys("version", "path"), [](LauncherRef app, std::string version, fs::path path) {
                     app->import_curseforge_download(version, path);
                 });
}

} // namespace orvane_desktop

#pragma once

// The launcher's self-update around the updater facility: the check of the followed release
// channel, the development channel's ties to one account, the verified download kept for the
// next start, and restart-to-update.

#include "launcher/launcher.hpp"
#include "updates/update_activity.hpp"
#include "updates/update_cache.hpp"
#include "updates/update_state.hpp"
#include "updates/updater.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orvane_desktop::updates {

/// What the self-update reaches beside its state; registered once at setup.
struct Facility {
    /// The updater configuration; absent in a build without a self-updater.
    std::optional<updater::Config> config;
    /// The running launcher executable; empty when it could not be found.
    std::filesystem::path executable;
    orvane_core::net::Connection connection;
    /// Ends the application through its exit handling and starts the installed executable,
    /// keeping the granted restart until the process is replaced.
    std::function<void(update_activity::Restart)> restart;
};

struct Environment {
    std::shared_ptr<orvane_core::Launcher> launcher;
    std::shared_ptr<Facility> facility;
    Publish publish;
};

/// What a release query found.
struct Latest {
    std::optional<Release> release;
    /// The settings' automatic downloads, as read for this query.
    bool automatic = false;
};

/// Asks the followed channel's endpoint for a newer release. The start-up form restores the
/// selected account's saved session first and bounds the whole query, the development session
/// included, to 10 s. Throws the text to show.
Latest latest(Updates& updates, const Environment& environment, bool startup);

/// Succeeds when no development release is held or fetched, or when the selected account is
/// still the one it was fetched for and, with `confirm`, still has development access.
void require_development_account(Updates& updates, const Environment& environment, bool confirm);

/// The saved-release identity of `release`.
update_cache::Release cached_release(Updates& updates, const Environment& environment,
                                     const Release& release);

/// Downloads and verifies the package, saves it for the next start and holds it, ready.
void download(Updates& updates, const Environment& environment, Release release);

/// The saved package of `release`, when one verifies; an invalid one is discarded.
std::optional<update_cache::Cached>
restore_download(Updates& updates, const Environment& environment, const Release& release);

/// One check of the followed channel, its outcome published through the update state. The
/// start-up form never downloads and installs a restored package that was never tried.
void check(Updates& updates, const Environment& environment, bool force, bool startup);

/// Downloads the update that the last check offered; throws the text to show.
void download_launcher_update(Updates& updates, const Environment& environment);

/// Restart-to-update: installs the held package and restarts. Throws the text to show.
void install(Updates& updates, const Environment& environment);

/// Whether the selected account has development access; when not, a development update that
/// was found or is ready is withdrawn.
bool development_access(Updates& updates, const Environment& environment);

} // namespace orvane_desktop::updates

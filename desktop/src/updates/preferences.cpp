#include "updates/preferences.hpp"

#include "support/error.hpp"
#include "updates/update_cache.hpp"

namespace orvane_desktop::updates {
namespace {

using orvane::Error;
using orvane_core::settings::Settings;

void require_development_access(const PreferenceServices& services) {
    const bool session = orvane::with_top_sentence([&] { return services.development_session(); });
    if (!session) {
        throw Error("Development access is not available for the selected Minecraft account.");
    }
}

bool busy(Phase phase) {
    return phase == Phase::checking || phase == Phase::downloading || phase == Phase::installing;
}

void discard_update(Inner& inner) {
    inner.download.reset();
    inner.found.reset();
    inner.account.reset();
    inner.last_check.reset();
    if (inner.view.phase != Phase::disabled) inner.view.phase = Phase::current;
    inner.view.version.reset();
    inner.view.notes.reset();
    inner.view.error.reset();
}

} // namespace

Settings save_preferences(Updates& updates, const PreferenceServices& services, Settings next) {
    const auto current =
        orvane::with_top_sentence([&] { return Settings::load(services.data_directory); });
    // The network request runs before the update state is locked.
    if (current.update_channel != Channel::development &&
        next.update_channel == Channel::development) {
        require_development_access(services);
    }

    // One change of the update state, its lock held across the settings write and the removal
    // of the saved update, so that no check, download or install changes the state in between.
    updates.change(services.publish, [&](Inner& inner) {
        const bool preferences_changed =
            next.update_channel != current.update_channel ||
            next.automatic_update_downloads != current.automatic_update_downloads;
        if (preferences_changed && busy(inner.view.phase)) {
            throw Error("Wait for the update operation to finish before changing its preferences");
        }
        orvane::with_top_sentence([&] { next.save(services.data_directory); });
        services.retention_saved(next.cache_retention_days);
        if (preferences_changed) {
            clear_cache(services.data_directory);
            discard_update(inner);
        }
        inner.view.channel = next.update_channel;
    });
    return next;
}

} // namespace orvane_desktop::updates

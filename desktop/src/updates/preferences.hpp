#pragma once

#include "model/settings.hpp"
#include "updates/update_state.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace orvane_desktop::updates {

/// What saving the settings needs beside the update state.
struct PreferenceServices {
    std::filesystem::path data_directory;
    /// Whether the selected account has a development session, one already held being
    /// confirmed with the development-access service; throws when that cannot be told.
    std::function<bool()> development_session;
    /// Hands the saved retention to the download-cache cleanup loop.
    std::function<void(std::optional<std::uint32_t>)> retention_saved;
    Publish publish;
};

/// Saves every launcher setting, tying the update preferences (channel and automatic
/// downloads) to the update state: the development channel needs development access, the
/// preferences cannot change while a check, download or install runs, and a change of them
/// discards whatever update was found, held or saved. Returns the settings as saved. Blocking;
/// run it as the labelled operation "saving launcher settings".
orvane_core::settings::Settings save_preferences(Updates& updates,
                                                 const PreferenceServices& services,
                                                 orvane_core::settings::Settings next);

} // namespace orvane_desktop::updates

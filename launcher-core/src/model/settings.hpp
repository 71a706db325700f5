#pragma once

#include "model/instance.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The launcher-wide preferences, kept in "launcher-settings.json" in the data directory and
// nowhere else: every reader loads the file as it is at that moment.
namespace orvane_core::settings {

/// The release channel the self-updater follows.
enum class Channel { stable, preview, development };
BOOST_DESCRIBE_ENUM(Channel, stable, preview, development)

/// The document, its keys in camelCase in this order. Every key is optional on reading and
/// takes its default; unknown keys are ignored (and dropped at the next save).
struct Settings {
    /// The launcher window goes to the tray once a game has been launched.
    bool minimize_on_launch = true;
    /// The launcher window comes back when the game exits.
    bool restore_on_exit = true;
    // The defaults that every new instance starts from.
    model::MemoryMode memory_mode = model::MemoryMode::auto_;
    std::uint32_t memory_min_mb = 512;
    std::uint32_t memory_max_mb = 2048;
    model::WindowConfig window;
    /// A Java executable per Java major version.
    std::map<std::uint32_t, std::filesystem::path> java_overrides;
    std::vector<std::string> jvm_args;
    /// Days an unused shared download is kept: 0, 7, 30 or 90; none keeps it for ever.
    std::optional<std::uint32_t> cache_retention_days = 30;
    /// The self-updater downloads an available update by itself.
    bool automatic_update_downloads = true;
    Channel update_channel = Channel::preview;

    bool operator==(const Settings&) const = default;

    /// The settings of a data directory without a settings file.
    static Settings defaults() { return {}; }

    /// The settings in `data_directory`, or the defaults when it has no settings file. A file
    /// that cannot be read or is invalid fails the load and is never touched, so the player can
    /// repair it.
    static Settings load(const std::filesystem::path& data_directory);

    /// Validates, then replaces the settings file in one step.
    void save(const std::filesystem::path& data_directory) const;

    /// Fails unless the instance defaults would make a valid instance, the retention is one
    /// offered and every Java override names a major version from 8 to 99 and an absolute path.
    void validate() const;

    /// Gives `instance` the memory, window, Java overrides and JVM arguments of the settings as
    /// its own; nothing else of it changes.
    void apply(model::Instance& instance) const;
};
BOOST_DESCRIBE_STRUCT(Settings, (),
                      (minimize_on_launch, restore_on_exit, memory_mode, memory_min_mb,
                       memory_max_mb, window, java_overrides, jvm_args, cache_retention_days,
                       automatic_update_downloads, update_channel))

} // namespace orvane_core::settings

namespace orvane::json {
template <>
struct Rules<orvane_core::settings::Settings> : CamelCaseRecord {
    static constexpr bool all_defaulted = true;
};
} // namespace orvane::json

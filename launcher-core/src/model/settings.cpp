/*
 * Reads, checks and writes the launcher-wide preferences, and copies their instance defaults onto
 * an instance. Loading parses the file and then validates it, while saving validates before it
 * writes, so both directions apply the same rules. Validation tries the defaults on a throwaway
 * instance, which makes apply part of the check as well as the way real instances get their
 * values.
 */
#include "model/settings.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "model/jvm_args.hpp"

#include <algorithm>
#include <array>

namespace orvane_core::settings {

namespace {

namespace fs = std::filesystem;
using orvane::Error;

constexpr auto file_name = "launcher-settings.json";
// Zero is a period of its own here, distinct from an absent value, which validate_retention
// accepts without consulting this list.
constexpr std::array retention_periods{0u, 7u, 30u, 90u};
constexpr std::uint32_t oldest_java = 8;
constexpr std::uint32_t newest_java = 99;

fs::path settings_file(const fs::path& data_directory) {
    auto path = data_directory / file_name;
    // Both load and save get their path here, so the check runs before either touches the file.
    store::reject_symlinks(path);
    return path;
}

/// The instance defaults are checked as the instance rules check a real instance.
void validate_instance_defaults(const Settings& settings) {
    model::Instance probe("Settings validation", fs::temp_directory_path());
    settings.apply(probe);
    // The result is dropped; the call is made for the error it raises on arguments it does not
    // accept.
    model::extra_jvm_args(probe);
}

void validate_retention(std::optional<std::uint32_t> days) {
    if (days && std::ranges::find(retention_periods, *days) == retention_periods.end())
        throw Error("Choose a supported retention period");
}

void validate_java_overrides(const std::map<std::uint32_t, fs::path>& overrides) {
    for (const auto& [version, path] : overrides) {
        // Both bounds are inclusive: 8 and 99 pass, 7 and 100 fail. Whether the executable exists
        // is not checked here.
        if (version < oldest_java || version > newest_java || !path.is_absolute())
            throw Error("Java overrides require an absolute executable path and a Java major "
                        "version");
    }
}

} // namespace

Settings Settings::load(const fs::path& data_directory) {
    const auto text = store::read_if_exists(settings_file(data_directory));
    if (!text) return defaults();
    const auto settings =
        orvane::with_context("Launcher settings are invalid; the original file was preserved",
                             [&] { return orvane::json::parse<Settings>(*text); });
    // Parsing checks only the form, so a well-formed file with a retention of 45 days gets this
    // far and fails here.
    settings.validate();
    return settings;
}

void Settings::save(const fs::path& data_directory) const {
    // Comes before the write, so that invalid settings leave the existing file as it was.
    validate();
    store::atomic_write(settings_file(data_directory), orvane::json::pretty(*this));
}

void Settings::validate() const {
    validate_instance_defaults(*this);
    validate_retention(cache_retention_days);
    validate_java_overrides(java_overrides);
}

void Settings::apply(model::Instance& instance) const {
    instance.memory_mode = memory_mode;
    instance.memory_min_mb = memory_min_mb;
    instance.memory_max_mb = memory_max_mb;
    instance.window = window;
    instance.java_overrides = java_overrides;
    instance.user_jvm_args = jvm_args;
}

} // namespace orvane_core::settings

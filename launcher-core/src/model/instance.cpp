/*
 * Creates instance records and checks them, along with names and version identifiers. Validation
 * runs the small checks one after another and throws at the first that fails, so a caller sees one
 * message at a time and the record stays unchanged. A newly given name passes the same name check
 * plus a stricter one for control characters.
 */
#include "model/instance.hpp"

#include "backend-protocol/provider_icon.hpp"
#include "model/jvm_args.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

#include <algorithm>

namespace orvane_core::model {

using orvane::Error;

namespace {

constexpr std::size_t max_identifier_bytes = 199;
constexpr std::size_t max_name_bytes = 120;
constexpr std::uint32_t min_memory_mb = 256;
constexpr std::uint32_t max_memory_mb = 262144;
constexpr std::uint32_t min_window_width = 320;
constexpr std::uint32_t min_window_height = 240;
constexpr std::uint32_t max_window_side = 16384;

bool identifier_byte(char c) {
    return orvane::ascii_alnum(c) || c == '+' || c == '-' || c == '.' || c == '_';
}

constexpr std::string_view name_rule = "Name must contain 1–120 characters";

void check_name(std::string_view name) {
    // Trimming serves only the emptiness test; the length is taken from the whole name in bytes,
    // outer blanks included.
    if (orvane::trim_white_space(name).empty() || name.size() > max_name_bytes)
        throw Error(std::string(name_rule));
}

void check_memory(const Instance& instance) {
    // Three comparisons bound both limits, because the minimum may not exceed the maximum: 512 and
    // 2048 pass, equal limits pass, 2048 and 512 fail.
    if (instance.memory_min_mb < min_memory_mb || instance.memory_min_mb > instance.memory_max_mb ||
        instance.memory_max_mb > max_memory_mb)
        throw Error("Memory must satisfy 256 ≤ minimum ≤ maximum ≤ 262144 MiB");
}

void check_window(const WindowConfig& window) {
    if (window.width < min_window_width || window.width > max_window_side ||
        window.height < min_window_height || window.height > max_window_side)
        throw Error("Window size must be between 320 × 240 and 16384 × 16384");
}

} // namespace

std::optional<std::string_view> loader_version(const Loader& loader) {
    return std::visit(
        [](const auto& chosen) -> std::optional<std::string_view> {
            // Chosen at compile time for each alternative, so a loader type with a version field
            // needs no case of its own. The view points into the loader and is valid only while
            // that string is unchanged.
            if constexpr (requires { chosen.version; }) {
                return chosen.version;
            } else {
                return std::nullopt;
            }
        },
        loader);
}

// The loader and Java choice start as the first alternatives of their variants, the vanilla game
// and automatic Java. The memory mode is set to automatic here, unlike a default-constructed
// record, which starts as custom.
Instance::Instance(std::string name, std::filesystem::path directory)
    : id(orvane::random_uuid()), name(std::move(name)), game_version("1.8.9"),
      directory(std::move(directory)), memory_mode(MemoryMode::auto_), memory_min_mb(512),
      memory_max_mb(2048) {}

void Instance::validate() const {
    if (icon_url && !orvane_backend_protocol::provider_icon_url(*icon_url))
        throw Error("Invalid instance icon URL");
    check_name(name);
    identifier(game_version);
    // A vanilla loader yields no version, so only the game version is checked for it.
    if (const auto version = loader_version(loader)) identifier(*version);
    if (!directory.is_absolute()) throw Error("Game directory must be absolute");
    check_memory(*this);
    if (window) check_window(*window);
    for (const auto& argument : preset_jvm_args) validate_jvm_arg(argument);
    for (const auto& argument : user_jvm_args) validate_jvm_arg(argument);
}

void check_given_name(std::string_view name) {
    check_name(name);
    // A line break or NUL in a name (a pack's, say) would split or cut every line and label
    // that shows it. Only a name being given is held to this, so that no stored name ever keeps
    // its instance from playing or updating.
    if (orvane::has_control_character(name))
        throw Error("Name must not contain control characters");
}

bool is_identifier(std::string_view text) {
    // A dot is a permitted byte, so "." and ".." would pass the byte test and must be excluded by
    // name. "1.8.9" passes; "1.8/9" fails on the slash.
    return !text.empty() && text.size() <= max_identifier_bytes && text != "." && text != ".." &&
           std::ranges::all_of(text, identifier_byte);
}

void identifier(std::string_view text) {
    if (!is_identifier(text)) throw Error("Invalid version identifier");
}

} // namespace orvane_core::model

/*
 * Detaches an instance from its modpack, finds a pack name that is still free, and swaps a changed
 * instance into the library. Changes are made to copies and reach the library through commit, so
 * an error thrown earlier leaves it as it was.
 */
#include "instances/store.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_core::store {

using model::Instance;
using orvane::Error;

namespace {

constexpr std::size_t max_name_bytes = 120;

} // namespace

Instance Store::unlink_pack(const orvane::Uuid& id) {
    auto instance = stored(id);
    if (!instance.pack) throw Error("Instance is not linked to a modpack");
    instance.pack.reset();
    instance.recommended_memory_mb.reset();
    return replace_pack_profile(std::move(instance));
}

std::string Store::unique_pack_name(std::string_view name) const {
    const auto taken = [&](std::string_view candidate) {
        const auto lowered = orvane::lower_case(candidate);
        return std::ranges::any_of(library_.instances, [&](const Instance& instance) {
            return orvane::lower_case(instance.name) == lowered;
        });
    };
    if (!taken(name)) return std::string(name);
    for (unsigned n = 2;; ++n) {
        const auto suffix = fmt::format(" ({})", n);
        // The suffix counts toward the limit: " (2)" is 4 bytes and leaves 116 for the name, "
        // (10)" leaves 115. The comparison keeps the unsigned subtraction from wrapping.
        const auto room = max_name_bytes > suffix.size() ? max_name_bytes - suffix.size() : 0;
        const auto cut = orvane::utf8_prefix(name, room);
        // A cut that ends just after a space would otherwise leave two spaces before the suffix.
        auto candidate = std::string(orvane::trim_white_space_end(cut)) + suffix;
        if (!taken(candidate)) return candidate;
    }
}

Instance Store::replace_pack_profile(Instance instance) {
    instance.validate();
    const auto& current = stored(instance.id);
    // The directory is fixed here; only other fields may differ from the stored entry.
    if (current.directory != instance.directory) throw Error("Instance directory changed");
    auto next = library_.instances;
    *std::ranges::find(next, instance.id, &Instance::id) = instance;
    commit(std::move(next));
    return instance;
}

} // namespace orvane_core::store

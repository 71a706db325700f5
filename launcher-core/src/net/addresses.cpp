/*
 * Parses the compiled-in JSON table on first use and hands out that same object afterwards.
 */
#include "net/addresses.hpp"

#include "support/json.hpp"

namespace orvane_core::net {

namespace detail {
extern const char addresses_json[];
} // namespace detail

const Addresses& addresses() {
    // Initialisation of a local static is thread-safe; if parsing throws, the next call tries
    // again.
    static const Addresses table = orvane::json::parse<Addresses>(detail::addresses_json);
    return table;
}

} // namespace orvane_core::net

#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane_core::net {

/// Progress of a long step, forwarded to the interface.
struct ProgressDetail {
    std::string label;
    std::uint64_t completed = 0;
    std::optional<std::uint64_t> total;
    std::string unit;
};
BOOST_DESCRIBE_STRUCT(ProgressDetail, (), (label, completed, total, unit))

} // namespace orvane_core::net

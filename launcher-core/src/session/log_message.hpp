#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <string>

namespace orvane_core::process {

/// One message of a game's log: a line of the launcher, or one line or event of the game.
struct LogMessage {
    std::string source; // "launcher" or "game"
    std::string text;
    std::int64_t timestamp = 0; // Unix milliseconds
};
BOOST_DESCRIBE_STRUCT(LogMessage, (), (source, text, timestamp))

} // namespace orvane_core::process

#pragma once

#include "support/uuid.hpp"

#include <string>

namespace orvane_core::auth {

/// A signed-in account, as a game is started with it.
struct Account {
    orvane::Uuid uuid; // the profile UUID, also the account's key
    std::string name;
    std::string access_token;
    std::string xuid;
    std::string client_id;
};

} // namespace orvane_core::auth

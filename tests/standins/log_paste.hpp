#pragma once

#include "tests/standins/standin.hpp"

#include <string>

namespace orvane::standins {

/// The deletion token that the log-paste stand-in answers with; nothing may pass it on.
inline constexpr const char* log_paste_token = "delete-me-3f9a1c";

/// Routes the log-paste service's upload, as strict as the real one: a JSON object
/// with a text `content`, and `source`; a missing `content` is answered 400 with
/// {"success":false,"error":…}, and a success with the identifier `id`, its links and a
/// deletion token.
void serve_log_paste(StandIn& services, std::string id = "WnMMikq");

} // namespace orvane::standins

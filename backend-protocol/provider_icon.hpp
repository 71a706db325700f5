#pragma once

#include <string_view>

namespace orvane_backend_protocol {

/// True when `address` may be kept or shown as an icon: an absolute "https" URL on the default
/// port, without user name or password, whose host is one of the catalogues' image hosts as a
/// whole (no sub-domain, no trailing dot, no IP address). Never fails; the text is not changed.
bool provider_icon_url(std::string_view address);

} // namespace orvane_backend_protocol

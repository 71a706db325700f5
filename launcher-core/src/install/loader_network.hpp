#pragma once

// The loader catalogue's sources and requests, as the launcher's network client reaches them.

#include "install/loaders.hpp"
#include "net/network.hpp"

namespace orvane_core::loaders {

/// The loader services of the address table.
LoaderHosts hosts();

/// The catalogue's requests through `network`; the copy shares its client.
Fetch fetch_with(const net::Network& network);

} // namespace orvane_core::loaders

#pragma once

// Name lookups through c-ares, bounded by a deadline: SRV records and the addresses of a host.

#include "support/tcp.hpp"
#include "support/time.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::dns {

/// Where lookups go: the system's resolver configuration unless `servers` names the name
/// servers to ask instead ("127.0.0.1:5353", "[::1]:53").
struct ResolverConfig {
    std::vector<std::string> servers;
};

struct SrvRecord {
    std::string target; // as the record holds it, with its final dot
    std::uint16_t port = 0;
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
};

/// The SRV records of `name`, in the order of the answer; none when the name has none. Fails
/// when the lookup fails or `deadline` passes ("Timed out").
std::vector<SrvRecord> srv_records(const ResolverConfig& config, std::string_view name,
                                   SteadyTime deadline);

/// The IPv4 and IPv6 addresses of `host` with `port`: a numeric host is its own address, and
/// names are looked up in the hosts file, then through the name servers. Fails when there are
/// none, when the lookup fails or when `deadline` passes ("Timed out").
std::vector<tcp::Address> addresses(const ResolverConfig& config, std::string_view host,
                                    std::uint16_t port, SteadyTime deadline);

} // namespace orvane::dns

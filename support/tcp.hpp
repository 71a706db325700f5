#pragma once

// Plain TCP streams whose every wait ends at a deadline, for small exchanges with servers that
// may be slow, silent or hostile.

#include "support/time.hpp"
#include "support/unique_fd.hpp"

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::tcp {

/// An IPv4 or IPv6 address with its port.
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;

    /// The numeric address `host` (IPv4 or IPv6, without brackets) with `port`; nothing when
    /// `host` is not one.
    static std::optional<Address> numeric(std::string_view host, std::uint16_t port);
};

/// True when `host` is an IPv4 or IPv6 address rather than a name.
bool is_ip_address(std::string_view host);

/// A connected stream. Waits end with "Timed out" at the deadline given to each call.
class Stream {
public:
    /// Connects to the first address that answers, giving each at most `attempt_limit` and all
    /// of them no time past `deadline`. Fails with the last address's error.
    static Stream connect(const std::vector<Address>& addresses,
                          std::chrono::milliseconds attempt_limit, SteadyTime deadline);

    void write_all(std::string_view bytes, SteadyTime deadline);
    /// Reads what has arrived, at most `length` bytes; 0 when the peer closed the stream.
    std::size_t read_some(char* out, std::size_t length, SteadyTime deadline);

private:
    explicit Stream(UniqueFd socket) : socket_(std::move(socket)) {}
    UniqueFd socket_;
};

} // namespace orvane::tcp

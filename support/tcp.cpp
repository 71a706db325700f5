/*
 * Drives non-blocking sockets so that waits are bounded by a deadline: an operation is tried
 * first, and `wait_for` polls only when it would block, after which the operation is tried or
 * checked again. `Stream::connect` walks the address list through `connect_one` and keeps the
 * first socket that connects. `Address::numeric` parses literal addresses and looks up no names.
 */
#include "support/tcp.hpp"

#include "support/error.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace orvane::tcp {
namespace {

using std::chrono::milliseconds;

/// Waits until `fd` is ready for `events`, or fails with "Timed out" at the deadline.
void wait_for(int fd, short events, SteadyTime deadline) {
    for (;;) {
        // Rounded up, so 0.4 ms left polls for 1 ms; rounding down would give 0 and report the
        // timeout early.
        const auto left =
            std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= milliseconds::zero()) throw Error("Timed out");
        // One poll lasts at most 60,000 ms, which also keeps the count within `int`; a longer wait
        // takes more turns of the loop.
        pollfd entry{.fd = fd, .events = events, .revents = 0};
        const int ready =
            ::poll(&entry, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), 60'000)));
        // Errors and hang-ups count as ready too; the caller's next call on the socket reports
        // them.
        if (ready > 0) return;
        if (ready < 0 && errno != EINTR) throw errno_error();
    }
}

UniqueFd connect_one(const Address& address, SteadyTime deadline) {
    UniqueFd socket(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             IPPROTO_TCP));
    if (!socket) throw errno_error();
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                  address.length) == 0) {
        return socket;
    }
    if (errno != EINPROGRESS) throw errno_error();
    wait_for(socket.get(), POLLOUT, deadline);
    // Writable only means that the attempt is over. `SO_ERROR` tells how it ended, with 0 for an
    // established connection.
    int failure = 0;
    socklen_t size = sizeof failure;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0) throw errno_error();
    if (failure != 0) throw errno_error(failure);
    return socket;
}

} // namespace

std::optional<Address> Address::numeric(std::string_view host, std::uint16_t port) {
    // `inet_pton` needs a terminated string, which a view does not promise.
    const std::string text(host);
    Address address;
    // Both pointers view the same storage; the family and `length` set on success tell which
    // layout it holds.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        address.length = sizeof(sockaddr_in);
        return address;
    }
    if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        address.length = sizeof(sockaddr_in6);
        return address;
    }
    return std::nullopt;
}

bool is_ip_address(std::string_view host) {
    return Address::numeric(host, 0).has_value();
}

Stream Stream::connect(const std::vector<Address>& addresses, milliseconds attempt_limit,
                       SteadyTime deadline) {
    if (addresses.empty()) throw Error("No address to connect to");
    std::exception_ptr last;
    for (const auto& address : addresses) {
        // With 5 s per attempt but 3 s left to the deadline, this attempt gets 3 s.
        const auto attempt_end =
            std::min(deadline, std::chrono::steady_clock::now() + attempt_limit);
        try {
            return Stream(connect_one(address, attempt_end));
        } catch (const Error&) {
            last = std::current_exception();
        }
        // Checked after the attempt, so the first address is tried even at a past deadline and
        // `last` is set whenever the loop is left.
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    std::rethrow_exception(last);
}

void Stream::write_all(std::string_view bytes, SteadyTime deadline) {
    while (!bytes.empty()) {
        // `MSG_NOSIGNAL` turns a write to a closed connection into an `EPIPE` error, where the
        // default signal would end the process. The kernel may take only part of the bytes; the
        // rest goes round again.
        const auto sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_for(socket_.get(), POLLOUT, deadline);
        } else if (errno != EINTR) {
            throw errno_error();
        }
    }
}

std::size_t Stream::read_some(char* out, std::size_t length, SteadyTime deadline) {
    for (;;) {
        const auto got = ::recv(socket_.get(), out, length, 0);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_for(socket_.get(), POLLIN, deadline);
        } else if (errno != EINTR) {
            throw errno_error();
        }
    }
}

} // namespace orvane::tcp

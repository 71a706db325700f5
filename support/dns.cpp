/*
 * Looks up SRV records and host addresses with c-ares, blocking the calling thread up to a
 * deadline. A lookup opens its own channel, starts a query that carries a pointer to a local
 * result struct, and then runs the channel. The callback fills that struct and sets its done flag,
 * which ends the loop. The lookup then turns the status into results or an exception.
 */
#include "support/dns.hpp"

#include "support/error.hpp"

#include <ares.h>
#include <arpa/nameser.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace orvane::dns {
namespace {

using std::chrono::milliseconds;

/// Each query waits this long for a name server before trying again.
constexpr int query_timeout_ms = 1500;
constexpr int query_tries = 2;

Error ares_failure(int status) {
    return Error(std::string("Name lookup failed: ") + ares_strerror(status));
}

/// One c-ares channel, configured once and run on the caller's thread.
class Channel {
public:
    explicit Channel(const ResolverConfig& config) {
        // The global set-up of c-ares must run once per process, even when lookups start on
        // several threads.
        static std::once_flag library;
        std::call_once(library, [] { ares_library_init(ARES_LIB_INIT_ALL); });
        ares_options options{};
        options.timeout = query_timeout_ms;
        options.tries = query_tries;
        const int status =
            ares_init_options(&channel_, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES);
        if (status != ARES_SUCCESS) throw ares_failure(status);
        // Without named servers the channel keeps those that ares_init_options took from the
        // system.
        if (config.servers.empty()) return;
        std::string csv;
        for (const auto& server : config.servers) csv += (csv.empty() ? "" : ",") + server;
        if (const int set = ares_set_servers_ports_csv(channel_, csv.c_str());
            set != ARES_SUCCESS) {
            // The destructor does not run when a constructor throws, so the channel is destroyed
            // here.
            ares_destroy(channel_);
            throw ares_failure(set);
        }
    }
    ~Channel() { ares_destroy(channel_); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ares_channel get() const { return channel_; }

    /// Runs the channel until `done` holds; at the deadline every query is cancelled (their
    /// callbacks then run) and "Timed out" is thrown.
    void run_until(const bool& done, SteadyTime deadline) {
        // The flag is a reference because callbacks set it from inside c-ares calls on this
        // thread. A query answered before the loop starts skips it.
        while (!done) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                // Cancelling before the throw runs the callbacks while the caller's query struct
                // still exists.
                ares_cancel(channel_);
                throw Error("Timed out");
            }
            ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
            const int bits = ares_getsock(channel_, sockets, ARES_GETSOCK_MAXNUM);
            pollfd entries[ARES_GETSOCK_MAXNUM];
            nfds_t count = 0;
            for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
                short events = 0;
                if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
                if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
                if (events == 0) continue;
                entries[count++] = {.fd = sockets[i], .events = events, .revents = 0};
            }
            timeval most{};
            // Rounded up, so that a remaining 0.4 ms does not become a wait of zero.
            const auto left = std::chrono::ceil<milliseconds>(deadline - now).count();
            most.tv_sec = static_cast<time_t>(left / 1000);
            most.tv_usec = static_cast<suseconds_t>(left % 1000 * 1000);
            timeval wait{};
            // Picks the sooner of the deadline and the next query time-out: with 3200 ms left and
            // a query due in 1500 ms, poll waits 1500.
            const auto* chosen = ares_timeout(channel_, &most, &wait);
            const int wait_ms = static_cast<int>(chosen->tv_sec * 1000 + chosen->tv_usec / 1000);
            const int ready = ::poll(entries, count, wait_ms);
            if (ready < 0 && errno != EINTR) throw errno_error();
            // Nothing was ready or a signal came. c-ares must still be called, or overdue queries
            // would not be resent or failed.
            if (ready <= 0) {
                ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // time-outs
                continue;
            }
            for (nfds_t i = 0; i < count; ++i) {
                const auto events = entries[i].revents;
                // Errors and hang-ups count as readable so that c-ares reads the socket and
                // notices the failure.
                ares_process_fd(channel_,
                                events & (POLLIN | POLLERR | POLLHUP) ? entries[i].fd
                                                                      : ARES_SOCKET_BAD,
                                events & POLLOUT ? entries[i].fd : ARES_SOCKET_BAD);
            }
        }
    }

private:
    ares_channel channel_ = nullptr;
};

struct SrvQuery {
    bool done = false;
    int status = ARES_SUCCESS;
    std::vector<SrvRecord> records;
};

void srv_answered(void* argument, int status, int, unsigned char* answer, int length) {
    auto& query = *static_cast<SrvQuery*>(argument);
    // Set whatever the outcome, cancellation included, or run_until would go on waiting.
    query.done = true;
    query.status = status;
    if (status != ARES_SUCCESS) return;
    ares_srv_reply* replies = nullptr;
    query.status = ares_parse_srv_reply(answer, length, &replies);
    for (auto* reply = replies; reply; reply = reply->next) {
        // The host is copied into the record's string, so the replies can be freed below.
        query.records.push_back({reply->host, reply->port, reply->priority, reply->weight});
    }
    if (replies) ares_free_data(replies);
}

struct AddressQuery {
    bool done = false;
    int status = ARES_SUCCESS;
    std::vector<tcp::Address> addresses;
};

void addresses_answered(void* argument, int status, int, ares_addrinfo* result) {
    auto& query = *static_cast<AddressQuery*>(argument);
    query.done = true;
    query.status = status;
    if (!result) return;
    for (auto* node = result->nodes; node; node = node->ai_next) {
        tcp::Address address;
        // An address longer than the storage is skipped, since copying it would overrun.
        if (node->ai_addrlen > sizeof address.storage) continue;
        std::memcpy(&address.storage, node->ai_addr, node->ai_addrlen);
        address.length = node->ai_addrlen;
        query.addresses.push_back(address);
    }
    ares_freeaddrinfo(result);
}

} // namespace

std::vector<SrvRecord> srv_records(const ResolverConfig& config, std::string_view name,
                                   SteadyTime deadline) {
    Channel channel(config);
    SrvQuery query;
    // The copy supplies the terminating null that a string_view may lack.
    ares_query(channel.get(), std::string(name).c_str(), ns_c_in, ns_t_srv, srv_answered, &query);
    channel.run_until(query.done, deadline);
    // A missing name or record type is an answer, not a failure, and gives an empty list.
    if (query.status == ARES_ENOTFOUND || query.status == ARES_ENODATA) return {};
    if (query.status != ARES_SUCCESS) throw ares_failure(query.status);
    return query.records;
}

std::vector<tcp::Address> addresses(const ResolverConfig& config, std::string_view host,
                                    std::uint16_t port, SteadyTime deadline) {
    // A numeric host needs no channel, and the deadline plays no part.
    if (auto numeric = tcp::Address::numeric(host, port)) return {*numeric};
    Channel channel(config);
    AddressQuery query;
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Passing the port as the service puts it into the returned addresses.
    const auto service = std::to_string(port);
    ares_getaddrinfo(channel.get(), std::string(host).c_str(), service.c_str(), &hints,
                     addresses_answered, &query);
    channel.run_until(query.done, deadline);
    if (query.status != ARES_SUCCESS) throw ares_failure(query.status);
    // Success can still leave the list empty; with this check, a returned list holds at least one
    // address.
    if (query.addresses.empty()) throw Error("The name has no address");
    return query.addresses;
}

} // namespace orvane::dns

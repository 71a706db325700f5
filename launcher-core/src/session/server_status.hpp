#pragma once

// The live status of the servers the player joined lately: the server list ping over plain
// TCP (with the SRV lookup the game itself makes) and the cache that keeps the launcher's pings
// few however many server cards the interface shows.

#include "support/dns.hpp"
#include "support/fair_semaphore.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane_core::server_status {

inline constexpr std::uint16_t default_port = 25565;

/// A server address as the player typed it: a host name, an IPv4 address or an IPv6 address
/// (bracketed when a port follows), with an optional port.
struct Endpoint {
    std::string host; // lower case, without brackets
    std::uint16_t port = default_port;
    /// Without a port the game looks the server up by its SRV record first.
    bool explicit_port = false;

    /// Fails with "Invalid server address", "Missing server host", "Invalid server host" or
    /// "Invalid server port".
    static Endpoint parse(std::string_view address);
    bool operator==(const Endpoint&) const = default;
};

/// What a server answered, or that it did not.
struct Status {
    bool available = false;
    std::optional<std::int64_t> players;
    std::optional<std::int64_t> maximum;
    /// The server's 64 × 64 favicon as a PNG data URL.
    std::optional<std::string> icon;
    /// The message of the day as the server sent it: text with "§" codes or a text component.
    orvane::json::Value description;
    std::int64_t checked_at = 0; // Unix milliseconds

    /// Not available, keeping the icon and description of the `previous` answer.
    static Status unavailable(const std::optional<Status>& previous, orvane::SystemTime now);
    bool operator==(const Status&) const = default;
};
BOOST_DESCRIBE_STRUCT(Status, (), (available, players, maximum, icon, description, checked_at))

/// A status with the monotonic time at which it was taken.
struct Cached {
    Status status;
    orvane::SteadyTime taken;
};

/// The protocol number of the installed game version, from "version.json" in its client jar
/// under "cache/versions"; -1 when it cannot be read.
std::int32_t protocol(const std::filesystem::path& data_directory, std::string_view game_version);

/// The first two packets of the ping: the handshake for `host` and `port` asking for the status,
/// then the status request.
std::string status_request(std::int32_t protocol, std::string_view host, std::uint16_t port);

/// Reads the JSON of a status response; a document that is not an object fails.
Status status_from(const orvane::json::Value& response, orvane::SystemTime now);

/// The launcher's server-status cache: one ping per server and protocol at a time, at most 4
/// at once, an answer reused for 30 s, at most 64 servers remembered.
class ServerStatuses {
public:
    struct Options {
        orvane::Clock* clock = &orvane::system_clock();
        orvane::dns::ResolverConfig resolver;
        std::chrono::milliseconds connect_limit{900};
        /// The whole ping, counted from the moment it holds one of the four query slots.
        std::chrono::milliseconds ping_limit{6000};
        /// The wait for a query slot, on `clock`: a little longer than one ping, so that a
        /// request queued behind four pings that run to their limit still gets its turn.
        std::chrono::milliseconds slot_wait{7000};
    };

    ServerStatuses() : ServerStatuses(Options{}) {}
    explicit ServerStatuses(Options options);

    /// The status of the server at `target`, from the cache while it is younger than 30 s.
    /// A failed or slow ping, or one that finds no free query slot in time, answers
    /// `Status::unavailable`, not an error. Fails with the errors of `Endpoint::parse`, and with
    /// "Too many server status requests" when 64 servers are remembered and every one of them
    /// has a request under way.
    Status get(std::string_view target, std::int32_t protocol);

    /// Pings the server once, giving up at `deadline`.
    Status query(const Endpoint& endpoint, std::int32_t protocol,
                 orvane::SteadyTime deadline) const;

    /// The servers remembered.
    std::size_t entries() const;

    static constexpr std::size_t max_entries = 64;
    static constexpr std::chrono::seconds reuse{30};

private:
    struct Key {
        Endpoint endpoint;
        std::int32_t protocol;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Slot {
        std::mutex mutex;
        std::optional<Cached> cached;
    };

    std::shared_ptr<Slot> slot_for(const Key& key);
    Status ping(const Endpoint& endpoint, std::int32_t protocol,
                const std::optional<Cached>& previous);

    Options options_;
    mutable std::mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<Slot>, KeyHash> slots_;
    orvane::FairSemaphore limiter_{4};
};

} // namespace orvane_core::server_status

template <>
struct std::hash<orvane_core::server_status::Endpoint> {
    std::size_t operator()(const orvane_core::server_status::Endpoint& endpoint) const noexcept;
};

#pragma once

#include "auth/proof_key.hpp"
#include "net/network.hpp"
#include "support/guarded.hpp"
#include "support/http.hpp"
#include "support/time.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace orvane_core::auth {

/// The device identity that Xbox binds its tokens to: a key pair and the device token issued
/// for it. Every signed request carries the token and is signed with its key.
struct Device {
    std::shared_ptr<const ProofKey> key;
    std::string token;
    orvane::SystemTime not_after;
};

/// The Microsoft, Xbox and Minecraft identity services, reached through the shared network
/// client. It keeps what outlives one sign-in: the device identity and the correction of our
/// clock by the services' own, which signed requests need.
class Microsoft {
public:
    /// The client and title ids are the build's.
    explicit Microsoft(net::Network network);
    Microsoft(net::Network network, std::string client_id, std::string title_id);
    Microsoft(const Microsoft&) = delete;
    Microsoft& operator=(const Microsoft&) = delete;

    const net::Network& network() const { return network_; }
    const std::string& client_id() const { return client_id_; }
    const std::string& title_id() const { return title_id_; }
    /// Where the sign-in page sends the player back to.
    std::string redirect_uri() const;

    /// Sends a request. A failure to connect or a time-out becomes `failure::Unreachable`;
    /// the `Date` of every answer corrects the clock of later signatures.
    orvane::http::Response send(const orvane::http::Request& request) const;
    /// Now by the services' clock, as far as their answers told it.
    orvane::SystemTime service_now() const;
    /// How far the services' clock is ahead of ours.
    std::chrono::seconds clock_offset() const {
        return std::chrono::seconds(clock_offset_seconds_);
    }

    /// The device identity while it is valid for another minute.
    std::optional<Device> held_device() const;
    void keep_device(Device device) const;
    /// Forgets the device identity, after Xbox refused it.
    void forget_device() const;

private:
    net::Network network_;
    std::string client_id_;
    std::string title_id_;
    mutable std::atomic<std::int64_t> clock_offset_seconds_{0};
    mutable orvane::Guarded<std::optional<Device>> device_;
};

} // namespace orvane_core::auth

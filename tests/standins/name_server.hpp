#pragma once

// A stand-in name server on loopback UDP that answers SRV and A questions from a table, for
// lookups pointed at it through the resolver's server list.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::standins {

class NameServer {
public:
    static constexpr std::uint16_t type_a = 1;
    static constexpr std::uint16_t type_srv = 33;

    /// Starts answering on a free loopback port; stops when destroyed.
    NameServer();
    ~NameServer();
    NameServer(const NameServer&) = delete;
    NameServer& operator=(const NameServer&) = delete;

    /// "127.0.0.1:{port}", as the resolver's server list takes it.
    std::string address() const;

    /// Names are matched without their final dot and ignoring case.
    void srv(std::string name, std::uint16_t priority, std::uint16_t weight, std::uint16_t port,
             std::string target);
    void a(std::string name, std::string ipv4);

    /// The questions asked so far for `name` and `type`.
    std::size_t questions(std::string_view name, std::uint16_t type) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orvane::standins

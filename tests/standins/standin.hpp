#pragma once

// Stand-in services: one loopback server that answers for the real host names.
//
// A client reaches it as an HTTPS proxy (`proxy()`): it sends CONNECT host:443 (or any other
// port), and the stand-in then speaks TLS with a certificate for that host, signed by an
// authority made for the run (`authority_pem()`). Tests register routes per host and path, and
// every request is recorded. Anything not routed is refused, as a real service would.
//
//     StandIn services;
//     services.route("GET", "piston-meta.mojang.com", "/mc/game/version_manifest_v2.json",
//                    Reply::json(R"({"latest":{}, "versions":[]})"));
//     http::Client client(services.client_options());

#include "support/http.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::standins {

/// One request as the stand-in received it.
struct Recorded {
    std::string method;
    std::string host;         // lower case, from CONNECT
    std::uint16_t port = 443; // from CONNECT
    std::string path;         // without the query
    std::string query;
    http::Headers headers;
    std::string body;
    /// Counts the connections of the server, from 1; requests on one connection share it.
    std::size_t connection = 0;

    std::optional<std::string> header(std::string_view name) const {
        return http::find_header(headers, name);
    }
};

/// A body made piece by piece, so that a large file need not be held in memory.
struct GeneratedBody {
    std::uint64_t size = 0;
    /// Fills `length` bytes at `offset` of the body into `out`.
    std::function<void(std::uint64_t offset, char* out, std::size_t length)> fill;

    /// Pseudo-random bytes that depend only on `seed` and the offset.
    static GeneratedBody noise(std::uint64_t size, std::uint64_t seed = 1);
};

/// The answer to a request, with the faults it should show.
struct Reply {
    int status = 200;
    http::Headers headers;
    std::string body;
    std::optional<GeneratedBody> generated;

    /// Waits this long before sending anything.
    std::chrono::milliseconds delay{0};
    /// Closes the connection after this many body bytes, while still stating the full length.
    std::optional<std::uint64_t> cut_after;
    /// Flips every bit of the body byte at this offset.
    std::optional<std::uint64_t> corrupt_at;
    /// Waits this long after half of the body, to make a slow stream.
    std::chrono::milliseconds stall{0};

    static Reply text(std::string body, std::string type = "text/plain; charset=utf-8");
    static Reply json(std::string body);
    static Reply bytes(std::string body);
    static Reply refuse(int status, std::string body = {});
    static Reply redirect(std::string location, int status = 302);

    std::uint64_t body_size() const { return generated ? generated->size : body.size(); }
};

using Handler = std::function<Reply(const Recorded&)>;

class StandIn {
public:
    /// Starts listening on a free loopback port; stops and joins every thread when destroyed.
    StandIn();
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    /// "http://127.0.0.1:{port}", for `HTTPS_PROXY` or `ClientOptions::proxy`.
    std::string proxy() const;
    /// The authority's certificate, for `ClientOptions::extra_authority_pem` or `ORVANE_TEST_CA`.
    const std::string& authority_pem() const;
    /// Options of a client that reaches these stand-ins and trusts their authority.
    http::ClientOptions client_options(std::string user_agent = "stand-in test") const;

    /// Answers `method` requests for exactly this host and path (any query). A later route for
    /// the same method, host and path replaces an earlier one.
    void route(std::string method, std::string host, std::string path, Handler handler);
    void route(std::string method, std::string host, std::string path, Reply reply);
    /// Answers requests for every path that starts with `prefix`, unless an exact route matches.
    void route_prefix(std::string method, std::string host, std::string prefix, Handler handler);
    /// Serves `host` with a certificate from an authority that nobody trusts.
    void untrusted(std::string host);

    /// Every request so far, in the order they arrived.
    std::vector<Recorded> requests() const;
    /// The requests for one host and path.
    std::vector<Recorded> requests(std::string_view host, std::string_view path) const;
    /// TLS connections opened so far for `host`.
    std::size_t connections(std::string_view host) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orvane::standins

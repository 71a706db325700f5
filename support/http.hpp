#pragma once

#include "support/error.hpp"
#include "support/url.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::http {

struct Header {
    std::string name;
    std::string value;
};
using Headers = std::vector<Header>;

/// The value of the first header called `name` (compared ignoring case).
std::optional<std::string> find_header(const Headers& headers, std::string_view name);

/// How a client connects; fixed when it is built.
struct ClientOptions {
    std::string user_agent;
    std::chrono::seconds connect_timeout{20};
    /// Bounds the wait for the response and each wait for further body data.
    std::chrono::seconds idle_timeout{300};
    /// Refuses every address, first or redirected, whose scheme is not HTTPS.
    bool https_only = true;
    /// Redirects followed at most; 0 follows none, and a redirect is then the answer.
    int max_redirects = 10;
    /// An authority trusted beside the built-in roots (PEM), for a private deployment.
    std::string extra_authority_pem;
    /// The proxy to use; when empty, `HTTPS_PROXY` (and `NO_PROXY`) of the environment decide.
    std::string proxy;
    /// Abandons every transfer of the client soon after a stop is requested, as a request's own
    /// stop does, and fails every later one at once: for a program that is ending.
    std::stop_token stop;
};

/// Sees an address a request is about to visit: the first (`redirected` false) or a
/// redirect's; throws to refuse it.
using AddressCheck = std::function<void(const Url& address, bool redirected)>;

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    /// Overrides the client's redirect limit for this request.
    std::optional<int> max_redirects;
    /// A limit on the whole exchange, beside the client's time-outs.
    std::optional<std::chrono::milliseconds> time_limit;
    /// Called with every address the exchange visits, the first (`redirected` false) and each
    /// redirect's, before it is requested; throws to refuse it, and that error reaches the
    /// caller unchanged. Each redirect is requested with the same method, headers and body,
    /// except that `Authorization` and `Cookie` go only to the first address's scheme, host
    /// and port.
    AddressCheck check_address;
    /// Abandons the exchange soon after a stop is requested: the call then fails as cancelled.
    std::stop_token stop;
};

/// The final answer to a request (after redirects).
struct Response {
    long status = 0;
    Headers headers;
    /// The address that answered.
    std::string url;
    /// Empty when the body was streamed.
    std::string body;

    std::optional<std::string> header(std::string_view name) const {
        return find_header(headers, name);
    }
    /// Content-Length when the answer states a valid one.
    std::optional<std::uint64_t> content_length() const;
    bool success() const { return status >= 200 && status <= 299; }
};

/// A status outside 200..299, for callers that must tell statuses apart.
class StatusError : public Error {
public:
    StatusError(long status, std::string message) : Error(std::move(message)), status_(status) {}
    long status() const { return status_; }

private:
    long status_;
};

/// The standard reason phrase of `status` ("Not Found" for 404); empty for a status that has
/// none.
std::string_view reason_phrase(long status);

/// The error of a response whose status is not a success.
StatusError status_error(const Response& response);
/// Throws `status_error` unless the response's status is a success.
void check_status(const Response& response);

/// Receives an answer as it arrives. `head` is called once with the final status and headers
/// before any body byte; `body` with each piece. Either may throw to abandon the transfer,
/// and the exception reaches the caller of `Client::stream` unchanged.
struct Receiver {
    std::function<void(const Response&)> head;
    std::function<void(std::string_view)> body;
};

/// A blocking HTTP client, safe to share between threads. Each transfer borrows an easy handle
/// from a pool and gives it back, so connections stay open and are reused; handles share their
/// DNS and TLS session caches but never a connection cache, which is not thread-safe.
/// Server certificates are checked against the roots built into the program, never against
/// the system's trust settings.
class Client {
public:
    /// Fails when the options cannot be applied (an authority that does not parse, …).
    explicit Client(ClientOptions options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    /// Sends the request and reads the whole answer into `Response::body`. Any status is an
    /// answer; transport failures throw.
    Response send(const Request& request) const;
    /// Sends the request and hands the answer to `receiver` as it arrives; the result holds
    /// no body.
    Response stream(const Request& request, const Receiver& receiver) const;

    const ClientOptions& options() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orvane::http

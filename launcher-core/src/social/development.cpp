#include "social/development.hpp"

#include "platform/build_settings.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/uuid.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orvane_core::development {

namespace http = orvane::http;
using namespace std::chrono_literals;
using orvane::Error;

namespace {

constexpr auto request_limit = 15s;
constexpr std::size_t body_limit = 4096;
/// A session is given up this long before the server's expiry.
constexpr std::uint64_t expiry_margin = 15;
constexpr std::uint64_t shortest_grant = 30;
constexpr std::uint64_t longest_grant = 900;

constexpr auto changed_account = "The selected Minecraft account changed";
constexpr auto unavailable = "Development access is temporarily unavailable";
constexpr auto invalid_response = "Invalid development access response";

std::string endpoint(std::string_view path) {
    return "https://" + std::string(orvane::build::service_host()) + std::string(path);
}

bool valid_token(std::string_view token) {
    return token.size() >= 32 && token.size() <= 128 && std::ranges::all_of(token, [](char c) {
               return orvane::ascii_alnum(c) || c == '-' || c == '_';
           });
}

orvane::Uuid read_uuid(std::string_view text) {
    const auto id = orvane::parse_uuid_any_form(text);
    if (!id) throw Error("invalid UUID: " + std::string(text));
    return *id;
}

/// The body's first bytes, one more than may be read, so that a longer body shows.
struct BoundedBody {
    std::string text;
    void append(std::string_view piece) {
        text.append(piece.substr(0, std::min(piece.size(), body_limit + 1 - text.size())));
    }
};

/// Whether an answer's body matters: only a grant's does, and only in a 200 answer.
enum class Body { ignored, grant };

/// Sends a request; a failure to reach the server keeps its cause. The status decides every
/// other answer, so that a refusal or an outage may come as a proxy's page of any size. A grant's
/// body is read up to one byte past the limit; a failure while reading it is its own error.
http::Response exchange(const http::Client& client, http::Request request, Body wanted) {
    request.time_limit = request_limit;
    struct Decided {};
    http::Response response;
    bool reading = false;
    BoundedBody body;
    try {
        client.stream(request, {[&](const http::Response& head) {
                                    response = head;
                                    if (wanted == Body::ignored || head.status != 200)
                                        throw Decided{};
                                    reading = true;
                                },
                                [&](std::string_view piece) {
                                    body.append(piece);
                                    if (body.text.size() > body_limit)
                                        throw std::length_error("body");
                                }});
    } catch (const Decided&) {
        return response;
    } catch (const std::length_error&) {
        throw Error(invalid_response);
    } catch (const Error&) {
        if (reading) throw;
        throw Error("Development access could not be checked", std::current_exception());
    }
    response.body = std::move(body.text);
    return response;
}

http::Request bearer(std::string method, std::string_view path, const std::string& token) {
    return {.method = std::move(method),
            .url = endpoint(path),
            .headers = {{"Authorization", "Bearer " + token}}};
}

/// Whether the server still accepts the kept session; forgets it when it does not.
bool still_accepted(const http::Client& client, std::optional<Session>& kept) {
    const auto response =
        exchange(client, bearer("GET", "/development/access", kept->token), Body::ignored);
    if (response.status == 204) return true;
    kept.reset();
    if (response.status == 401 || response.status == 403) return false;
    throw Error(unavailable);
}

Grant read_grant(const std::string& body, const std::string& account) {
    const auto grant =
        orvane::with_context(invalid_response, [&] { return orvane::json::parse<Grant>(body); });
    const auto granted = read_uuid(grant.uuid);
    const auto active = read_uuid(account);
    if (granted != active || grant.expires_in < shortest_grant ||
        grant.expires_in > longest_grant || !valid_token(grant.token)) {
        throw Error(invalid_response);
    }
    return grant;
}

} // namespace

std::unique_ptr<http::Client> client(const net::Connection& connection) {
    return std::make_unique<http::Client>(
        http::ClientOptions{.user_agent = "ProjectOrvane/DevelopmentAccess",
                            .https_only = true,
                            .max_redirects = 0,
                            .extra_authority_pem = connection.extra_authority_pem,
                            .proxy = connection.proxy,
                            .stop = connection.closing});
}

std::optional<Session> session(Access& access, const net::Connection& connection,
                               const Accounts& accounts, orvane::Clock& clock) {
    const std::lock_guard hold(access.mutex);
    auto& kept = access.kept;
    const auto account = accounts.active();
    if (!account) {
        kept.reset();
        return std::nullopt;
    }
    if (kept && (kept->account != *account || clock.now() >= kept->expires)) kept.reset();

    const auto http = client(connection);
    if (kept && still_accepted(*http, kept)) {
        if (accounts.active() != account) throw Error(changed_account);
        return kept;
    }

    const auto token = accounts.access_token(*account);
    auto request = bearer("POST", "/development/session", token);
    request.headers.push_back({"Content-Length", "0"});
    request.body = "";
    const auto response = exchange(*http, std::move(request), Body::grant);
    if (response.status == 403) return std::nullopt;
    if (response.status != 200) throw Error(unavailable);
    const auto grant = read_grant(response.body, *account);
    if (accounts.active() != account) throw Error(changed_account);
    kept = Session{.account = *account,
                   .token = grant.token,
                   .expires = clock.now() + std::chrono::seconds(grant.expires_in - expiry_margin)};
    return kept;
}

} // namespace orvane_core::development

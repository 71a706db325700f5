/*
 * Finds the API key, reads CurseForge identifiers, and builds, sends and judges API requests. The
 * constructor fixes the trimmed key and the base address for the client's lifetime. request only
 * assembles a request; response adds the key and the limits, sends it and passes the answer
 * through check_response, so callers see successful answers only.
 */
#include "providers/curseforge.hpp"

#include "net/addresses.hpp"
#include "platform/build_settings.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"
#include "support/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace orvane_core::curseforge {

using orvane::Error;
namespace http = orvane::http;
namespace json = orvane::json;
using namespace std::chrono_literals;

namespace {

/// The limit on one request's whole exchange, unless an operation gives a shorter one.
constexpr auto request_time_limit = 300s;

/// Bytes that a header value may hold: tab, visible ASCII and anything from 128 up.
bool header_value(std::string_view text) {
    // The byte is made unsigned first, because a signed char would turn bytes from 128 up into
    // negative numbers and fail the comparison with 32.
    return std::ranges::all_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte != 127);
    });
}

} // namespace

// A variable that is not valid UTF-8 counts as unset, while a blank one hides the built-in key and
// gives none. The key is returned untrimmed; the constructor trims it.
std::optional<std::string> key() {
    const char* variable = std::getenv("ORVANE_CURSEFORGE_API_KEY");
    std::string candidate = variable && orvane::is_utf8(variable)
                                ? std::string(variable)
                                : std::string(orvane::build::curseforge_api_key());
    if (orvane::trim_white_space(candidate).empty()) return std::nullopt;
    return candidate;
}

bool configured() {
    return key().has_value();
}

// Accepts "cf:12", "12" and "+12", each as 12. "cf:" alone, "12x" and "-12" fail as invalid
// digits, and 18446744073709551616 as too large for 64 bits.
std::uint64_t numeric(std::string_view text) {
    if (text.size() > id_prefix.size() - 1 && text.starts_with(id_prefix))
        text.remove_prefix(id_prefix.size());
    auto digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end position shows
    // whether the whole text was a number.
    const bool whole = !digits.empty() && failure == std::errc() &&
                       end == digits.data() + digits.size() &&
                       std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    if (!whole) {
        const auto reason = failure == std::errc::result_out_of_range
                                ? "number too large to fit in target type"
                                : "invalid digit found in string";
        throw Error("Invalid CurseForge ID", std::make_exception_ptr(Error(reason)));
    }
    if (value == 0) throw Error("Invalid CurseForge ID");
    return value;
}

std::uint64_t class_id(std::string_view kind) {
    static constexpr std::pair<std::string_view, std::uint64_t> classes[] = {
        {"mod", 6}, {"resourcepack", 12}, {"modpack", 4471}, {"shader", 6552}, {"datapack", 6945}};
    for (const auto& [name, id] : classes) {
        if (name == kind) return id;
    }
    throw Error("Unsupported project type");
}

CurseForge::CurseForge(net::Network network)
    : network_(std::move(network)), base_(net::addresses().curseforge_api) {
    const auto configured_key = key();
    if (!configured_key)
        throw Error(
            "CurseForge access is not configured for this build yet. Use Modrinth for now.");
    key_ = std::string(orvane::trim_white_space(*configured_key));
    // The key itself never appears in a message.
    if (!header_value(key_))
        throw Error("Invalid CurseForge API key",
                    std::make_exception_ptr(Error("failed to parse header value")));
}

// A body alone decides the method: with one the request becomes a JSON POST, without one the
// method keeps its default.
http::Request CurseForge::request(const std::string& path, const Query& query,
                                  std::optional<json::Value> body) const {
    http::Request request;
    request.url = base_ + "/" + path;
    if (!query.empty()) request.url += "?" + orvane::form_encode(query);
    if (body) {
        request.method = "POST";
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = json::write_value(*body);
    }
    return request;
}

http::Response CurseForge::response(http::Request request) const {
    request.headers.push_back({"x-api-key", key_});
    // Without redirects, the key header goes to no address but the request's own.
    request.max_redirects = 0;
    if (!request.time_limit) request.time_limit = request_time_limit;
    http::Response answer;
    try {
        answer = network_.client().send(request);
    } catch (...) {
        // Covers only the sending. The status check stands outside the try, so its sentences reach
        // the player without this context.
        orvane::rethrow_with_context("Cannot reach CurseForge");
    }
    check_response(answer);
    return answer;
}

// Returns the very response it was given, so the reference is valid only as long as the argument.
// A status without its own sentence, such as 302 or 500, is named by number in the last one.
const http::Response& CurseForge::check_response(const http::Response& response) {
    const auto status = response.status;
    if (status >= 200 && status <= 299) return response;
    if (status == 401 || status == 403)
        throw Error("CurseForge access was denied. The launcher API key may need approval.");
    if (status == 404) throw Error("This CurseForge project or file is no longer available.");
    if (status == 429) throw Error("CurseForge is busy. Please try again shortly.");
    throw Error(fmt::format("CurseForge request failed ({}). Please try again.", status));
}

} // namespace orvane_core::curseforge

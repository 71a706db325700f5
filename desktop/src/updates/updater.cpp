/*
 * Takes an update from announcement to installed program in three calls that the caller makes in
 * turn: `latest` fetches and reads a release document, `download` receives that release's package
 * and verifies it, and `install` puts the bytes in place of the executable. The `Release` value
 * links the first two, since it carries the package address, signature, version and request
 * headers. Nothing is kept between calls, and every failure leaves as an exception. An empty
 * result from `latest` therefore means that there is nothing to offer, not that the query failed.
 */
#include "updates/updater.hpp"

#include "support/error.hpp"
#include "support/json.hpp"
#include "support/text.hpp"
#include "support/time.hpp"
#include "support/unique_fd.hpp"
#include "updates/update_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <vector>

namespace orvane_desktop::updater {

namespace http = orvane::http;
namespace json = orvane::json;
using orvane::Error;

namespace {

// An empty `pre` marks a full release, which `compare` ranks above its own pre-releases. Build
// metadata after "+" is not kept, because it has no part in the ordering.
struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;
};

// Reads one of the three core numbers of a version. `whole` serves only the error message, so that
// a failure names the complete version and not just the bad part.
std::uint64_t number(std::string_view text, std::string_view whole) {
    std::uint64_t value = 0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` stops at the first character that is no digit and still reports success, so
    // "1x" is caught only by comparing `end`. The error code covers values beyond 64 bits, and the
    // last condition refuses "01" while letting "0" through.
    if (text.empty() || code != std::errc() || end != text.data() + text.size() ||
        (text.size() > 1 && text[0] == '0')) {
        throw Error("Invalid semantic version: " + std::string(whole));
    }
    return value;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        const auto end = text.find(separator);
        // Without a further separator `end` is `npos` and `substr` takes the whole rest. Empty
        // parts are kept: "1..2" gives "1", "" and "2", and empty text gives one empty part, so
        // the callers can refuse them.
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

SemVer parse_version(std::string_view whole) {
    auto text = whole;
    while (text.starts_with('v')) text.remove_prefix(1);
    // The build metadata has to go before the search for "-": in "1.2.3+a-b" the dash belongs to
    // the metadata and must not start a pre-release.
    text = text.substr(0, text.find('+'));
    const auto dash = text.find('-');
    const auto core = split(text.substr(0, dash), '.');
    if (core.size() != 3) throw Error("Invalid semantic version: " + std::string(whole));
    SemVer version{number(core[0], whole), number(core[1], whole), number(core[2], whole), {}};
    // A dash with nothing behind it, as in "1.2.3-", yields one empty part and is refused by the
    // loop below. It does not pass for a full release.
    if (dash != std::string_view::npos) {
        version.pre = split(text.substr(dash + 1), '.');
        for (const auto& part : version.pre)
            if (part.empty()) throw Error("Invalid semantic version: " + std::string(whole));
    }
    return version;
}

bool is_number(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

/// Negative, zero or positive as `a` is below, equal to or above `b`, by semantic-version order.
int compare(const SemVer& a, const SemVer& b) {
    // The first pair fixes the element type, which the two braced pairs after it then take. The
    // first difference decides, so 1.10.0 is above 1.9.9.
    for (const auto& [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
        if (x != y) return x < y ? -1 : 1;
    // With equal numbers, a version without a pre-release part is the higher one: 1.0.0 is above
    // 1.0.0-rc.1. Two full releases are equal.
    if (a.pre.empty() || b.pre.empty())
        return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
    for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
        const auto &x = a.pre[i], &y = b.pre[i];
        if (x == y) continue;
        // Numeric parts are compared as text, the shorter one being lower, so their size can never
        // overflow an integer. For "rc.9" against "rc.10" the second parts have one and two
        // digits, which puts 9 below 10, where plain text order would put it above.
        if (is_number(x) && is_number(y)) {
            return x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : (x < y ? -1 : 1);
        }
        // A numeric part ranks below one with other characters, so 1.0.0-1 is below 1.0.0-rc.
        if (is_number(x) != is_number(y)) return is_number(x) ? -1 : 1;
        return x < y ? -1 : 1;
    }
    // All shared parts are equal here, and the longer list wins: 1.0.0-rc is below 1.0.0-rc.1.
    return a.pre.size() == b.pre.size() ? 0 : (a.pre.size() < b.pre.size() ? -1 : 1);
}

// Gives nothing alike for a value that is no object, a missing key and a member that is no string.
// Callers therefore cannot tell a wrong type from an absent field.
std::optional<std::string> text_at(const json::Value& value, std::string_view key) {
    const auto* found = value.is_object() ? value.as_object().if_contains(key) : nullptr;
    if (!found || !found->is_string()) return std::nullopt;
    return std::string(found->as_string());
}

/// The package address and signature of the first platform entry that has both.
std::pair<std::string, std::string> package_of(const json::Value& document) {
    const auto* platforms = document.as_object().if_contains("platforms");
    // A document without `platforms`, or with a null one, describes a single package by its
    // top-level fields. `read_release` has already made sure that the document is an object, which
    // `as_object` relies on here.
    if (!platforms || platforms->is_null()) {
        const auto url = text_at(document, "url");
        if (!url) throw Error("the `url` field was not set on the updater response");
        const auto signature = text_at(document, "signature");
        if (!signature) throw Error("the `signature` field was not set on the updater response");
        return {*url, *signature};
    }
    const auto keys = platform_keys();
    for (const auto& key : keys) {
        const auto* entry =
            platforms->is_object() ? platforms->as_object().if_contains(key) : nullptr;
        if (!entry) continue;
        const auto url = text_at(*entry, "url");
        const auto signature = text_at(*entry, "signature");
        // An entry that lacks either field is passed over, and the next, less specific key gets
        // its turn. A `platforms` value that is no object matches no key and ends in the error
        // below.
        if (url && signature) return {*url, *signature};
    }
    std::string tried;
    for (const auto& key : keys) tried += (tried.empty() ? "\"" : ", \"") + key + "\"";
    throw Error("None of the fallback platforms `[" + tried +
                "]` were found in the response `platforms` object");
}

updates::Release read_release(const std::string& body) {
    const auto document = json::parse_value(body);
    if (!document.is_object()) throw Error("Could not read the release document");
    // `name` stands in when `version` is missing or is no string. The leading "v"s are then
    // stripped and the rest is parsed once just for its check, so a malformed version fails here,
    // before any package is looked for.
    auto version = text_at(document, "version");
    if (!version) version = text_at(document, "name");
    if (!version) throw Error("missing field `version`");
    while (version->starts_with('v')) version->erase(0, 1);
    (void)parse_version(*version);
    // The date is parsed only to refuse a malformed one; the release keeps the original text. An
    // absent date is accepted.
    const auto date = text_at(document, "pub_date");
    if (date && !orvane::parse_iso8601(*date)) {
        throw Error("invalid value for `pub_date`: " + *date);
    }
    const auto [url, signature] = package_of(document);
    // `headers` stays empty because the document knows nothing of the query; `latest` fills it in.
    // `download_limit` becomes the time limit of the package request, ten minutes.
    return {.version = *version,
            .notes = text_at(document, "notes"),
            .date = date,
            .url = url,
            .signature = signature,
            .target = std::string(target),
            .headers = {},
            .download_limit = std::chrono::seconds(600)};
}

http::Headers headers_of(const std::vector<std::pair<std::string, std::string>>& pairs,
                         std::string_view accept) {
    http::Headers headers;
    bool has_accept = false;
    for (const auto& [name, value] : pairs) {
        headers.push_back({name, value});
        // Header names are case-insensitive, so a configured "accept" or "ACCEPT" also suppresses
        // the default. Otherwise the request would carry two `Accept` headers.
        if (orvane::ascii_lower(name) == "accept") has_accept = true;
    }
    if (!has_accept) headers.push_back({"Accept", std::string(accept)});
    return headers;
}

/// "404 Not Found": the status with its standard reason phrase, when it has one.
std::string status_line(long status) {
    const auto phrase = http::reason_phrase(status);
    return std::to_string(status) + (phrase.empty() ? "" : " ") + std::string(phrase);
}

} // namespace

std::array<std::string, 2> platform_keys() {
    const auto platform = std::string(target) + "-" + std::string(architecture);
    return {platform + "-app", platform};
}

std::optional<Config> configured(const json::Object& plugins) {
    const auto* entry = plugins.if_contains("updater");
    if (!entry) return std::nullopt;
    const auto* required = entry->as_object().if_contains("requireSignedVersion");
    return Config{.pubkey = std::string(entry->at("pubkey").as_string()),
                  .require_signed_version = required && required->is_bool() && required->as_bool()};
}

// Equal versions are not newer, and neither is one that differs only in build metadata: 1.2.0+5
// does not count as an update of 1.2.0.
bool newer(std::string_view version, std::string_view running) {
    return compare(parse_version(version), parse_version(running)) > 0;
}

http::ClientOptions client_options(const orvane_core::net::Connection& connection) {
    return {.user_agent = "ProjectOrvane-Updater",
            .https_only = true,
            .extra_authority_pem = connection.extra_authority_pem,
            .proxy = connection.proxy,
            .stop = connection.closing};
}

std::optional<updates::Release> latest(const http::Client& client, const Query& query,
                                       std::string_view running) {
    const auto response = client.send({.method = "GET",
                                       .url = query.endpoint,
                                       .headers = headers_of(query.headers, "application/json"),
                                       .time_limit = query.limit});
    // This must come before the body is read: a 204 answer has no body, and parsing it would turn
    // "no update" into an error.
    if (response.status == 204) return std::nullopt;
    if (!response.success()) throw Error("Could not fetch a valid release JSON from the remote");
    auto release = read_release(response.body);
    if (!newer(release.version, running)) return std::nullopt;
    // The package request sends the same headers as the query, apart from the default `Accept`,
    // which `receive_package` chooses for itself.
    release.headers = query.headers;
    return release;
}

namespace {

/// The whole body of the package request, at most `package_limit` bytes, each piece reported.
std::string receive_package(const http::Client& client, const updates::Release& release,
                            const Progress& chunk, const http::AddressCheck& check_address) {
    std::string package;
    std::optional<std::uint64_t> total;
    const auto check_head = [&](const http::Response& head) {
        if (!head.success()) {
            throw Error("`Download request failed with status: " + status_line(head.status) + "`");
        }
        total = head.content_length();
        // An announced size above the limit ends the transfer before any of the body is kept. A
        // total is not always announced, so `take_piece` counts as well.
        if (total && *total > package_limit) throw Error("The update package is too large");
    };
    const auto take_piece = [&](std::string_view piece) {
        // Checked before appending, so `package` never grows past the limit; a package of exactly
        // `package_limit` bytes still passes.
        if (package.size() + piece.size() > package_limit) {
            throw Error("The update package is too large");
        }
        package.append(piece);
        chunk(package.size(), total);
    };
    client.stream({.method = "GET",
                   .url = release.url,
                   .headers = headers_of(release.headers, "application/octet-stream"),
                   .time_limit = release.download_limit,
                   .check_address = check_address},
                  {check_head, take_piece});
    return package;
}

} // namespace

std::string download(const http::Client& client, const updates::Release& release,
                     const Config& config, const Progress& chunk,
                     const http::AddressCheck& check_address) {
    auto package = receive_package(client, release, chunk, check_address);
    // Verification needs the complete package, so it runs after the transfer, and a failure throws
    // before any bytes reach the caller. Progress has already been reported in full by then.
    const auto signature = update_cache::verified(package, release.signature, config.pubkey);
    const auto signed_as = update_cache::signed_version(signature.trusted_comment);
    // The two are compared as versions and not as text, so a leading "v" on one of them is no
    // mismatch. A package signed for 1.4.0 but announced as 1.5.0 is refused, even though its
    // signature is valid.
    if (signed_as && compare(parse_version(*signed_as), parse_version(release.version)) != 0) {
        throw Error("The update was signed for version " + std::string(*signed_as) +
                    " but the update endpoint announced version " + release.version +
                    ". The endpoint response may have been tampered with to force installing a "
                    "different release.");
    }
    return package;
}

namespace {

/// Writes `package` to `file` as an executable and makes it durable; the file is removed again
/// when that fails. A link standing at `file` is refused: following it would truncate the file
/// that it names.
void write_program(const std::filesystem::path& file, std::string_view package) {
    // Opened outside the `try`, so when the open itself fails, as it does on a link, whatever
    // stands at `file` is left alone.
    auto descriptor = orvane::open_file(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0755);
    try {
        orvane::write_all(descriptor.get(), package);
        // The mode given to `open` is reduced by the process's umask and ignored for a file that
        // already exists, so the executable bits are set explicitly.
        if (::fchmod(descriptor.get(), 0755) != 0) throw orvane::errno_error();
        // The contents must reach the disk before `install` renames the file; otherwise a power
        // loss could leave the program's name on an incomplete file.
        orvane::sync_all(descriptor.get());
        // `release` gives up ownership first, so the descriptor is not closed a second time, and a
        // direct `close` lets its error be reported.
        if (::close(descriptor.release()) != 0) throw orvane::errno_error();
    } catch (...) {
        descriptor.reset();
        ::unlink(file.c_str());
        throw;
    }
}

} // namespace

void install(const std::filesystem::path& executable, std::string_view package) {
    auto temporary = executable;
    // Appends to the file name, so "orvane" becomes "orvane.update" in the same folder. A rename
    // works only within one file system, and there it swaps the name in one step: the path leads
    // to either the old program or the new one.
    temporary += ".update";
    orvane::with_context("Could not write " + temporary.string(),
                         [&] { write_program(temporary, package); });
    if (::rename(temporary.c_str(), executable.c_str()) != 0) {
        // `unlink` may overwrite `errno`, so the reason for the failed rename is saved first.
        const int code = errno;
        ::unlink(temporary.c_str());
        throw orvane::errno_error("Could not replace " + executable.string(), code);
    }
}

} // namespace orvane_desktop::updater

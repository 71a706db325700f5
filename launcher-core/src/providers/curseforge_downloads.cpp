// CurseForge files fetched from the file hosts only, and the records of files that only a
// browser may download.

#include "backend-protocol/provider_icon.hpp"
#include "net/addresses.hpp"
#include "providers/curseforge.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_core::curseforge {

using orvane::Error;
namespace http = orvane::http;

namespace {

/// Requests of one download; the fifth redirect answer fails.
constexpr int max_download_requests = 5;

/// Tab and visible ASCII: what a redirect's location may hold.
bool visible_ascii(std::string_view text) {
    // Both bounds are needed: a byte above 127 fails whether char is signed (it is negative, so
    // below 32) or unsigned (it is not below 127).
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 32 && c < 127); });
}

// Turns a failed parse into an exception that quotes the text, so callers go on with a plain Url
// instead of an optional.
orvane::Url parsed(std::string_view text) {
    auto url = orvane::parse_url(text);
    if (!url) throw Error(fmt::format("Invalid URL: {}", text));
    return *url;
}

/// Where a redirect answer sends the download next.
orvane::Url redirect_target(const orvane::Url& current,
                            const std::optional<std::string>& location) {
    // A redirect status without a location header ends the download, since there is nowhere to go
    // next.
    if (!location) throw Error("Missing download redirect");
    if (!visible_ascii(*location)) throw Error("failed to convert header to a str");
    // The location may be relative, so it is resolved against the URL that answered: from
    // /files/a.jar, a location of b.jar leads to /files/b.jar. The result is not checked against
    // the host list here; the loop in download does that before its next request.
    auto next = orvane::resolve_url(current, *location);
    if (!next) throw Error(fmt::format("Invalid URL: {}", *location));
    return *next;
}

} // namespace

// The host must equal a listed one exactly, so a subdomain of a listed host needs its own entry. A
// URL without a port passes, as does an explicit 443. The loop in download sends the API key to
// whatever passes here, so loosening this test widens where the key goes.
bool download_host(const orvane::Url& url) {
    const auto& hosts = net::addresses().curseforge_file_hosts;
    return url.scheme == "https" && url.user.empty() && url.password.empty() &&
           (!url.port || *url.port == 443) && std::ranges::find(hosts, url.host) != hosts.end();
}

// Follows redirects by hand, one request per turn of the loop, so that each hop goes through
// download_host first. The receiver gets the head and body of the final answer but nothing from
// the redirects before it.
void CurseForge::download(const orvane::Url& url, const http::Receiver& receiver) const {
    auto current = url;
    for (int requests = 1;; ++requests) {
        // This must stay inside the loop and before the request: it covers the starting URL as
        // well as each redirect target, and the request below carries the key.
        if (!download_host(current)) throw Error("Unsupported CurseForge download host");
        // The outer optional says whether this hop answered with a redirect, the inner one whether
        // that redirect had a location. It is declared inside the loop so that each hop starts
        // with it unset.
        std::optional<std::optional<std::string>> redirect;
        const http::Receiver hop{
            .head =
                [&](const http::Response& response) {
                    if (response.status >= 300 && response.status <= 399) {
                        redirect = response.header("location");
                        return;
                    }
                    // Runs before the caller's head, so when it throws the receiver has not been
                    // told of the answer.
                    check_response(response);
                    if (receiver.head) receiver.head(response);
                },
            .body =
                [&](std::string_view piece) {
                    // The body of a redirect answer is dropped; passed on, it would end up in
                    // front of the real file's bytes.
                    if (!redirect && receiver.body) receiver.body(piece);
                },
        };
        // With max_redirects at 0 the 3xx answers come back to hop, and the loop decides about the
        // next host itself.
        network_.client().stream(
            {.url = current.text(), .headers = {{"x-api-key", key_}}, .max_redirects = 0}, hop);
        if (!redirect) return;
        current = redirect_target(current, *redirect);
        if (requests == max_download_requests)
            throw Error("Too many CurseForge download redirects");
    }
}

// A file without a download URL is one the user has to fetch in a browser, so this fails with
// instructions before any request is made.
void CurseForge::open_download(const File& file, const http::Receiver& receiver) const {
    if (!file.download_url || file.download_url->empty())
        throw Error(fmt::format("{} requires a manual download from CurseForge. Select Install "
                                "again to choose the downloaded file. No instance files were "
                                "changed.",
                                file.file_name));
    const auto url = parsed(*file.download_url);
    if (!download_host(url)) throw Error("Unsupported CurseForge download host");
    download(url, receiver);
}

// Builds the record for a browser download from the project's own website link. The project must
// be the one the file names and belong to Minecraft, or the page would lead to something else.
ManualDownload Mod::manual_download(const File& file, bool verified) const {
    if (id != file.mod_id || game_id != minecraft_game_id)
        throw Error("Unexpected CurseForge project");
    // The link becomes the base of a longer URL, so a query or fragment is refused: text appended
    // after either would not extend the path.
    const auto website = parsed(links.website_url);
    if (website.scheme != "https" || website.host != net::addresses().curseforge_website_host ||
        !website.user.empty() || !website.password.empty() || !website.query.empty() ||
        !website.fragment.empty() || !website.path.starts_with("/minecraft/"))
        throw Error("Invalid CurseForge website URL");
    std::optional<std::string> icon;
    // An icon URL that provider_icon_url turns down is left out, and the record is still made
    // without it.
    if (logo && orvane_backend_protocol::provider_icon_url(logo->url)) icon = logo->url;
    // Trailing slashes go so that the join below has exactly one: a page ending in /minecraft/x/
    // with file 12 gives /minecraft/x/download/12.
    auto page = website.text();
    while (page.ends_with('/')) page.pop_back();
    return {.id = fmt::format("{}{}", id_prefix, file.id),
            .filename = file.file_name,
            .name = name,
            .icon = std::move(icon),
            .verified = verified,
            .url = fmt::format("{}/download/{}", page, file.id)};
}

// The file knows its project only by number, while the page link, name and logo belong to the
// project, so that is fetched first. The member function then confirms that the answer has the id
// the file names.
ManualDownload CurseForge::manual_download(const File& file, bool verified) const {
    const auto project =
        fetch_record<Envelope<Mod>>(request("mods/" + std::to_string(file.mod_id)));
    return project.data.manual_download(file, verified);
}

} // namespace orvane_core::curseforge

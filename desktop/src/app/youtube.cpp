/*
 * Answers requests for a video page over HTTP on the loopback interface. `PageServer::base` binds
 * a port, starts the listening thread and returns the address to which a caller appends a video
 * id. Each request then reaches `route_request`, which picks out the id, and `serve_player`, which
 * reads the timing, checks the id and writes the page. `mutex_` guards the running server and the
 * last port, while the atomic `ended` carries news of the loop's end from the server thread to
 * callers.
 */
#include "app/youtube.hpp"

#include "platform/build_settings.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>
#include <utility>
#include <vector>

namespace orvane_desktop::youtube {
namespace {

/// The embed player that sets no cookie until the video plays.
constexpr std::string_view embed_host = "www.youtube-nocookie.com";
// Used both to match requests and to build the base address, so the two agree. The closing slash
// lets a caller append the id directly.
constexpr std::string_view route = "/youtube/";
constexpr std::string_view loopback = "127.0.0.1";

using Fields = std::vector<std::pair<std::string, std::string>>;

/// One query value of `name`, absent, or a failure naming what is wrong.
std::optional<std::uint32_t> read_seconds(const Fields& fields, std::string_view name) {
    const auto named = [&](const auto& field) { return field.first == name; };
    const auto count = std::ranges::count_if(fields, named);
    if (count == 0) return std::nullopt;
    // A repeated field is refused instead of letting one of its values win: "start=1&start=2"
    // fails.
    if (count > 1) {
        throw orvane::Error("Failed to deserialize query string: duplicate field `" +
                            std::string(name) + "`");
    }
    const auto& text = std::ranges::find_if(fields, named)->second;
    std::uint32_t value = 0;
    // The whole text must be one unsigned 32-bit number. "12s" stops at the "s", so `end` falls
    // short; "-1" has no digit to begin with; 4294967296 is out of range. All of these throw.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size()) {
        throw orvane::Error("Failed to deserialize query string: " + std::string(name) +
                            ": invalid digit found in string");
    }
    return value;
}

/// The page's timing, from the raw query split at "&" alone: the server's own parser also
/// splits at ";", which would read "start=1;end=2" as two fields.
Timing read_timing(const httplib::Request& request) {
    const std::string_view target = request.target;
    const auto mark = target.find('?');
    const auto query =
        mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    const auto fields = orvane::form_decode(query);
    if (!fields) throw orvane::Error("Failed to deserialize query string: invalid escape");
    return {read_seconds(*fields, "start"), read_seconds(*fields, "end")};
}

void serve_player(const httplib::Request& request, httplib::Response& response,
                  std::string_view id) {
    Timing timing;
    try {
        // The timing is read before the id is checked, so a bad query answers 400 even when the id
        // is bad too.
        timing = read_timing(request);
    } catch (const orvane::Error& error) {
        response.status = 400;
        response.set_content(error.text(), "text/plain; charset=utf-8");
        return;
    }
    // This must come before `page`, which puts the id into the markup without escaping it.
    if (!valid_id(id)) {
        response.status = 404;
        return;
    }
    response.status = 200;
    response.set_header("Content-Security-Policy", page_policy());
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(page(id, timing), "text/html; charset=utf-8");
}

/// The one route, "/youtube/{id}" for GET; every other path is an empty 404.
httplib::Server::HandlerResponse route_request(const httplib::Request& request,
                                               httplib::Response& response) {
    const std::string_view path = request.path;
    // "/youtube/abc" leaves "abc". "/youtube/" and any path outside the route leave an empty id,
    // and "/youtube/a/b" leaves an id with a slash; all of those end in the 404 below.
    const auto id = path.starts_with(route) ? path.substr(route.size()) : std::string_view();
    if (id.empty() || id.find('/') != std::string_view::npos) {
        response.status = 404;
    } else if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        response.set_header("Allow", "GET,HEAD");
    } else {
        serve_player(request, response, id);
    }
    // Every branch has filled in the response by now, so the library must not go on to look for a
    // handler of its own.
    return httplib::Server::HandlerResponse::Handled;
}

} // namespace

// None of the accepted characters has a meaning in a URL path or an HTML attribute, which is what
// lets `page` insert the id as it is.
bool valid_id(std::string_view id) {
    return id.size() == 11 && std::ranges::all_of(id, [](char c) {
               return orvane::ascii_alnum(c) || c == '_' || c == '-';
           });
}

std::string page_policy() {
    // Everything is denied first, then two things are allowed again: frames under the embed path
    // and the page's own inline style block. A script added to the page would not run under this
    // policy.
    return "default-src 'none'; frame-src https://" + std::string(embed_host) +
           "/embed/; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";
}

std::string page(std::string_view id, const Timing& timing) {
    // The address stands inside an HTML attribute, so its separators are written "&amp;" and the
    // browser reads them as "&". A missing start becomes 0, while a missing end leaves the field
    // out: a start of 5 with no end finishes in "&amp;start=5".
    std::string source =
        "https://" + std::string(embed_host) + "/embed/" + std::string(id) +
        "?playsinline=1&amp;widget_referrer=" +
        orvane::percent_encode("https://" + std::string(orvane::build::application_id())) +
        "&amp;start=" + std::to_string(timing.start.value_or(0));
    if (timing.end) source += "&amp;end=" + std::to_string(*timing.end);
    return "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>YouTube video</title>"
           "<style>html,body,iframe{width:100%;height:100%;margin:0;border:0;display:block;"
           "background:#000}</style>"
           "<iframe title=\"YouTube video\" src=\"" +
           source +
           "\" referrerpolicy=\"strict-origin-when-cross-origin\" allow=\"encrypted-media; "
           "picture-in-picture; fullscreen\" allowfullscreen></iframe></html>";
}

// The server thread holds references to `server` and `ended`, so this object must stay at one
// address; moving the `unique_ptr` that owns it does not move it. The destructor joins the thread
// before either member goes away.
struct PageServer::Running {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> ended = false;
    std::string base;

    ~Running() {
        server.stop();
        // There is no thread to join when binding failed before one was started.
        if (thread.joinable()) thread.join();
    }
};

PageServer::PageServer() = default;

PageServer::~PageServer() {
    stop();
}

std::string PageServer::base() {
    std::lock_guard lock(mutex_);
    if (running_ && !running_->ended) return running_->base;
    // An ended server is destroyed, and its thread joined, before its port is tried again.
    running_.reset();
    auto running = std::make_unique<Running>();
    running->server.set_pre_routing_handler(route_request);
    // The same port again first, so that frames the page already holds keep working.
    int port = last_port_;
    if (port == 0 || !running->server.bind_to_port(std::string(loopback), port)) {
        port = running->server.bind_to_any_port(std::string(loopback));
    }
    // The half-built `running` is destroyed on this throw, and `running_` stays null, so a later
    // call starts afresh.
    if (port <= 0) throw orvane::errno_error("Could not start the video page server");
    running->base =
        "http://" + std::string(loopback) + ":" + std::to_string(port) + std::string(route);
    running->thread = std::thread([&server = running->server, &ended = running->ended] {
        server.listen_after_bind();
        ended = true;
    });
    // Until the loop runs, a stop would not reach it.
    while (!running->server.is_running() && !running->ended) std::this_thread::yield();
    last_port_ = port;
    // Stored only once the loop runs or has already ended. In the latter case `ended` is set, and
    // the next call replaces this server.
    running_ = std::move(running);
    return running_->base;
}

void PageServer::stop() {
    // The lock is held while the destructor joins the server thread. That cannot deadlock, because
    // the request handlers never take `mutex_`; a handler that did would hang here.
    std::lock_guard lock(mutex_);
    running_.reset();
}

std::string youtube_player_base() {
    // Created on the first call and destroyed at process exit, which stops the server and joins
    // its thread.
    static PageServer server;
    return server.base();
}

} // namespace orvane_desktop::youtube

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The loopback page server of embedded videos. A launcher page does not frame the video site
// itself: it frames "http://127.0.0.1:{port}/youtube/{id}", a page of this server that holds
// one full-size frame of the privacy-enhanced embed player.
namespace orvane_desktop::youtube {

/// Where in the video a page starts and ends, in seconds.
struct Timing {
    std::optional<std::uint32_t> start;
    std::optional<std::uint32_t> end;
};

/// Exactly 11 characters of A–Z, a–z, 0–9, "_" and "-".
bool valid_id(std::string_view id);

/// The page of video `id` (a valid one).
std::string page(std::string_view id, const Timing& timing);

/// The page's content-security policy: it may frame the embed player and nothing else.
std::string page_policy();

/// The page server on 127.0.0.1. It starts on the first `base` and serves on its own thread;
/// should it end, the next `base` starts it again, on the same port when that is still free.
class PageServer {
public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    /// "http://127.0.0.1:{port}/youtube/". Fails with the system's error when no loopback
    /// listener can be set up; the next call tries again.
    std::string base();

    /// Ends the server; a later `base` starts it again.
    void stop();

private:
    struct Running;
    std::mutex mutex_;
    std::unique_ptr<Running> running_;
    int last_port_ = 0;
};

/// The process's page server's `base`.
std::string youtube_player_base();

} // namespace orvane_desktop::youtube

/*
 * Assembles the fixed description of the application that the shell is started from. build_context
 * gathers the window, the page policy, the grants, the updater configuration and a drawn icon,
 * each made by its own helper, with no state shared between them. The window's label ties the
 * parts together, since the grants name it.
 */
#include "app/context.hpp"

#include "platform/build_settings.hpp"

#include <cmath>
#include <cstdlib>

namespace orvane_desktop {
namespace {

// Joins the directives with "; ". Kinds of content without a directive of their own, such as
// fonts, fall back to default-src 'self'. connect-src doesn't repeat 'self', so page requests can
// reach just the ipc addresses.
std::string content_security_policy() {
    // Pictures come only from the hosts the catalogues and skins use.
    const char* image_hosts[] = {
        "https://textures.minecraft.net",
        "https://cdn.modrinth.com",
        "https://media.forgecdn.net",
        "https://mediafilez.forgecdn.net",
        "https://wsrv.nl",
        "https://i.imgur.com",
        "https://img.shields.io",
        "https://raw.githubusercontent.com",
        "https://user-images.githubusercontent.com",
        "https://avatars.githubusercontent.com",
        "https://avatars0.githubusercontent.com",
        "https://avatars1.githubusercontent.com",
        "https://avatars2.githubusercontent.com",
        "https://avatars3.githubusercontent.com",
        "https://static-cdn.jtvnw.net",
        "https://www.gravatar.com",
    };
    std::string images = "img-src 'self' data: screenshot: http://screenshot.localhost "
                         "https://screenshot.localhost";
    // Sources within a directive are separated by spaces, so each host brings a leading one; the
    // semicolon that ends the list is added below.
    for (const char* host : image_hosts) images += std::string(" ") + host;
    return "default-src 'self'; "
           "connect-src ipc: http://ipc.localhost; "
           "style-src 'self' 'unsafe-inline'; " +
           images +
           "; "
           "frame-src http://127.0.0.1:*/youtube/; "
           "script-src 'self'";
}

shell::WindowConfig main_window() {
    return {
        .label = "main",
        .url = "index.html",
        .title = "Project Orvane",
        .width = 1216,
        .height = 668,
        .min_width = 760,
        .min_height = 600,
    };
}

std::vector<shell::Grant> grants() {
    const std::vector<std::string> main{"main"};
    return {
        {"shell.open_dialog", main, {}},     {"shell.open_url", main, {"https"}},
        {"shell.window_minimize", main, {}}, {"shell.window_toggle_maximize", main, {}},
        {"shell.window_close", main, {}},    {"shell.window_start_dragging", main, {}},
    };
}

/// The updater key: the build setting, or in the end-to-end program `ORVANE_TEST_UPDATER_KEY`.
std::string updater_key() {
    // The variable is read in test builds alone. If it is set but empty, the key is empty and the
    // updater is left out.
    if (orvane::build::test_build()) {
        if (const char* key = std::getenv("ORVANE_TEST_UPDATER_KEY")) return key;
    }
    return std::string(orvane::build::updater_public_key());
}

orvane::json::Object plugins() {
    orvane::json::Object plugins;
    const auto key = updater_key();
    // Without a key there is no "updater" entry at all; start-up checks for that entry to tell
    // whether updates are available.
    if (key.empty()) return plugins;
    orvane::json::Object updater;
    updater["endpoints"] = orvane::json::Array{boost::json::string(
        "https://" + std::string(orvane::build::service_host()) + "/channels/preview/latest.json")};
    updater["pubkey"] = boost::json::string(key);
    updater["windows"] = orvane::json::Object{{"installMode", "passive"}};
    plugins["updater"] = std::move(updater);
    return plugins;
}

/// The product mark at 32 × 32: a rounded green tile holding a light diamond.
std::string icon() {
    // All bytes start at zero, so pixels skipped below stay fully transparent.
    constexpr int size = 32;
    std::string pixels(size * size * 4, '\0');
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measures from the pixel's centre, which keeps the drawing symmetric: x runs from
            // -15.5 to 15.5.
            const double cx = x + 0.5 - size / 2.0;
            const double cy = y + 0.5 - size / 2.0;
            const double corner = std::max(std::abs(cx), std::abs(cy)) - 11;
            // Inside means within 4 of the central square that reaches 11 each way. At x=1, y=16
            // the excess is 3.5, so it is drawn; at x=1, y=1 it is hypot(3.5, 3.5), about 4.95, so
            // the corner is cut.
            const bool inside = std::hypot(std::max(std::abs(cx) - 11, 0.0),
                                           std::max(std::abs(cy) - 11, 0.0)) <= 4 ||
                                corner <= 0;
            const bool mark = std::abs(cx) + std::abs(cy) <= 8;
            auto* pixel = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
            if (!inside) continue;
            // Green rises down the tile, from 62 in its first drawn row (y=1) to 120 in its last
            // (y=30).
            const auto shade = static_cast<char>(60 + y * 2);
            pixel[0] = mark ? char(236) : char(30);
            pixel[1] = mark ? char(248) : shade;
            pixel[2] = mark ? char(226) : char(70);
            pixel[3] = char(255);
        }
    }
    return pixels;
}

} // namespace

// `files` is a view and is not copied, so the embedded files must outlive the context.
Context build_context(std::span<const shell::EmbeddedFile> files) {
    return {
        .product_name = "Project Orvane",
        .version = std::string(orvane::build::version()),
        .identifier = std::string(orvane::build::application_id()),
        .windows = {main_window()},
        .policy = content_security_policy(),
        .plugins = plugins(),
        .grants = grants(),
        .icon = icon(),
        .files = files,
    };
}

} // namespace orvane_desktop

/*
 * Drives the local player page over real loopback HTTP and compares statuses, headers and markup
 * with exact text. The three server tests build their own Served, which reads the server's base
 * address once and sends its requests there. Valid identifiers must give the embed frame with its
 * timing, while bad paths, queries and methods must give distinct error statuses. One test also
 * stops the server and asks for its address again, so the order of its calls matters. The page
 * text and the process-wide address are checked by direct calls as well.
 */
#include "app/youtube.hpp"

#include <gmock/gmock.h>
#include <httplib.h>

#include <string>

namespace orvane_desktop::youtube {
namespace {

constexpr std::string_view id = "dQw4w9WgXcQ";

// The server must stay declared before the base, because members are initialised in declaration
// order and the base is read from the server. The base is a copy taken at that moment, so requests
// after a stop still go to the first port.
struct Served {
    PageServer server;
    std::string base = server.base();

    httplib::Result get(const std::string& path) { return client().Get(path); }
    httplib::Client client() {
        const auto address = base.substr(0, base.size() - std::string("/youtube/").size());
        return httplib::Client(address);
    }
};

// Returns the text between the quotes of the first src attribute, which the page must have.
// Nothing is unescaped, so callers compare against "&amp;" and not "&".
std::string frame_source(const std::string& page) {
    const auto start = page.find("src=\"") + 5;
    return page.substr(start, page.find('"', start) - start);
}

TEST(VideoPage, ServesOneFrameOfTheEmbedPlayerWithItsTiming) {
    Served served;
    EXPECT_THAT(served.base, ::testing::MatchesRegex(R"(http://127\.0\.0\.1:[0-9]+/youtube/)"));
    const struct {
        std::string query;
        std::string ending;
    } cases[] = {
        {"", "&amp;start=0"},
        {"?start=30&end=90", "&amp;start=30&amp;end=90"},
        {"?end=90", "&amp;start=0&amp;end=90"},
        {"?start=4294967295&other=x", "&amp;start=4294967295"},
    };
    // A missing start is written as 0 and a missing end is left out. 4294967295, the largest
    // unsigned 32-bit value, still passes, and the unknown parameter beside it does not reach the
    // frame.
    for (const auto& [query, ending] : cases) {
        const auto response = served.get("/youtube/" + std::string(id) + query);
        ASSERT_TRUE(response) << query;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(response->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(response->get_header_value("Content-Security-Policy"),
                  "default-src 'none'; frame-src https://www.youtube-nocookie.com/embed/; "
                  "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'");
        EXPECT_EQ(frame_source(response->body),
                  "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?playsinline=1&amp;"
                  "widget_referrer=https%3A%2F%2Fapp.orvane.launcher" +
                      ending)
            << query;
    }
    EXPECT_EQ(page(id, {}),
              "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>YouTube "
              "video</title><style>html,body,iframe{width:100%;height:100%;margin:0;border:0;"
              "display:block;background:#000}</style><iframe title=\"YouTube video\" "
              "src=\"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?playsinline=1&amp;"
              "widget_referrer=https%3A%2F%2Fapp.orvane.launcher&amp;start=0\" "
              "referrerpolicy=\"strict-origin-when-cross-origin\" allow=\"encrypted-media; "
              "picture-in-picture; fullscreen\" allowfullscreen></iframe></html>");
}

TEST(VideoPage, AnswersNothingButAValidIdentifierOnItsRoute) {
    Served served;
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {"/youtube/dQw4w9WgXc", 404},
        {"/youtube/dQw4w9WgXcQQ", 404},
        {"/youtube/dQw4w9.gXcQ", 404},
        {"/youtube/dQw4w9%20XcQ", 404},
        {"/youtube/", 404},
        {"/youtube/dQw4w9WgXcQ/more", 404},
        {"/", 404},
        {"/embed/dQw4w9WgXcQ", 404},
        {"/youtube/dQw4w9WgXcQ?start=-1", 400},
        {"/youtube/dQw4w9WgXcQ?start=abc", 400},
        {"/youtube/dQw4w9WgXcQ?start=4294967296", 400},
        {"/youtube/dQw4w9WgXcQ?start=1&start=2", 400},
        {"/youtube/dQw4w9WgXcQ?start=1;end=2", 400},
        {"/youtube/dQw4w9WgXcQ?start=%4", 400},
        {"/youtube/dQw4w9WgXcQ?end=", 400},
    };
    // The identifiers are one character short, one too long, or hold a dot or a space, and all end
    // as 404. With a valid identifier, a bad time gives 400 instead, including 4294967296, one
    // past the 32-bit range, and a start given twice.
    for (const auto& [path, status] : cases) {
        const auto response = served.get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, status) << path;
        if (status == 404) {
            EXPECT_EQ(response->body, "") << path;
        }
        if (status == 400) {
            EXPECT_THAT(response->body,
                        ::testing::StartsWith("Failed to deserialize query string"));
        }
    }
    const auto posted = served.client().Post("/youtube/dQw4w9WgXcQ", "", "text/plain");
    ASSERT_TRUE(posted);
    // The same path answers a GET, so 405 shows that the method was refused and not the address.
    EXPECT_EQ(posted->status, 405);
}

TEST(VideoPage, KeepsItsAddressAndComesBackAfterItHasEnded) {
    Served served;
    EXPECT_EQ(served.server.base(), served.base);
    served.server.stop();
    // A false result means that no response came at all, which differs from an error status. It
    // proves that the port was really closed before the next step.
    EXPECT_FALSE(served.get("/youtube/" + std::string(id)));
    // Asking for the base is what starts the stopped server again, so the request below must come
    // after it. The comparison relies on no other process taking the port in between.
    const auto again = served.server.base();
    EXPECT_EQ(again, served.base) << "the port was free, so it is taken again";
    const auto response = served.get("/youtube/" + std::string(id));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
}

TEST(VideoPage, TheProcessWideServerHandsOutOneAddress) {
    EXPECT_EQ(youtube_player_base(), youtube_player_base());
}

} // namespace
} // namespace orvane_desktop::youtube

/*
 * Checks how a table of Brotli-compressed files answers request paths: which file is chosen, with
 * what content type and policy, and when the fallback to the main page is logged. Each path is
 * served once from the same table and compared with the uncompressed text.
 */
#include "desktop/tests/event_loop.hpp"
#include "shell/app_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace orvane_desktop::shell {
namespace {

TEST(AppFiles, ServesTheFileThePathNamesAndThePageForAnyOther) {
    const auto page = testing::compress("<!doctype html>");
    const auto script = testing::compress("export {};");
    const auto notes = testing::compress("notes");
    const std::array files{EmbeddedFile{"/index.html", page},
                           EmbeddedFile{"/assets/index-1a2b.js", script},
                           EmbeddedFile{"/notes/index.html", notes}};
    const AppFiles served(files, "default-src 'self'");

    struct Case {
        const char* path;
        const char* body;
        const char* content_type;
        bool logged;
    };
    // A trailing slash is ignored, and a name may leave out ".html" or "/index.html": "/notes/"
    // finds "/notes/index.html". The last two paths match no file and get the main page instead.
    for (const auto& [path, body, content_type, logged] : {
             Case{"/", "<!doctype html>", "text/html; charset=utf-8", false},
             Case{"/index", "<!doctype html>", "text/html; charset=utf-8", false},
             Case{"/assets/index-1a2b.js/", "export {};", "text/javascript; charset=utf-8", false},
             Case{"/notes/", "notes", "text/html; charset=utf-8", false},
             Case{"/instances", "<!doctype html>", "text/html; charset=utf-8", true},
             Case{"/assets/missing.svg", "<!doctype html>", "text/html; charset=utf-8", true},
         }) {
        ::testing::internal::CaptureStderr();
        // Standard error is captured around this one call, so the log belongs to this path alone.
        const auto file = served.serve(path);
        const auto log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(file->bytes, body) << path;
        EXPECT_EQ(file->content_type, content_type) << path;
        // The policy comes with HTML only; the script is served without one.
        EXPECT_EQ(file->policy.has_value(), std::string(content_type).starts_with("text/html"))
            << path;
        const auto line = "Asset `" + std::string(path) + "` not found; fallback to index.html\n";
        // "/" and "/index" answer the main page too but log nothing, as there it is the file asked
        // for and not a fallback.
        EXPECT_EQ(log, logged ? line : "") << path;
    }
}

} // namespace
} // namespace orvane_desktop::shell

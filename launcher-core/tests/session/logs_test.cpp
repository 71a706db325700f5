/*
 * Checks how saved game logs are listed, read and stripped of secrets. The tests that need files
 * build a temporary game folder with a logs folder inside, then compare the result or the exact
 * error text. The read test takes one archive through the whole path: decompression, line limit
 * and redaction, with the size limit and the name checks tried after it.
 */
#include "session/logs.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace orvane_core::logs {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;

// Closing the file writes out what zlib still buffers, so a test can read the archive only after
// this returns.
void write_gzip(const std::filesystem::path& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    gzclose(file);
}

TEST(SavedLogs, RedactAnythingShapedLikeASecret) {
    const struct {
        const char* line;
        const char* redacted;
    } cases[] = {
        {"--accessToken abc.def --version 1", "--accessToken <redacted> --version 1"},
        {"args: --session=xyz", "args: --session=<redacted>"},
        {"Authorization: Bearer tok123", "Authorization: Bearer <redacted>"},
        {"(Session ID is token:abc:def)", "(Session ID is <redacted>)"},
        {"jwt eyJhbGciOi.eyJzdWIi.sig_nature here", "jwt <redacted> here"},
        {"plain line", "plain line"},
    };
    for (const auto& test : cases) EXPECT_EQ(redact(test.line), test.redacted) << test.line;
}

TEST(SavedLogs, ListOnlyValidLogFilesNewestFirst) {
    TempDir game;
    EXPECT_TRUE(list(game.path()).empty());
    write_file(game / "logs/latest.log", "a");
    write_file(game / "logs/2024-01-01-1.log.gz", "b");
    write_file(game / "logs/notes.txt", "c");
    std::filesystem::create_directory(game / "logs/dir.log");
    // latest.log was written first, so its rival is dated an hour back to make the expected order
    // certain whatever the resolution of file times.
    std::filesystem::last_write_time(game / "logs/2024-01-01-1.log.gz",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(1));
    const auto files = list(game.path());
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].name, "latest.log");
    EXPECT_EQ(files[1].name, "2024-01-01-1.log.gz");

    TempDir linked;
    std::filesystem::create_directory_symlink(game / "logs", linked / "logs");
    EXPECT_THAT([&] { list(linked.path()); },
                FailsWith("The logs folder must not be a symbolic link"));
}

TEST(SavedLogs, ReadTheLastLinesRedactedPlainOrCompressedWithinTheLimit) {
    TempDir game;
    std::string text;
    for (int i = 0; i < 6000; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "--accessToken secret";
    std::filesystem::create_directory(game / "logs");
    write_gzip(game / "logs/old.log.gz", text);
    const auto saved = read(game.path(), "old.log.gz");
    EXPECT_TRUE(saved.truncated);
    ASSERT_EQ(saved.lines.size(), max_saved_lines);
    EXPECT_EQ(saved.lines.front(), "line 1001");
    EXPECT_EQ(saved.lines.back(), "--accessToken <redacted>");

    // One repeated letter compresses to a small file, so the limit has to count the unpacked bytes
    // to refuse it.
    write_gzip(game / "logs/bomb.log.gz", std::string(max_log_bytes + 1, 'x'));
    EXPECT_THAT([&] { read_text(game.path(), "bomb.log.gz"); },
                FailsWith("This log exceeds the 8 MiB viewing limit"));
    for (const auto* name : {"../x.log", "a\\b.log", "x.txt"}) {
        EXPECT_THAT([&] { read_text(game.path(), name); }, FailsWith("Invalid log filename"));
    }
    // missing.log passes the name check, so this error comes from looking at the file itself.
    EXPECT_THAT([&] { read_text(game.path(), "missing.log"); },
                FailsWith("The selected log must be a regular file"));
}

} // namespace
} // namespace orvane_core::logs

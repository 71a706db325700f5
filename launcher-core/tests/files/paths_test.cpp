/*
 * Pins down the path rules in two groups. lexical_join and is_within are given plain texts that
 * need not exist, while reject_symlinks and safe_join are tried on a real tree with links in it.
 */
#include "files/paths.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::store {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;

TEST(LexicalJoin, AppendsPlainRelativeTextsUnchanged) {
    // An inner dot is kept as it is, whereas the leading one in ./a is refused below.
    EXPECT_EQ(lexical_join("/base", "a/./b"), fs::path("/base/a/./b"));
    EXPECT_EQ(lexical_join("/base/", "a//b/"), fs::path("/base/a//b/"));
    EXPECT_EQ(lexical_join("/base", "libraries/org/x.jar"), fs::path("/base/libraries/org/x.jar"));
}

TEST(LexicalJoin, RefusesPathsThatCouldLeaveTheBase) {
    // a/../b and a/.. would stay inside the base, yet any .. component is refused without working
    // out where it leads.
    for (const auto* text : {"./a", "../a", "a/../b", "/a", "a/..", "//a"})
        EXPECT_THAT([&] { lexical_join("/base", text); },
                    FailsWith("Unsafe artifact path: " + std::string(text)));
    // Built as std::string so that the embedded NUL survives; only the fixed start of the message
    // is compared.
    for (const auto& text :
         {std::string(), std::string("C:x"), std::string("a\\b"), std::string("a\0b", 3)}) {
        EXPECT_THAT([&] { lexical_join("/base", text); }, FailsWith("Unsafe artifact path"));
    }
}

TEST(RejectSymlinks, RefusesALinkAnywhereOnThePath) {
    TempDir dir;
    // The temporary folder may itself lie behind a link, which would make the accepted paths below
    // fail.
    const auto base = fs::canonical(dir.path());
    fs::create_directories(base / "real/inner");
    fs::create_directory_symlink(base / "real", base / "link");
    EXPECT_NO_THROW(reject_symlinks(base / "real/inner/missing/file"));
    EXPECT_NO_THROW(safe_join(base, "real/inner/new.json"));
    EXPECT_THAT(
        [&] { reject_symlinks(base / "link/inner/file"); },
        FailsWith("Symlinks are not allowed in managed paths: " + (base / "link").string()));
    // With a trailing slash the system resolves the link itself, so the check must still notice
    // it.
    EXPECT_THAT([&] { reject_symlinks(base / "link/"); }, FailsWith("managed paths"));
    EXPECT_THAT([&] { safe_join(base, "link/file"); }, FailsWith("managed paths"));
    // A link without a target looks absent to a test that follows links, but it is refused all the
    // same.
    fs::create_symlink(base / "missing-target", base / "real/dangling");
    EXPECT_THAT([&] { reject_symlinks(base / "real/dangling"); }, FailsWith("managed paths"));
}

TEST(IsWithin, ComparesWholeComponents) {
    EXPECT_TRUE(is_within("/x/game/sub", "/x/game"));
    EXPECT_TRUE(is_within("/x/game", "/x/game/"));
    // /x/game is a textual prefix of /x/game2, but the last components differ.
    EXPECT_FALSE(is_within("/x/game2", "/x/game"));
    EXPECT_FALSE(is_within("/x", "/x/game"));
}

} // namespace
} // namespace orvane_core::store

/*
 * Checks that files of an official Minecraft folder are reused in the game folder only when their
 * digest, size and place are right. The copying tests write sources below one temporary folder and
 * ask for destinations below another, and the same relative path links the two. A refusal must
 * leave neither a file nor a count. The last test goes through the network layer, where a hit
 * takes the place of the request.
 */
#include "net/local_cache.hpp"
#include "net/network.hpp"
#include "support/digest.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace orvane_core::local_cache {
namespace {

using orvane::digest_hex;
using orvane::DigestKind;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
namespace fs = std::filesystem;

const std::string content = "official folder bytes";

struct Folders {
    TempDir root;
    // Members are initialised in this order: both paths need root, and the cache needs both paths.
    fs::path official = root / "official";
    fs::path game = root / "game";
    LocalCache cache{official, game};
    std::string sha1 = digest_hex(DigestKind::sha1, content);

    /// Every name left in the folder of `file`.
    std::size_t entries_beside(const fs::path& file) const {
        // A missing folder gives an empty listing instead of an exception, so a count of 0 means
        // missing or empty.
        std::error_code ignored;
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(file.parent_path(), ignored))
            ++count;
        return count;
    }
};

TEST(LocalCache, CopiesAVerifiedFileAndCountsItAcrossCopies) {
    Folders f;
    write_file(f.official / "libraries/x/a.jar", content);
    // The copying goes through this second object and the counters are read from the first, so the
    // two must share them.
    const LocalCache copy = f.cache;
    EXPECT_TRUE(copy.copy(f.game / "libraries/x/a.jar", f.sha1, content.size()));
    EXPECT_EQ(read_file(f.game / "libraries/x/a.jar"), content);
    EXPECT_EQ(f.cache.files(), 1u);
    EXPECT_EQ(f.cache.bytes(), content.size());
    EXPECT_EQ(f.entries_beside(f.game / "libraries/x/a.jar"), 1u); // no sidecar, no temporary

    fs::create_directories(f.official / "assets/objects");
    // A link as the source, a SHA-256 digest in place of SHA-1 and no size must still give a copy.
    fs::create_symlink(f.official / "libraries/x/a.jar", f.official / "assets/objects/linked");
    EXPECT_TRUE(f.cache.copy(f.game / "assets/objects/linked",
                             digest_hex(DigestKind::sha256, content), std::nullopt));
}

TEST(LocalCache, SuppliesOnlyGoodFilesOfTheThreeGameFolders) {
    Folders f;
    for (const auto* folder : {"libraries", "natives", "runtimes", "versions"})
        write_file(f.official / folder / "a.jar", content);
    write_file(f.official / "versions/long.jar", content + "!");
    // Same length as the good file, so only the digest can tell them apart.
    write_file(f.official / "versions/other.jar", std::string(content.size(), 'x'));
    // The natives and runtimes files hold the right bytes, so it is their folder that gets them
    // refused. The path with .. would lead to a good file and is refused all the same. The last
    // row has the right digest but asks for 22 bytes where the file has 21.
    const std::vector<std::pair<fs::path, std::optional<std::uint64_t>>> refused{
        {f.game / "natives/a.jar", std::nullopt},
        {f.game / "runtimes/a.jar", std::nullopt},
        {f.game / "versions/../libraries/a.jar", std::nullopt},
        {f.root / "elsewhere/versions/a.jar", std::nullopt},
        {f.game / "versions/long.jar", content.size()},
        {f.game / "versions/other.jar", std::nullopt},
        {f.game / "versions/missing.jar", std::nullopt},
        {f.game / "versions/a.jar", content.size() + 1},
    };
    for (const auto& [destination, size] : refused) {
        EXPECT_FALSE(f.cache.copy(destination, f.sha1, size)) << destination;
        EXPECT_FALSE(fs::exists(destination)) << destination;
    }
    EXPECT_EQ(f.entries_beside(f.game / "versions/x"), 0u); // no temporary file left
    EXPECT_EQ(f.cache.files(), 0u);
}

TEST(LocalCache, LivesInTheHomeFolderWhenHomeIsAbsolute) {
    const char* saved = std::getenv("HOME");
    // Copied at once, because a later setenv may invalidate the pointer from getenv.
    const std::string home = saved ? saved : "";
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(LocalCache::minecraft("/data/cache")->source(), "/home/player/.minecraft");
    ::setenv("HOME", "relative", 1);
    EXPECT_FALSE(LocalCache::minecraft("/data/cache"));
    ::unsetenv("HOME");
    EXPECT_FALSE(LocalCache::minecraft("/data/cache"));
    // With no saved value HOME stays unset, as it was before the test.
    if (saved) ::setenv("HOME", home.c_str(), 1);
}

TEST(LocalCache, SparesTheDownloadAndSaysSo) {
    Folders f;
    orvane::standins::StandIn services;
    write_file(f.official / "versions/1.21/1.21.jar", content);
    std::vector<std::string> lines;
    net::Network network([&](const std::string& line) { lines.push_back(line); },
                         {services.authority_pem(), services.proxy()});
    network.local_cache = f.cache;
    network.download("https://piston-data.mojang.com/v1/objects/x/client.jar",
                     f.game / "versions/1.21/1.21.jar", f.sha1, content.size());
    EXPECT_EQ(lines, std::vector<std::string>{"Reused Minecraft cache: 1.21.jar"});
    EXPECT_TRUE(services.requests().empty());
    EXPECT_FALSE(fs::exists(f.game / "versions/1.21/1.21.jar.orvane-sha256"));
}

} // namespace
} // namespace orvane_core::local_cache

#include "providers/version_rules.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

namespace orvane_core::modrinth {
namespace {

using orvane::testing::FailsWith;
using orvane::testing::TempDir;
namespace fs = std::filesystem;

Version version(std::vector<std::string> games, std::vector<std::string> loaders,
                std::string environment = "") {
    Version v;
    v.name = "Lumen 1.0";
    v.game_versions = std::move(games);
    v.loaders = std::move(loaders);
    v.environment = std::move(environment);
    return v;
}

Artifact jar(std::string name, bool flagged = false) {
    return {.filename = std::move(name),
            .url = "https://cdn.modrinth.com/data/x/" + name,
            .hashes = {{"sha1", "ab"}, {"sha512", "cd"}},
            .size = 1,
            .primary = flagged};
}

TEST(Compatible, MatchesGameVersionAndLoaderExactlyAndRefusesServerOnlyVersions) {
    EXPECT_NO_THROW(
        compatible(version({"1.20.1"}, {"fabric", "quilt"}, "client"), "1.20.1", "fabric"));
    EXPECT_THAT([] { compatible(version({"1.20.1"}, {"fabric"}), "1.20", "fabric"); },
                FailsWith("Lumen 1.0 is incompatible with Minecraft 1.20 / fabric"));
    EXPECT_THAT([] { compatible(version({"1.20.1"}, {}), "1.20.1", "fabric"); },
                FailsWith("is incompatible with Minecraft 1.20.1 / fabric"));
    for (const auto* environment : {"server_only", "dedicated_server_only"}) {
        EXPECT_THAT(
            [&] { compatible(version({"1.20.1"}, {"forge"}, environment), "1.20.1", "forge"); },
            FailsWith("Lumen 1.0 is only available for dedicated servers"));
        EXPECT_THAT(
            [&] { compatible(version({"1.20.1"}, {"forge"}, environment), "1.20.1", "fabric"); },
            FailsWith("is incompatible"));
    }
}

TEST(Loader, NamesTheInstancesLoaderAndRefusesVanilla) {
    model::Instance instance;
    instance.loader = model::NeoForge{"21.1.1"};
    EXPECT_EQ(loader(instance), "neoforge");
    instance.loader = model::Fabric{"0.16.10"};
    EXPECT_EQ(loader(instance), "fabric");
    instance.loader = model::Vanilla{};
    EXPECT_THAT([&] { loader(instance); },
                FailsWith("Select and save a mod loader before installing mods"));
}

TEST(Primary, TakesTheFlaggedFileElseTheFirstAndChecksOnlyThatOne) {
    auto v = version({}, {});
    v.files = {jar("a.jar"), jar("b.jar", true)};
    EXPECT_EQ(primary(v, ".jar").filename, "b.jar");
    v.files = {jar("a.txt"), jar("b.jar")};
    EXPECT_THAT([&] { primary(v, ".jar"); },
                FailsWith("Version does not contain a primary .jar file"));

    v.files.clear();
    EXPECT_THAT([&] { primary(v, ".jar"); }, FailsWith("Version has no files"));
    const std::pair<Artifact, std::string> refused[] = {
        {jar("mods/x.jar"), "Version does not contain a primary .jar file"},
        {jar("X.JAR"), "Version does not contain a primary .jar file"},
        {jar("con.jar"), "Invalid portable artifact path: con.jar"},
        {jar("a\\b.jar"), "Unsafe artifact path"},
    };
    for (const auto& [file, message] : refused) {
        v.files = {file};
        EXPECT_THAT([&] { primary(v, ".jar"); }, FailsWith(message)) << file.filename;
    }
    auto elsewhere = jar("a.jar");
    elsewhere.url = "https://cdn.modrinth.com.example.org/a.jar";
    v.files = {elsewhere};
    EXPECT_THAT([&] { primary(v, ".jar"); }, FailsWith("Unsupported modpack download host"));
    auto unhashed = jar("a.jar");
    unhashed.hashes.erase("sha512");
    v.files = {unhashed};
    EXPECT_THAT([&] { primary(v, ".jar"); }, FailsWith("Modrinth file is missing SHA-512"));
}

TEST(Primary, IgnoresSymbolicLinksInTheWorkingDirectory) {
    TempDir folder;
    fs::create_directory_symlink(folder.path(), folder / "a.zip");
    const orvane::testing::WorkingFolder inside(folder.path());
    auto v = version({}, {});
    v.files = {jar("a.zip")};
    EXPECT_NO_THROW(primary(v, ".zip"));
}

// One table of hostile addresses and file names, refused by the download and path rules.
TEST(HostileInput, AddressesOutsideTheAllowedHostsAreRefused) {
    for (const auto* url : {
             "http://cdn.modrinth.com/a.jar",
             "https://user@cdn.modrinth.com/a.jar",
             "https://user:secret@github.com/a.jar",
             "https://:secret@gitlab.com/a.jar",
             "https://cdn.modrinth.com.evil.example/a.jar",
             "https://evil-cdn.modrinth.com/a.jar",
             "https://sub.github.com/a.jar",
             "https://raw.githubusercontent.com.evil/a.jar",
             "https://evil.example\\@cdn.modrinth.com/a.jar",
             "https://cdn.modrinth.com\\@evil.example/a.jar",
             "https://cdn.modrinth.com/a.jar\r\nHost: evil",
             "https://cdn.modrinth.com/a\x01.jar",
             "ftp://github.com/a.jar",
             "https://127.0.0.1/a.jar",
             "https://release-assets.githubusercontent.com/a.jar",
             "https://media.githubusercontent.com/media/o/r/main/a.zip",
             "https://cdn.modrinth.com:99999/a.jar",
         }) {
        EXPECT_ANY_THROW(download_url(url)) << url;
    }
    // The hosts are the boundary: any port of an allowed host is accepted.
    for (const auto* url :
         {"https://cdn.modrinth.com/data/a b.jar", "https://CDN.Modrinth.com/a.jar",
          "https://github.com:443/x/releases/a.jar", "https://raw.githubusercontent.com/a/b",
          "https://cdn.modrinth.com:8443/a.jar", "https://github.com:80/x/releases/a.jar",
          "https://gitlab.com:8443/g/p/-/raw/main/a.zip"}) {
        EXPECT_NO_THROW(download_url(url)) << url;
    }
    EXPECT_THAT([] { download_url("https://user@github.com/a.jar"); },
                FailsWith("Unsupported modpack download host"));
    EXPECT_THAT([] { download_url("not a url"); }, FailsWith("Invalid download address"));
}

TEST(HostileInput, PathsThatAreNotPortableAreRefusedWithTheWholePath) {
    for (const auto* path : {"",
                             "/x",
                             "x/",
                             "a//b",
                             ".",
                             "a/./b",
                             "../x",
                             "a/..",
                             "a/b.",
                             "a/b ",
                             "nul",
                             "config/NUL.json",
                             "COM1.jar",
                             "Aux.txt",
                             "lpt9",
                             "a?b",
                             "a*b",
                             "a<b",
                             "a|b",
                             "a\"b",
                             "a\x1f"
                             "b",
                             "a\x7f"
                             "b",
                             "a\xc2\x85"
                             "b"}) {
        EXPECT_THAT([&] { portable_join("/base", path); },
                    FailsWith("Invalid portable artifact path: " + std::string(path)))
            << path;
    }
    for (const auto* path : {"a\\b", "c:x", "mods\\..\\..\\x"}) {
        EXPECT_THAT([&] { portable_join("/base", path); }, FailsWith("Unsafe artifact path"))
            << path;
    }
    EXPECT_EQ(portable_join("/base", "config/mod.toml"), fs::path("/base/config/mod.toml"));
    for (const auto* path : {"COM10", "CONSOLE", "con_x", "Ünïcode/ok.jar"})
        EXPECT_NO_THROW(portable_join("/base", path)) << path;
}

TEST(PortablePath, RefusesAJoinedPathThroughASymbolicLink) {
    TempDir folder;
    fs::create_directory(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "config");
    EXPECT_THAT([&] { portable_path(folder.path(), "config/mod.toml"); },
                FailsWith("Symlinks are not allowed in managed paths"));
    EXPECT_EQ(portable_path(folder.path(), "real/mod.toml"), folder / "real/mod.toml");
}

} // namespace
} // namespace orvane_core::modrinth

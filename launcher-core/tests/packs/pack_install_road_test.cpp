#include "launcher-core/tests/packs/pack_world.hpp"
#include "packs/launch_files.hpp"
#include "packs/pack_journal.hpp"
#include "tests/standins/catalogues.hpp"
#include "tests/testing/matchers.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace orvane_core::testing {
namespace {

using orvane::standins::Reply;
using orvane::testing::FailsWith;
using orvane::testing::file_entry;
using orvane::testing::folder_entry;
using orvane::testing::link_entry;

// These files are shared by the tests and never change. A test that needs other bytes at the same
// path declares its own Served, as the one with the disabled mod does.
const Served mod{"mods/lumen.jar", "lumen mod bytes"};
const Served resource_pack{"resourcepacks/Pebble.zip", "pebble pack bytes"};
const Served config{"config/lumen.toml", "speed = 1\n"};
const Served optional_mod{"mods/extra.jar", "optional mod", "optional"};

TEST(PackInstall, InstallsALocalModrinthPackAsAnInstance) {
    PackWorld world;
    // config/lumen.toml comes from two sources here, a download and a client override, while
    // options.txt and bundled.jar come from the overrides alone.
    const auto pack = world.serve_pack(
        "pack.mrpack", "Glow Pack", "2.1", {mod, resource_pack, config, optional_mod},
        {file_entry("overrides/options.txt", "fov:90\n"),
         file_entry("overrides/mods/bundled.jar", "bundled mod"),
         file_entry("client-overrides/config/lumen.toml", "speed = 2\n")});
    // An empty list selects no optional file, which is why extra.jar must be absent below. Other
    // tests pass true instead.
    const auto instance =
        world.launcher->import_pack(pack, orvane::json::parse<modpack::OptionalFiles>("[]"));

    EXPECT_EQ(instance.name, "Glow Pack");
    EXPECT_EQ(instance.game_version, "1.21.1");
    EXPECT_EQ(instance.loader, model::Loader(model::Fabric{"0.16.9"}));
    ASSERT_TRUE(instance.pack);
    EXPECT_EQ(instance.pack->version, "2.1");
    EXPECT_EQ(instance.pack->provider, std::nullopt);
    EXPECT_EQ(instance.icon_url, std::nullopt);
    EXPECT_EQ(world.launcher->list().size(), 1u);

    const auto& folder = instance.directory;
    // The instance holds the resolved path, so the expected one is made canonical too; they would
    // differ if the temporary folder were reached through a link.
    EXPECT_EQ(folder, fs::canonical(world.data) / "games" / orvane::to_string(instance.id));
    // The mod is a link to its stored object. The launch file test below follows such a link to
    // remove the object behind it.
    EXPECT_TRUE(fs::is_symlink(folder / mod.path));
    EXPECT_FALSE(fs::is_symlink(folder / resource_pack.path)) << "resource packs are never links";
    EXPECT_EQ(read_bytes(folder / "config/lumen.toml"), "speed = 2\n")
        << "the client override replaces the download and the first override";
    // The override supplies this path, so the listed download is skipped altogether, not fetched
    // and then overwritten.
    EXPECT_EQ(world.requests_for(config), 0u);
    EXPECT_FALSE(fs::exists(folder / optional_mod.path));
    EXPECT_EQ(read_bytes(folder / "options.txt"), "fov:90\n");
    EXPECT_EQ(read_bytes(folder / ".orvane-instance"), orvane::to_string(instance.id));
    // The base holds only the mods and the resource pack, sorted and in lower case: Pebble.zip is
    // recorded as pebble.zip although the file on disk keeps its capital.
    EXPECT_EQ(read_bytes(folder / ".orvane-pack-base.json"),
              R"(["mods/bundled.jar","mods/lumen.jar","resourcepacks/pebble.zip"])");
    const auto files = orvane::json::parse<std::map<std::string, std::string>>(
        read_bytes(folder / ".orvane-pack-files.json"));
    // Five files: lumen.jar and Pebble.zip from downloads, options.txt, bundled.jar and lumen.toml
    // from overrides. The doubly supplied lumen.toml counts once and the unselected extra.jar not
    // at all.
    EXPECT_EQ(files.size(), 5u);
    // The recorded value is the digest of the bytes as installed, so a later edit by the player
    // can be told from the pack's own content.
    EXPECT_EQ(files.at("options.txt"), orvane::digest_hex(orvane::DigestKind::sha512, "fov:90\n"));
    // The three shared files are lumen.jar, Pebble.zip and bundled.jar; the settings files are
    // private copies and stay out of this list.
    const auto managed = modpack::shared_files(instance);
    ASSERT_EQ(managed.size(), 3u);
    EXPECT_EQ(managed.back().path, "mods/bundled.jar") << "overrides follow the downloads";

    // A private copy belongs to the player: it can be edited in place.
    write_bytes(folder / "options.txt", "fov:70\n");
    EXPECT_EQ(read_bytes(folder / "options.txt"), "fov:70\n");
    // The bit is checked by itself because the write above would succeed even on a read-only file
    // when the tests run as root.
    EXPECT_TRUE((fs::status(folder / "options.txt").permissions() & fs::perms::owner_write) !=
                fs::perms::none);
}

TEST(PackInstall, RecordsEveryPackModAsBundledUnderItsNormalisedName) {
    PackWorld world;
    const auto pack = world.serve_pack("pack.mrpack", "Case Pack", "1", {mod},
                                       {file_entry("overrides/mods/Ärger.jar", "umlaut mod")});
    const auto instance =
        world.launcher->import_pack(pack, orvane::json::parse<modpack::OptionalFiles>("[]"));

    const auto bundled = modpack::bundled_files(instance);
    // bundled_path folds case beyond ASCII and drops the .disabled ending, so ärger.jar.disabled
    // finds the entry made for Ärger.jar. The override and the downloaded mod are both recorded.
    for (const auto* name : {"Ärger.jar", "ärger.jar.disabled", "lumen.jar"}) {
        EXPECT_TRUE(bundled.contains(modpack::bundled_path(instance_content::Kind::Mod, name)))
            << name;
    }
}

TEST(PackInstall, RefusesHostilePacksLeavingNothingBehind) {
    // Puts the entries into an index that is valid otherwise, so only the part under test can
    // cause the refusal.
    const auto index_of = [](PackWorld& world, std::vector<std::string> entries) {
        return world.index("Hostile", "1", entries);
    };
    // The pack is a function and not a path because each archive must be written inside the world
    // that the loop below creates for its case.
    struct Case {
        std::string name;
        std::function<fs::path(PackWorld&)> pack;
        std::string message;
    };
    // Gives an entry an accepted host and a well-formed checksum of 128 digits, so that only its
    // path or the extra text can be at fault. The path goes in unescaped, so callers write JSON
    // escapes themselves, and the extra text must begin with a comma.
    const auto raw = [](std::string path, std::string extra = "") {
        return fmt::format(
            R"({{"path":"{}","hashes":{{"sha512":"{}"}},"downloads":["https://cdn.modrinth.com/data/x/versions/y/z.jar"],"fileSize":1{}}})",
            path, std::string(128, 'a'), extra);
    };
    const std::vector<Case> cases{
        {"index path leaves the folder",
         [&](PackWorld& w) { return w.pack("p.mrpack", index_of(w, {raw("../escape.txt")})); },
         "Invalid portable artifact path"},
        {"absolute index path",
         [&](PackWorld& w) { return w.pack("p.mrpack", index_of(w, {raw("/tmp/x")})); },
         "Invalid portable artifact path"},
        {"backslash",
         [&](PackWorld& w) {
             // Two layers of escapes: four backslashes in the C++ literal are two in the JSON text
             // and one in the path, which reads mods\..\..\x.jar.
             return w.pack("p.mrpack", index_of(w, {raw("mods\\\\..\\\\..\\\\x.jar")}));
         },
         "Unsafe artifact path"},
        {"launcher's own file",
         [&](PackWorld& w) {
             return w.pack("p.mrpack", index_of(w, {raw(".orvane-content.json")}));
         },
         "Modpack cannot overwrite launcher metadata"},
        {"launcher's file, unsupported",
         [&](PackWorld& w) {
             // A file the client does not support would not be installed, but its path is refused
             // all the same, so the path check cannot be left until after such files are dropped.
             return w.pack("p.mrpack", index_of(w, {raw(".ORVANE-instance",
                                                        R"(,"env":{"client":"unsupported"})")}));
         },
         "Modpack cannot overwrite launcher metadata"},
        {"override leaves the folder",
         [&](PackWorld& w) {
             return w.pack("p.mrpack", index_of(w, {}), {file_entry("overrides/../../x", "x")});
         },
         "Invalid portable artifact path"},
        {"override is the marker",
         [&](PackWorld& w) {
             return w.pack("p.mrpack", index_of(w, {}),
                           {file_entry("overrides/.orvane-instance", "x")});
         },
         "Modpack cannot overwrite launcher metadata"},
        {"override link",
         [&](PackWorld& w) {
             return w.pack("p.mrpack", index_of(w, {}), {link_entry("overrides/config", "/etc")});
         },
         "Archive symlinks are not supported"},
        {"case clash of files",
         [&](PackWorld& w) {
             // On a file system that ignores case these two names are one file, and the second
             // would replace the first. The pair is therefore refused on every system.
             return w.pack("p.mrpack", index_of(w, {raw("mods/a.jar"), raw("mods/A.jar")}));
         },
         "Duplicate or case-conflicting modpack path"},
        {"case clash of overrides",
         [&](PackWorld& w) {
             return w.pack(
                 "p.mrpack", index_of(w, {}),
                 {file_entry("overrides/a.txt", "1"), file_entry("overrides/A.txt", "2")});
         },
         "Duplicate override path"},
        {"override against file",
         [&](PackWorld& w) {
             // An override may replace a download at exactly the same path, as lumen.toml does in
             // the first test. Here the spelling differs in case only, and that is refused.
             return w.pack("p.mrpack", index_of(w, {raw("mods/x.jar")}),
                           {file_entry("overrides/mods/X.jar", "x")});
         },
         "Case-conflicting override paths"},
        {"file and folder",
         [&](PackWorld& w) {
             // The download CONFIG is a file, while the override needs config as a folder. Parent
             // folders take part in the comparison, again without regard to case.
             return w.pack("p.mrpack", index_of(w, {raw("CONFIG")}),
                           {file_entry("overrides/config/a.txt", "x")});
         },
         "Conflicting file and directory in pack"},
        {"host off the list",
         [&](PackWorld& w) {
             return w.pack(
                 "p.mrpack",
                 index_of(
                     w,
                     {fmt::format(
                         R"({{"path":"mods/a.jar","hashes":{{"sha512":"{}"}},"downloads":["https://files.example.com/a.jar"],"fileSize":1}})",
                         std::string(128, 'a'))}));
         },
         "Unsupported modpack download host"},
        {"plain http",
         [&](PackWorld& w) {
             // The host is one the other cases use without complaint, so the scheme alone causes
             // this refusal, although the message speaks of the host.
             return w.pack(
                 "p.mrpack",
                 index_of(
                     w,
                     {fmt::format(
                         R"({{"path":"mods/a.jar","hashes":{{"sha512":"{}"}},"downloads":["http://cdn.modrinth.com/a.jar"],"fileSize":1}})",
                         std::string(128, 'a'))}));
         },
         "Unsupported modpack download host"},
        {"no address",
         [&](PackWorld& w) {
             // The checksums are missing here as well, so this message shows that the address is
             // checked first.
             return w.pack(
                 "p.mrpack",
                 index_of(w, {R"({"path":"mods/a.jar","hashes":{},"downloads":[],"fileSize":1})"}));
         },
         "Pack file has no download URL"},
        {"no SHA-512",
         [&](PackWorld& w) {
             // A SHA-1 value does not stand in for the required SHA-512.
             return w.pack(
                 "p.mrpack",
                 index_of(
                     w,
                     {R"({"path":"mods/a.jar","hashes":{"sha1":"00"},"downloads":["https://cdn.modrinth.com/a.jar"],"fileSize":1})"}));
         },
         "Pack file is missing SHA-512"},
        {"bad SHA-512",
         [&](PackWorld& w) {
             return w.pack(
                 "p.mrpack",
                 index_of(
                     w,
                     {R"({"path":"mods/a.jar","hashes":{"sha512":"zz"},"downloads":["https://cdn.modrinth.com/a.jar"],"fileSize":1})"}));
         },
         "Invalid SHA-512 checksum"},
        {"unknown environment",
         [&](PackWorld& w) {
             // Environment names are compared in exact case, so OPTIONAL is unknown and is not
             // read as optional.
             return w.pack("p.mrpack",
                           index_of(w, {raw("mods/a.jar", R"(,"env":{"client":"OPTIONAL"})")}));
         },
         "Unknown modpack client environment"},
        {"other game",
         [&](PackWorld& w) {
             return w.pack(
                 "p.mrpack",
                 R"({"formatVersion":1,"game":"other","name":"P","files":[],"dependencies":{"minecraft":"1"}})");
         },
         "Unsupported modpack format or game"},
        {"blank name",
         [&](PackWorld& w) {
             return w.pack(
                 "p.mrpack",
                 R"({"formatVersion":1,"game":"minecraft","name":"  ","files":[],"dependencies":{"minecraft":"1.21"}})");
         },
         "Name must contain"},
        {"line break and NUL in the name",
         [&](PackWorld& w) { return w.pack("p.mrpack", w.index(R"(a\nb\u0000c)", "1", {})); },
         "Name must not contain control characters"},
        {"false override size",
         [&](PackWorld& w) {
             auto path = w.pack("p.mrpack", index_of(w, {}),
                                {file_entry("overrides/big.txt", std::string(4096, 'x'))});
             // Shrink the declared size in both headers: the content is longer than declared.
             auto bytes = read_bytes(path);
             // The pattern is 4096 as a little-endian 32-bit number, 00 10 00 00. Its length is
             // passed explicitly because the first byte is zero and would otherwise end the
             // string.
             for (std::size_t at = 0;
                  (at = bytes.find(std::string("\x00\x10\x00\x00", 4), at)) != std::string::npos;
                  at += 4) {
                 // Changing the second byte from 10 to 01 turns 4096 into 256, well short of the
                 // 4096 bytes the entry really holds.
                 bytes[at + 1] = 0x01;
             }
             write_bytes(path, bytes);
             return path;
         },
         "Override size mismatch"},
        {"too many files",
         [&](PackWorld& w) {
             // The 10001 entries share one path and are unsupported on the client, yet the refusal
             // is about their number: files are counted before duplicates are looked for and
             // before unsupported ones are dropped.
             std::vector<std::string> entries(
                 10001,
                 R"({"path":"x","hashes":{},"downloads":[],"fileSize":0,"env":{"client":"unsupported"}})");
             return w.pack("p.mrpack", index_of(w, entries));
         },
         "Modpack contains too many files"},
        {"wrong extension", [&](PackWorld& w) { return w.pack("p.MRPACK", index_of(w, {})); },
         "Choose a .mrpack or CurseForge .zip archive"},
    };
    for (const auto& [name, make, message] : cases) {
        SCOPED_TRACE(name);
        PackWorld world;
        const auto pack = make(world);
        // Counted after the archive is written and before the import, so the archive itself does
        // not show up as a change.
        const auto before = std::distance(fs::directory_iterator(world.dir.path()), {});
        EXPECT_THAT([&] { world.launcher->import_pack(pack, {true}); }, FailsWith(message));
        EXPECT_TRUE(world.launcher->list().empty());
        EXPECT_TRUE(world.staging_folders().empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(world.dir.path()), {}), before)
            << "nothing was written beside the data directory";
        EXPECT_FALSE(fs::exists(world.dir / "escape.txt"));
        // An instance folder lies two levels below the data directory, so from there the override
        // path ../../x would end here.
        EXPECT_FALSE(fs::exists(world.data / "x"));
    }
}

TEST(PackInstall, AFailureReadsAsTheLaunchersSentenceWithTheSystemsReason) {
    std::string deep = "config";
    // Each level adds 10 characters, so the path is 6 + 410 × 10 = 4106 long. That passes Linux's
    // limit of 4096 for a whole path while each component stays short.
    for (int level = 0; level < 410; ++level) deep += "/deep12345";
    // One component of 256 bytes, one more than the 255 that common Linux file systems allow for a
    // name.
    const auto long_name = "config/" + std::string(256, 'n');
    // Rewrites each occurrence of a size in the archive's bytes. The search starts again from the
    // front after each replacement, so it ends only if the claimed value does not itself contain
    // or create the pattern of the real one.
    const auto declared_size = [](std::string bytes, std::uint32_t real, std::uint32_t claimed) {
        // Zip headers store numbers with the lowest byte first, so 1000, which is 0x3E8, becomes
        // E8 03 00 00.
        const auto le = [](std::uint32_t value) {
            return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                               static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
        };
        for (auto at = bytes.find(le(real)); at != std::string::npos; at = bytes.find(le(real)))
            bytes.replace(at, 4, le(claimed));
        return bytes;
    };
    struct Case {
        std::string name;
        std::function<fs::path(PackWorld&)> pack;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a download too deep for the file system",
         [&](PackWorld& w) {
             return w.serve_pack("p.mrpack", "P", "1", {{deep, "x"}});
         },
         "Installing " + deep + ": File name too long"},
        {"a download with a name too long",
         [&](PackWorld& w) {
             return w.serve_pack("p.mrpack", "P", "1", {{long_name, "x"}});
         },
         "Installing " + long_name + ": File name too long"},
        {"an override too deep",
         [&](PackWorld& w) {
             return w.pack("p.mrpack", w.index("P", "1", {}),
                           {file_entry("overrides/" + deep, "x")});
         },
         "Installing " + deep + ": File name too long"},
        {"an index longer than it says",
         [&](PackWorld& w) {
             // The sum is 0x1123457, stored as 57 34 12 01. Such a pattern is unlikely to turn up
             // in the archive other than as a size, so the replacement leaves the rest intact.
             constexpr std::uint32_t real = (16U << 20) + 0x123457;
             auto index = w.index("P", "1", {});
             // JSON allows blanks after the value, so the padded index would still parse and only
             // its length can be refused.
             index.resize(real, ' ');
             const auto path = w.pack("p.mrpack", index);
             // The headers now claim 1000 bytes, so the refusal cannot rest on the declared size;
             // it has to come from the bytes actually read.
             write_bytes(path, declared_size(read_bytes(path), real, 1000));
             return path;
         },
         "Modpack manifest is too large"},
        {"not a zip",
         [&](PackWorld& w) {
             write_bytes(w.dir / "p.mrpack", "just some text");
             return w.dir / "p.mrpack";
         },
         "The file is not a readable zip archive: Not a zip archive"},
        {"an end record that names another disk",
         [&](PackWorld& w) {
             // A bare end record of 22 bytes: a signature of four, the disk number 1 in two, and
             // 16 zeros. The explicit length 6 keeps the zero byte of the disk number.
             write_bytes(w.dir / "p.mrpack",
                         std::string("PK\x05\x06\x01\x00", 6) + std::string(16, '\0'));
             return w.dir / "p.mrpack";
         },
         "The file is not a readable zip archive: Multi-disk zip archives not supported"},
    };
    for (const auto& [name, make, message] : cases) {
        SCOPED_TRACE(name);
        PackWorld world;
        const auto pack = make(world);
        // The whole message is compared for equality, so both the launcher's sentence and the
        // reason after the colon are fixed by the case.
        EXPECT_EQ(orvane::testing::error_of([&] { world.launcher->import_pack(pack, {true}); }),
                  message);
        EXPECT_TRUE(world.launcher->list().empty());
        EXPECT_TRUE(world.staging_folders().empty());
    }
}

/// Records every progress record of a journaled run.
struct Records {
    // Guards seen, to which the run appends on its own thread while the test waits on another.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<pack_install::Progress> seen;

    // The sink keeps a pointer to this object, so the Records must outlive the run it is handed
    // to.
    pack_install::Sink sink() {
        return [this](const pack_install::Progress& p) {
            std::lock_guard lock(mutex);
            seen.push_back(p);
            changed.notify_all();
        };
    }
    // Tests all records so far and not just the newest, so one that arrived before the call, or
    // was quickly followed by another, is not missed. The time limit turns a run that never gets
    // there into a failure.
    void wait_for(const std::function<bool(const pack_install::Progress&)>& test) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                     [&] { return std::ranges::any_of(seen, test); }));
    }
};

// Makes a request for a new install with its own random id. Update tests pass the id of the
// installed instance and set update themselves. The version given here need not match the archive:
// an update requested with "1" below ends as version "2", taken from the pack.
pack_journal::Request request_for(const fs::path& pack, orvane::Uuid id = orvane::random_uuid()) {
    return {.id = id,
            .update = std::nullopt,
            .title = "Glow",
            .source = pack_install::LocalSource{pack},
            .version = "1",
            .icon = std::nullopt};
}

TEST(PendingPackInstall, PausesAndResumesWithoutFetchingFinishedFiles) {
    PackWorld world;
    const Served slow{"mods/slow.jar", std::string(256 * 1024, 's')};
    // This makes mod and config available for download. The archive that is actually run is the
    // next one, whose index also names the slow file.
    const auto pack = world.serve_pack("pack.mrpack", "Glow", "1", {mod, config});
    // The reply stalls for three seconds, which keeps the run busy while the calls below are made
    // against it.
    Reply stalled{.body = slow.bytes, .stall = std::chrono::milliseconds(3000)};
    world.serve(slow, stalled);
    const auto with_slow = world.pack(
        "slow.mrpack",
        world.index("Glow", "1", {world.entry(mod), world.entry(config), world.entry(slow)}));
    const auto request = request_for(with_slow);

    Records records;
    auto run = std::async(std::launch::async, [&] {
        return world.launcher->run_pending_pack(request, std::nullopt, records.sink());
    });
    // Two completed files are mod and config, since the third is still stalled. Pausing before
    // this record could leave one of them unfinished, and the request counts at the end would
    // prove nothing.
    records.wait_for(
        [](const auto& p) { return p.phase == pack_install::Phase::files && p.completed >= 2; });
    // A running install still needs its journal, so dismissing it is refused until the run has
    // ended.
    EXPECT_THAT([&] { world.launcher->dismiss_pack(request.id); },
                FailsWith("Wait for the pack installation to finish"));
    EXPECT_THAT([&] { world.launcher->run_pending_pack(request, std::nullopt, {}); },
                FailsWith("Pack installation is already running"));
    // The first call places the pause. The second returns false because the run has already been
    // asked.
    EXPECT_TRUE(world.launcher->pause_pack(request.id));
    EXPECT_FALSE(world.launcher->pause_pack(request.id));
    const auto outcome = run.get();
    ASSERT_TRUE(std::holds_alternative<pack_install::PausedAt>(outcome));
    const auto& paused = std::get<pack_install::PausedAt>(outcome).progress;
    // Whatever arrived of the unfinished file is left out of the paused total, which therefore
    // equals the verified bytes.
    EXPECT_EQ(paused.bytes, paused.verified_bytes);
    EXPECT_TRUE(world.launcher->list().empty());
    EXPECT_TRUE(world.staging_folders().empty());

    const auto pending = pack_journal::list(world.launcher->root());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, request.id);
    ASSERT_TRUE(pending[0].checkpoint);
    // The checkpoint in the journal carries the same total as the outcome, so the next run starts
    // from what the pause reported.
    EXPECT_EQ(pending[0].checkpoint->bytes, paused.verified_bytes);

    // Replaces the stalled reply for this path, so that the resumed run can finish.
    world.serve(slow);
    Records resumed;
    // The same request, and so the same id, leads the new run to the journal that the paused one
    // left.
    const auto done = world.launcher->run_pending_pack(request, std::nullopt, resumed.sink());
    ASSERT_TRUE(std::holds_alternative<pack_install::Installed>(done));
    EXPECT_EQ(world.requests_for(mod), 1u) << "a finished file is not fetched again";
    EXPECT_EQ(world.requests_for(config), 1u);
    // The run has returned by now, so seen is read without the lock. Its very first record already
    // marks the run as resumed from a checkpoint.
    EXPECT_EQ(resumed.seen.front().stage, "Resolving pack version");
    EXPECT_TRUE(resumed.seen.front().resume_checkpoint);
    EXPECT_TRUE(pack_journal::list(world.launcher->root()).empty());
    EXPECT_EQ(world.launcher->list().size(), 1u);
    // With the install finished there is no run left under this id, so there is nothing to pause.
    EXPECT_FALSE(world.launcher->pause_pack(request.id));
}

TEST(PendingPackInstall, APauseIsAnsweredWhileARunWorksOnItsJournal) {
    PackWorld world;
    const auto request = request_for(world.serve_pack("pack.mrpack", "Glow", "1", {mod}));
    // A checkpoint that is a pipe holds the starting run inside its journal's file work, as a
    // slow disk would, until this test writes to it.
    const auto checkpoint =
        pack_journal::file(world.launcher->root(), request.id, pack_journal::progress_name);
    // No run has created the journal's folder yet, so it must exist before the pipe can be placed
    // in it.
    fs::create_directories(checkpoint.parent_path());
    ASSERT_EQ(::mkfifo(checkpoint.c_str(), 0600), 0);
    auto run = std::async(std::launch::async, [&] {
        return world.launcher->run_pending_pack(request, std::nullopt, {});
    });
    // Opening a pipe for writing blocks until someone opens it for reading. Once this returns, the
    // run is known to be at its checkpoint, with no sleep or polling.
    const int writer = ::open(checkpoint.c_str(), O_WRONLY | O_CLOEXEC); // the run is reading
    ASSERT_GE(writer, 0);
    // Asked on a thread of its own: a pause that did wait for the journal would otherwise block
    // the test before it could release the pipe.
    auto pause =
        std::async(std::launch::async, [&] { return world.launcher->pause_pack(request.id); });
    // The answer is awaited while the pipe is still open but judged only after it is closed. A
    // failed assertion leaves the test, and the destructors of these futures wait for their
    // threads, so the run must be released first.
    const auto answered = pause.wait_for(std::chrono::seconds(30));
    ::close(writer);
    ASSERT_EQ(answered, std::future_status::ready) << "the pause waited for the journal";
    EXPECT_FALSE(pause.get()) << "the run has not started yet";
    // Closing the pipe without writing gives the reader an empty checkpoint, which does not stop
    // the install. The early pause is not remembered either, as the run goes through to the end.
    EXPECT_TRUE(std::holds_alternative<pack_install::Installed>(run.get()));
}

TEST(PendingPackInstall, AnInstallPausedAsTheProgramClosesEndsOnceItsTransfersAreStopped) {
    PackWorld world;
    const Served slow{"mods/slow.jar", "slow mod bytes"};
    world.serve(mod);
    // Far beyond what a closing program waits: only the stopped transfer ends the wait early.
    world.serve(slow, Reply{.delay = std::chrono::seconds(120)});
    const auto request = request_for(
        world.pack("slow.mrpack", world.index("Glow", "1", {world.entry(mod), world.entry(slow)})));
    auto run = std::async(std::launch::async, [&] {
        return world.launcher->run_pending_pack(request, std::nullopt, {});
    });
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the slow file has been asked for, since only then is there a transfer for the
    // stop to end. The deadline makes a run that never asks fail at the next assertion instead of
    // hanging.
    while (world.requests_for(slow) == 0 && std::chrono::steady_clock::now() < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(world.requests_for(slow), 1u);

    // The pause has to come before the stop. With it already placed, the broken transfer counts as
    // a pause; otherwise it could pass for a failed download.
    world.launcher->pause_pack_installs();
    world.closing.request_stop();
    // Ten seconds is far less than the reply's delay of 120, so finishing in time means that the
    // transfer was cut off and not waited out.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(std::holds_alternative<pack_install::PausedAt>(run.get()))
        << "the ended transfer is no failure: the install keeps its journal, to be resumed";
    const auto pending = pack_journal::list(world.launcher->root());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, request.id);
    EXPECT_TRUE(world.launcher->list().empty());
}

TEST(PendingPackInstall, KeepsAFailedInstallPendingUntilItIsDismissed) {
    PackWorld world;
    const auto pack = world.serve_pack("pack.mrpack", "Glow", "1", {mod});
    // Comes after serve_pack, so it replaces the good reply for the mod with an error 500.
    world.serve(mod, Reply::refuse(500));
    const auto request = request_for(pack);
    EXPECT_THAT([&] { world.launcher->run_pending_pack(request, std::nullopt, {}); },
                FailsWith("Installing mods/lumen.jar"));
    EXPECT_EQ(pack_journal::list(world.launcher->root()).size(), 1u);
    // The failed run has ended, so the dismissal is allowed. It removes the entry from the list
    // together with the folder on disk.
    world.launcher->dismiss_pack(request.id);
    EXPECT_TRUE(pack_journal::list(world.launcher->root()).empty());
    EXPECT_FALSE(fs::exists(world.data / "pack-installs" / orvane::to_string(request.id)));
}

TEST(PendingPackInstall, RefusesAnExistingInstanceBeforeWritingTheRequest) {
    PackWorld world;
    const auto pack = world.serve_pack("pack.mrpack", "Glow", "1", {mod});
    const auto installed = world.launcher->import_pack(pack, {true});
    EXPECT_THAT(
        [&] {
            // The request carries the id of an installed instance but no update, so it asks for a
            // new install where one already exists.
            world.launcher->run_pending_pack(request_for(pack, installed.id), std::nullopt, {});
        },
        FailsWith("Instance already exists"));
    // Had the request been written first, a journal folder would be here and the refused install
    // would be listed as pending.
    EXPECT_FALSE(fs::exists(world.data / "pack-installs" / orvane::to_string(installed.id)));
}

TEST(PackInstall, NamesACopyOfAnInstalledPackWithACounter) {
    PackWorld world;
    const auto pack = world.serve_pack("pack.mrpack", "Glow", "1", {mod});
    EXPECT_EQ(world.launcher->import_pack(pack, {true}).name, "Glow");
    EXPECT_EQ(world.launcher->import_pack(pack, {true}).name, "Glow (2)");
    // Names are compared without regard to case, so glow collides with Glow and takes the next
    // free number, 3, but keeps its own spelling.
    const auto lower = world.serve_pack("lower.mrpack", "glow", "1", {mod});
    EXPECT_EQ(world.launcher->import_pack(lower, {true}).name, "glow (3)");
}

TEST(PackUpdate, KeepsThePlayersFilesAndWorldsAcrossVersions) {
    PackWorld world;
    const auto v1 = world.serve_pack("v1.mrpack", "Glow", "1", {mod, config},
                                     {file_entry("overrides/saves/Spawn/level.dat", "pack world"),
                                      file_entry("overrides/config/untouched.txt", "v1")});
    const auto instance = world.launcher->import_pack(v1, {true});
    const auto& folder = instance.directory;
    // The player's changes cover five cases: a world from the pack played on, a new world, a file
    // the first version did not ship, an edited setting and an added mod. config/untouched.txt is
    // deliberately left alone for comparison.
    write_bytes(folder / "saves/Spawn/level.dat", "player world");
    write_bytes(folder / "saves/Mine/level.dat", "my world");
    write_bytes(folder / "options.txt", "fov:70");
    write_bytes(folder / "config/lumen.toml", "speed = 9\n");
    write_bytes(folder / "mods/own.jar", "my mod");

    const Served mod2{"mods/lumen-2.jar", "lumen 2"};
    // The name differs from the installed one in case only, which still counts as the same pack.
    const auto v2 = world.serve_pack("v2.mrpack", "GLOW", "2", {mod2, config},
                                     {file_entry("overrides/options.txt", "pack options"),
                                      file_entry("overrides/config/untouched.txt", "v2")});
    auto request = request_for(v2, instance.id);
    // Even an update with default values, together with the instance's id, makes this a change of
    // version and not a new install.
    request.update = pack_journal::Update{};
    const auto outcome = world.launcher->run_pending_pack(request, std::nullopt, {});
    ASSERT_TRUE(std::holds_alternative<pack_install::Installed>(outcome));
    const auto updated = std::get<pack_install::Installed>(outcome).instance;
    EXPECT_EQ(updated.pack->version, "2");
    EXPECT_EQ(updated.directory, folder);
    EXPECT_EQ(read_bytes(folder / "saves/Spawn/level.dat"), "player world");
    EXPECT_EQ(read_bytes(folder / "saves/Mine/level.dat"), "my world");
    EXPECT_EQ(read_bytes(folder / "options.txt"), "fov:70");
    EXPECT_EQ(read_bytes(folder / "config/lumen.toml"), "speed = 9\n");
    // The player never edited this file, so the new version's content replaces the old one; the
    // edited lumen.toml above is kept.
    EXPECT_EQ(read_bytes(folder / "config/untouched.txt"), "v2");
    EXPECT_EQ(read_bytes(folder / "mods/own.jar"), "my mod");
    EXPECT_FALSE(fs::exists(folder / mod.path)) << "the old version's mod is gone";
    EXPECT_TRUE(fs::exists(folder / mod2.path));
    EXPECT_TRUE(pack_journal::list(world.launcher->root()).empty());
    // The update must leave no working folder beside the instance; such a leftover would show by a
    // name beginning with .pack.
    for (const auto& entry : fs::directory_iterator(folder.parent_path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".pack")) << entry.path();
    }

    // A mod of the player's own that the next version also ships is a conflict; nothing moves.
    const Served clash{"mods/own.jar", "pack's own"};
    // A settings file of the player's is kept without complaint, as options.txt was above, but a
    // mod of theirs at a path the pack ships stops the whole update.
    const auto v3 = world.serve_pack("v3.mrpack", "Glow", "3", {clash});
    request.source = pack_install::LocalSource{v3};
    EXPECT_THAT([&] { world.launcher->run_pending_pack(request, std::nullopt, {}); },
                FailsWith("The new pack conflicts with your added or modified file mods/own.jar."));
    EXPECT_EQ(world.launcher->list().at(0).pack->version, "2");
    EXPECT_EQ(read_bytes(folder / "mods/own.jar"), "my mod");
    EXPECT_TRUE(world.staging_folders().empty());

    // A different pack cannot be installed over this one. The message says GLOW because the second
    // version's spelling of the name is the one now stored.
    const auto other = world.serve_pack("other.mrpack", "Dusk", "1", {mod});
    request.source = pack_install::LocalSource{other};
    EXPECT_THAT([&] { world.launcher->run_pending_pack(request, std::nullopt, {}); },
                FailsWith("Choose an archive for GLOW"));
}

TEST(PackUpdate, AStoredNameWithAControlCharacterKeepsWorkingButNoNewNameMayHoldOne) {
    PackWorld world;
    const auto v1 = world.serve_pack("v1.mrpack", "Glow", "1", {mod});
    const auto id = world.launcher->import_pack(v1, {true}).id;
    // The library as an earlier version stored it: a tab in the instance's and the pack's name.
    world.launcher.reset();
    auto library = read_bytes(world.data / "instances.json");
    // The quotes are part of the search, so only whole values match. The replacement no longer
    // contains "Glow" directly after a quote, which lets the loop end although it searches on from
    // the same place.
    for (auto at = library.find("\"Glow\""); at != std::string::npos;
         at = library.find("\"Glow\"", at)) {
        // The raw literal keeps the backslash and the t as two characters, the JSON escape for a
        // tab, so the file stays valid JSON.
        library.replace(at, 6, R"("Old\tGlow")");
    }
    write_bytes(world.data / "instances.json", library);
    world.launcher =
        Launcher::open(world.data, {world.services.authority_pem(), world.services.proxy()});
    // Saves through mutate under the instance's own id and returns the instance as stored, so each
    // call below can compare the result directly.
    const auto save = [&](const model::Instance& instance) {
        return world.launcher->mutate(
            instance.id, [&](store::Store& store) { return store.save(instance, false); });
    };

    auto stored = world.launcher->list().at(0);
    ASSERT_EQ(stored.name, "Old\tGlow");
    // Only the window changes here. The name is saved back as it was, and an unchanged name is not
    // refused.
    stored.window = model::WindowConfig{800, 600};
    EXPECT_EQ(save(stored).window, stored.window) << "its other settings save";

    const Served mod2{"mods/lumen-2.jar", "lumen 2"};
    // The pack's name must match the stored one, tab included. The raw literal passes the escape
    // on to the index, where JSON turns it into the tab.
    auto request = request_for(world.serve_pack("v2.mrpack", R"(Old\tGlow)", "2", {mod2}), id);
    request.update = pack_journal::Update{};
    const auto outcome = world.launcher->run_pending_pack(request, std::nullopt, {});
    ASSERT_TRUE(std::holds_alternative<pack_install::Installed>(outcome));
    const auto updated = std::get<pack_install::Installed>(outcome).instance;
    EXPECT_EQ(updated.pack->version, "2");
    EXPECT_EQ(updated.name, "Old\tGlow");

    auto renamed = updated;
    for (const auto* name : {"New\tname", "Line\nbreak"}) {
        renamed.name = name;
        EXPECT_THAT([&] { save(renamed); }, FailsWith("Name must not contain control characters"))
            << name;
    }
    // Neither refused rename reached the library.
    EXPECT_EQ(world.launcher->list().at(0).name, "Old\tGlow");
    renamed.name = "Glow";
    EXPECT_EQ(save(renamed).name, "Glow");
    EXPECT_THAT(
        [&] {
            // A new instance has no id yet, so none is passed to mutate. Its name has no stored
            // value to match and is checked in full.
            world.launcher->mutate(std::nullopt, [](store::Store& store) {
                return store.create_version("New\tone", "1.21", [](model::Instance&) {});
            });
        },
        FailsWith("Name must not contain control characters"));
    EXPECT_EQ(world.launcher->list().size(), 1u);
}

TEST(PackUpdate, APlayersWorldWinsOverAFileOfTheNewVersionAndOtherFoldersConflict) {
    PackWorld world;
    const auto v1 = world.serve_pack("v1.mrpack", "Glow", "1", {mod});
    const auto instance = world.launcher->import_pack(v1, {true});
    const auto& folder = instance.directory;
    write_bytes(folder / "saves/Mine/level.dat", "my world");
    write_bytes(folder / "config/extra/a.txt", "mine");

    const auto v2 = world.serve_pack("v2.mrpack", "Glow", "2", {mod},
                                     {file_entry("overrides/saves/Mine", "a file of the pack")});
    auto request = request_for(v2, instance.id);
    request.update = pack_journal::Update{};
    const auto outcome = world.launcher->run_pending_pack(request, std::nullopt, {});
    ASSERT_TRUE(std::holds_alternative<pack_install::Installed>(outcome));
    EXPECT_EQ(read_bytes(folder / "saves/Mine/level.dat"), "my world");

    // The same clash outside saves stops the update, and the message names the folder
    // config/extra, not the file inside it.
    const auto v3 = world.serve_pack("v3.mrpack", "Glow", "3", {mod},
                                     {file_entry("overrides/config/extra", "a file of the pack")});
    request.source = pack_install::LocalSource{v3};
    EXPECT_EQ(orvane::testing::error_of(
                  [&] { world.launcher->run_pending_pack(request, std::nullopt, {}); }),
              "The new pack conflicts with your added or modified file config/extra. Move it "
              "before changing versions.");
    EXPECT_EQ(world.launcher->list().at(0).pack->version, "2");
    EXPECT_EQ(read_bytes(folder / "config/extra/a.txt"), "mine");
    EXPECT_TRUE(world.staging_folders().empty());
}

TEST(PackUpdate, RefusesToShipAModThePlayerDisabledAndCarriesOneItNoLongerShips) {
    PackWorld world;
    const auto v1 = world.serve_pack("v1.mrpack", "Glow", "1", {mod});
    const auto instance = world.launcher->import_pack(v1, {true});
    const auto& folder = instance.directory;
    // A mod is disabled by a rename that adds .disabled. Here the link itself is renamed; its
    // stored object stays where it is.
    const auto disabled = folder / (mod.path + ".disabled");
    fs::rename(folder / mod.path, disabled);

    // The pack's mod is a link onto the store: the new version's copy would run again.
    const Served changed{mod.path, "lumen mod bytes, second release"};
    const auto v2 = world.serve_pack("v2.mrpack", "Glow", "2", {changed});
    auto request = request_for(v2, instance.id);
    request.update = pack_journal::Update{};
    EXPECT_THAT([&] { world.launcher->run_pending_pack(request, std::nullopt, {}); },
                FailsWith("The new pack conflicts with your added or modified file "
                          "mods/lumen.jar.disabled. Move it before changing versions."));
    EXPECT_EQ(world.launcher->list().at(0).pack->version, "1");
    EXPECT_EQ(read_bytes(disabled), mod.bytes);
    // symlink_status looks at the link itself. A plain exists() would follow it and report a
    // dangling link as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / mod.path)));
    EXPECT_TRUE(world.staging_folders().empty());

    // The third version no longer ships the disabled mod, so nothing conflicts and the player's
    // copy is carried over.
    const Served other{"mods/other.jar", "another mod"};
    const auto v3 = world.serve_pack("v3.mrpack", "Glow", "3", {other});
    request.source = pack_install::LocalSource{v3};
    const auto outcome = world.launcher->run_pending_pack(request, std::nullopt, {});
    ASSERT_TRUE(std::holds_alternative<pack_install::Installed>(outcome));
    const auto updated = std::get<pack_install::Installed>(outcome).instance;
    EXPECT_EQ(read_bytes(disabled), mod.bytes);
    std::vector<std::string> paths;
    for (const auto& file : modpack::shared_files(updated)) paths.push_back(file.path);
    EXPECT_THAT(paths, ::testing::UnorderedElementsAre(mod.path, other.path))
        << "the carried mod keeps its entry under its enabled name";
    // The check before launch must accept the carried mod, whose entry says lumen.jar while the
    // file on disk is lumen.jar.disabled.
    const auto verification = verification::Cache::open(std::make_shared<verification::Cache>(),
                                                        world.launcher->root(), true);
    EXPECT_NO_THROW(modpack::verify_launch_files(updated, world.launcher->root(), *verification,
                                                 world.launcher->network(),
                                                 world.launcher->content_store(), {}));
}

TEST(LaunchFiles, RestoresMissingObjectsAndRefusesChangedFiles) {
    PackWorld world;
    const auto& addresses = net::addresses();
    orvane::standins::serve_modrinth(world.services, {.api_base = addresses.modrinth_api,
                                                      .cdn_host = addresses.modrinth_cdn_host});
    const std::string file_name = "lumen-api-1.0.0.jar";
    const auto bytes = orvane::standins::catalogue_file(file_name);
    const auto url_path = "/data/LuMenAPI/versions/LmR1rel01/" + file_name;
    const auto catalogue_mod = fmt::format(
        R"({{"path":"mods/lumen.jar","hashes":{{"sha512":"{}"}},"downloads":["https://{}{}"],"fileSize":{}}})",
        orvane::digest_hex(orvane::DigestKind::sha512, bytes), world.cdn, url_path, bytes.size());
    world.serve(resource_pack);
    const auto pack = world.pack(
        "pack.mrpack", world.index("Glow", "1", {catalogue_mod, world.entry(resource_pack)}));
    const auto instance = world.launcher->import_pack(pack, {true});
    // Starts from a new cache object on each call, so a result held in memory by an earlier check
    // cannot hide a change made in between.
    const auto verify = [&] {
        const auto verification = verification::Cache::open(std::make_shared<verification::Cache>(),
                                                            world.launcher->root(), true);
        modpack::verify_launch_files(instance, world.launcher->root(), *verification,
                                     world.launcher->network(), world.launcher->content_store(),
                                     {});
    };
    EXPECT_NO_THROW(verify());
    // Removes the stored object and leaves the link in the instance dangling.
    fs::remove(fs::read_symlink(instance.directory / "mods/lumen.jar"));
    EXPECT_NO_THROW(verify());
    EXPECT_EQ(read_bytes(instance.directory / "mods/lumen.jar"), bytes) << "the object came back";
    // One request belongs to the import and one to the restoration.
    EXPECT_EQ(world.services.requests(world.cdn, url_path).size(), 2u);

    fs::remove(instance.directory / resource_pack.path);
    // Removing the file first makes this write create a new one instead of writing into the
    // installed copy. A changed file is refused, whereas a missing object was fetched again.
    write_bytes(instance.directory / resource_pack.path, "changed");
    EXPECT_THAT(verify,
                FailsWith("resourcepacks/Pebble.zip was modified; remove and reinstall this mod"));
    // Taken away so that its message cannot stand in for the one expected from the mods folder
    // below.
    fs::remove(instance.directory / resource_pack.path);

    // A mods folder that is itself a link is never looked into, whatever it holds.
    const auto mods = instance.directory / "mods";
    fs::rename(mods, world.dir / "elsewhere");
    fs::create_directory_symlink(world.dir / "elsewhere", mods);
    // The object is removed through the moved link, so there would be something to fetch if the
    // linked folder were followed.
    fs::remove(fs::read_symlink(world.dir / "elsewhere/lumen.jar"));
    EXPECT_THAT(verify, FailsWith("Symlinks are not allowed in managed paths: " + mods.string()));
    // Now the entry is gone as well and not merely dangling, and the refusal must stay the same.
    fs::remove(world.dir / "elsewhere/lumen.jar");
    EXPECT_THAT(verify, FailsWith("Symlinks are not allowed in managed paths: " + mods.string()));
    EXPECT_EQ(world.services.requests(world.cdn, url_path).size(), 2u) << "nothing was restored";
}

} // namespace
} // namespace orvane_core::testing

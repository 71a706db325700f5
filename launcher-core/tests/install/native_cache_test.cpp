/*
 * Checks the folder of native libraries that is unpacked from archives and reused between
 * launches. A call to prepare fills the folder current and writes a receipt beside it with the
 * checksums of the source archives and the extracted files; a later call reuses the folder if the
 * receipt still fits. The tests detect a rebuild through a file placed in current by hand, which a
 * rebuild removes. Archives that are refused must leave both the folder and its receipt as they
 * were.
 */
#include "install/native_cache.hpp"
#include "support/digest.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace fs = std::filesystem;
namespace json = orvane::json;
using namespace orvane_core;
using namespace orvane::testing;

namespace {

// The members are initialised in the order they are declared, and that order matters: natives
// needs dir, current needs natives, and network is built by verifying(), which reads both receipts
// and dir.
struct NativeCache : ::testing::Test {
    TempDir dir;
    fs::path natives = dir / "natives/instance";
    fs::path current = natives / "current";
    // Shared by the clients that verifying() makes, so a test can replace network without starting
    // from an empty verification cache.
    std::shared_ptr<verification::Cache> receipts = std::make_shared<verification::Cache>();
    net::Network network = verifying(false);

    // With recheck set, the client is opened in the mode that makes prepare rebuild a folder that
    // would otherwise be reused.
    net::Network verifying(bool recheck) {
        net::Network client([](const std::string&) {});
        client.verification = verification::Cache::open(receipts, dir.path(), recheck);
        return client;
    }
    json::Value profile = json::parse_value(R"({"id":"1.8.9"})");
    java::Java java{"/jdk/bin/java", 8, {"linux", "x86_64", "6.1"}};

    fs::path archive(const std::string& name, const std::vector<Entry>& entries) {
        write_zip(dir / name, entries);
        return dir / name;
    }
    fs::path prepare(const std::vector<native_cache::NativeArchive>& list) {
        return native_cache::prepare(network, natives, profile, java, list);
    }
    // Parsed from disk on each call, so a test sees what the latest prepare or its own edit left
    // there.
    native_cache::Receipt receipt() {
        return json::parse<native_cache::Receipt>(read_file(natives / "complete-v1.json"));
    }
    /// Marks the folder, so that a rebuild shows by the mark's absence.
    void mark() { write_file(current / "mark", "by hand"); }
    bool rebuilt() { return !fs::exists(current / "mark"); }
};

} // namespace

TEST_F(NativeCache, AnEmptyListGivesAnEmptyFolderReusedWithoutListing) {
    EXPECT_EQ(prepare({}), current);
    EXPECT_TRUE(fs::is_empty(current));
    EXPECT_TRUE(receipt().sources.empty());
    EXPECT_TRUE(receipt().outputs.empty());
    // The mark is not listed in the receipt here. With archives in the list such a file would
    // cause a rebuild; with an empty list the folder is kept.
    mark();
    prepare({});
    EXPECT_FALSE(rebuilt()) << "reused without looking inside";
}

TEST_F(NativeCache, ExtractsAllButExcludedEntriesAndRecordsTheirChecksums) {
    const auto lwjgl =
        archive("lwjgl.jar", {file_entry("liblwjgl.so", "elf", 0755), folder_entry("META-INF/"),
                              file_entry("META-INF/MANIFEST.MF", "m")});
    // The exclusion works as a prefix: META-INF/ leaves out the folder entry itself and the
    // manifest file beneath it.
    prepare({{lwjgl, {"META-INF/"}}});
    EXPECT_EQ(native_cache::files(current), std::vector<std::string>{"liblwjgl.so"});
    const auto written = receipt();
    EXPECT_EQ(written.sources.at(lwjgl.string()),
              orvane::digest_file(orvane::DigestKind::sha256, lwjgl));
    EXPECT_EQ(written.outputs.at("liblwjgl.so"),
              orvane::digest_hex(orvane::DigestKind::sha256, "elf"));
    // The entry was stored with mode 0755, and the extracted file must still be executable by its
    // owner.
    EXPECT_EQ(fs::status(current / "liblwjgl.so").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
}

TEST_F(NativeCache, ReusesTheFolderOnlyWhileEverythingStillMatches) {
    const auto lwjgl = archive("lwjgl.jar", {file_entry("liblwjgl.so", "elf")});
    const std::vector<native_cache::NativeArchive> list{{lwjgl, {}}};
    // Marks the folder by hand and lists the mark in the receipt, applies the change, prepares
    // again and tells whether the folder was rebuilt.
    const auto with_mark = [&](auto change) {
        // This first call brings the folder and receipt in line with the current settings, so
        // whatever happens in the second call is due to the change alone.
        prepare(list);
        mark();
        auto parsed = receipt();
        // Without this entry the mark would itself count as an added file and force a rebuild, and
        // no case could ever show reuse.
        parsed.outputs["mark"] = orvane::digest_hex(orvane::DigestKind::sha256, "by hand");
        write_file(natives / "complete-v1.json", json::write(parsed));
        change();
        prepare(list);
        return rebuilt();
    };
    EXPECT_FALSE(with_mark([] {})) << "nothing changed";
    EXPECT_TRUE(with_mark([&] { network = verifying(true); })) << "re-check mode";
    // Each changed setting is put back before the next case, so that each case tests one
    // difference only.
    network = verifying(false);
    EXPECT_TRUE(with_mark([&] { network.verification.reset(); })) << "no verifier";
    network = verifying(false);
    EXPECT_TRUE(with_mark([&] { java.major = 17; })) << "another Java";
    java.major = 8;
    EXPECT_TRUE(with_mark([&] { profile.as_object()["loader"] = "fabric"; })) << "another profile";
    profile = json::parse_value(R"({"id":"1.8.9"})");
    EXPECT_TRUE(with_mark([&] { write_file(current / "extra", "x"); })) << "a file added";
    EXPECT_FALSE(fs::exists(current / "extra"));
    EXPECT_TRUE(with_mark([&] { write_file(current / "liblwjgl.so", "patched"); })) << "changed";
    // The receipt holds the checksum of the archive, so new content under the same path is
    // noticed. The archive keeps this content for the remaining cases.
    EXPECT_TRUE(with_mark([&] { write_zip(lwjgl, {file_entry("liblwjgl.so", "elf2")}); }))
        << "archive replaced";
    EXPECT_EQ(read_file(current / "liblwjgl.so"), "elf2");
    EXPECT_TRUE(with_mark([&] { fs::remove(natives / "complete-v1.json"); })) << "receipt gone";
    // An empty object is no valid receipt; it leads to a rebuild and not to an error.
    EXPECT_TRUE(with_mark([&] { write_file(natives / "complete-v1.json", "{}"); }))
        << "bad receipt";
}

TEST_F(NativeCache, AReceiptWithExtraMembersStillMatches) {
    const auto lwjgl = archive("lwjgl.jar", {file_entry("liblwjgl.so", "elf")});
    prepare({{lwjgl, {}}});
    auto document = json::parse_value(read_file(natives / "complete-v1.json"));
    document.as_object()["written_by"] = "an older launcher";
    write_file(natives / "complete-v1.json", json::write_value(document));
    mark();
    // Reading into the typed receipt drops the extra member, so it has to be added again before
    // the document is written back. The mark is listed for the same reason as in the test above.
    auto parsed = receipt();
    parsed.outputs["mark"] = orvane::digest_hex(orvane::DigestKind::sha256, "by hand");
    auto with_mark = json::to_value(parsed);
    with_mark.as_object()["written_by"] = "an older launcher";
    write_file(natives / "complete-v1.json", json::write_value(with_mark));
    prepare({{lwjgl, {}}});
    EXPECT_FALSE(rebuilt());
}

TEST_F(NativeCache, TheLaterArchiveWinsASharedName) {
    const auto first = archive("a.jar", {file_entry("lib.so", "first")});
    const auto second = archive("b.jar", {file_entry("lib.so", "second")});
    // Archives are unpacked in list order into one folder. The shared name therefore has a single
    // entry in the receipt, not one for each archive.
    prepare({{first, {}}, {second, {}}});
    EXPECT_EQ(read_file(current / "lib.so"), "second");
    EXPECT_EQ(receipt().outputs.size(), 1u);
}

TEST_F(NativeCache, RefusesHostileArchivesAndKeepsThePreviousFolder) {
    const auto good = archive("good.jar", {file_entry("lib.so", "elf")});
    prepare({{good, {}}});
    const auto before = read_file(natives / "complete-v1.json");
    // The second archive has an acceptable entry ahead of the link, so the refusal must also hold
    // when something before it could already have been extracted.
    const std::vector<std::pair<std::vector<Entry>, const char*>> hostile{
        {{file_entry("../escaped.so", "x")}, "Unsafe artifact path: ../escaped.so"},
        {{file_entry("ok.so", "x"), link_entry("link.so", "/etc/passwd")},
         "Archive contains a symlink"},
    };
    for (const auto& [entries, message] : hostile) {
        const auto bad = archive("bad.jar", entries);
        EXPECT_THAT([&] { prepare({{good, {}}, {bad, {}}}); }, FailsWith(message));
        EXPECT_EQ(read_file(natives / "complete-v1.json"), before);
        EXPECT_EQ(native_cache::files(current), std::vector<std::string>{"lib.so"});
        // The two entries are current and complete-v1.json. A leftover working folder, or a file
        // that escaped into this directory, would raise the count; the check below looks one
        // directory higher.
        EXPECT_EQ(std::distance(fs::directory_iterator(natives), {}), 2)
            << "no staging folder left";
        EXPECT_FALSE(fs::exists(dir / "natives/escaped.so"));
    }
}

TEST_F(NativeCache, FilesRefusesLinksAnywhere) {
    write_file(dir / "tree/a/b.so", "x");
    // The link points to a folder inside the same tree and is refused all the same; where it leads
    // does not matter.
    fs::create_symlink(dir / "tree/a", dir / "tree/link");
    EXPECT_THAT([&] { native_cache::files(dir / "tree"); },
                FailsWith("Symlinks are not allowed in managed paths"));
}

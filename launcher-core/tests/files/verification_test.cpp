/*
 * Follows receipts, the stored proofs that a file had a given digest, from a check through save to
 * the JSON file and back. Fixture provides a data folder, one file and a shared Cache, and each
 * open call starts a separate Verification, which stands for one operation. A check adds or drops
 * receipts in that operation, and save merges the outcome into cache/verification-v1.json. The
 * tests therefore depend on the order in which operations are opened, checked and saved.
 */
#include "files/verification.hpp"
#include "support/digest.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace orvane_core::verification {
namespace {

using orvane::digest_hex;
using orvane::DigestKind;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
namespace fs = std::filesystem;

// Members are initialised in declaration order: file needs data, and both digests need text.
struct Fixture {
    TempDir data;
    std::shared_ptr<Cache> cache = std::make_shared<Cache>();
    fs::path file = data / "libraries/a.jar";
    std::string text = "jar content";
    std::string sha256 = digest_hex(DigestKind::sha256, text);
    std::string sha512 = digest_hex(DigestKind::sha512, text);

    Fixture() { write_file(file, text); }
    std::shared_ptr<Verification> open(bool recheck = false) {
        return Cache::open(cache, data.path(), recheck);
    }
    // Reads the file on disk, so it shows only what some operation has saved.
    ReceiptMap stored() const {
        return read_receipts(read_file(data / "cache/verification-v1.json"));
    }
    // Receipts are filed under the canonical path, so the plain path could miss them if the
    // temporary folder lies behind a link.
    std::string key() const { return fs::canonical(file).string(); }
};

/// Makes the file's content differ while its size and modification time stay as they were.
void rewrite_keeping_time(const fs::path& file, const std::string& text) {
    struct stat before {};
    ::stat(file.c_str(), &before);
    write_file(file, text);
    // Access and modification time can be set back, but the kernel moves the status-change time on
    // each such call. That leaves it as the one sign of the rewrite, provided text has the old
    // length.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

TEST(Verification, RefusesBadChecksumsBeforeTouchingTheFile) {
    Fixture f;
    const auto verification = f.open();
    // Wrong length, right length with a non-hex digit, and empty. The path does not exist, so a
    // checksum error proves that the text is examined before the file.
    for (const auto& expected : {std::string(39, 'a'), std::string(63, 'a') + "g", std::string()}) {
        EXPECT_THAT([&] { verification->check_sized(f.data / "missing", expected, std::nullopt); },
                    FailsWith("Invalid artifact checksum"));
    }
    EXPECT_THAT([&] { verification->check_sized(f.data / "missing", f.sha256, std::nullopt); },
                FailsWith("No such file"));
    EXPECT_THAT([&] { Fingerprint::read(f.data.path()); }, FailsWith("Expected a regular file"));
}

TEST(Verification, RecordsReceiptsAndTrustsThemWhileTheFileIsUnchanged) {
    Fixture f;
    std::string upper = f.sha512;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    auto first = f.open();
    EXPECT_TRUE(first->check_sized(f.file, upper, f.text.size()));
    EXPECT_TRUE(first->check_sized(f.file, f.sha256, std::nullopt));
    // The digest is right and already has a receipt, but the expected size is 12 and the file has
    // 11 bytes.
    EXPECT_FALSE(first->check_sized(f.file, f.sha256, f.text.size() + 1));
    first->save();
    const auto stored = f.stored().at(f.key());
    // One path holds a receipt per digest, in the order of the checks. The failed size check
    // removed neither.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].expected, f.sha512); // lower case

    // A newly opened operation knows the digest only through the saved file.
    EXPECT_EQ(f.open()->cached_sha512(f.file), f.sha512);

    // Same size and modification time, but the status-change time moved: hashed again.
    rewrite_keeping_time(f.file, std::string(f.text.size(), 'x'));
    EXPECT_EQ(f.open()->cached_sha512(f.file), std::nullopt);
    EXPECT_FALSE(f.open()->check_sized(f.file, f.sha512, std::nullopt));
}

TEST(Verification, InRecheckModeHashesEachPathAndDigestOnceAndForgetsDeletedFiles) {
    Fixture f;
    auto first = f.open();
    EXPECT_TRUE(first->check_sized(f.file, f.sha256, std::nullopt));
    write_file(f.data / "other.jar", "other");
    EXPECT_TRUE(first->check_sized(f.data / "other.jar", digest_hex(DigestKind::sha1, "other"),
                                   std::nullopt));
    first->save();
    EXPECT_EQ(f.stored().size(), 2u);
    EXPECT_EQ(f.open()->cached_sha512(f.file), std::nullopt); // only SHA-512 receipts count

    // No later check names this file; save alone has to notice that it is gone.
    fs::remove(f.data / "other.jar");
    auto repair = f.open(true);
    EXPECT_TRUE(repair->check_sized(f.file, f.sha256, std::nullopt));
    rewrite_keeping_time(f.file, std::string(f.text.size(), 'x'));
    // the fingerprint moved with the rewrite, so this hashes again and finds the new content
    EXPECT_FALSE(repair->check_sized(f.file, f.sha256, std::nullopt));
    repair->save();
    // One receipt went because its file was deleted, the other because its check failed.
    EXPECT_TRUE(f.stored().empty());
}

TEST(Verification, SavesOfTwoOperationsMergeAndADroppedReceiptLeavesTheFile) {
    Fixture f;
    write_file(f.data / "b.jar", "b");
    auto one = f.open();
    // Opened before either one saves, so neither has seen the other's receipt. A save that simply
    // overwrote the file would leave 1 entry instead of 2.
    auto two = f.open();
    EXPECT_TRUE(one->check_sized(f.file, f.sha256, std::nullopt));
    EXPECT_TRUE(
        two->check_sized(f.data / "b.jar", digest_hex(DigestKind::sha256, "b"), std::nullopt));
    one->save();
    two->save();
    EXPECT_EQ(f.stored().size(), 2u);

    auto three = f.open();
    auto four = f.open();
    EXPECT_TRUE(four->check_sized(f.file, f.sha512, std::nullopt));
    four->save();
    EXPECT_FALSE(
        three->check_sized(f.file, digest_hex(DigestKind::sha256, "not it"), std::nullopt));
    // three's failed check drops no receipt of its own, and four's new receipt survives
    three->save();
    // The SHA-256 receipt saved by one and the SHA-512 receipt saved by four, which three had not
    // seen when it was opened.
    const auto kept = f.stored().at(f.key());
    EXPECT_EQ(kept.size(), 2u);
}

TEST(Verification, ARepairDropsAFalseReceiptEvenWhenAnotherOperationKeptIt) {
    Fixture f;
    const auto wrong = digest_hex(DigestKind::sha512, "other content");
    // Plants a receipt with a wrong digest but the file's true fingerprint, so an ordinary
    // operation has no reason to hash.
    write_file(f.data / "cache/verification-v1.json",
               write_receipts({{f.key(), {Receipt{wrong, Fingerprint::read(f.file)}}}}));
    auto repair = f.open(true);
    auto other = f.open();
    EXPECT_TRUE(other->check_sized(f.file, wrong, std::nullopt)); // trusted as stored
    EXPECT_TRUE(other->check_sized(f.file, f.sha256, std::nullopt));
    // Saving here writes the false receipt back after repair was opened; repair must remove it
    // from the file and not just from its own copy.
    other->save();

    EXPECT_FALSE(repair->check_sized(f.file, wrong, std::nullopt));
    repair->save();
    const auto kept = f.stored().at(f.key());
    // The SHA-256 receipt that other added meanwhile survives, so the repair removes one digest
    // and not the whole path.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].expected, f.sha256);
}

TEST(Verification, ReadsMalformedFilesAsEmptyAndSkipsNamesThatAreNotUtf8) {
    // In turn: no JSON at all, an array instead of an object, a receipt without a fingerprint, and
    // a repeated key.
    for (const auto* text :
         {"", "[]", "{\"/a\": [{\"expected\": \"ab\"}]}", "{\"/a\": [], \"/a\": []}"}) {
        EXPECT_TRUE(read_receipts(text).empty()) << text;
    }
    Fixture f;
    auto verification = f.open();
    // A lone e9 byte is not valid UTF-8 and cannot stand in JSON text. The check itself still
    // succeeds; only the receipt is left out.
    const auto odd = f.data / "caf\xe9.jar";
    write_file(odd, "odd");
    EXPECT_TRUE(verification->check_sized(odd, digest_hex(DigestKind::sha1, "odd"), std::nullopt));
    EXPECT_TRUE(verification->check_sized(f.file, f.sha256, std::nullopt));
    verification->save();
    const auto stored = f.stored();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored.contains(f.key()));
    const auto text = read_file(f.data / "cache/verification-v1.json");
    // Fixes the spelling and order of the stored fields, since files written earlier have to stay
    // readable; 11 is the length of the fixture's text.
    EXPECT_THAT(text,
                testing::HasSubstr(R"("fingerprint":{"size":11,"modified":{"secs_since_epoch":)"));
}

TEST(InstalledReceipts, PublishesUnderTheCanonicalPathOfLinkedContent) {
    Fixture f;
    const auto object = f.data / "cache/content/sha512" / f.sha512;
    write_file(object, f.text);
    fs::create_directories(f.data / "games/one/mods");
    fs::create_symlink(object, f.data / "games/one/mods/a.jar");

    InstalledReceipts receipts;
    // A checksum of valid length that does not match: the error names the installed path, not the
    // object's.
    EXPECT_THAT([&] { receipts.verify(object, "mods/a.jar", std::string(128, '0')); },
                FailsWith("Installed content checksum mismatch: mods/a.jar"));
    receipts.verify(object, "mods/a.jar", f.sha512);
    // No such file is ever created under games/one; the callback below refuses it by name.
    receipts.verify(object, "mods/refused.jar", f.sha512);
    std::vector<fs::path> checked;
    InstalledReceipts::publish(std::move(receipts), f.data / "games/one", f.data.path(), f.cache,
                               [&](const fs::path&, const fs::path& path) {
                                   checked.push_back(path);
                                   if (path.filename() == "refused.jar") throw orvane::Error("no");
                               });
    // The exception for one path neither leaves publish nor keeps the other path from being
    // handled.
    EXPECT_EQ(checked.size(), 2u);
    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->first, fs::canonical(object).string());
    // Asking through the link finds the receipt stored under the object's path.
    EXPECT_EQ(f.open()->cached_sha512(f.data / "games/one/mods/a.jar"), f.sha512);
}

} // namespace
} // namespace orvane_core::verification

// The saved-update cache on real files: what it keeps, when it lets a saved package go, and the
// limits and links it refuses.

#include "support/file_io.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/minisign_signer.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/update_cache.hpp"

#include <gmock/gmock.h>

#include <functional>

namespace orvane_desktop::update_cache {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;

// Used both as the release's `executable` and as the running program given to `startup_candidate`;
// the two must match for a saved update to be offered.
constexpr auto program = "/opt/orvane/orvane-desktop";

Release preview_release(std::string signature = "c2lnbmF0dXJl") {
    return {.version = "1.1.0",
            .signature = std::move(signature),
            .url = "https://service.orvane.invalid/packages/orvane-desktop-1.1.0",
            .target = "linux",
            .channel = "preview",
            .account = std::nullopt,
            .executable = program};
}

// Members are built in order of declaration, and both `folder` and `cache` take their path from
// `data`, so `data` has to stay first. Each test gets a fixture of its own and thus an empty
// folder.
struct SavedUpdate : ::testing::Test {
    orvane::testing::TempDir data;
    fs::path folder = data / "launcher-update";
    Cache cache{data.path()};
};

TEST_F(SavedUpdate, NothingOrAPackageWithoutReceiptIsNoSavedUpdate) {
    EXPECT_FALSE(cache.exists());
    EXPECT_FALSE(cache.load(preview_release(), "", false));
    EXPECT_NO_THROW(cache.mark_attempted());
    EXPECT_NO_THROW(cache.clear());
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0"));
    // Checked after the queries, `mark_attempted` and `clear`, so it covers all of them at once.
    EXPECT_FALSE(fs::exists(folder)) << "nothing creates the folder but a save";

    orvane::testing::write_file(folder / "package.bin", "left by an interrupted save");
    EXPECT_FALSE(cache.exists());
    EXPECT_FALSE(cache.load(preview_release(), "", false));
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0"));
    // `clear` has to remove the package even though `exists` has just answered false; otherwise
    // the leftover of an interrupted save would stay on disk.
    cache.clear();
    EXPECT_FALSE(fs::exists(folder / "package.bin"));
}

TEST_F(SavedUpdate, OnlyAnUntriedUpdateOfAnotherVersionFromThisProgramIsAStartUpCandidate) {
    cache.save(preview_release(), "package");
    // The whole text is compared, so field order, the missing spaces and `null` for an absent
    // account are all fixed here. A change to how the receipt is written shows up at this line.
    EXPECT_EQ(orvane::read_file(folder / "pending.json"),
              R"({"schema":1,"release":{"version":"1.1.0","signature":"c2lnbmF0dXJl",)"
              R"("url":"https://service.orvane.invalid/packages/orvane-desktop-1.1.0",)"
              R"("target":"linux","channel":"preview","account":null,)"
              R"("executable":"/opt/orvane/orvane-desktop"},"attempted":false})");
    EXPECT_EQ(orvane::read_file(folder / "package.bin"), "package");
    // The accepted case comes first. Each refusal below changes one thing against it, so a false
    // answer can be traced to that one condition.
    EXPECT_TRUE(cache.startup_candidate("preview", program, "1.0.0"));

    EXPECT_FALSE(cache.startup_candidate("stable", program, "1.0.0")) << "another channel";
    EXPECT_FALSE(cache.startup_candidate("preview", "/elsewhere/orvane-desktop", "1.0.0"))
        << "the program moved";
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.1.0")) << "already running";

    // The package is moved away and back instead of deleted, so the receipt stays as saved and the
    // last refusal below can come from the attempt alone.
    fs::rename(folder / "package.bin", data / "package.bin");
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0")) << "no package";
    fs::rename(data / "package.bin", folder / "package.bin");

    cache.mark_attempted();
    EXPECT_TRUE(cache.receipt().attempted);
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0")) << "attempted";
}

TEST_F(SavedUpdate, AnotherReleaseSchemaOrProgramEmptiesTheCache) {
    // Each entry pairs a field name, used in failure messages, with a function that alters just
    // that field of the expected release.
    const std::vector<std::pair<std::string, std::function<void(Release&)>>> cases{
        {"version", [](Release& r) { r.version = "1.2.0"; }},
        {"signature", [](Release& r) { r.signature = "b3RoZXI="; }},
        {"url", [](Release& r) { r.url += "?mirror"; }},
        {"target", [](Release& r) { r.target = "darwin"; }},
        {"channel", [](Release& r) { r.channel = "stable"; }},
        {"account", [](Release& r) { r.account = "0f6a4c3e2d1b4a5f9e8d7c6b5a4f3e2d"; }},
        {"executable", [](Release& r) { r.executable = "/elsewhere/orvane-desktop"; }},
    };
    for (const auto& [field, change] : cases) {
        // Saved anew in each round, because the mismatched `load` of the round before has removed
        // both files.
        cache.save(preview_release(), "package");
        auto expected = preview_release();
        change(expected);
        // A mismatch is not an error: `load` returns nothing and deletes receipt and package
        // together, so a package for another release cannot linger.
        EXPECT_FALSE(cache.load(expected, "", false)) << field;
        EXPECT_FALSE(fs::exists(folder / "pending.json")) << field;
        EXPECT_FALSE(fs::exists(folder / "package.bin")) << field;
    }

    cache.save(preview_release(), "package");
    auto receipt = orvane::read_file(folder / "pending.json");
    // `"schema":1` is 10 characters long, so the replacement swaps exactly that member and leaves
    // the rest of the receipt valid JSON.
    receipt.replace(receipt.find(R"("schema":1)"), 10, R"("schema":2)");
    orvane::testing::write_file(folder / "pending.json", receipt);
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0"));
    EXPECT_FALSE(cache.load(preview_release(), "", false));
    EXPECT_FALSE(fs::exists(folder / "package.bin"));
}

TEST_F(SavedUpdate, ReceiptsAndPackagesAreReadUpToTheirLimits) {
    cache.save(preview_release(), "package");
    const auto receipt = orvane::read_file(folder / "pending.json");
    // Padding with trailing spaces, which JSON allows, brings the receipt to exactly 65536 bytes,
    // and it still parses. One more space below makes 65537 and is refused for size alone.
    orvane::testing::write_file(folder / "pending.json",
                                receipt + std::string(65536 - receipt.size(), ' '));
    EXPECT_EQ(cache.receipt().release.version, "1.1.0");
    orvane::testing::write_file(folder / "pending.json",
                                receipt + std::string(65537 - receipt.size(), ' '));
    EXPECT_THAT([&] { cache.receipt(); }, FailsWith("Update receipt is too large"));
    // The same oversized receipt that makes `receipt` throw is simply no candidate here, so the
    // start-up check gives an answer instead of an exception.
    EXPECT_FALSE(cache.startup_candidate("preview", program, "1.0.0"));

    // A sparse file: the size is refused before anything is read.
    orvane::testing::write_file(folder / "pending.json", receipt);
    // 2 GiB is 2147483648 bytes, so this is one byte more. The receipt was restored just before,
    // since an oversized one would get in the way of reaching the package check.
    fs::resize_file(folder / "package.bin", 2147483649);
    EXPECT_THAT([&] { cache.load(preview_release(), "", false); },
                FailsWith("Saved update is too large"));
}

TEST_F(SavedUpdate, AReceiptWithoutAccountLoadsAndTheAttemptIsKept) {
    if (!orvane::testing::MinisignSigner::available()) GTEST_SKIP() << "minisign is not installed";
    const orvane::testing::MinisignSigner signer;
    const std::string package = "the new launcher 1.1.0";
    // The signed text carries a `v` before the version while the release says `1.1.0`; the loads
    // below accept the pair. A real signature is needed because `load` checks the package against
    // the public key before returning it.
    const auto release = preview_release(signer.sign(package, "version:v1.1.0"));
    cache.save(release, package);
    auto receipt = orvane::read_file(folder / "pending.json");
    // Removes the 15 characters of `"account":null,` including the comma, so the receipt stays
    // valid JSON. The missing member must then count as equal to the release's empty account.
    receipt.erase(receipt.find(R"("account":null,)"), 15);
    orvane::testing::write_file(folder / "pending.json", receipt);

    const auto loaded = cache.load(release, signer.public_key(), true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->bytes, package);
    EXPECT_TRUE(loaded->unattempted);
    cache.mark_attempted();
    // An attempt rules the package out as a start-up candidate but not for `load`, which still
    // returns it and reports the attempt through `unattempted`.
    const auto again = cache.load(release, signer.public_key(), true);
    ASSERT_TRUE(again) << "an attempted package can still be made ready";
    EXPECT_FALSE(again->unattempted);

    // One added byte breaks the signature while receipt and release still match. Unlike a release
    // mismatch, which returns nothing, this throws.
    orvane::testing::write_file(folder / "package.bin", package + "!");
    EXPECT_THAT([&] { cache.load(release, signer.public_key(), false); },
                FailsWith("Saved update signature is invalid"));
}

TEST_F(SavedUpdate, AFolderReachedThroughALinkIsNeverReadOrWritten) {
    const Cache real(data / "real");
    real.save(preview_release(), "package");
    fs::create_directory(data / "linked");
    // Just the last folder is a link; its parent is a real directory. A check of the data folder
    // alone would therefore miss it.
    fs::create_directory_symlink(data / "real" / "launcher-update",
                                 data / "linked" / "launcher-update");
    const Cache linked(data / "linked");

    // Through the link, `save` and `clear` throw, while the queries answer as if nothing were
    // saved and `mark_attempted` quietly does nothing.
    EXPECT_THAT([&] { linked.save(preview_release(), "other"); },
                FailsWith("Symlinks are not allowed in managed paths: "));
    EXPECT_THAT([&] { linked.clear(); }, FailsWith("Symlinks are not allowed in managed paths: "));
    EXPECT_FALSE(linked.exists());
    EXPECT_FALSE(linked.load(preview_release(), "", false));
    EXPECT_NO_THROW(linked.mark_attempted());
    EXPECT_FALSE(linked.startup_candidate("preview", program, "1.0.0"));
    // Also shows that `mark_attempted` did not reach the receipt through the link, since an
    // attempted update would no longer be a candidate.
    EXPECT_TRUE(real.startup_candidate("preview", program, "1.0.0")) << "left as it was";
    EXPECT_EQ(orvane::read_file(data / "real" / "launcher-update" / "package.bin"), "package");
}

} // namespace
} // namespace orvane_desktop::update_cache

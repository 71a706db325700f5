/*
 * Runs atomic_write on folders made fresh by TempDir and checks what the target holds afterwards,
 * which permissions it has and which names lie beside it. Success cases read the file back,
 * failure cases match part of the error text, and names_in lists the folder so that a leftover
 * temporary file would show.
 */
#include "files/atomic_write.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace orvane_core::store {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // Directory iteration has no defined order, while ElementsAre compares position by position.
    std::ranges::sort(names);
    return names;
}

TEST(AtomicWrite, ReplacesTheTargetWithAPrivateFile) {
    TempDir dir;
    const auto target = dir / "library.json";
    write_file(target, "old");
    // Starting from 0777 shows that the owner-only 0600 expected below is not taken over from the
    // old file.
    fs::permissions(target, fs::perms::all);
    atomic_write(target, "new");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(names_in(dir.path()), ::testing::ElementsAre("library.json"));
}

TEST(AtomicWrite, CreatesMissingFolders) {
    TempDir dir;
    atomic_write(dir / "a/b/c.json", "{}", Durability::refetchable);
    EXPECT_EQ(read_file(dir / "a/b/c.json"), "{}");
}

TEST(AtomicWrite, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const auto target = dir / "doc.json";
    write_file(target, "old");
    // A file cannot take the place of a directory, so this target makes the write fail.
    fs::create_directory(dir / "folder-target");
    write_file(dir / "folder-target/inside", "x");
    EXPECT_THAT([&] { atomic_write(dir / "folder-target", "new"); }, FailsWith("Is a directory"));
    EXPECT_THAT(names_in(dir.path()), ::testing::ElementsAre("doc.json", "folder-target"));
    EXPECT_EQ(read_file(target), "old");

    EXPECT_THAT([] { atomic_write("/", "x"); }, FailsWith("No parent directory"));
    // The explicit length 3 keeps the NUL inside the name; without it the string would end after
    // the a.
    EXPECT_THAT([&] { atomic_write(dir / std::string("a\0b", 3), "x"); }, FailsWith("NUL"));
    write_file(dir / "plain-file", "");
    EXPECT_THAT([&] { atomic_write(dir / "plain-file/doc.json", "x"); },
                FailsWith("Not a directory"));
}

} // namespace
} // namespace orvane_core::store

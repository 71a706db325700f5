/*
 * Packs small archives into a temporary folder, unpacks them and inspects the result on disk. The
 * zip tests read entries by index; the tar tests cover what is restored, what is skipped, where
 * links may lead, damaged input and the limits on entries and bytes. `mode_of` and `tree` do not
 * follow links, so they show what was really written and not what a link points to. Each test
 * makes its own `TempDir`, so none sees another's files.
 */
#include "support/archive.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;

namespace {

// 100 entries and 1,048,576 bytes: well above what the small archives here hold, so a test using
// it meets a limit only on purpose.
constexpr archive::UnpackLimits roomy{.entries = 100, .bytes = 1 << 20};

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

/// Every path below `folder`, relative to it, links not followed.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no set order, so the names are sorted to compare with a fixed list.
    std::ranges::sort(names);
    return names;
}

} // namespace

TEST(ZipReader, ReportsNamesModesAndLinksAndCopiesBytes) {
    TempDir dir;
    write_zip(dir / "a.zip", {folder_entry("bin/"), file_entry("bin/tool", "#!/bin/sh\n", 0755),
                              link_entry("current", "bin")});
    archive::ZipReader zip(dir / "a.zip");
    // An assertion that ends the test, because the lines below index entries 0 to 2.
    ASSERT_EQ(zip.size(), 3u);
    EXPECT_TRUE(zip.entry(0).is_directory());
    const auto tool = zip.entry(1);
    EXPECT_EQ(tool.name, "bin/tool");
    // The recorded mode also carries the file type; the mask leaves the permission, set-id and
    // sticky bits.
    EXPECT_EQ(*tool.unix_mode & 07777, 0755u);
    EXPECT_FALSE(tool.is_symlink());
    EXPECT_TRUE(zip.entry(2).is_symlink());

    const int out = ::open((dir / "copy").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    zip.copy_to(1, out);
    ::close(out);
    EXPECT_EQ(read_file(dir / "copy"), "#!/bin/sh\n");
}

TEST(ZipReader, OpeningFailsWithTheSystemOrTheZipReadersError) {
    TempDir dir;
    write_file(dir / "plain.txt", "not an archive");
    // The constructor itself throws: with the system's reason when the file cannot be opened, with
    // the reader's own when its content is no zip.
    EXPECT_THAT([&] { archive::ZipReader(dir / "missing.zip"); },
                FailsWith("No such file or directory"));
    EXPECT_THAT([&] { archive::ZipReader(dir / "plain.txt"); }, FailsWith("Not a zip archive"));
}

TEST(TarGz, UnpacksModesTimesAndLinksAsRecorded) {
    TempDir dir;
    // The hard link comes after `jre/bin/java`, since it can only be made once its target has been
    // unpacked.
    write_tar_gz(dir / "r.tar.gz",
                 {folder_entry("jre/"), folder_entry("jre/bin/"),
                  file_entry("jre/bin/java", "exe", 04755), file_entry("jre/release", "v"),
                  link_entry("jre/lib", "bin"), hardlink_entry("jre/bin/java2", "jre/bin/java")});
    fs::create_directory(dir / "out");
    archive::extract_tar_gz(dir / "r.tar.gz", dir / "out", roomy);

    // Recorded as 04755. The wider mask 07777 keeps the set-user-id bit in view, so the comparison
    // fails if unpacking restores it.
    EXPECT_EQ(mode_of(dir / "out/jre/bin/java") & 07777, 0755u) << "only the nine permission bits";
    EXPECT_EQ(mode_of(dir / "out/jre/release") & 0777, 0644u);
    EXPECT_EQ(fs::read_symlink(dir / "out/jre/lib"), "bin");
    // True only when both names lead to the same file, so a copy with equal content would not
    // pass.
    EXPECT_TRUE(fs::equivalent(dir / "out/jre/bin/java2", dir / "out/jre/bin/java"));
    EXPECT_EQ(fs::last_write_time(dir / "out/jre/release").time_since_epoch(),
              fs::last_write_time(dir / "out/jre/bin/java").time_since_epoch());
    EXPECT_EQ(read_file(dir / "out/jre/bin/java"), "exe");
}

TEST(TarGz, SkipsDotDotEntriesAndDropsLeadingSlashes) {
    TempDir dir;
    // The target lies one level inside `box`, so an entry that climbs out with `..` would land in
    // `box` and show up in its tree.
    fs::create_directories(dir / "box/out");
    write_tar_gz(dir / "a.tar.gz",
                 {file_entry("../escaped", "x"), file_entry("a/../../escaped2", "x"),
                  file_entry("/abs/file", "kept"), hardlink_entry("h", "../escaped")});
    archive::extract_tar_gz(dir / "a.tar.gz", dir / "box/out", roomy);
    // `/abs/file` lands at `out/abs/file`. The hard link `h` is missing as well, because its
    // target climbs out even though its own name does not.
    EXPECT_EQ(tree(dir / "box"), (std::vector<std::string>{"out", "out/abs", "out/abs/file"}));
}

TEST(TarGz, WritesNothingOutsideItsFolderThroughLinks) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    // Each archive first plants a link and then writes through it. From `out`, `../outside` leads
    // to the sibling folder set up below. In the third case `grab` would be a second name for
    // `secret`, so overwriting `grab` would change the outside file.
    const std::vector<Case> cases = {
        {"a file below a link to an outside folder",
         {link_entry("evil", "../outside"), file_entry("evil/planted", "x")}},
        {"a file over a link to an outside file",
         {link_entry("victim", "../outside/secret"), file_entry("victim", "overwritten")}},
        {"a hard link through a link to an outside folder",
         {link_entry("evil", "../outside"), hardlink_entry("grab", "evil/secret"),
          file_entry("grab", "overwritten")}},
    };
    for (const auto& test : cases) {
        TempDir dir;
        write_file(dir / "outside/secret", "original");
        fs::create_directory(dir / "out");
        write_tar_gz(dir / "h.tar.gz", test.entries);
        try {
            archive::extract_tar_gz(dir / "h.tar.gz", dir / "out", roomy);
        } catch (const Error&) {
            // refusing the archive is as good as defusing the entry
        }
        EXPECT_EQ(tree(dir / "outside"), std::vector<std::string>{"secret"}) << test.what;
        EXPECT_EQ(read_file(dir / "outside/secret"), "original") << test.what;
        // `symlink_status` also finds a dangling link. Only the third case can have `grab`, and
        // there it may exist as long as it is not the outside file.
        if (fs::exists(fs::symlink_status(dir / "out/grab"))) {
            EXPECT_FALSE(fs::equivalent(dir / "out/grab", dir / "outside/secret")) << test.what;
        }
    }
}

TEST(TarGz, FailsOnAnArchiveThatIsNotGzipTar) {
    TempDir dir;
    write_file(dir / "x.tar.gz", "garbage that is no archive");
    EXPECT_THAT([&] { archive::extract_tar_gz(dir / "x.tar.gz", dir.path(), roomy); },
                FailsWith("Unrecognized archive format"));
}

TEST(TarGz, FailsOnADamagedEntryHeader) {
    // After a sound entry, a header whose checksum is wrong: the reader asks for a retry and
    // leaves the entry without a name.
    TempDir dir;
    // A tar header takes one block of 512 bytes and an empty file has no data blocks, so the cut
    // keeps exactly the entry and drops the end marker after it.
    const auto sound = tar_bytes({file_entry("a", "")}).substr(0, 512);
    // As a header, the checksum field reads as octal 77777777, or 16,777,215, while the bytes add
    // up to 504 × 55 + 8 × 32 = 27,976.
    write_gzip(dir / "d.tar.gz", sound + std::string(512, '7'));
    fs::create_directory(dir / "out");
    EXPECT_THAT([&] { archive::extract_tar_gz(dir / "d.tar.gz", dir / "out", roomy); },
                FailsWith("Damaged tar archive"));
}

TEST(TarGz, RefusesAnArchivePastItsLimits) {
    // Three entries of 2 + 3 + 0 bytes.
    const std::vector<Entry> entries{file_entry("a", "12"), file_entry("../b", "123"),
                                     folder_entry("c/")};
    // The limits are inclusive: 3 entries and 5 bytes just fit. The skipped `../b` counts as well,
    // since without its 3 bytes the last case would stay under 4.
    const std::vector<std::tuple<archive::UnpackLimits, const char*>> cases{
        {{.entries = 3, .bytes = 5}, ""},
        {{.entries = 2, .bytes = 5}, "The archive has too many entries"},
        {{.entries = 3, .bytes = 4}, "The archive unpacks to too many bytes"},
    };
    for (const auto& [limits, message] : cases) {
        TempDir dir;
        write_tar_gz(dir / "l.tar.gz", entries);
        fs::create_directory(dir / "out");
        if (*message) {
            EXPECT_THAT([&] { archive::extract_tar_gz(dir / "l.tar.gz", dir / "out", limits); },
                        FailsWith(message));
        } else {
            archive::extract_tar_gz(dir / "l.tar.gz", dir / "out", limits);
            EXPECT_EQ(tree(dir / "out"), (std::vector<std::string>{"a", "c"}));
        }
    }
}

TEST(TarGz, RefusesAnEntryLargerThanTheLimitBeforeWritingIt) {
    TempDir dir;
    // The claimed size, 8,589,934,591 bytes, is the largest that eleven octal digits can hold. The
    // refusal has to come from the header's claim, before any data is read.
    write_gzip(dir / "h.tar.gz", tar_header_claiming("huge", (8ULL << 30) - 1));
    fs::create_directory(dir / "out");
    EXPECT_THAT([&] { archive::extract_tar_gz(dir / "h.tar.gz", dir / "out", roomy); },
                FailsWith("The archive unpacks to too many bytes"));
    // Not even an empty `huge` may be left behind.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

/*
 * Checks the two halves of removing content: working out which files are affected, and moving them
 * with a way back. The dependency functions take plain ModFile rows and touch no disk.
 * move_transaction moves the files first and then runs a commit callback, such as the one from
 * write_receipt; a failure in either step sends the moved files back. The receipt tests cover the
 * JSON forms that can be read.
 */
#include "content/content_removal.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::content_removal {
namespace {

namespace fs = std::filesystem;
using model::ModFile;
using orvane::testing::FailsWith;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using Names = std::vector<std::string>;

// required_by names the files that need this one, so the edges run from a dependency up to its
// requirers.
ModFile row(std::string name, Names required_by = {}, bool dependency = false) {
    ModFile file;
    file.filename = std::move(name);
    file.required_by = std::move(required_by);
    file.dependency = dependency;
    return file;
}

TEST(Dependents, FollowsRequirersTransitivelyThroughBaseNamesAndCycles) {
    const std::vector rows{
        row("lib.jar", {"mid.jar"}),
        row("mid.jar", {"top.jar.disabled", "lib.jar"}),
        row("top.jar.disabled", {"mid.jar"}),
        row("other.jar"),
    };
    // lib.jar leads to mid.jar, which leads to top.jar.disabled and back to lib.jar. The cycle
    // ends there, and the starting file is not its own dependent.
    EXPECT_EQ(dependents(rows, "lib.jar"), (Names{"mid.jar", "top.jar.disabled"}));
    // "top.jar" finds the row named top.jar.disabled. The walk meets mid.jar before lib.jar, but
    // the result does not follow that order.
    EXPECT_EQ(dependents(rows, "top.jar"), (Names{"lib.jar", "mid.jar"}));
    EXPECT_TRUE(dependents(rows, "other.jar").empty());
    EXPECT_TRUE(dependents(rows, "absent.jar").empty());
}

TEST(UnusedManagedDependencies, OffersOnlyFlaggedDependenciesThatNothingLeftRequires) {
    const std::vector rows{
        row("app.jar"),
        row("keeper.jar"),
        row("only-app.jar", {"app.jar"}, true),             // unused once app goes
        row("shared.jar", {"app.jar", "keeper.jar"}, true), // still needed by keeper
        row("deep.jar", {"only-app.jar"}, true),            // required only by an unused candidate
        row("library.jar", {"app.jar"}, false),             // not flagged: never offered
        row("below-library.jar", {"library.jar"}, true),    // not examined through the library
        row("cycle-a.jar", {"app.jar", "cycle-b.jar"}, true),
        row("cycle-b.jar", {"cycle-a.jar"}, true),
    };
    // With app.jar gone only-app.jar is free, and then deep.jar. The two cycle files hold only
    // each other, so they must be judged together: if each waited for the other, neither would be
    // offered.
    EXPECT_EQ(unused_managed_dependencies(rows, {"app.jar"}),
              (Names{"cycle-a.jar", "cycle-b.jar", "deep.jar", "only-app.jar"}));
    // shared.jar also names keeper.jar, but app.jar stays and still needs it.
    EXPECT_TRUE(unused_managed_dependencies(rows, {"keeper.jar"}).empty());
}

struct MoveTransactionTest : ::testing::Test {
    TempDir dir;
    std::vector<Move> moves;

    MoveTransactionTest() {
        for (const auto* name : {"a", "b", "c", "d"}) {
            write_file(dir / "from" / name, name);
            moves.push_back({dir / "from" / name, dir / "to" / name});
        }
        // The target folder exists beforehand, so a failing move in these tests has another cause.
        fs::create_directories(dir / "to");
    }

    void expect_all_in_place() {
        for (const auto& move : moves) {
            EXPECT_TRUE(fs::exists(move.source)) << move.source;
            EXPECT_FALSE(fs::exists(move.destination)) << move.destination;
        }
    }
};

TEST_F(MoveTransactionTest, MovesEverythingThenCommits) {
    const auto receipt = dir / "to" / "batch.json";
    // write_receipt returns the callback that does the writing, and move_transaction calls it once
    // the files have moved.
    move_transaction(moves,
                     write_receipt(receipt, {.expire_with_toast = true, .filenames = {"a"}}));
    for (const auto& move : moves) EXPECT_TRUE(fs::exists(move.destination));
    EXPECT_EQ(read_file(receipt), R"({"expire_with_toast":true,"filenames":["a"],"records":[]})");
}

TEST_F(MoveTransactionTest, AFailedMoveOrCommitPutsEveryFileBack) {
    // By the time c fails, a and b have moved and must come back. The occupied destination is
    // reported, not overwritten.
    write_file(dir / "to" / "c", "in the way"); // the third move fails
    EXPECT_THAT([&] { move_transaction(moves, [] {}); },
                FailsWith("Could not update content; moved files were restored: File exists"));
    // The obstacle must go first, because the check below expects all destinations to be free.
    fs::remove(dir / "to" / "c");
    expect_all_in_place();

    EXPECT_THAT([&] { move_transaction(moves, [] { throw orvane::Error("disk full"); }); },
                FailsWith("Could not update content; moved files were restored: disk full"));
    expect_all_in_place();
}

TEST_F(MoveTransactionTest, ReportsTheFilesItCouldNotPutBack) {
    const auto message = orvane::testing::error_of([&] {
        move_transaction(moves, [&] {
            // A new file now occupies the place b came from, so b cannot return without
            // overwriting it.
            write_file(dir / "from" / "b", "new b");
            throw orvane::Error("disk full");
        });
    });
    EXPECT_THAT(message, ::testing::StartsWith("Content update failed: disk full. Could not "
                                               "restore: " +
                                               (dir / "from" / "b").string() + ": File exists"));
    // b stays at its destination instead of being lost, while a is put back as usual.
    EXPECT_TRUE(fs::exists(dir / "to" / "b"));
    EXPECT_FALSE(fs::exists(dir / "to" / "a"));
}

TEST(RemovalReceipt, ReadsTheShortAndPositionalForms) {
    // expire_with_toast may be left out and then reads as false, but records has no such default.
    const auto short_form = orvane::json::parse<RemovalReceipt>(R"({"filenames":[],"records":[]})");
    EXPECT_FALSE(short_form.expire_with_toast);
    // In the array form the values stand in the order expire_with_toast, filenames, records.
    const auto positional = orvane::json::parse<RemovalReceipt>(R"([true,["a.jar"],[]])");
    EXPECT_EQ(positional.filenames, Names{"a.jar"});
    EXPECT_THAT([] { orvane::json::parse<RemovalReceipt>(R"({"filenames":[]})"); },
                FailsWith("missing field `records`"));
    EXPECT_THAT([] { orvane::json::parse<RemovalReceipt>("7"); },
                FailsWith("struct RemovalReceipt"));
}

} // namespace
} // namespace orvane_core::content_removal

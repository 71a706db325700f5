/*
 * Drives an Install by hand on a clock that moves when a test moves it, then checks when Progress
 * records come out and which numbers they carry. Tests that need an Install build a Reporter,
 * start a phase, advance the clock and feed byte counts. They read `records.back()` for what was
 * last emitted, or `snapshot()` for the current state whether or not a record went out. The
 * closing tests need no Install: they check the resume checkpoint rule and the JSON text of
 * Progress and Source.
 */
#include "packs/pack_install.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <thread>

namespace orvane_core::pack_install {
namespace {

using namespace std::chrono_literals;
using orvane::testing::FailsWith;
using Time = std::chrono::steady_clock::time_point;

/// A reporter on a clock the test moves, keeping every record it emits.
struct Reporter {
    Time now{};
    std::vector<Progress> records;
    // Both lambdas capture `this`, so a Reporter must stay where it was built; a copy would still
    // call back into the first object. `now` and `records` are declared above so that they exist
    // before the callbacks can run and outlive this reference.
    std::shared_ptr<Install> install = Install::controlled(
        orvane::random_uuid(), [this](const Progress& p) { records.push_back(p); },
        std::make_shared<Control>(), [this] { return now; });
};

TEST(PackProgress, ThrottlesByteRecordsButNeverTheOnesThatMatter) {
    Reporter r;
    r.install->start_phase("Installing pack files", 2, 300);
    // Starting a phase emits a record straight away, and the 200 ms window is counted from it.
    ASSERT_EQ(r.records.size(), 1u);
    r.now += 100ms;
    r.install->transferred("a", 50);
    EXPECT_EQ(r.records.size(), 1u) << "an unforced record within 200 ms";
    // 100 + 150 = 250 ms since the last record, so the next byte report goes out.
    r.now += 150ms;
    r.install->transferred("a", 100);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records.back().bytes, 100u);
    r.install->transferred("a", 40); // a restart lowers the bytes shown
    r.now += 10ms;
    // The first file ends 10 ms after the last record and is held back. The second makes 2 of 2,
    // which skips the throttle, so one record covers both: 100 + 200 = 300 verified bytes.
    r.install->installed("a", 100);
    r.install->installed("b", 200);
    ASSERT_EQ(r.records.size(), 3u) << "the last file is always reported";
    EXPECT_EQ(r.records.back().completed, 2u);
    EXPECT_EQ(r.records.back().verified_bytes, 300u);
}

TEST(PackProgress, ADownloadThatRestartsFromZeroShowsItAtOnce) {
    Reporter r;
    r.install->start_phase("Installing pack files", 1, 1000);
    const auto progress = r.install->file_progress("a", std::nullopt);
    r.now += 250ms;
    progress(600);
    ASSERT_EQ(r.records.back().bytes, 600u);
    // Each step here is at least 250 ms, past the throttle, so `records.back()` belongs to the
    // call just made.
    r.now += 250ms;
    progress(0); // the next address starts over
    EXPECT_EQ(r.records.back().bytes, 0u);
    r.now += 250ms;
    progress(100);
    EXPECT_EQ(r.records.back().bytes, 100u);
    r.now += 2s;
    progress(200);
    // The restart does not count as bytes received again: 600 + 100 + 100 over 2.75 s.
    EXPECT_EQ(r.records.back().bytes_per_second, 291u);
}

TEST(PackProgress, MeasuresTheRateAfterTwoSecondsAndWithdrawsItAfterAStall) {
    Reporter r;
    r.install->start_phase("Installing pack files", 1, 100000);
    EXPECT_EQ(r.records.back().bytes_per_second, std::nullopt);
    for (int second = 1; second <= 3; ++second) {
        r.now += 1s;
        // The argument is the running total for the file, not an increment: 1000, 2000, 3000 after
        // 3 s, hence about 1000 bytes per second.
        r.install->transferred("a", 1000 * second);
    }
    ASSERT_TRUE(r.records.back().bytes_per_second);
    EXPECT_GE(*r.records.back().bytes_per_second, 1u);
    const auto first_rate = *r.records.back().bytes_per_second;
    EXPECT_NEAR(static_cast<double>(first_rate), 1000, 50);
    r.now += 6s;
    // Repeating 3000 brings no new bytes. It resets the measurement, so the 1000 bytes that arrive
    // 1 s later are still too early for a rate.
    r.install->transferred("a", 3000); // nothing new for more than 5 s
    EXPECT_EQ(r.records.back().bytes_per_second, std::nullopt);
    r.now += 1s;
    r.install->transferred("a", 4000);
    EXPECT_EQ(r.records.back().bytes_per_second, std::nullopt) << "no rate within 2 s of a reset";
}

TEST(PackProgress, ReportsNoRateOutsideTheTransferPhases) {
    Reporter r;
    r.install->stage(Phase::resolving, "Reading pack manifest");
    // 3 s is longer than the 2 s a rate needs, so elapsed time alone must not produce one.
    r.now += 3s;
    r.install->stage(Phase::finalizing, "Finalizing instance");
    for (const auto& record : r.records) EXPECT_EQ(record.bytes_per_second, std::nullopt);
}

TEST(PackProgress, CorrectsSizesWithinTheTotalOnly) {
    Reporter r;
    // No phase has set a total yet, so there is nothing to correct.
    EXPECT_THAT([&] { r.install->correct_size(10, 20); }, FailsWith("Invalid pack content size"));
    r.install->start_phase("Installing pack files", 1, 100);
    // The old size is taken out and the new one put in: 100 - 60 + 70 = 110.
    r.install->correct_size(60, 70);
    EXPECT_EQ(r.install->snapshot().total_bytes, 110u);
    // Taking 200 out of 110 would go below zero, and adding UINT64_MAX to 110 would wrap. Both are
    // refused and the total stays at 110.
    EXPECT_THAT([&] { r.install->correct_size(200, 1); }, FailsWith("Invalid pack content size"));
    EXPECT_THAT([&] { r.install->correct_size(0, UINT64_MAX); },
                FailsWith("Invalid pack content size"));
    EXPECT_EQ(r.install->snapshot().total_bytes, 110u);
}

TEST(PackProgress, MergesManualFilesByIdentifierAndWaitsOnlyForUnverifiedOnes) {
    Reporter r;
    curseforge::ManualDownload a{.id = "cf:1", .filename = "a.jar"};
    curseforge::ManualDownload b{.id = "cf:2", .filename = "b.jar", .verified = true};
    r.install->set_manual_files({a, b});
    r.install->waiting_for_files();
    EXPECT_TRUE(r.install->snapshot().waiting_for_files);
    a.verified = true;
    // This list names just the first file, yet the second stays because entries are merged by id.
    // With both verified the waiting flag clears without a further call.
    r.install->set_manual_files({a});
    const auto progress = r.install->snapshot();
    EXPECT_FALSE(progress.waiting_for_files);
    ASSERT_EQ(progress.manual_files.size(), 2u);
    EXPECT_TRUE(progress.manual_files[0].verified);
}

TEST(PackProgress, PauseAndCommitNeverBothWin) {
    Reporter paused;
    EXPECT_TRUE(paused.install->control()->request_pause());
    // A repeated request returns false: true goes to the call that actually moved the control to
    // paused.
    EXPECT_FALSE(paused.install->control()->request_pause());
    EXPECT_THAT([&] { paused.install->begin_commit(); }, FailsWith("Pack installation paused"));

    Reporter committing;
    committing.install->begin_commit();
    EXPECT_EQ(committing.records.back().stage, "Saving instance");
    EXPECT_FALSE(committing.install->control()->request_pause());
    EXPECT_NO_THROW(committing.install->check_pause());

    // Raced from many threads, exactly one side wins each time.
    for (int round = 0; round < 200; ++round) {
        Control control;
        // A plain bool is enough, because it is read after `join()`, which orders the thread's
        // write before the read. The check below also fails if neither side wins.
        bool paused_won = false;
        std::jthread pauser([&] { paused_won = control.request_pause(); });
        const bool commit_won = control.begin_commit();
        pauser.join();
        EXPECT_NE(paused_won, commit_won);
    }
}

TEST(PackProgress, PausedSnapshotCountsOnlyVerifiedBytes) {
    Reporter r;
    r.install->start_phase("Installing pack files", 3, 2000);
    r.install->installed("a", 600);
    r.install->transferred("b", 300);
    const auto snapshot = r.install->paused_snapshot();
    // The 300 bytes of the unfinished file are left out, so this is 600 and not 900.
    EXPECT_EQ(snapshot.bytes, 600u);
    EXPECT_EQ(snapshot.bytes_per_second, std::nullopt);
}

TEST(PackProgress, AttachesTheEarlierCheckpointUntilTheRunPassesIt) {
    const pack_journal::Checkpoint point{.bytes = 500, .total = 1000};
    const auto attached = [&](Phase phase, std::optional<std::uint64_t> total,
                              std::uint64_t verified) {
        Progress progress{.phase = phase, .total_bytes = total, .verified_bytes = verified};
        return Progress::with_resume_checkpoint(progress, point).resume_checkpoint.has_value();
    };
    // Before the files phase the checkpoint stays whatever the totals are; the archive's 10 of 10
    // is not compared with 1000.
    EXPECT_TRUE(attached(Phase::resolving, std::nullopt, 0));
    EXPECT_TRUE(attached(Phase::archive, 10, 10));
    // In the files phase it stays while the total matches and fewer than 500 bytes are verified.
    // Reaching 500, a total of 999, or moving on to overrides drops it.
    EXPECT_TRUE(attached(Phase::files, 1000, 499));
    EXPECT_FALSE(attached(Phase::files, 1000, 500));
    EXPECT_FALSE(attached(Phase::files, 999, 0));
    EXPECT_FALSE(attached(Phase::overrides, 1000, 0));
}

TEST(PackProgress, WritesTheInterfaceForm) {
    Progress progress;
    EXPECT_EQ(orvane::json::write(progress),
              R"({"stage":"Resolving pack version","phase":"resolving","overrides_total":0,)"
              R"("overrides_completed":0,"waiting_for_files":false,"completed":0,"total":null,)"
              R"("bytes":0,"total_bytes":null,"verified_bytes":0,"bytes_per_second":null})");
    // An unset checkpoint is left out altogether, unlike the other empty fields, which are written
    // as null. When set, it comes last.
    progress.resume_checkpoint = pack_journal::Checkpoint{1, 2};
    EXPECT_THAT(orvane::json::write(progress),
                testing::EndsWith(R"("resume_checkpoint":{"bytes":1,"total":2}})"));
}

TEST(PackSource, ReadsAndWritesOneKeyPerSource) {
    for (const auto* text :
         {R"({"modrinth":"abc"})", R"({"curseforge":"cf:12"})", R"({"local":"/p/x.mrpack"})"}) {
        EXPECT_EQ(orvane::json::write(orvane::json::parse<Source>(text)), text);
    }
    EXPECT_THAT([] { orvane::json::parse<Source>(R"({"ftb":"1"})"); },
                FailsWith("unknown variant `ftb`"));
    // The byte 0xff never occurs in UTF-8, so such a path has no JSON text and writing throws
    // instead of altering it.
    EXPECT_THAT([] { orvane::json::write(Source(LocalSource{"/p/\xff.zip"})); },
                FailsWith("path contains invalid UTF-8 characters"));
}

} // namespace
} // namespace orvane_core::pack_install

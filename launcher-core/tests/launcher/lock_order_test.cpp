/*
 * Runs the launcher's operations from twelve threads, 25 rounds each, against two instances and
 * one pack. An error whose text is in a fixed set is dropped, and other texts gather in a list
 * under a mutex. The threads join at the end of their block, so the checks that follow see the
 * final state: no unexpected text, the locks free, and one more change going through.
 */
#include "fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace orvane_core::testing {
namespace {

/// Every facade operation at once, many times over: under the thread sanitizer this shows
/// that no two paths take the facade's locks in opposite orders and that nothing is shared
/// without its lock. Refusals are expected; only the refusals the lock rules name may happen.
TEST(LauncherLocks, OperationsRunningTogetherKeepOneLockOrder) {
    LauncherFixture fixture;
    const auto first = fixture.create("First");
    const auto second = fixture.create("Second");
    constexpr int rounds = 25;
    // Matched by whole text, so a reworded refusal counts as unexpected. The set is filled before
    // the threads start and only read afterwards, so it needs no lock.
    const std::set<std::string> refusals{
        "Wait for the current installation to finish",
        "Wait for this instance’s mod installations to finish",
        "Another installation is in progress",
        "Wait for downloads and installations to finish",
        "Storage refresh deferred while Minecraft starts.",
        "Instance content changed during indexing",
        "Wait for the pack installation to finish",
    };
    // Guards `unexpected` while the threads run; the check at the end reads the list without it
    // because the threads have joined by then.
    std::mutex unexpected_mutex;
    std::vector<std::string> unexpected;
    // Catches `orvane::Error` alone. Another exception type would leave the thread's function and
    // end the whole process.
    const auto attempt = [&](auto&& work) {
        try {
            work();
        } catch (const orvane::Error& error) {
            if (refusals.contains(error.text())) return;
            std::lock_guard lock(unexpected_mutex);
            unexpected.push_back(error.text());
        }
    };
    const auto& launcher = fixture.launcher;
    const auto calls = fixture.calls();
    // A pack install that starts, records its journal and fails, while it is paused and
    // dismissed: the journals' lock beside the table of runs.
    const pack_journal::Request pack{.id = orvane::random_uuid(),
                                     .update = std::nullopt,
                                     .title = "Pack",
                                     .source = pack_install::LocalSource{"absent.mrpack"},
                                     .version = std::nullopt,
                                     .icon = std::nullopt};
    {
        // Declared after everything the threads capture by reference, in a block of its own: each
        // jthread joins in its destructor, so the block cannot end while a thread still uses those
        // locals.
        std::vector<std::jthread> threads;
        for (const auto& instance : {first, second}) {
            // `instance` is captured by value because the braced list it refers to is gone once
            // the loop ends, while the threads may still be running.
            threads.emplace_back([&, instance] {
                for (int round = 0; round < rounds; ++round) {
                    attempt([&] {
                        launcher->mutate(instance.id, [&](store::Store& store) {
                            return store.save(store.get(instance.id), false);
                        });
                    });
                }
            });
            threads.emplace_back([&, instance] {
                for (int round = 0; round < rounds; ++round) {
                    attempt([&] { launcher->with_content_install(instance.id, [] {}); });
                }
            });
            threads.emplace_back([&, instance] {
                for (int round = 0; round < rounds; ++round) {
                    // The three calls share one attempt, so a refusal by the first skips the other
                    // two for that round.
                    attempt([&] {
                        launcher->content_listing(instance.id, instance_content::Kind::Mod,
                                                  std::nullopt);
                        launcher->check_project_membership(instance.id, instance_content::Kind::Mod,
                                                           {"cf:1"});
                        launcher->refresh_instance_index(instance.id);
                    });
                }
            });
            threads.emplace_back([&, instance] {
                for (int round = 0; round < rounds; ++round) {
                    attempt([&] {
                        Launcher::prepare_with_recent(launcher, instance.id, false, std::nullopt,
                                                      calls);
                    });
                }
            });
        }
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                attempt([&] {
                    // `walk` lives to the end of the lambda, so both calls below run while
                    // exclusive storage is held.
                    const auto walk = launcher->exclusive_storage();
                    launcher->list();
                    launcher->check_launch_priority();
                });
            }
        });
        threads.emplace_back([&] {
            // Does not go through `attempt`: the failure expected in each round is not among the
            // refusals and would be recorded as unexpected.
            for (int round = 0; round < rounds; ++round) {
                try {
                    launcher->run_pending_pack(pack, std::nullopt, {});
                } catch (const orvane::Error&) {
                    // the archive is absent: each run fails once its journal is written
                }
            }
        });
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                // Stands outside `attempt`, so pausing must not throw even when the pack has no
                // run at that moment; an exception here would end the process.
                launcher->pause_pack(pack.id);
                attempt([&] { launcher->dismiss_pack(pack.id); });
            }
        });
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                attempt([&] { launcher->mutate(std::nullopt, [](store::Store&) {}); });
                attempt([&] { launcher->log_files(first.id); });
            }
        });
    }
    EXPECT_THAT(unexpected, ::testing::IsEmpty());
    fixture.expect_locks_free();
    // A plain change of an instance the threads fought over must succeed now, which shows that
    // none of them left a claim on it behind.
    EXPECT_NO_THROW(launcher->mutate(first.id, [](store::Store&) {}));
}

} // namespace
} // namespace orvane_core::testing

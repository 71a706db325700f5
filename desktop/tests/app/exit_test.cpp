// The exit puts the player's things in order, and a download-cache cleanup pass under way
// neither delays that nor holds the exit up for long.

#include "app/entry.hpp"
#include "app/window_size.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "launcher/launcher.hpp"
#include "model/settings.hpp"
#include "support/digest.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/cache_cleanup.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace core = orvane_core;

/// The exit's own bound: the wind-down after it waits this long for the work it stopped.
constexpr auto exit_bound = 5s;
/// How long a test waits for a condition at most; only a guard against a hang.
constexpr auto patience = 60s;

/// A launcher whose cleanup removes every unused download at once, in a shell with a window
/// size to write at exit.
struct Quitting : ::testing::Test {
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        auto settings = core::settings::Settings::load(data.path());
        settings.cache_retention_days = 0;
        settings.save(data.path());
        shell.emplace(pageless_shell(data / "webview"));
        shell->states().add(launcher);
        sizes->capture({.width = 900, .height = 700});
        shell->states().add(sizes);
    }

    /// Stores `count` unused mods with a recorded source, which a pass removes. The first
    /// source is recorded by the store; the others are copies written without its syncing, so
    /// that many mods are quickly there.
    void unused_mods(std::size_t count) {
        std::string record;
        for (std::size_t i = 0; i < count; ++i) {
            const auto text = "mod " + std::to_string(i);
            const auto name = orvane::digest_hex(orvane::DigestKind::sha512, text);
            orvane::testing::write_file(core::content::object_path(data.path(), name), text);
            const auto recorded = data / "cache/content/mod-sources" / name.substr(0, 2) / name;
            if (record.empty()) {
                core::mod_cache::Source{core::mod_cache::ModrinthSource{"p", "v"}}.remember(
                    data.path(), name);
                record = orvane::testing::read_file(recorded);
            } else {
                orvane::testing::write_file(recorded, record);
            }
            mods.push_back(name);
        }
        ASSERT_TRUE(core::mod_cache::source(data.path(), mods.back()));
    }
    std::size_t stored() const {
        return std::ranges::count_if(mods, [&](const auto& name) {
            return fs::exists(core::content::object_path(data.path(), name));
        });
    }

    /// A pass holds the core while it runs.
    bool in_a_pass() const { return launcher.use_count() > 2; }

    /// Starts the loop and wakes it until `under_way` holds.
    void start_a_pass(const std::function<bool()>& under_way) {
        cache_cleanup::start(*shell, 0);
        const auto cleanup = shell->states().get<cache_cleanup::CacheCleanup>();
        until([&] {
            cleanup->cache_changed();
            return under_way();
        });
    }

    /// Waits until `done` holds.
    static void until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited in vain";
            std::this_thread::sleep_for(5ms);
        }
    }

    /// Starts a pass that waits on reading the settings, its first step, until `answer` runs.
    void start_a_stuck_pass() {
        unused_mods(1);
        settings_text = orvane::testing::read_file(settings_file());
        fs::remove(settings_file());
        ASSERT_EQ(::mkfifo(settings_file().c_str(), 0600), 0);
        start_a_pass([&] { return in_a_pass(); });
    }

    /// The settings file answers again, once: the read under way gets the settings, and later
    /// ones the file.
    void answer() {
        if (std::exchange(answered, true)) return;
        const int pipe = ::open(settings_file().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipe, 0) << "the pass reads the settings";
        orvane::testing::write_file(data / "answering", settings_text);
        fs::rename(data / "answering", settings_file());
        EXPECT_EQ(::write(pipe, settings_text.data(), settings_text.size()),
                  static_cast<ssize_t>(settings_text.size()));
        ::close(pipe);
    }
    fs::path settings_file() const { return data / "launcher-settings.json"; }

    /// Quits from another thread and waits for the exit at most `exit_bound` and, when it
    /// takes longer, once `late` has run, for good; how long it took.
    std::chrono::steady_clock::duration quit(const std::function<void()>& late = [] {}) {
        const auto started = std::chrono::steady_clock::now();
        auto exit = std::async(std::launch::async, [&] { put_in_order_before_exit(*shell); });
        if (exit.wait_for(exit_bound) != std::future_status::ready) late();
        exit.get();
        return std::chrono::steady_clock::now() - started;
    }

    orvane::testing::TempDir data;
    std::shared_ptr<core::Launcher> launcher = core::Launcher::open(data.path());
    std::optional<shell::Shell> shell;
    /// For each write of the window size, whether a pass was under way then.
    std::vector<bool> written;
    std::shared_ptr<window_size::WindowSize> sizes = std::make_shared<window_size::WindowSize>(
        data.path(), [this](const fs::path&, std::string_view) { written.push_back(in_a_pass()); });
    std::vector<std::string> mods;
    std::string settings_text;
    bool answered = false;
    // Declared last, so destroyed first: the commands' work ends before what it reaches.
    orvane::TaskPool pool;
};

TEST_F(Quitting, DuringACleanupPassEndsThePassAtItsNextStep) {
    // Enough files that the whole pass takes far longer than a step of it.
    constexpr std::size_t many = 2000;
    unused_mods(many);
    // A look that takes the storage just when the pass tries makes the pass skip; the next
    // wake-up starts another.
    start_a_pass([&] {
        try {
            (void)launcher->exclusive_storage();
            return false;
        } catch (const orvane::Error&) {
            return true;
        }
    });

    const auto took = quit();
    EXPECT_LT(took, exit_bound) << std::chrono::duration_cast<std::chrono::milliseconds>(took);
    EXPECT_EQ(written.size(), 1u) << "the window size is written";
    EXPECT_NO_THROW((void)launcher->exclusive_storage()) << "the pass has ended";
    EXPECT_GT(stored(), 0u) << "the pass went on to its end";
    EXPECT_TRUE(wait_for_stopped_work(*shell, pool)) << "nothing is left running";
}

TEST_F(Quitting, WhileAPassWaitsOnAFileThatDoesNotAnswerPutsTheRestInOrderFirstAndEndsSoon) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start_a_stuck_pass();
    const auto took = quit([&] { answer(); });
    // The pass left running still holds the core: the process ends without returning from
    // `main`, as after any work that did not end.
    EXPECT_EXIT(std::exit(10 + leave_run(shell, wait_for_stopped_work(*shell, pool, 0ms), 3, {})),
                ::testing::ExitedWithCode(3), "closed before its last work had ended");
    answer();
    until([&] { return !in_a_pass(); }); // the pass left behind ends once it can read on
    EXPECT_LT(took, exit_bound) << std::chrono::duration_cast<std::chrono::milliseconds>(took);
    EXPECT_THAT(written, ::testing::ElementsAre(true))
        << "the window size is written once, before the pass ends";
    EXPECT_EQ(stored(), 1u) << "the stopped pass removes nothing";
}

/// The processor time that this thread has taken so far.
std::chrono::nanoseconds thread_time() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

TEST_F(Quitting, WaitsForAPassThatDoesNotAnswerWithoutSpinning) {
    start_a_stuck_pass();
    quit();
    // A wait that kept asking would take most of this on the processor, one that sleeps between
    // its looks a few milliseconds, even under a sanitizer: a quarter tells them apart.
    constexpr std::chrono::milliseconds probe = 1s;
    const auto before = thread_time();
    EXPECT_FALSE(wait_for_stopped_work(*shell, pool, probe)) << "the pass still runs";
    const auto spent = thread_time() - before;
    EXPECT_LT(spent, probe / 4) << std::chrono::duration_cast<std::chrono::milliseconds>(spent)
                                << " of processor time";
    answer();
    EXPECT_TRUE(wait_for_stopped_work(*shell, pool, patience)) << "it ends with the pass";
}

} // namespace
} // namespace orvane_desktop

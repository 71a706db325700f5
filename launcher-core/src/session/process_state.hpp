#pragma once

// What the process manager keeps of each child and of all of them; shared by the files that
// implement `process::Processes`, and by nothing else.

#include "session/live_logs.hpp"
#include "session/playtime.hpp"
#include "session/process.hpp"
#include "support/guarded.hpp"
#include "support/subprocess.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace orvane_core::process {

using namespace std::chrono_literals;

/// How often an exit monitor looks at its process.
constexpr auto poll_interval = 200ms;
/// How often the play time is written while a game runs.
constexpr auto save_interval = 60s;
/// How long the pipes are read after the game exits; a child of the game may keep them open.
constexpr auto drain_limit = 2s;
/// A line longer than this is passed on in pieces.
constexpr std::size_t max_line_bytes = 1024 * 1024;

/// "exit code 1" or "signal 9".
std::string describe(const orvane::ExitStatus& exit);
/// The wall clock's Unix milliseconds, never before 1970.
std::int64_t wall_millis(const orvane::Clock& clock);

struct Processes::Child {
    orvane::Uuid instance;
    bool installer = false;
    orvane::Uuid account{};
    std::optional<PlayingPack> pack;
    orvane::SteadyTime started;
    std::filesystem::path directory;
    std::string token;

    std::mutex process_mutex; // guards `process`: the monitor reaps while `stop` kills
    std::optional<orvane::Subprocess> process;
    std::uint32_t pid = 0;

    std::atomic<bool> stop_requested{false};
    std::atomic<bool> exited{false};
    std::atomic<bool> draining{false};
    std::atomic<std::int64_t> drain_deadline{0}; // steady nanoseconds, set once exited

    // Under the state's mutex.
    orvane::SteadyTime counted_until;
    bool finished = false;

    std::jthread output_reader;
    std::jthread error_reader;
    std::thread monitor;
};

struct Processes::State {
    struct JournalSlot {
        std::optional<live_logs::Journal> journal;
        std::optional<std::string> error;
    };

    std::mutex mutex;
    std::condition_variable finished;
    bool closing = false;
    std::map<orvane::Uuid, std::shared_ptr<Child>> children;
    std::vector<std::shared_ptr<Child>> monitored; // games whose monitor thread is to be joined
    std::map<orvane::Uuid, Status> statuses;
    std::map<orvane::Uuid, JournalSlot> journals;
    playtime::Tracker tracker;
    /// The tracker's last-played times, copied at each start. The window asks for them on its
    /// main thread, and `mutex` is held while games start and while files are written.
    orvane::Guarded<std::map<orvane::Uuid, std::int64_t>> last_played;
    orvane::SteadyTime last_save;

    Status& status_of(const orvane::Uuid& instance) {
        auto [entry, added] = statuses.try_emplace(instance);
        if (added) fill_play(instance, entry->second);
        return entry->second;
    }
    void fill_play(const orvane::Uuid& instance, Status& status) const {
        const auto* entry = tracker.find(instance);
        status.has_played = entry != nullptr;
        status.playtime_seconds = entry ? entry->seconds : 0;
    }
};

} // namespace orvane_core::process

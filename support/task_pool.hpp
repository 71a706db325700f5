#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace orvane {

/// Runs submitted work on threads of its own, starting a new thread whenever no idle one can
/// take the work, so a quick task never waits behind slow ones. A thread that stays idle for
/// `idle_timeout` ends. Work must not throw; the destructor waits for every queued task.
class TaskPool {
public:
    static constexpr auto default_idle_timeout = std::chrono::seconds(10);

    explicit TaskPool(std::chrono::milliseconds idle_timeout = default_idle_timeout);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(std::function<void()> work);

    /// Threads alive now, busy or idle.
    std::size_t threads() const;

    /// Waits until no work is queued or running, at most `limit`; whether none is.
    bool wait_idle(std::chrono::milliseconds limit);

private:
    void run_worker();

    std::chrono::milliseconds idle_timeout_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    /// Signalled when the last thread ends, and when the last running work ends.
    std::condition_variable finished_;
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

} // namespace orvane

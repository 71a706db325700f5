/*
 * Hands queued work to detached threads, with one mutex guarding the queue, the counters and the
 * stop flag. `submit` wakes an idle thread or starts a new one, and a worker loops until it idles
 * out or finds the queue empty at shutdown. `finished_` makes the destructor and `wait_idle` look
 * at the counters again.
 */
#include "support/task_pool.hpp"

#include <thread>

namespace orvane {

TaskPool::TaskPool(std::chrono::milliseconds idle_timeout) : idle_timeout_(idle_timeout) {}

TaskPool::~TaskPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // The threads are detached, so this count takes the place of joining them.
    finished_.wait(lock, [&] { return threads_ == 0; });
}

void TaskPool::submit(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(work));
    // Every queued task beyond the idle threads gets a thread of its own.
    if (queue_.size() > idle_) {
        // Counted here and not in the new thread, so a destructor that gets the lock first still
        // waits for it. With one idle thread, a second task queued before that thread wakes gives
        // 2 > 1 and lands here.
        ++threads_;
        std::thread([this] { run_worker(); }).detach();
    } else {
        wake_.notify_one();
    }
}

std::size_t TaskPool::threads() const {
    std::unique_lock lock(mutex_);
    return threads_;
}

bool TaskPool::wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, limit, [&] { return busy_ == 0 && queue_.empty(); });
}

void TaskPool::run_worker() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            // Looked at only once the queue is empty, so tasks queued before shutdown still run.
            if (stopping_) break;
            ++idle_;
            const bool woken =
                wake_.wait_for(lock, idle_timeout_, [&] { return !queue_.empty() || stopping_; });
            --idle_;
            // The predicate is tested once more at the timeout, so a task queued at the last
            // moment is still taken.
            if (!woken) break;
            continue;
        }
        auto work = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        work();
        work = nullptr; // what the work captured goes before the lock is taken again
        lock.lock();
        if (--busy_ == 0 && queue_.empty()) finished_.notify_all();
    }
    --threads_;
    if (threads_ == 0) finished_.notify_all();
}

} // namespace orvane

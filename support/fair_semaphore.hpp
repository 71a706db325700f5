#pragma once

#include "support/time.hpp"

#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>

namespace orvane {

/// A counting semaphore that hands its permits out in the order they were asked for, so a
/// steady stream of callers never starves an earlier one.
class FairSemaphore {
public:
    explicit FairSemaphore(std::size_t permits) : free_(permits) {}
    FairSemaphore(const FairSemaphore&) = delete;
    FairSemaphore& operator=(const FairSemaphore&) = delete;

    /// Holds one permit for as long as it lives.
    class Permit {
    public:
        explicit Permit(FairSemaphore& owner) : owner_(&owner) {}
        Permit(Permit&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Permit& operator=(Permit&&) = delete;
        ~Permit() {
            if (owner_) owner_->release();
        }

    private:
        FairSemaphore* owner_;
    };

    /// Waits for a permit; callers get theirs in arrival order.
    Permit acquire() {
        std::unique_lock lock(mutex_);
        if (take_free()) return Permit(*this);
        auto turn = queue_.emplace(queue_.end());
        changed_.wait(lock, [&] { return turn->granted; });
        queue_.erase(turn);
        return Permit(*this);
    }

    /// Waits for a permit until `deadline` on `clock`, in arrival order; nothing when the
    /// deadline comes first, and the caller's place goes to the next in line.
    std::optional<Permit> acquire_until(Clock& clock, SteadyTime deadline) {
        std::unique_lock lock(mutex_);
        if (take_free()) return Permit(*this);
        auto turn = queue_.emplace(queue_.end());
        const auto granted = turn->wake.get_token();
        lock.unlock();
        clock.sleep_until(deadline, granted);
        lock.lock();
        const bool held = turn->granted;
        queue_.erase(turn);
        if (held) return Permit(*this);
        return std::nullopt;
    }

private:
    /// One caller in line; `granted` is set, and `wake` stopped, when a permit passes to it.
    struct Waiter {
        bool granted = false;
        std::stop_source wake;
    };

    bool take_free() {
        if (free_ == 0 || waiting() != queue_.end()) return false;
        --free_;
        return true;
    }

    /// The first caller in line that no permit has passed to yet.
    std::list<Waiter>::iterator waiting() {
        auto next = queue_.begin();
        while (next != queue_.end() && next->granted) ++next;
        return next;
    }

    void release() {
        std::stop_source wake(std::nostopstate);
        {
            std::lock_guard lock(mutex_);
            const auto next = waiting();
            if (next == queue_.end()) {
                ++free_;
                return;
            }
            next->granted = true;
            wake = next->wake;
        }
        wake.request_stop();
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t free_;
    /// Callers waiting, in arrival order; a caller removes its own entry when it wakes.
    std::list<Waiter> queue_;
};

} // namespace orvane

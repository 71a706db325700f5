#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace orvane {

/// A counting semaphore that hands its permits out in the order they were asked for, so a
/// steady stream of callers never starves an earlier one.
class FairSemaphore {
public:
    explicit FairSemaphore(std::size_t permits) : permits_(permits) {}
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
        // The n-th caller may go once n - permits callers have released theirs.
        const auto ticket = next_ticket_++;
        changed_.wait(lock, [&] { return ticket < released_ + permits_; });
        return Permit(*this);
    }

private:
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }

    const std::size_t permits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t released_ = 0;
};

} // namespace orvane

/*
 * Ties a value to its mutex in two ways: lock and read hand out an Access that holds the mutex for
 * as long as it lives, while with runs a callable under the mutex and releases it on return.
 */
#pragma once

#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace orvane {

/// A value reachable only while its mutex is held.
///
///     Guarded<std::map<Uuid, Status>> statuses;
///     statuses.lock()->emplace(id, status);
///     auto copy = statuses.with([&](auto& map) { return map.at(id); });
template <class T, class Mutex = std::mutex>
class Guarded {
public:
    template <class Lock, class Value>
    class Access {
    public:
        Access(Mutex& mutex, Value& value) : lock_(mutex), value_(&value) {}
        Value* operator->() const { return value_; }
        Value& operator*() const { return *value_; }
        // Gives out the lock itself, for instance to wait on a condition variable while keeping
        // the access.
        Lock& lock() { return lock_; }

    private:
        // Declared before value_, so the mutex is taken first; destroying the Access releases it.
        Lock lock_;
        Value* value_;
    };

    Guarded() = default;
    template <class... Args>
    explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
    explicit Guarded(T value) : value_(std::move(value)) {}

    auto lock() { return Access<std::unique_lock<Mutex>, T>(mutex_, value_); }
    auto lock() const { return Access<std::unique_lock<Mutex>, const T>(mutex_, value_); }

    /// Shared access, for a `std::shared_mutex`.
    auto read() const { return Access<std::shared_lock<Mutex>, const T>(mutex_, value_); }

    template <class Work>
    decltype(auto) with(Work&& work) {
        std::unique_lock lock(mutex_);
        // A callable that returns a reference into the value hands out something usable after the
        // mutex is released; return a copy instead.
        return std::forward<Work>(work)(value_);
    }
    template <class Work>
    decltype(auto) with(Work&& work) const {
        std::unique_lock lock(mutex_);
        return std::forward<Work>(work)(value_);
    }

private:
    // Mutable so that the const overloads can lock it too.
    mutable Mutex mutex_;
    T value_{};
};

} // namespace orvane

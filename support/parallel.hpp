#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace orvane {

/// Runs `work` on every item with exactly `workers` threads of its own, which take the items in
/// order, one at a time; returns after every thread has ended. A failure does not stop the
/// others: every item is processed. The results come in the order they were finished; when any
/// item failed, the failure that finished first is thrown instead.
template <class Item, class Work>
auto completion_ordered(std::size_t workers, std::vector<Item> items, Work work)
    -> std::vector<std::invoke_result_t<Work&, Item&>> {
    using Result = std::invoke_result_t<Work&, Item&>;
    using Outcome = std::variant<Result, std::exception_ptr>;

    std::mutex queue_mutex;
    std::size_t next = 0;
    std::mutex results_mutex;
    std::vector<Outcome> outcomes;

    const auto take = [&]() -> Item* {
        const std::lock_guard lock(queue_mutex);
        return next < items.size() ? &items[next++] : nullptr;
    };
    const auto worker = [&] {
        while (auto* item = take()) {
            std::optional<Outcome> outcome;
            try {
                outcome.emplace(std::in_place_index<0>, work(*item));
            } catch (...) {
                outcome.emplace(std::in_place_index<1>, std::current_exception());
            }
            const std::lock_guard lock(results_mutex);
            outcomes.push_back(std::move(*outcome));
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(worker);
    }

    std::vector<Result> results;
    results.reserve(outcomes.size());
    for (auto& outcome : outcomes) {
        if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
            std::rethrow_exception(*failure);
        results.push_back(std::move(std::get<Result>(outcome)));
    }
    return results;
}

} // namespace orvane

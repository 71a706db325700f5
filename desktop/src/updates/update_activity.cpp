#include "updates/update_activity.hpp"

#include "support/error.hpp"
#include "support/guarded.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace orvane_desktop::update_activity {

namespace {

constexpr auto restarting_refusal = "The launcher is restarting to update.";

struct State {
    std::vector<std::string> labels; // in the order they were registered
    bool restarting = false;
};

orvane::Guarded<State>& state() {
    static orvane::Guarded<State> registry;
    return registry;
}

/// Advanced, under the registry lock, each time a restart is granted; read without it.
std::atomic<std::uint64_t> scan_generation{0};

} // namespace

Operation::~Operation() {
    if (label_.empty()) return;
    auto registry = state().lock();
    const auto found = std::ranges::find(registry->labels, label_);
    if (found != registry->labels.end()) registry->labels.erase(found);
}

Restart::~Restart() {
    if (held_) state().lock()->restarting = false;
}

bool ScanCheck::still_current() const noexcept {
    return scan_generation.load() == generation_;
}

void ScanCheck::check() const {
    if (!still_current())
        throw orvane::Error("Storage refresh interrupted by the launcher update.");
}

Operation operation(std::string_view label) {
    auto registry = state().lock();
    if (registry->restarting) throw orvane::Error(restarting_refusal);
    registry->labels.emplace_back(label);
    return Operation(std::string(label));
}

Restart restart() {
    auto registry = state().lock();
    if (registry->restarting) throw orvane::Error("The launcher is already restarting to update.");
    if (!registry->labels.empty()) {
        throw orvane::Error("The launcher is " + registry->labels.front() +
                            ". Try again when it finishes.");
    }
    registry->restarting = true;
    scan_generation.fetch_add(1);
    return Restart();
}

ScanCheck storage_scan() {
    auto registry = state().lock();
    if (registry->restarting) throw orvane::Error(restarting_refusal);
    return ScanCheck(scan_generation.load());
}

} // namespace orvane_desktop::update_activity

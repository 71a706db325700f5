/*
 * Keeps resolved install plans in slots and hands them out again while the content they were
 * resolved against is unchanged and recent. A review gets its slot from the cache, locks it, takes
 * a snapshot, answers from a stored plan or calls the resolver, and takes a second snapshot before
 * it stores the answer. The use count of a slot's shared pointer tells the cache which slots are
 * idle.
 */
#include "content/install_plan.hpp"
#include "support/error.hpp"

namespace orvane_core::install_plan {

namespace {

void reset(Reviewed& slot, std::optional<Inventory> snapshot,
           std::optional<std::chrono::steady_clock::time_point> at) {
    slot.content_snapshot = std::move(snapshot);
    slot.reviewed_at = at;
    // The installed index and the plans were derived from the old snapshot, so they go with it.
    slot.installed.reset();
    slot.plans.clear();
}

/// Removes the idle slot reviewed longest ago; one never reviewed counts as oldest.
template <class Slots>
void evict_oldest_idle(Slots& slots) {
    auto oldest = slots.end();
    std::optional<std::chrono::steady_clock::time_point> oldest_at;
    for (auto slot = slots.begin(); slot != slots.end(); ++slot) {
        // A count of one means that only the map holds the slot. The caller has the map locked, so
        // nobody can fetch it meanwhile, and locking it below does not wait for a review.
        if (slot->second.use_count() != 1) continue;
        const auto at = slot->second->lock()->reviewed_at;
        if (oldest == slots.end() || (oldest_at && (!at || *at < *oldest_at))) {
            oldest = slot;
            oldest_at = at;
        }
    }
    if (oldest != slots.end()) slots.erase(oldest);
}

} // namespace

Slot Cache::slot(const orvane::Uuid& id, instance_content::Kind kind, bool curseforge) {
    auto slots = slots_.lock();
    const Key key{id, kind, curseforge};
    // With 32 slots held, a 33rd key evicts one first; if all are in use, none is erased and the
    // map grows past 32.
    if (slots->size() >= max_idle_slots && !slots->contains(key)) evict_oldest_idle(*slots);
    auto& slot = (*slots)[key];
    if (!slot) slot = std::make_shared<orvane::Guarded<Reviewed>>();
    // The returned copy raises the use count before the map is unlocked, which protects the slot
    // from eviction.
    return slot;
}

std::vector<modrinth::Version> review(Cache& cache, const model::Instance& instance,
                                      instance_content::Kind kind, bool curseforge,
                                      const std::filesystem::path& root, const std::string& version,
                                      const Resolve& resolve) {
    const auto slot = cache.slot(instance.id, kind, curseforge);
    auto reviewed = slot->lock();

    auto current = Inventory::read(instance, kind, root, false);
    const auto now = cache.now();
    // The time is set only on a reset, so reuse does not prolong it: a plan serves at 299 s and no
    // longer at 300 s.
    const bool reusable = reviewed->content_snapshot == current && reviewed->reviewed_at &&
                          now - *reviewed->reviewed_at < review_lifetime;
    if (!reusable) reset(*reviewed, std::move(current), now);
    if (const auto plan = reviewed->plans.find(version); plan != reviewed->plans.end())
        return plan->second;

    auto resolved = resolve(*reviewed);

    if (reviewed->content_snapshot != Inventory::read(instance, kind, root, false)) {
        reset(*reviewed, std::nullopt, std::nullopt);
        throw orvane::Error(
            "Instance content changed while checking dependencies. Retry the installation.");
    }
    // The 33rd plan empties the whole table first; the snapshot and installed index stay.
    if (reviewed->plans.size() >= max_plans) reviewed->plans.clear();
    reviewed->plans.emplace(version, resolved);
    return resolved;
}

} // namespace orvane_core::install_plan

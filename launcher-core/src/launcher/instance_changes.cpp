#include "launcher/launcher.hpp"
#include "support/error.hpp"

#include <algorithm>

namespace orvane_core {

using orvane::Error;

Launcher::Admission Launcher::admit_change(const std::optional<orvane::Uuid>& scope) {
    Admission held{.storage = std::shared_lock(storage_lock_),
                   .install_guard = std::unique_lock(install_guard_, std::try_to_lock)};
    if (!held.install_guard) throw Error("Wait for the current installation to finish");
    if (scope) {
        if (installs_queued(*scope)) throw Error(queued_installs_message);
        // Recovery decides by the managed-content list whether an interrupted mod update rolls
        // forward, so nothing may change the instance before it has run.
        ensure_mod_update_settled(*scope);
        if (processes_->running(*scope)) {
            throw Error("Stop this instance before changing its settings or mods");
        }
    }
    return held;
}

std::optional<std::map<instance_content::Kind, std::string>>
Launcher::content_before_change(const orvane::Uuid& id) {
    return store_.with([&](const store::Store& store)
                           -> std::optional<std::map<instance_content::Kind, std::string>> {
        const auto& instances = store.instances();
        const auto found = std::ranges::find(instances, id, &model::Instance::id);
        // The change itself reports a missing instance.
        if (found == instances.end()) return std::nullopt;
        return content_index::scope_stamps(*found);
    });
}

Launcher::ChangeEnd::~ChangeEnd() {
    locks.install_guard.unlock();
    if (scope) launcher.refresh_changed_scopes(*scope, before);
}

bool Launcher::installs_queued(const orvane::Uuid& id) const {
    return install_queues_.with([&](const auto& queues) { return queues.contains(id); });
}

Launcher::Reservation Launcher::reserve_install(const orvane::Uuid& id,
                                                const std::optional<instance_content::Kind>& kind) {
    const std::lock_guard guard(install_guard_);
    // The store's own lookups give "Instance not found" for an unknown instance, and the
    // content folder's "Instance directory ownership changed" for a folder taken over.
    if (kind) {
        store_.with([&](const store::Store& store) { store.content_dir(id, *kind); });
    } else {
        instance(id);
    }
    ensure_mod_update_settled(id);
    auto turn = install_queues_.with([&](auto& queues) {
        auto& queue = queues[id];
        ++queue.reservations;
        return queue.lock;
    });
    return Reservation(*this, id, std::move(turn));
}

Launcher::Reservation::~Reservation() {
    launcher_.install_queues_.with([&](auto& queues) {
        const auto found = queues.find(id_);
        if (found == queues.end()) return;
        if (--found->second.reservations == 0) queues.erase(found);
    });
}

} // namespace orvane_core

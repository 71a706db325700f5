/*
 * Connects the backend and development services with the launcher's accounts and processes. Two
 * methods build sets of callbacks that capture `this`, so these must not be called once the
 * launcher is gone; the others mostly forward to `backend_`. Account callbacks take the
 * catalogue's lock anew on each call.
 */
#include "launcher/launcher.hpp"

namespace orvane_core {

// The peers are called only after construction, when every member they reach exists.
backend::Peers Launcher::social_peers() {
    return {.identity = [this](const orvane::Uuid& account,
                               bool in_game) { return backend_identity(account, in_game); },
            .access_token =
                [this](const std::string& key) {
                    return accounts_.lock()->account_for(network_, key).access_token;
                },
            .playing = [this](const orvane::Uuid& account) { return processes_->playing(account); },
            .playing_accounts = [this] { return processes_->playing_accounts(); },
            .selected = [this]() -> std::optional<orvane::Uuid> {
                // One lock covers both reads, because `selected` is an index into the list that
                // `profile_ids` returns and must not be paired with a changed list.
                const auto accounts = accounts_.lock();
                const auto selected = accounts->selected();
                if (!selected) return std::nullopt;
                const auto ids = accounts->profile_ids();
                // An index past the end, such as 2 with two profiles, or a profile without an id
                // counts as no selection.
                if (*selected >= ids.size() || !ids[*selected]) return std::nullopt;
                return orvane::parse_uuid_any_form(*ids[*selected]);
            }};
}

development::Accounts Launcher::development_accounts() {
    return {.active = [this]() -> std::optional<std::string> {
                // The profile is copied out, since the lock is released at the end of this
                // statement.
                const auto profile = accounts_.lock()->state().profile;
                if (!profile) return std::nullopt;
                return profile->uuid;
            },
            .access_token =
                [this](const std::string& key) {
                    return accounts_.lock()->account_for(network_, key).access_token;
                }};
}

std::int64_t Launcher::social_count() const {
    return backend_.count();
}

std::optional<std::string> Launcher::backend_identity(const orvane::Uuid& account, bool in_game) {
    // The process manager is asked before the account catalogue's mutex is taken.
    const bool playing = in_game && processes_->has_game_for(account);
    return accounts_.lock()->backend_identity(account, playing);
}

void Launcher::revoke_backend_session(const orvane_backend_protocol::Grant& grant) const {
    backend_.revoke(grant);
}

void Launcher::social_shutdown() {
    backend_.shutdown();
}

std::optional<orvane::Error> Launcher::social_heartbeat() {
    return backend_.heartbeat();
}

orvane_backend_protocol::Snapshot Launcher::social_snapshot(const orvane::Uuid& account) {
    return backend_.snapshot(account);
}

void Launcher::social_change(const orvane::Uuid& account,
                             const orvane_backend_protocol::Action& action) {
    backend_.change(account, action);
}

std::optional<development::Session> Launcher::development_session() {
    return development::session(development_, connection_, development_accounts());
}

} // namespace orvane_core

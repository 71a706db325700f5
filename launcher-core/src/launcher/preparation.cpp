/*
 * Turns a stored instance into installed files and, when asked, a running game. Control passes
 * from `prepare` through admission, file verification and installation to `start_game`, with the
 * account and install steps supplied as `LaunchCalls`. The admission holds the storage lock shared
 * and the install guard exclusively until `prepare` returns, so the game is started while both are
 * still held. After the start, a detached thread may keep merging recent plays, holding the
 * launcher only weakly.
 */
#include "backend-protocol/provider_icon.hpp"
#include "install/pipeline.hpp"
#include "launcher/launcher.hpp"
#include "model/memory.hpp"
#include "model/system_memory.hpp"
#include "packs/launch_files.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/time.hpp"
#include "support/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <system_error>
#include <thread>

namespace orvane_core {

using orvane::Error;

namespace {

constexpr std::size_t max_pack_name_characters = 160;
constexpr std::size_t max_icon_url_bytes = 2048;
constexpr auto recent_play_refresh_interval = std::chrono::seconds(1);
constexpr std::string_view quick_play_path_option = "--quickPlayPath";

// Rounds down, so 1.9 ms is reported as 1.
std::int64_t whole_millis(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::floor<std::chrono::milliseconds>(elapsed).count();
}

/// A launch waiting for the storage lock counts as pending, so that storage walks give way.
class PendingLaunch {
public:
    // With `counts` false the pointer stays null and the object does nothing, which lets `prepare`
    // create one for installs without a launch too.
    PendingLaunch(std::atomic<std::uint64_t>& counter, bool counts)
        : counter_(counts ? &counter : nullptr) {
        if (counter_) ++*counter_;
    }
    ~PendingLaunch() { end(); }
    PendingLaunch(const PendingLaunch&) = delete;
    PendingLaunch& operator=(const PendingLaunch&) = delete;

    // May be called more than once: the pointer is cleared after the first decrement, so the
    // destructor does not count down again. If waiting for the lock throws, the destructor does
    // the decrement instead.
    void end() {
        if (counter_) --*counter_;
        counter_ = nullptr;
    }

private:
    std::atomic<std::uint64_t>* counter_;
};

// UTF-8 continuation bytes have the form 10xxxxxx. The cast avoids sign extension where `char` is
// signed.
bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

/// The pack name as the presence shows it: trimmed, without control characters and cut to
/// whole characters.
std::string shown_pack_name(std::string_view name) {
    name = orvane::trim_white_space(name);
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size();) {
        if (const auto skipped = orvane::control_character_length(name.substr(at))) {
            at += skipped;
            continue;
        }
        // Only a byte that begins a character is counted, and the loop stops before copying the
        // first byte of character 161. A two-byte character such as C3 A9 counts once, and its
        // second byte is copied without a count, so the cut does not split it.
        if (!continues_character(name[at]) && ++characters > max_pack_name_characters) break;
        shown += name[at++];
    }
    return shown;
}

/// Merges the game's Quick Play log into the history right after the start, about once a
/// second while that game process runs, and once more after it ends. A newer game of the same
/// instance ends it; so does the launcher going away.
void refresh_recent_plays(const std::weak_ptr<Launcher>& weak, const orvane::Uuid& id,
                          const std::optional<std::uint32_t>& pid, orvane::Clock& clock) {
    for (;;) {
        {
            // The strong reference lives only in this inner block. It is released before the
            // sleep, so this thread does not keep the launcher alive between rounds.
            const auto launcher = weak.lock();
            if (!launcher) return;
            try {
                // Reading comes before the check below: a game that ended during the sleep still
                // gets its log merged in this round, and only then does the thread return.
                launcher->recent_plays();
            } catch (...) {
                // An unreadable history or log is read again on the next round.
            }
            const auto& processes = *launcher->processes();
            // The process id tells this game from a later one of the same instance, which would
            // also count as running.
            if (processes.status(id).pid != pid || !processes.running(id)) return;
        }
        clock.sleep_for(recent_play_refresh_interval, {});
    }
}

void start_recent_play_refresher(std::weak_ptr<Launcher> launcher, const orvane::Uuid& id,
                                 std::optional<std::uint32_t> pid) {
    try {
        // The thread is detached, so nobody joins it; it owns copies of the id and process id and
        // ends by itself through the checks in `refresh_recent_plays`.
        std::thread([launcher = std::move(launcher), id, pid] {
            refresh_recent_plays(launcher, id, pid, orvane::system_clock());
        }).detach();
    } catch (const std::system_error& error) {
        // The game runs already; its plays still reach the history on the next refresh.
        std::cerr << "Could not follow the game's recent plays: " << error.what() << "\n";
    }
}

} // namespace

// Gives nothing for an instance without a pack, or when the name is empty once trimmed and
// stripped. An icon URL that is too long or is not accepted as a provider icon is dropped alone,
// and the name is still shown.
std::optional<process::PlayingPack> playing_pack(const model::Instance& instance) {
    if (!instance.pack) return std::nullopt;
    auto name = shown_pack_name(instance.pack->name);
    if (name.empty()) return std::nullopt;
    std::optional<std::string> icon;
    if (instance.icon_url && instance.icon_url->size() <= max_icon_url_bytes &&
        orvane_backend_protocol::provider_icon_url(*instance.icon_url)) {
        icon = instance.icon_url;
    }
    return process::PlayingPack{.name = std::move(name), .icon_url = std::move(icon)};
}

// Takes the shared pointer rather than `this` because the request carries it on to `start_game`,
// which gives it to the recent play thread.
install::Prepared Launcher::prepare_with_recent(const std::shared_ptr<Launcher>& launcher,
                                                const orvane::Uuid& id, bool launch,
                                                const std::optional<orvane::Uuid>& recent,
                                                const LaunchCalls& calls) {
    return launcher->prepare({.self = launcher, .id = id, .launch = launch, .recent = recent},
                             calls);
}

install::Prepared Launcher::prepare_with_recent(const std::shared_ptr<Launcher>& launcher,
                                                const orvane::Uuid& id, bool launch,
                                                const std::optional<orvane::Uuid>& recent) {
    return prepare_with_recent(launcher, id, launch, recent, launcher->own_calls());
}

// These callbacks capture `this` and must not be used after the launcher is gone. The install step
// shares `java_checks_` with `start_game`, which invalidates an entry there when a start fails.
LaunchCalls Launcher::own_calls() {
    return {
        .account =
            [this](const net::Network& network) {
                return accounts_.with([&](auto& accounts) { return accounts.account(network); });
            },
        .account_for =
            [this](const net::Network& network, const orvane::Uuid& key) {
                return accounts_.with([&](auto& accounts) {
                    return accounts.account_for(network, orvane::to_string(key));
                });
            },
        .install =
            [this](const net::Network& network, const model::Instance& instance,
                   const std::filesystem::path& root, process::Processes& processes,
                   const std::optional<quick_play::RecentPlay>& destination) {
                return install::prepare_profiled(network, instance, root, processes, java_checks_,
                                                 destination);
            },
    };
}

install::Prepared Launcher::prepare(const Request& request, const LaunchCalls& calls) {
    const auto& id = request.id;
    const auto started = std::chrono::steady_clock::now();
    // Counted before the lock is requested, since a storage walk may be holding it and has to
    // learn that a launch waits. The count ends as soon as the lock is obtained.
    PendingLaunch pending(pending_launches_, request.launch);
    std::shared_lock storage(storage_lock_);
    const auto waited = std::chrono::steady_clock::now() - started;
    pending.end();

    // Refusals here, and errors from the two lookups below, leave the instance's status untouched
    // because they happen outside the `try`. A second request during an installation therefore
    // does not mark the first one as failed.
    const auto held = admit_preparation(id, std::move(storage));
    auto instance = this->instance(id);
    const auto destination = this->destination(request);
    if (request.launch) {
        // Reached only after admission, so a refused launch begins no session. The total logged
        // below includes the wait: 40 ms of waiting and 5 ms of checks give 45 and 40.
        processes_->begin_session(id);
        processes_->launcher_log(
            id, fmt::format("Launch preflight took {} ms ({} ms waiting for storage).",
                            whole_millis(std::chrono::steady_clock::now() - started),
                            whole_millis(waited)));
    }
    processes_->update(id, "preparing", "Checking installed files");
    try {
        return prepare_admitted(request, std::move(instance), destination, calls);
    } catch (...) {
        processes_->update(id, "failed", orvane::current_error().text());
        throw;
    }
}

// Takes over the caller's shared storage lock and returns it together with the install guard;
// dropping the result releases both.
Launcher::Admission Launcher::admit_preparation(const orvane::Uuid& id,
                                                std::shared_lock<std::shared_mutex> storage) {
    // Preparations share the storage lock, so the guard is what keeps them apart. It is only
    // tried: a second preparation is refused at once instead of queueing. Taking it before the
    // checks below keep another preparation from starting a game between those checks and this
    // one's work.
    Admission held{.storage = std::move(storage),
                   .install_guard = std::unique_lock(install_guard_, std::try_to_lock)};
    if (!held.install_guard) throw Error("Another installation is in progress");
    ensure_pack_idle(id);
    if (processes_->running(id)) throw Error("Instance is already running");
    if (installs_queued(id)) throw Error(queued_installs_message);
    // The instance itself was checked above for a more precise message; this loop refuses when
    // another listed game runs.
    for (const auto& other : list()) {
        if (processes_->running(other.id)) {
            throw Error("Stop running games before preparing another installation");
        }
    }
    return held;
}

// A request without a recent play has no destination. Otherwise both the play id and the instance
// must match, so a play recorded for another instance is an error rather than a launch without a
// destination.
std::optional<quick_play::RecentPlay> Launcher::destination(const Request& request) const {
    if (!request.recent) return std::nullopt;
    for (auto& play : recent_plays()) {
        if (play.id == *request.recent && play.instance_id == request.id) return play;
    }
    throw Error("This recent destination no longer belongs to the selected instance/version");
}

install::Prepared
Launcher::prepare_admitted(const Request& request, model::Instance instance,
                           const std::optional<quick_play::RecentPlay>& destination,
                           const LaunchCalls& calls) {
    auto network = network_for(instance.id);
    // `instance` is this call's own copy, so the computed memory applies to this preparation
    // without changing the caller's value.
    if (instance.memory_mode == model::MemoryMode::auto_) {
        memory::apply_auto(instance, system_memory::total_mib());
    }
    // Without a launch nothing stored is trusted: every file is checked again.
    const auto verifier = verification::Cache::open(verification_, root_, !request.launch);
    std::optional<auth::Account> account;
    // Asked before the installation, so a failing sign-in ends the launch before files are
    // fetched. An install alone needs no account.
    if (request.launch) account = calls.account(network_);
    network.verification = verifier;

    // The same verifier is passed directly and through `network.verification`, so both routes
    // record into one cache.
    auto plan = install_files(network, instance, *verifier, destination, calls);
    if (!request.launch) {
        processes_->update(instance.id, "ready", "Files verified; ready to launch after sign-in");
        return plan.redacted();
    }
    // The game gets the full plan, while callers only receive the redacted one.
    start_game(request, instance, plan, *account, calls);
    return plan.redacted();
}

// The callbacks hold their own copy of the `processes_` pointer and of the id instead of `this`,
// and they are set on a copy, leaving the shared `network_` without per-instance reporting.
net::Network Launcher::network_for(const orvane::Uuid& id) const {
    auto network = network_;
    network.status = [processes = processes_, id](const std::string& message) {
        processes->update(id, "preparing", message);
    };
    network.progress = [processes = processes_, id](const net::ProgressDetail& detail) {
        processes->progress(id, detail);
    };
    return network;
}

install::Prepared Launcher::install_files(const net::Network& network,
                                          const model::Instance& instance,
                                          verification::Verification& verifier,
                                          const std::optional<quick_play::RecentPlay>& destination,
                                          const LaunchCalls& calls) {
    std::optional<install::Prepared> plan;
    try {
        modpack::verify_launch_files(instance, root_, verifier, network, content_store_,
                                     curseforge_lookup(network));
        processes_->update(instance.id, "preparing", "Resolving game and loader metadata");
        plan = calls.install(network, instance, root_, *processes_, destination);
    } catch (...) {
        // The receipts gathered so far are kept; the install's own error is the one reported.
        try {
            verifier.save();
        } catch (...) {
        }
        throw;
    }
    // Unlike the save after a failure, an error here reaches the caller. The plan is set at this
    // point, because the handler above rethrows.
    verifier.save();
    return std::move(*plan);
}

void Launcher::start_game(const Request& request, const model::Instance& instance,
                          const install::Prepared& plan, const auth::Account& selected,
                          const LaunchCalls& calls) {
    // The account is fetched again because an installation can take long. Asking by the uuid
    // chosen at the beginning keeps the launch on that account even if the selection changed
    // meanwhile.
    const auto account = orvane::with_context("Sign-in expired during installation", [&] {
        return calls.account_for(network_, selected.uuid);
    });
    try {
        processes_->start(instance.id, plan, account, playing_pack(instance));
    } catch (...) {
        // A runtime that cannot start is inspected again by the next preparation.
        java_checks_.invalidate(plan.java.path);
        throw;
    }
    // Without this option the game was not told where to write a Quick Play log, so there is
    // nothing to follow.
    if (std::ranges::find(plan.args, quick_play_path_option) != plan.args.end()) {
        start_recent_play_refresher(request.self, instance.id, processes_->status(instance.id).pid);
    }
}

} // namespace orvane_core

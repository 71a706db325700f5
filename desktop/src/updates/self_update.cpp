#include "updates/self_update.hpp"

#include "auth/microsoft.hpp"
#include "model/settings.hpp"
#include "platform/build_settings.hpp"
#include "support/error.hpp"
#include "support/url.hpp"
#include "updates/update_activity.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

namespace orvane_desktop::updates {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::Error;
using orvane_core::settings::Settings;

namespace {

constexpr auto startup_limit = 10s;
constexpr auto query_limit = 20s;
constexpr auto startup_timed_out = "The startup update check timed out";
constexpr auto progress_interval = 250ms;
constexpr auto package_download_limit = 600s;

constexpr auto not_available =
    "Development access is not available for the selected Minecraft account.";
constexpr auto account_changed = "The selected Minecraft account changed. Check for updates again.";

/// Runs `work`; an error escaping it becomes one whose sentence is its whole chain.
template <class Work>
decltype(auto) wholly(Work&& work) {
    try {
        return work();
    } catch (const Error& error) {
        throw Error(error.text());
    }
}

/// The channel's name as the settings store it: "stable", "preview" or "development".
std::string channel_name(Channel channel) {
    return std::string(orvane::json::to_value(channel).as_string());
}

std::optional<std::string> active_account(orvane_core::Launcher& launcher) {
    const auto profile = launcher.accounts().lock()->state().profile;
    if (!profile) return std::nullopt;
    return profile->uuid;
}

/// A token goes into a header only as visible ASCII.
std::string bearer(const std::string& token) {
    for (const char c : token) {
        if (c <= 0x20 || c >= 0x7f) throw Error("Invalid development credential");
    }
    return "Bearer " + token;
}

void set_header(Release& release, const std::string& name, std::string value) {
    std::erase_if(release.headers, [&](const auto& header) { return header.first == name; });
    release.headers.emplace_back(name, std::move(value));
}

/// A development package must come from the update server's own release path.
bool private_package(const std::string& address) {
    const auto url = orvane::parse_url(address);
    return url && url->scheme == "https" && url->host == orvane::build::service_host() &&
           url->effective_port() == 443 && url->user.empty() && url->password.empty() &&
           url->path.starts_with("/development/releases/") && url->query.empty() &&
           url->fragment.empty() && address.find('?') == std::string::npos &&
           address.find('#') == std::string::npos;
}

fs::path executable_of(const Environment& environment) {
    if (environment.facility->executable.empty()) {
        throw Error("Could not find the running launcher executable");
    }
    return environment.facility->executable;
}

void fail_check(Updates& updates, const Environment& environment, const std::string& text) {
    updates.change(environment.publish, [&](Inner& inner) {
        inner.download.reset();
        inner.view.phase = Phase::error;
        inner.view.error = "Couldn't check or download the launcher update: " + text;
    });
}

/// Publishes `text` as the view's error and throws it.
[[noreturn]] void report(Updates& updates, const Environment& environment,
                         const std::string& text) {
    updates.change(environment.publish, [&](Inner& inner) { inner.view.error = text; });
    throw Error(text);
}

/// Every step that may stop a restart before the package is touched, in order.
Download take_download(Updates& updates, const Environment& environment) {
    require_development_account(updates, environment, true);
    const auto& processes = environment.launcher->processes();
    for (const auto& instance : environment.launcher->list()) {
        if (processes->running(instance.id)) {
            throw Error("Close Minecraft in " + instance.name + " before restarting to update.");
        }
    }
    auto inner = updates.lock();
    if (!inner->download) throw Error("No downloaded update is ready.");
    auto taken = std::move(*inner->download);
    inner->download.reset();
    return taken;
}

/// The development session that goes with every development-channel request. At start-up the
/// selected account's saved session is restored first.
orvane_core::development::Session development_session_for(orvane_core::Launcher& launcher,
                                                          bool startup) {
    if (startup) {
        wholly([&] {
            launcher.accounts().lock()->restore(orvane_core::auth::Microsoft(launcher.network()));
        });
    }
    auto session = wholly([&] { return launcher.development_session(); });
    if (!session) throw Error(not_available);
    return std::move(*session);
}

/// The time a query may still take: without a deadline its own limit, with one what is left of
/// it, and "The startup update check timed out" once that is spent.
class Budget {
public:
    explicit Budget(bool startup)
        : deadline_(startup ? std::optional(std::chrono::steady_clock::now() + startup_limit)
                            : std::nullopt) {}

    std::chrono::milliseconds left() const {
        if (!deadline_) return query_limit;
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(
            *deadline_ - std::chrono::steady_clock::now());
        if (rest <= std::chrono::milliseconds(0)) throw Error(startup_timed_out);
        return std::min<std::chrono::milliseconds>(rest, query_limit);
    }
    bool spent() const { return deadline_ && std::chrono::steady_clock::now() >= *deadline_; }

    /// Runs `work` within the budget. With a deadline it runs on a thread of its own that owns
    /// what it needs; when the deadline passes first, the wait ends and the work's result,
    /// whenever it comes, is dropped.
    template <class Work>
    auto run(Work work) const -> decltype(work()) {
        if (!deadline_) return work();
        using Result = decltype(work());
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        auto result = task->get_future();
        std::thread([task] { (*task)(); }).detach();
        if (result.wait_until(*deadline_) != std::future_status::ready)
            throw Error(startup_timed_out);
        return result.get();
    }

private:
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

/// The query of `channel`'s endpoint on the update server, with the development bearer token
/// when there is a session.
updater::Query channel_query(Channel channel,
                             const std::optional<orvane_core::development::Session>& session,
                             std::chrono::milliseconds limit) {
    updater::Query query{.endpoint = "https://" + std::string(orvane::build::service_host()) +
                                     "/channels/" + channel_name(channel) + "/latest.json",
                         .headers = {},
                         .limit = limit};
    if (session) query.headers.emplace_back("Authorization", bearer(session->token));
    return query;
}

} // namespace

Latest latest(Updates& updates, const Environment& environment, bool startup) {
    const Budget budget(startup);
    const auto settings =
        orvane::with_top_sentence([&] { return Settings::load(environment.launcher->root()); });
    const bool development = settings.update_channel == Channel::development;
    std::optional<orvane_core::development::Session> session;
    if (development) {
        session = budget.run([launcher = environment.launcher, startup] {
            return development_session_for(*launcher, startup);
        });
    }
    updates.lock()->account =
        session ? std::optional(session->account) : std::optional<std::string>();

    const auto query = channel_query(settings.update_channel, session, budget.left());
    const orvane::http::Client client(updater::client_options(environment.facility->connection));
    std::optional<Release> found;
    try {
        found = updater::latest(client, query, updates.status().current_version);
    } catch (const Error& error) {
        throw Error(budget.spent() ? startup_timed_out : error.text());
    }
    require_development_account(updates, environment, false);
    if (found && development && !private_package(found->url)) {
        throw Error("Invalid private update URL");
    }
    if (found) found->download_limit = package_download_limit;
    return {std::move(found), settings.automatic_update_downloads};
}

void require_development_account(Updates& updates, const Environment& environment, bool confirm) {
    const auto account = updates.lock()->account;
    if (!account) return;
    if (active_account(*environment.launcher) != account) throw Error(account_changed);
    if (!confirm) return;
    const auto session =
        orvane::with_top_sentence([&] { return environment.launcher->development_session(); });
    if (!session || session->account != *account) {
        throw Error("Development access is no longer available.");
    }
}

update_cache::Release cached_release(Updates& updates, const Environment& environment,
                                     const Release& release) {
    const auto executable = executable_of(environment);
    const auto inner = updates.lock();
    return {.version = release.version,
            .signature = release.signature,
            .url = release.url,
            .target = release.target,
            .channel = channel_name(inner->view.channel),
            .account = inner->account,
            .executable = executable.string()};
}

namespace {

/// Gives a development download the bearer token of a session taken now, for the account that
/// the release was fetched for.
void authorise_development_download(const Environment& environment, const std::string& account,
                                    Release& release) {
    const auto session = wholly([&] { return environment.launcher->development_session(); });
    if (!session || session->account != account) {
        throw Error("Development access is no longer available for this account");
    }
    set_header(release, "Authorization", bearer(session->token));
}

/// Keeps the package for the next start; the message of the failure when it could not.
std::optional<std::string> save_for_next_start(const Environment& environment,
                                               const update_cache::Release& identity,
                                               std::string_view package) {
    try {
        update_cache::Cache(environment.launcher->root()).save(identity, package);
        return std::nullopt;
    } catch (const Error& error) {
        return error.message();
    }
}

} // namespace

void download(Updates& updates, const Environment& environment, Release release) {
    const auto account = updates.lock()->account;
    if (account) authorise_development_download(environment, *account, release);
    // A development package comes from the update server's release path, redirects included.
    const auto private_only = [](const orvane::Url& address, bool) {
        if (!private_package(address.text())) throw Error("Invalid private update URL");
    };
    auto last_report = std::chrono::steady_clock::now();
    const auto report_progress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_report < progress_interval) return;
        last_report = now;
        updates.change(environment.publish, [&](Inner& inner) {
            inner.view.downloaded = received;
            inner.view.total = total;
        });
    };
    const orvane::http::Client client(updater::client_options(environment.facility->connection));
    auto bytes = updater::download(client, release, *environment.facility->config, report_progress,
                                   account ? orvane::http::AddressCheck(private_only) : nullptr);
    require_development_account(updates, environment, false);
    const auto save_failure =
        save_for_next_start(environment, cached_release(updates, environment, release), bytes);
    require_development_account(updates, environment, false);
    updates.change(environment.publish, [&](Inner& inner) {
        inner.view.phase = Phase::ready;
        inner.view.downloaded = bytes.size();
        inner.view.total = bytes.size();
        if (save_failure) {
            inner.view.error = "Couldn't save the update for next startup: " + *save_failure +
                               ". You can still restart to update now.";
        } else {
            inner.view.error.reset();
        }
        inner.download = Download{std::move(release), std::move(bytes), !save_failure};
    });
}

std::optional<update_cache::Cached>
restore_download(Updates& updates, const Environment& environment, const Release& release) {
    const auto identity = cached_release(updates, environment, release);
    const update_cache::Cache cache(environment.launcher->root());
    const auto& config = environment.facility->config;
    if (!config) throw Error("Updater is not configured");
    try {
        return cache.load(identity, config->pubkey, config->require_signed_version);
    } catch (const Error& error) {
        std::fprintf(stderr, "Discarding invalid saved launcher update: %s\n",
                     error.message().c_str());
        try {
            cache.clear();
        } catch (const Error&) {
            // Discarding is best effort: the next save clears the folder again.
        }
        return std::nullopt;
    }
}

namespace {

/// Holds a package that an earlier run downloaded and saved as the ready update; at start-up it
/// is installed at once when no start has tried it yet.
void put_back(Updates& updates, const Environment& environment, const Release& release,
              update_cache::Cached saved, bool startup) {
    require_development_account(updates, environment, false);
    updates.change(environment.publish, [&](Inner& inner) {
        inner.view.phase = Phase::ready;
        inner.view.version = release.version;
        inner.view.notes = release.notes;
        inner.view.downloaded = saved.bytes.size();
        inner.view.total = saved.bytes.size();
        inner.download = Download{release, std::move(saved.bytes), true};
    });
    if (!startup || !saved.unattempted) return;
    try {
        install(updates, environment);
    } catch (const Error&) {
        // Shown in the view; the windows open with the ready update and its error.
    }
}

/// A newer release with nothing saved for it: downloaded at once when the settings ask for
/// that, otherwise offered for a later download.
void take_new(Updates& updates, const Environment& environment, const Release& release,
              bool automatic) {
    if (automatic) {
        updates.change(environment.publish, [&](Inner& inner) {
            inner.view.phase = Phase::downloading;
            inner.view.version = release.version;
            inner.view.notes = release.notes;
        });
        download(updates, environment, release);
        return;
    }
    updates.change(environment.publish, [&](Inner& inner) {
        inner.view.phase = Phase::available;
        inner.view.version = release.version;
        inner.view.notes = release.notes;
        inner.found = release;
    });
}

} // namespace

void check(Updates& updates, const Environment& environment, bool force, bool startup) {
    if (!updates.begin_check(force, std::chrono::steady_clock::now())) return;
    updates.change(environment.publish, [](Inner&) {});
    try {
        auto found = latest(updates, environment, startup);
        if (!found.release) {
            clear_cache(environment.launcher->root());
            updates.change(environment.publish,
                           [](Inner& inner) { inner.view.phase = Phase::current; });
        } else if (auto saved = restore_download(updates, environment, *found.release)) {
            put_back(updates, environment, *found.release, std::move(*saved), startup);
        } else if (startup) {
            // The start-up check never downloads; the next check runs however early it comes.
            updates.change(environment.publish, [](Inner& inner) {
                inner.view.phase = Phase::current;
                inner.last_check.reset();
            });
        } else {
            take_new(updates, environment, *found.release, found.automatic);
        }
    } catch (...) {
        // Whatever failed, the check ends: a phase left "checking" or "downloading" would
        // refuse every later check and every change of the update preferences.
        fail_check(updates, environment, orvane::current_error().text());
    }
}

void download_launcher_update(Updates& updates, const Environment& environment) {
    require_development_account(updates, environment, true);
    Release release;
    {
        auto inner = updates.lock();
        if (inner->view.phase != Phase::available) {
            throw Error("No update is available to download");
        }
        if (!inner->found) throw Error("Check for updates again");
        release = std::move(*inner->found);
        inner->found.reset();
        inner->view.phase = Phase::downloading;
    }
    updates.change(environment.publish, [](Inner&) {});
    try {
        download(updates, environment, std::move(release));
    } catch (...) {
        const auto text = orvane::current_error().text();
        updates.change(environment.publish, [&](Inner& inner) {
            inner.view.phase = Phase::error;
            inner.view.error = text;
        });
        throw Error(text);
    }
}

void install(Updates& updates, const Environment& environment) {
    std::optional<update_activity::Restart> restart;
    try {
        restart.emplace(update_activity::restart());
    } catch (const Error& refusal) {
        report(updates, environment, refusal.message());
    }
    Download taken;
    try {
        taken = take_download(updates, environment);
    } catch (const Error& error) {
        restart.reset();
        report(updates, environment, error.text());
    }
    updates.change(environment.publish, [](Inner& inner) {
        inner.view.phase = Phase::installing;
        inner.view.error.reset();
    });
    try {
        if (taken.saved) update_cache::Cache(environment.launcher->root()).mark_attempted();
        updater::install(executable_of(environment), taken.bytes);
    } catch (...) {
        // Whatever failed, the update is ready again: a phase left "installing" would refuse
        // every later restart.
        const auto error = orvane::current_error();
        updates.change(environment.publish, [&](Inner& inner) {
            inner.view.phase = Phase::ready;
            inner.download = std::move(taken);
        });
        restart.reset();
        report(updates, environment, "Couldn't install the launcher update: " + error.message());
    }
    clear_cache(environment.launcher->root());
    environment.facility->restart(std::move(*restart));
}

bool development_access(Updates& updates, const Environment& environment) {
    const bool granted =
        wholly([&] { return environment.launcher->development_session(); }).has_value();
    if (granted) return true;
    updates.change(environment.publish, [](Inner& inner) {
        auto& view = inner.view;
        if (view.channel != Channel::development ||
            (view.phase != Phase::available && view.phase != Phase::ready)) {
            return;
        }
        inner.found.reset();
        inner.download.reset();
        view.phase = Phase::error;
        view.version.reset();
        view.notes.reset();
        view.error = not_available;
    });
    return false;
}

} // namespace orvane_desktop::updates

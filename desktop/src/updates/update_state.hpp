#pragma once

#include "model/settings.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_desktop::shell {
class Shell;
}

// The one shared record of the launcher's self-update, and the view of it that the page gets.
namespace orvane_desktop::updates {

using orvane_core::settings::Channel;

enum class Phase { disabled, current, available, checking, downloading, ready, installing, error };
BOOST_DESCRIBE_ENUM(Phase, disabled, current, available, checking, downloading, ready, installing,
                    error)

/// What the page is told, pushed as "launcher-update" after every change. Every key is
/// always present, an absent value as null.
struct View {
    /// Raised by one with every change, so that the page keeps the latest of two views.
    std::uint64_t revision = 0;
    std::string current_version;
    Channel channel = Channel::preview;
    Phase phase = Phase::current;
    std::optional<std::string> version;
    std::optional<std::string> notes;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;
    std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(View, (),
                      (revision, current_version, channel, phase, version, notes, downloaded, total,
                       error))

/// One update that a release channel offers, with what its download request carries.
struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> date;
    std::string url;
    std::string signature;
    std::string target;
    /// The request headers of the query; the development channel's carry its bearer token.
    std::vector<std::pair<std::string, std::string>> headers;
    /// The limit on the whole package download.
    std::chrono::seconds download_limit{600};
};

/// A verified package held in memory, ready for restart-to-update.
struct Download {
    Release update;
    std::string bytes;
    /// The same package is also in the saved-update cache.
    bool saved = false;
};

struct Inner {
    View view;
    std::optional<Download> download;
    /// Found by the last check and not downloaded.
    std::optional<Release> found;
    /// The account a development-channel release was fetched for.
    std::optional<std::string> account;
    std::optional<std::chrono::steady_clock::time_point> last_check;
};

/// Sends a view to every launcher page as "launcher-update".
using Publish = std::function<void(const View&)>;

/// The publisher of the running program: emits each view through `shell` to every window.
Publish emit_to_windows(shell::Shell& shell);

/// The update state, registered as application state from setup to exit.
class Updates {
public:
    /// Phase "current" when this build has a self-updater, "disabled" otherwise.
    Updates(std::string current_version, bool updater);

    /// Sets the channel from the loaded settings; no revision, no event (no window exists yet).
    void set_initial_channel(Channel channel);

    /// Applies `change` under the lock, raises the revision, then publishes the view outside
    /// the lock. An empty change republishes the view under a new revision; a change that
    /// throws raises nothing and publishes nothing.
    void change(const Publish& publish, const std::function<void(Inner&)>& change);

    /// Starts a check when the phase admits one and, unless `force`, enough time has passed
    /// since the last one began: 1800 s on the stable and preview channels, 60 s on the
    /// development channel and after a failure. Resets the state for it and raises the revision,
    /// publishing nothing.
    bool begin_check(bool force, std::chrono::steady_clock::time_point now);

    /// A copy of the view, taken under the lock.
    View status() const;

    /// The lock itself, for the few steps that read or take part of the state without
    /// publishing. Never take the operation registry's lock while holding it.
    auto lock() { return inner_.lock(); }

private:
    orvane::Guarded<Inner> inner_;
};

} // namespace orvane_desktop::updates

namespace orvane::json {
template <>
struct Rules<orvane_desktop::updates::View> : CamelCaseRecord {};
} // namespace orvane::json

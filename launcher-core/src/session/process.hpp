#pragma once

#include "auth/account.hpp"
#include "model/launch_plan.hpp"
#include "net/progress.hpp"
#include "session/live_logs.hpp"
#include "session/log_message.hpp"
#include "support/subprocess.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane_core::process {

/// `base` without the variables that would inject options or a class path into every Java
/// runtime started with it.
std::map<std::string, std::string> java_environment(std::map<std::string, std::string> base);

/// A game process status, as the interface receives it.
struct Status {
    std::uint64_t revision = 0;
    std::uint64_t log_session = 0;
    std::uint64_t playtime_seconds = 0;
    bool has_played = false;
    std::string phase = "idle";
    std::string message;
    std::optional<std::uint32_t> pid;
    std::optional<int> exit_code;
    std::vector<LogMessage> logs; // the last `status_log_size` messages
    std::optional<net::ProgressDetail> progress;
};
BOOST_DESCRIBE_STRUCT(Status, (),
                      (revision, log_session, playtime_seconds, has_played, phase, message, pid,
                       exit_code, logs, progress))

inline constexpr std::size_t status_log_size = 500;

/// The modpack a running game plays, as the social presence shows it.
struct PlayingPack {
    std::string name;
    std::optional<std::string> icon_url;
};

struct Playing {
    std::optional<PlayingPack> pack;
    orvane::SteadyTime started;
};

using StatusListener = std::function<void(const orvane::Uuid&, const Status&)>;

/// The process manager: the running games and loader installers, one per instance, their
/// statuses and live logs, and the play-time records.
class Processes : public std::enable_shared_from_this<Processes> {
public:
    struct Options {
        orvane::Clock* clock = &orvane::system_clock();
        /// Where live logs keep their unlinked files; empty is the system's temporary folder.
        std::filesystem::path journal_folder;
    };

    /// Fails when "playtime.json" in `data_directory` cannot be read.
    static std::shared_ptr<Processes> open(const std::filesystem::path& data_directory,
                                           Options options);
    static std::shared_ptr<Processes> open(const std::filesystem::path& data_directory) {
        return open(data_directory, Options{});
    }
    /// Stops every game and installer.
    ~Processes();
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    bool running(const orvane::Uuid& instance) const;
    bool has_running_game() const;
    Status status(const orvane::Uuid& instance) const;
    /// When each instance was last started, in Unix milliseconds. Never waits for a game to
    /// start or for a file to be written.
    std::map<orvane::Uuid, std::int64_t> last_played() const;

    void update(const orvane::Uuid& instance, std::string phase, std::string message);
    void progress(const orvane::Uuid& instance, net::ProgressDetail detail);
    void launcher_log(const orvane::Uuid& instance, std::string_view text);
    void begin_session(const orvane::Uuid& instance);
    live_logs::Page live_log_page(const orvane::Uuid& instance, std::uint64_t session,
                                  std::uint64_t offset) const;

    /// Starts the plan's Java with the account placeholders filled in.
    void start(const orvane::Uuid& instance, install::Prepared plan, const auth::Account& account,
               std::optional<PlayingPack> pack);
    /// Stops a game on the launcher's request.
    void stop(const orvane::Uuid& instance);
    /// Stops everything and refuses new processes: the launcher is closing.
    void stop_all() noexcept;

    /// Runs a loader installer to its end, killing it after `limit`.
    void run_installer(const orvane::Uuid& instance, orvane::Command command,
                       std::chrono::milliseconds limit);

    void set_status_listener(StatusListener listener);
    void clear_status_listener();

    std::optional<Playing> playing(const orvane::Uuid& account) const;
    std::set<orvane::Uuid> playing_accounts() const;
    bool has_game_for(const orvane::Uuid& account) const;

    struct Child;
    struct State;

private:
    Processes(std::unique_ptr<State> state, Options options);
    void notify(const orvane::Uuid& instance, const Status& status) const;
    void append_log(const orvane::Uuid& instance, LogMessage message);
    /// Spawns and registers the game and starts its readers and monitor; returns the finished
    /// games whose monitors the caller joins once the lock is released.
    std::vector<std::shared_ptr<Child>> spawn_game(const std::shared_ptr<Child>& child,
                                                   const orvane::Command& command);
    /// Sets the running status of a just-registered game. Call under the state's mutex.
    void mark_running(const Child& child);
    void watch(std::shared_ptr<Child> child);
    void finish(const std::shared_ptr<Child>& child, const orvane::ExitStatus& exit);
    void count_play(Child& child);
    void read_output(std::shared_ptr<Child> child, orvane::UniqueFd& pipe);

    std::unique_ptr<State> state_;
    Options options_;
    mutable std::mutex listener_mutex_;
    StatusListener listener_;
};

/// Fills the account placeholders of `argument` in one pass; fails with "Unresolved launch
/// argument" for any other "${".
std::string fill_placeholders(std::string_view argument, const auth::Account& account);

} // namespace orvane_core::process

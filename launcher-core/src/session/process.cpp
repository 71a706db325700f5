#include "session/process.hpp"

#include "session/crash_assistant.hpp"
#include "session/game_output.hpp"
#include "session/playtime.hpp"
#include "support/error.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <thread>

namespace orvane_core::process {

using orvane::Error;
using orvane::Uuid;
using namespace std::chrono_literals;

namespace {

/// Drops all but the last `status_log_size` log messages of a status.
void keep_last_logs(Status& status) {
    if (status.logs.size() <= status_log_size) return;
    status.logs.erase(status.logs.begin(),
                      status.logs.end() - static_cast<std::ptrdiff_t>(status_log_size));
}

/// How often an exit monitor looks at its process.
constexpr auto poll_interval = 200ms;
/// How often the play time is written while a game runs.
constexpr auto save_interval = 60s;
/// How long the pipes are read after the game exits; a child of the game may keep them open.
constexpr auto drain_limit = 2s;
/// A line longer than this is passed on in pieces.
constexpr std::size_t max_line_bytes = 1024 * 1024;

constexpr std::array placeholders{"auth_access_token", "auth_uuid", "auth_player_name",
                                  "auth_session",      "clientid",  "auth_xuid"};

std::string placeholder_value(std::string_view name, const auth::Account& account) {
    if (name == "auth_access_token") return account.access_token;
    if (name == "auth_session") return account.session();
    if (name == "auth_uuid") return account.simple_uuid();
    if (name == "auth_player_name") return account.name;
    if (name == "clientid") return account.client_id;
    return account.xuid_or_zero();
}

std::string describe(const orvane::ExitStatus& exit) {
    if (exit.code) return fmt::format("exit code {}", *exit.code);
    if (exit.signal) return fmt::format("signal {}", *exit.signal);
    return "unknown status";
}

std::int64_t wall_millis(const orvane::Clock& clock) {
    return std::max<std::int64_t>(orvane::unix_millis(clock.wall()), 0);
}

} // namespace

std::string fill_placeholders(std::string_view argument, const auth::Account& account) {
    std::string filled;
    for (std::size_t at = 0; at < argument.size();) {
        const auto open = argument.find("${", at);
        if (open == std::string_view::npos) {
            filled.append(argument.substr(at));
            break;
        }
        filled.append(argument.substr(at, open - at));
        const auto close = argument.find('}', open);
        const auto name = close == std::string_view::npos
                              ? std::string_view{}
                              : argument.substr(open + 2, close - open - 2);
        if (std::ranges::find(placeholders, name) == placeholders.end()) {
            throw Error("Unresolved launch argument");
        }
        filled += placeholder_value(name, account);
        at = close + 1;
    }
    return filled;
}

struct Processes::Child {
    Uuid instance;
    bool installer = false;
    Uuid account{};
    std::optional<PlayingPack> pack;
    orvane::SteadyTime started;
    std::filesystem::path directory;
    std::string token;

    std::mutex process_mutex; // guards `process`: the monitor reaps while `stop` kills
    std::optional<orvane::Subprocess> process;
    std::uint32_t pid = 0;

    std::atomic<bool> stop_requested{false};
    std::atomic<bool> exited{false};
    std::atomic<bool> draining{false};
    std::atomic<std::int64_t> drain_deadline{0}; // steady nanoseconds, set once exited

    // Under the state's mutex.
    orvane::SteadyTime counted_until;
    bool finished = false;

    std::jthread output_reader;
    std::jthread error_reader;
    std::thread monitor;
};

struct Processes::State {
    struct JournalSlot {
        std::optional<live_logs::Journal> journal;
        std::optional<std::string> error;
    };

    std::mutex mutex;
    std::condition_variable finished;
    bool closing = false;
    std::map<Uuid, std::shared_ptr<Child>> children;
    std::vector<std::shared_ptr<Child>> monitored; // games whose monitor thread is to be joined
    std::map<Uuid, Status> statuses;
    std::map<Uuid, JournalSlot> journals;
    playtime::Tracker tracker;
    orvane::SteadyTime last_save;

    Status& status_of(const Uuid& instance) {
        auto [entry, added] = statuses.try_emplace(instance);
        if (added) fill_play(instance, entry->second);
        return entry->second;
    }
    void fill_play(const Uuid& instance, Status& status) const {
        const auto* entry = tracker.find(instance);
        status.has_played = entry != nullptr;
        status.playtime_seconds = entry ? entry->seconds : 0;
    }
};

std::shared_ptr<Processes> Processes::open(const std::filesystem::path& data_directory,
                                           Options options) {
    auto state = std::make_unique<State>();
    state->tracker = playtime::Tracker::open(data_directory);
    state->last_save = options.clock->now();
    return std::shared_ptr<Processes>(new Processes(std::move(state), options));
}

Processes::Processes(std::unique_ptr<State> state, Options options)
    : state_(std::move(state)), options_(std::move(options)) {}

Processes::~Processes() {
    stop_all();
    std::vector<std::shared_ptr<Child>> monitored;
    {
        std::lock_guard lock(state_->mutex);
        monitored.swap(state_->monitored);
    }
    for (auto& child : monitored) {
        if (child->monitor.joinable()) child->monitor.join();
    }
}

bool Processes::running(const Uuid& instance) const {
    std::lock_guard lock(state_->mutex);
    return state_->children.contains(instance);
}

bool Processes::has_running_game() const {
    std::lock_guard lock(state_->mutex);
    return std::ranges::any_of(state_->children,
                               [](const auto& entry) { return !entry.second->installer; });
}

Status Processes::status(const Uuid& instance) const {
    std::lock_guard lock(state_->mutex);
    if (const auto found = state_->statuses.find(instance); found != state_->statuses.end()) {
        auto copy = found->second;
        keep_last_logs(copy);
        return copy;
    }
    Status fresh;
    state_->fill_play(instance, fresh);
    return fresh;
}

std::map<Uuid, std::int64_t> Processes::last_played() const {
    std::lock_guard lock(state_->mutex);
    return state_->tracker.last_played();
}

void Processes::notify(const Uuid& instance, const Status& status) const {
    std::lock_guard lock(listener_mutex_);
    if (listener_) listener_(instance, status);
}

void Processes::set_status_listener(StatusListener listener) {
    std::lock_guard lock(listener_mutex_);
    listener_ = std::move(listener);
}

void Processes::clear_status_listener() {
    std::lock_guard lock(listener_mutex_);
    listener_ = nullptr;
}

void Processes::update(const Uuid& instance, std::string phase, std::string message) {
    LogMessage line{"launcher", clean_message(message, {}), wall_millis(*options_.clock)};
    Status copy;
    {
        std::lock_guard lock(state_->mutex);
        auto& status = state_->status_of(instance);
        status.phase = std::move(phase);
        status.message = std::move(message);
        ++status.revision;
    }
    append_log(instance, std::move(line));
    notify(instance, status(instance));
}

void Processes::progress(const Uuid& instance, net::ProgressDetail detail) {
    std::lock_guard lock(state_->mutex);
    auto& status = state_->status_of(instance);
    status.progress = std::move(detail);
    ++status.revision;
}

void Processes::launcher_log(const Uuid& instance, std::string_view text) {
    append_log(instance, {"launcher", clean_message(text, {}), wall_millis(*options_.clock)});
}

void Processes::append_log(const Uuid& instance, LogMessage message) {
    std::lock_guard lock(state_->mutex);
    auto& slot = state_->journals[instance];
    if (slot.journal) {
        try {
            slot.journal->append(message);
        } catch (const Error& error) {
            // The game's output keeps flowing into the status; the live log reports the failure.
            slot.error = error.text();
            slot.journal.reset();
        }
    }
    auto& status = state_->status_of(instance);
    status.logs.push_back(std::move(message));
    // Kept up to twice the size and cut in one step, so that a busy game costs no shifting per
    // line; copies handed out hold only the last `status_log_size`.
    if (status.logs.size() >= 2 * status_log_size) keep_last_logs(status);
    ++status.revision;
}

void Processes::begin_session(const Uuid& instance) {
    std::lock_guard lock(state_->mutex);
    auto& slot = state_->journals[instance];
    slot = {};
    try {
        slot.journal = live_logs::Journal::create(options_.journal_folder);
    } catch (const Error& error) {
        slot.error = error.text();
    }
    auto& status = state_->status_of(instance);
    status.logs.clear();
    ++status.log_session;
    ++status.revision;
}

live_logs::Page Processes::live_log_page(const Uuid& instance, std::uint64_t session,
                                         std::uint64_t offset) const {
    std::lock_guard lock(state_->mutex);
    live_logs::Page page;
    if (const auto found = state_->statuses.find(instance); found != state_->statuses.end()) {
        page.session = found->second.log_session;
    }
    const auto slot = state_->journals.find(instance);
    if (slot == state_->journals.end()) return page;
    if (slot->second.error) throw Error(*slot->second.error);
    if (!slot->second.journal) return page;
    const auto& journal = *slot->second.journal;
    page.total = journal.total();
    const auto start = std::min(session == page.session ? offset : 0, page.total);
    page.next = std::min(start + live_logs::page_size, page.total);
    page.messages = journal.read(start, page.next);
    return page;
}

void Processes::start(const Uuid& instance, install::Prepared plan, const auth::Account& account,
                      std::optional<PlayingPack> pack) {
    orvane::Command command{.program = plan.java.path,
                            .directory = plan.directory,
                            .environment = java_environment(orvane::current_environment()),
                            .output = orvane::Stream::pipe(),
                            .errors = orvane::Stream::pipe(),
                            .new_process_group = true};
    auto child = std::make_shared<Child>();
    child->instance = instance;
    child->account = account.uuid;
    child->pack = std::move(pack);
    child->directory = plan.directory;
    child->token = account.access_token;
    bool needs_session = false;
    std::vector<std::shared_ptr<Child>> ended;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing) throw Error("Launcher is closing");
        if (state_->children.contains(instance)) throw Error("Instance is already running");
        needs_session = !state_->journals.contains(instance);
    }
    for (const auto& argument : plan.args) {
        command.arguments.push_back(fill_placeholders(argument, account));
    }
    if (needs_session) begin_session(instance);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing) throw Error("Launcher is closing");
        if (state_->children.contains(instance)) throw Error("Instance is already running");
        try {
            child->process = orvane::Subprocess::spawn(command);
        } catch (...) {
            orvane::rethrow_with_context("Java game process could not start");
        }
        child->pid = static_cast<std::uint32_t>(child->process->pid());
        child->started = options_.clock->now();
        child->counted_until = child->started;
        state_->children[instance] = child;
        // Monitors of ended games are joined below, outside the lock they may still take.
        std::erase_if(state_->monitored, [&](auto& old) {
            if (!old->finished) return false;
            ended.push_back(std::move(old));
            return true;
        });
        state_->monitored.push_back(child);
        state_->tracker.started(instance, options_.clock->wall());
        auto& status = state_->status_of(instance);
        status.phase = "running";
        status.message.clear();
        status.pid = child->pid;
        status.exit_code.reset();
        status.progress.reset();
        state_->fill_play(instance, status);
        ++status.revision;
        child->output_reader =
            std::jthread([this, child] { read_output(child, child->process->output()); });
        child->error_reader =
            std::jthread([this, child] { read_output(child, child->process->errors()); });
        child->monitor = std::thread([this, child] { watch(child); });
    }
    for (auto& old : ended) {
        if (old->monitor.joinable()) old->monitor.join();
    }
    notify(instance, status(instance));
}

void Processes::read_output(std::shared_ptr<Child> child, orvane::UniqueFd& pipe) {
    OutputFolder folder;
    std::string pending;
    auto deliver = [&](std::optional<std::string> text) {
        if (!text) return;
        append_log(child->instance,
                   {"game", clean_message(*text, child->token), wall_millis(*options_.clock)});
    };
    auto take_lines = [&] {
        std::size_t start = 0;
        for (auto end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n', start)) {
            auto line = std::string_view(pending).substr(start, end - start);
            if (line.ends_with('\r')) line.remove_suffix(1);
            deliver(folder.line(line));
            start = end + 1;
        }
        pending.erase(0, start);
        if (pending.size() > max_line_bytes) {
            deliver(folder.line(pending));
            pending.clear();
        }
    };
    std::array<char, 65536> buffer{};
    for (;;) {
        int timeout = -1;
        if (child->draining) {
            const auto left = std::chrono::steady_clock::time_point(
                                  std::chrono::nanoseconds(child->drain_deadline.load())) -
                              std::chrono::steady_clock::now();
            if (left <= 0ns) break;
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        } else {
            timeout = static_cast<int>(poll_interval.count());
        }
        pollfd entry{pipe.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const auto count = ::read(pipe.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        pending.append(buffer.data(), static_cast<std::size_t>(count));
        take_lines();
    }
    if (!pending.empty()) deliver(folder.line(pending));
    deliver(folder.finish());
}

void Processes::count_play(Child& child) {
    // Under the state's mutex: the monitor and a shutdown may both count, each moment once.
    if (child.finished) return;
    const auto now = options_.clock->now();
    if (now > child.counted_until) {
        state_->tracker.add(child.instance, now - child.counted_until);
        child.counted_until = now;
    }
    if (now - state_->last_save >= save_interval) {
        state_->last_save = now;
        try {
            state_->tracker.save();
        } catch (const Error& error) {
            std::cerr << "Could not save play time: " << error.text() << "\n";
        }
    }
}

void Processes::watch(std::shared_ptr<Child> child) {
    try {
        for (;;) {
            // Wait outside the lock, so that a stop can signal the game meanwhile; only this
            // thread reaps it.
            child->process->await_end(poll_interval);
            std::optional<orvane::ExitStatus> exit;
            {
                std::lock_guard lock(child->process_mutex);
                exit = child->process->try_wait();
            }
            {
                std::lock_guard lock(state_->mutex);
                count_play(*child);
            }
            if (exit) {
                finish(child, *exit);
                return;
            }
        }
    } catch (...) {
        std::cerr << "Could not watch the game: " << orvane::current_error().text() << "\n";
        finish(child, {});
    }
}

void Processes::finish(const std::shared_ptr<Child>& child, const orvane::ExitStatus& exit) {
    child->exited = true;
    child->drain_deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                (std::chrono::steady_clock::now() + drain_limit).time_since_epoch())
                                .count();
    child->draining = true;
    if (child->output_reader.joinable()) child->output_reader.join();
    if (child->error_reader.joinable()) child->error_reader.join();

    const bool requested = child->stop_requested;
    std::string phase = requested ? "stopped" : exit.success() ? "exited" : "failed";
    std::string message = requested        ? "Minecraft was stopped"
                          : exit.success() ? "Minecraft closed"
                                           : fmt::format("Minecraft ended with {}", describe(exit));
    {
        std::lock_guard lock(state_->mutex);
        count_play(*child);
        child->finished = true;
        try {
            state_->tracker.save();
        } catch (const Error& error) {
            std::cerr << "Could not save play time: " << error.text() << "\n";
        }
        state_->children.erase(child->instance);
        auto& status = state_->status_of(child->instance);
        status.phase = phase;
        status.message = message;
        status.pid.reset();
        status.exit_code = exit.code;
        state_->fill_play(child->instance, status);
        ++status.revision;
    }
    state_->finished.notify_all();
    launcher_log(child->instance, message);
    notify(child->instance, status(child->instance));
}

void Processes::stop(const Uuid& instance) {
    std::shared_ptr<Child> child;
    {
        std::lock_guard lock(state_->mutex);
        const auto found = state_->children.find(instance);
        if (found == state_->children.end() || found->second->installer) {
            throw Error("Instance is not running");
        }
        child = found->second;
        if (child->exited) throw Error("Game has already exited");
        child->stop_requested = true;
        auto& status = state_->status_of(instance);
        status.phase = "stopping";
        ++status.revision;
    }
    notify(instance, status(instance));
    crash_assistant::signal_requested_stop(child->directory, child->pid, options_.clock->wall());
    std::lock_guard lock(child->process_mutex);
    if (child->process->status()) throw Error("Game has already exited");
    if (!child->process->kill_group(SIGKILL) && !child->process->kill(SIGKILL)) {
        throw Error("Unable to stop game");
    }
}

void Processes::stop_all() noexcept {
    std::vector<std::shared_ptr<Child>> snapshot;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        for (const auto& [id, child] : state_->children) snapshot.push_back(child);
    }
    for (const auto& child : snapshot) {
        if (child->exited) continue;
        if (!child->installer) {
            child->stop_requested = true;
            crash_assistant::signal_requested_stop(child->directory, child->pid,
                                                   options_.clock->wall());
        }
        std::lock_guard lock(child->process_mutex);
        if (child->process && !child->process->status()) {
            child->process->kill_group(SIGKILL);
            child->process->kill(SIGKILL);
        }
    }
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [&] {
        return std::ranges::all_of(snapshot, [](const auto& child) { return child->finished; });
    });
}

void Processes::run_installer(const Uuid& instance, orvane::Command command,
                              std::chrono::milliseconds limit) {
    const auto started = options_.clock->now();
    command.environment = java_environment(std::move(command.environment));
    auto child = std::make_shared<Child>();
    child->instance = instance;
    child->installer = true;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing) throw Error("Launcher is closing");
        if (state_->children.contains(instance)) throw Error("Instance already has a process");
        try {
            child->process = orvane::Subprocess::spawn(command);
        } catch (...) {
            orvane::rethrow_with_context("Could not start mod loader installer");
        }
        state_->children[instance] = child;
    }
    struct Registration {
        Processes& owner;
        std::shared_ptr<Child> child;
        ~Registration() {
            {
                std::lock_guard lock(owner.state_->mutex);
                owner.state_->children.erase(child->instance);
                child->finished = true;
            }
            owner.state_->finished.notify_all();
        }
    } registration{*this, child};

    std::unique_lock lock(child->process_mutex);
    auto& process = *child->process;
    for (auto exit = process.try_wait();; exit = process.wait_for(poll_interval)) {
        if (exit) {
            if (exit->success()) return;
            throw Error(fmt::format("mod loader installer failed ({})", describe(*exit)));
        }
        if (options_.clock->now() - started >= limit) {
            process.kill(SIGKILL);
            process.wait();
            throw Error("mod loader installer timed out; retry installation");
        }
        lock.unlock(); // let a shutdown kill it between checks
        lock.lock();
    }
}

std::optional<Playing> Processes::playing(const Uuid& account) const {
    std::lock_guard lock(state_->mutex);
    const Child* best = nullptr;
    for (const auto& [id, child] : state_->children) {
        if (child->installer || child->account != account) continue;
        const auto rank = [](const Child& c) { return std::pair(c.pack.has_value(), c.started); };
        if (!best || rank(*child) > rank(*best)) best = child.get();
    }
    if (!best) return std::nullopt;
    return Playing{best->pack, best->started};
}

std::set<Uuid> Processes::playing_accounts() const {
    std::lock_guard lock(state_->mutex);
    std::set<Uuid> accounts;
    for (const auto& [id, child] : state_->children) {
        if (!child->installer) accounts.insert(child->account);
    }
    return accounts;
}

bool Processes::has_game_for(const Uuid& account) const {
    return playing(account).has_value();
}

std::map<std::string, std::string> java_environment(std::map<std::string, std::string> base) {
    for (const auto* name :
         {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "CLASSPATH"}) {
        base.erase(name);
    }
    return base;
}

} // namespace orvane_core::process

/*
 * Runs each game as a spawned process with three threads: two readers turn its pipes into log
 * messages, and a monitor counts play time and reaps it. When the game ends, the monitor drains
 * the pipes, sets the final status and frees the instance for another start. Loader installers are
 * instead waited for on the caller's thread. The state's mutex guards the table of children, the
 * statuses and the play time, while each child's process_mutex guards its process handle. Shutdown
 * bars new children, kills the registered ones and waits until each is marked finished.
 */
#include "session/crash_assistant.hpp"
#include "session/game_output.hpp"
#include "session/process.hpp"
#include "session/process_state.hpp"
#include "support/error.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <iostream>

// Starting, watching and stopping the children of the process manager: games and installers.

namespace orvane_core::process {

using orvane::Error;
using orvane::Uuid;

std::string describe(const orvane::ExitStatus& exit) {
    if (exit.code) return fmt::format("exit code {}", *exit.code);
    if (exit.signal) return fmt::format("signal {}", *exit.signal);
    return "unknown status";
}

std::int64_t wall_millis(const orvane::Clock& clock) {
    return std::max<std::int64_t>(orvane::unix_millis(clock.wall()), 0);
}

namespace {

/// Refuses a game while the manager closes or the instance has a child. Call under the state's
/// mutex.
void refuse_game(const Processes::State& state, const Uuid& instance) {
    if (state.closing) throw Error("Launcher is closing");
    if (state.children.contains(instance)) throw Error("Instance is already running");
}

/// The plan's Java with the account placeholders filled in, its output captured.
orvane::Command game_command(const install::Prepared& plan, const auth::Account& account) {
    // The game gets its own process group so that a stop can kill the processes it started along
    // with it.
    orvane::Command command{.program = plan.java.path,
                            .directory = plan.directory,
                            .environment = java_environment(orvane::current_environment()),
                            .output = orvane::Stream::pipe(),
                            .errors = orvane::Stream::pipe(),
                            .new_process_group = true};
    for (const auto& argument : plan.args) {
        // Each argument is filled on its own, so a value with spaces in it stays one argument.
        command.arguments.push_back(fill_placeholders(argument, account));
    }
    return command;
}

/// How long the next wait on a game's pipe may last: one poll interval while the game runs,
/// what is left of the drain once it has ended; nothing once the drain is over.
std::optional<int> pipe_wait_millis(const Processes::Child& child) {
    // While the game runs the wait is 200 ms, so a reader on a silent pipe notices within that
    // time that draining has begun.
    if (!child.draining) return static_cast<int>(poll_interval.count());
    const auto left = std::chrono::steady_clock::time_point(
                          std::chrono::nanoseconds(child.drain_deadline.load())) -
                      std::chrono::steady_clock::now();
    if (left <= 0ns) return std::nullopt;
    // Rounded up: with 0.4 ms left this gives 1, where truncation would give 0 and make the reader
    // spin without waiting until the deadline.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

/// Hands every complete line of `pending` to `folder` (a "\r" before the "\n" dropped), and
/// an overlong unfinished line in one piece; keeps the unfinished rest.
template <class Deliver>
void take_lines(std::string& pending, OutputFolder& folder, const Deliver& deliver) {
    // With "a\r\nb\nc" pending, "a" and "b" are delivered, start ends at 5 and "c" stays for the
    // next read. A "\r" at the very end also stays, so a "\r\n" split between two reads is still
    // recognised.
    std::size_t start = 0;
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
        auto line = std::string_view(pending).substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        deliver(folder.line(line));
        start = end + 1;
    }
    pending.erase(0, start);
    // Bounds the memory that output without line breaks can take. The rest of such a line is
    // delivered later as a line of its own.
    if (pending.size() > max_line_bytes) {
        deliver(folder.line(pending));
        pending.clear();
    }
}

} // namespace

void Processes::start(const Uuid& instance, install::Prepared plan, const auth::Account& account,
                      std::optional<PlayingPack> pack) {
    bool needs_session = false;
    {
        std::lock_guard lock(state_->mutex);
        // An early refusal, before any work is done. The lock is released afterwards, so
        // spawn_game has to check again.
        refuse_game(*state_, instance);
        needs_session = !state_->journals.contains(instance);
    }
    // An unresolved placeholder throws here, before a log session is begun or a process exists.
    const auto command = game_command(plan, account);
    if (needs_session) begin_session(instance);

    auto child = std::make_shared<Child>();
    child->instance = instance;
    child->account = account.uuid;
    child->pack = std::move(pack);
    child->directory = plan.directory;
    child->token = account.access_token;
    // Monitors of ended games are joined outside the lock that they may still take.
    for (auto& old : spawn_game(child, command)) {
        if (old->monitor.joinable()) old->monitor.join();
    }
    notify(instance, status(instance));
}

std::vector<std::shared_ptr<Processes::Child>>
Processes::spawn_game(const std::shared_ptr<Child>& child, const orvane::Command& command) {
    std::lock_guard lock(state_->mutex);
    // Check, spawn and registration share one lock: two starts cannot both pass for one instance,
    // and a shutdown either refuses this game or finds it among the children.
    refuse_game(*state_, child->instance);
    try {
        child->process = orvane::Subprocess::spawn(command);
    } catch (...) {
        orvane::rethrow_with_context("Java game process could not start");
    }
    child->pid = static_cast<std::uint32_t>(child->process->pid());
    child->started = options_.clock->now();
    child->counted_until = child->started;
    // Registered only after a successful spawn, so a failed one leaves the instance free to be
    // started again.
    state_->children[child->instance] = child;
    std::vector<std::shared_ptr<Child>> ended;
    std::erase_if(state_->monitored, [&](auto& old) {
        if (!old->finished) return false;
        ended.push_back(std::move(old));
        return true;
    });
    // This reference outlives the entry in children, which the monitor erases itself. Destroying a
    // std::thread that is still joinable would end the program.
    state_->monitored.push_back(child);
    mark_running(*child);
    child->output_reader =
        std::jthread([this, child] { read_output(child, child->process->output()); });
    child->error_reader =
        std::jthread([this, child] { read_output(child, child->process->errors()); });
    // The monitor starts last because finish, on that thread, joins both readers; their handles
    // must be assigned by then.
    child->monitor = std::thread([this, child] { watch(child); });
    return ended;
}

void Processes::mark_running(const Child& child) {
    state_->tracker.started(child.instance, options_.clock->wall());
    auto last_played = state_->tracker.last_played();
    // The copy is made beforehand, so the guard is held only for the swap and readers of the times
    // hardly wait.
    state_->last_played.lock()->swap(last_played);
    auto& status = state_->status_of(child.instance);
    status.phase = "running";
    status.message.clear();
    status.pid = child.pid;
    status.exit_code.reset();
    status.progress.reset();
    state_->fill_play(child.instance, status);
    ++status.revision;
}

void Processes::read_output(std::shared_ptr<Child> child, orvane::UniqueFd& pipe) {
    // Each pipe has its own folder and its own unfinished line, so normal and error output never
    // mix within a line.
    OutputFolder folder;
    std::string pending;
    const auto deliver = [&](std::optional<std::string> text) {
        if (!text) return;
        append_log(child->instance,
                   {"game", clean_message(*text, child->token), wall_millis(*options_.clock)});
    };
    std::array<char, 65536> buffer{};
    while (const auto timeout = pipe_wait_millis(*child)) {
        pollfd entry{pipe.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, *timeout);
        if (ready < 0 && errno != EINTR) break;
        // A timeout or an interrupted wait goes back to the loop's condition, which looks at the
        // drain deadline again.
        if (ready <= 0) continue;
        const auto count = ::read(pipe.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        // Zero means that every writer has closed the pipe. The reader then ends without waiting
        // for the drain deadline.
        if (count <= 0) break;
        pending.append(buffer.data(), static_cast<std::size_t>(count));
        take_lines(pending, folder, deliver);
    }
    // Output may end without a line break; that last piece is delivered before the folder is asked
    // for what it still holds.
    if (!pending.empty()) deliver(folder.line(pending));
    deliver(folder.finish());
}

void Processes::count_play(Child& child) {
    // Under the state's mutex: the monitor and a shutdown may both count, each moment once.
    if (child.finished) return;
    const auto now = options_.clock->now();
    if (now > child.counted_until) {
        // Adds only the time since the last count: with counted_until at 10.0 s and now at 10.2 s,
        // 0.2 s is added and the mark moves to 10.2 s.
        state_->tracker.add(child.instance, now - child.counted_until);
        child.counted_until = now;
    }
    if (now - state_->last_save >= save_interval) {
        // Moved before the attempt, so a failing save is tried again after a full interval and not
        // at each poll. The mark is shared by all games, as one save covers the whole tracker.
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
        // Still finishes the child, with a status that has neither code nor signal. Otherwise the
        // instance would stay registered and a shutdown would wait for it forever.
        finish(child, {});
    }
}

void Processes::finish(const std::shared_ptr<Child>& child, const orvane::ExitStatus& exit) {
    child->exited = true;
    // The deadline must be stored before draining is set. A reader that saw the flag first would
    // take the initial 0 as a deadline long past and drop the remaining output.
    child->drain_deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                (std::chrono::steady_clock::now() + drain_limit).time_since_epoch())
                                .count();
    child->draining = true;
    // Joined without the state's mutex and before the final status, so the game's last lines come
    // ahead of the closing message. The deadline keeps a pipe held open by a surviving process
    // from blocking this for long.
    if (child->output_reader.joinable()) child->output_reader.join();
    if (child->error_reader.joinable()) child->error_reader.join();

    // A request outranks the exit status: a game killed by a stop ends with signal 9, which would
    // otherwise be reported as "failed".
    const bool requested = child->stop_requested;
    std::string phase = requested ? "stopped" : exit.success() ? "exited" : "failed";
    std::string message = requested        ? "Minecraft was stopped"
                          : exit.success() ? "Minecraft closed"
                                           : fmt::format("Minecraft ended with {}", describe(exit));
    {
        std::lock_guard lock(state_->mutex);
        // The last count has to come before finished is set, since count_play ignores a finished
        // child.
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
        // Empty when a signal ended the game, as there is no exit code then.
        status.exit_code = exit.code;
        state_->fill_play(child->instance, status);
        ++status.revision;
    }
    // Wakes a stop_all that is waiting for this child.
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
        // Set before the kill, so that the monitor finds it when it chooses the final phase.
        child->stop_requested = true;
        auto& status = state_->status_of(instance);
        status.phase = "stopping";
        ++status.revision;
    }
    notify(instance, status(instance));
    crash_assistant::signal_requested_stop(child->directory, child->pid, options_.clock->wall());
    // Keeps the monitor from reaping the game between the check and the kill; after reaping, the
    // system may give the pid to another process.
    std::lock_guard lock(child->process_mutex);
    if (child->process->status()) throw Error("Game has already exited");
    // The whole group is tried first, and the game's process alone only if that fails.
    if (!child->process->kill_group(SIGKILL) && !child->process->kill(SIGKILL)) {
        throw Error("Unable to stop game");
    }
}

void Processes::stop_all() noexcept {
    std::vector<std::shared_ptr<Child>> snapshot;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        // With closing set under the same lock no child can be added later, so this copy is
        // complete. Working from it leaves the mutex free for finish, which needs it.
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
            // The process is also killed directly, because an installer's command comes from the
            // caller and need not have its own group.
            child->process->kill(SIGKILL);
        }
    }
    std::unique_lock lock(state_->mutex);
    // Waiting releases the mutex, so monitors and installers can mark their children finished.
    // Games that had already exited are waited for too, and with no children this returns at once.
    state_->finished.wait(lock, [&] {
        return std::ranges::all_of(snapshot, [](const auto& child) { return child->finished; });
    });
}

void Processes::run_installer(const Uuid& instance, orvane::Command command,
                              std::chrono::milliseconds limit) {
    // Taken before the lock and the spawn, so time spent on these counts towards the limit.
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
    // Frees the instance and wakes a waiting shutdown on each way out, be it success, failure or
    // timeout.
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

    // Declared after the registration and therefore released before it, so the state's mutex is
    // never taken there while process_mutex is held.
    std::unique_lock lock(child->process_mutex);
    auto& process = *child->process;
    // The first look does not wait; later ones wait up to 200 ms each, so a timeout may be noticed
    // about that much late.
    for (auto exit = process.try_wait();; exit = process.wait_for(poll_interval)) {
        if (exit) {
            if (exit->success()) return;
            // An installer killed by a shutdown also ends up here, as "mod loader installer failed
            // (signal 9)".
            throw Error(fmt::format("mod loader installer failed ({})", describe(*exit)));
        }
        // Tested after the exit status, so an installer that ends just at the limit still counts
        // as done.
        if (options_.clock->now() - started >= limit) {
            process.kill(SIGKILL);
            // Reaps the killed installer before the error is thrown, so no zombie process is left
            // behind.
            process.wait();
            throw Error("mod loader installer timed out; retry installation");
        }
        lock.unlock(); // let a shutdown kill it between checks
        lock.lock();
    }
}

} // namespace orvane_core::process

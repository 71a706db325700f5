#pragma once

#include "support/unique_fd.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

/// Where one of a child's standard streams goes.
struct Stream {
    enum class Kind { null, pipe, descriptor, inherit };
    Kind kind = Kind::null;
    int fd = -1; // for `descriptor`: the parent's descriptor, which stays the parent's

    static Stream null() { return {}; }
    static Stream pipe() { return {Kind::pipe, -1}; }
    static Stream to(int fd) { return {Kind::descriptor, fd}; }
    static Stream inherit() { return {Kind::inherit, -1}; }
};

/// A program to start. There is no shell: `program` is executed as it stands (no search of
/// `PATH`), and `arguments` reach it unchanged.
struct Command {
    std::filesystem::path program;
    /// The arguments after the program's name; the child sees `program` as its first argument.
    std::vector<std::string> arguments;
    /// The child's working folder; empty keeps the parent's.
    std::filesystem::path directory;
    /// The child's whole environment: nothing of the parent's is passed unless put here.
    std::map<std::string, std::string> environment;
    /// The child has no standard input unless asked for one.
    Stream input = Stream::null();
    Stream output = Stream::null();
    Stream errors = Stream::null();
    /// Starts the child as the leader of a new process group, which `kill_group` reaches.
    bool new_process_group = false;
};

/// How a child ended: an exit code, or the signal that ended it.
struct ExitStatus {
    std::optional<int> code;
    std::optional<int> signal;

    bool success() const noexcept { return code == 0; }
};

/// The parent's environment, for a caller that passes some of it on deliberately.
std::map<std::string, std::string> current_environment();

/// A started child. Only descriptors named in its `Command` reach it: every other descriptor of
/// the parent is closed in the child, whatever its close-on-exec flag.
///
/// The child is reaped by `wait`, `try_wait` or `wait_for`; until then its process id cannot be
/// reused, so `kill` always reaches this child. Destroying a child that was not reaped kills it
/// and reaps it.
class Subprocess {
public:
    /// Starts `command`. Fails (with the system's reason) when the program cannot be executed or
    /// the folder entered.
    static Subprocess spawn(const Command& command);

    Subprocess(Subprocess&& other) noexcept;
    Subprocess& operator=(Subprocess&& other) noexcept;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess();

    int pid() const noexcept { return pid_; }

    /// The parent's ends of the pipes asked for; empty for a stream that is not a pipe.
    /// The caller may take them.
    UniqueFd& input() noexcept { return input_; }
    UniqueFd& output() noexcept { return output_; }
    UniqueFd& errors() noexcept { return errors_; }

    /// Sends `signal` to the child; false when it was reaped already or the system refused.
    bool kill(int signal) const noexcept;
    /// Sends `signal` to the child's process group (see `Command::new_process_group`).
    bool kill_group(int signal) const noexcept;

    /// Waits for the child to end.
    ExitStatus wait();
    /// The exit status when the child has ended, without waiting.
    std::optional<ExitStatus> try_wait();
    /// Waits at most `limit` for the child to end.
    std::optional<ExitStatus> wait_for(std::chrono::milliseconds limit);
    /// Waits at most `limit` for the child to end without reaping it, so that another thread
    /// may go on signalling it meanwhile; true once it has ended.
    bool await_end(std::chrono::milliseconds limit) const;
    /// The status once the child has been reaped.
    const std::optional<ExitStatus>& status() const noexcept { return status_; }

private:
    Subprocess() = default;
    void release_child() noexcept;

    int pid_ = -1;
    UniqueFd pidfd_;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd errors_;
    std::optional<ExitStatus> status_;
};

/// What `run` collected.
struct RunResult {
    ExitStatus status;
    std::string output;
    std::string errors;
    /// True when the time limit ran out and the child was killed.
    bool timed_out = false;
};

struct RunLimits {
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    /// Bytes kept of each stream; the rest is read and dropped.
    std::size_t max_output = 1 << 20;
};

/// Runs `command` to its end, collecting its standard output and errors (both are made pipes;
/// its input stays as the command says). A child still running after `limits.timeout` is
/// killed and reaped.
RunResult run(Command command, const RunLimits& limits = {});

} // namespace orvane

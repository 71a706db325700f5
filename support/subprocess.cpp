#include "support/subprocess.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace orvane {

std::map<std::string, std::string> current_environment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

namespace {

void check_spawn(int result) {
    if (result != 0) throw errno_error("Could not prepare the program's start", result);
}

/// The spawn attributes and file actions, freed on every path.
struct SpawnPlan {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};

    SpawnPlan() {
        check_spawn(posix_spawn_file_actions_init(&actions));
        if (const int result = posix_spawnattr_init(&attributes); result != 0) {
            posix_spawn_file_actions_destroy(&actions);
            check_spawn(result);
        }
    }
    ~SpawnPlan() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;
};

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw errno_error("Could not create a pipe");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

/// Sets up one standard stream of the child; returns the parent's end of a pipe, if any.
UniqueFd plan_stream(SpawnPlan& plan, const Stream& stream, int target, UniqueFd& child_end) {
    switch (stream.kind) {
    case Stream::Kind::inherit: return {};
    case Stream::Kind::null:
        check_spawn(posix_spawn_file_actions_addopen(&plan.actions, target, "/dev/null",
                                                     target == 0 ? O_RDONLY : O_WRONLY, 0));
        return {};
    case Stream::Kind::descriptor:
        check_spawn(posix_spawn_file_actions_adddup2(&plan.actions, stream.fd, target));
        return {};
    case Stream::Kind::pipe: {
        auto pipe = make_pipe();
        UniqueFd parent = target == 0 ? std::move(pipe.write) : std::move(pipe.read);
        child_end = target == 0 ? std::move(pipe.read) : std::move(pipe.write);
        check_spawn(posix_spawn_file_actions_adddup2(&plan.actions, child_end.get(), target));
        return parent;
    }
    }
    return {};
}

std::vector<std::string> environment_entries(const std::map<std::string, std::string>& values) {
    std::vector<std::string> entries;
    entries.reserve(values.size());
    for (const auto& [key, value] : values) entries.push_back(key + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

bool has_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

void refuse_nul(const Command& command) {
    bool bad = has_nul(command.program.native()) || has_nul(command.directory.native());
    for (const auto& argument : command.arguments) bad = bad || has_nul(argument);
    for (const auto& [key, value] : command.environment) {
        bad = bad || has_nul(key) || has_nul(value) || key.empty() ||
              key.find('=') != std::string::npos;
    }
    if (bad) throw Error("The program's command line holds an invalid character");
}

ExitStatus decode(int raw) {
    if (WIFEXITED(raw)) return {WEXITSTATUS(raw), std::nullopt};
    if (WIFSIGNALED(raw)) return {std::nullopt, WTERMSIG(raw)};
    return {};
}

} // namespace

Subprocess Subprocess::spawn(const Command& command) {
    refuse_nul(command);
    SpawnPlan plan;
    Subprocess child;
    std::array<UniqueFd, 3> child_ends;
    child.input_ = plan_stream(plan, command.input, 0, child_ends[0]);
    child.output_ = plan_stream(plan, command.output, 1, child_ends[1]);
    child.errors_ = plan_stream(plan, command.errors, 2, child_ends[2]);
    // Descriptors opened by other threads without close-on-exec must not leak either.
    check_spawn(posix_spawn_file_actions_addclosefrom_np(&plan.actions, 3));
    if (!command.directory.empty()) {
        check_spawn(posix_spawn_file_actions_addchdir_np(&plan.actions, command.directory.c_str()));
    }

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    check_spawn(posix_spawnattr_setsigmask(&plan.attributes, &none));
    check_spawn(posix_spawnattr_setsigdefault(&plan.attributes, &all));
    if (command.new_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        check_spawn(posix_spawnattr_setpgroup(&plan.attributes, 0));
    }
    check_spawn(posix_spawnattr_setflags(&plan.attributes, flags));

    std::vector<std::string> argument_texts{command.program.native()};
    argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
    auto environment_texts = environment_entries(command.environment);
    auto argv = pointers(argument_texts);
    auto envp = pointers(environment_texts);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, command.program.c_str(), &plan.actions, &plan.attributes,
                                   argv.data(), envp.data());
    if (result != 0) {
        throw Error("Could not start " + command.program.filename().string(),
                    std::make_exception_ptr(errno_error(result)));
    }
    child.pid_ = pid;
    // Without a process descriptor (old kernels), `wait_for` falls back to waiting.
    child.pidfd_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return child;
}

Subprocess::Subprocess(Subprocess&& other) noexcept
    : pid_(other.pid_), pidfd_(std::move(other.pidfd_)), input_(std::move(other.input_)),
      output_(std::move(other.output_)), errors_(std::move(other.errors_)),
      status_(std::move(other.status_)) {
    other.pid_ = -1;
}

Subprocess& Subprocess::operator=(Subprocess&& other) noexcept {
    if (this != &other) {
        release_child();
        pid_ = other.pid_;
        other.pid_ = -1;
        pidfd_ = std::move(other.pidfd_);
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
        errors_ = std::move(other.errors_);
        status_ = std::move(other.status_);
    }
    return *this;
}

Subprocess::~Subprocess() {
    release_child();
}

void Subprocess::release_child() noexcept {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
}

bool Subprocess::kill(int signal) const noexcept {
    return pid_ > 0 && !status_ && ::kill(pid_, signal) == 0;
}

bool Subprocess::kill_group(int signal) const noexcept {
    return pid_ > 0 && !status_ && ::killpg(pid_, signal) == 0;
}

ExitStatus Subprocess::wait() {
    if (status_) return *status_;
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0) {
        if (errno != EINTR) throw errno_error("Could not wait for a program");
    }
    status_ = decode(raw);
    return *status_;
}

std::optional<ExitStatus> Subprocess::try_wait() {
    if (status_) return status_;
    int raw = 0;
    pid_t result = 0;
    while ((result = ::waitpid(pid_, &raw, WNOHANG)) < 0) {
        if (errno != EINTR) throw errno_error("Could not wait for a program");
    }
    if (result == 0) return std::nullopt;
    status_ = decode(raw);
    return status_;
}

bool Subprocess::await_end(std::chrono::milliseconds limit) const {
    if (status_) return true;
    if (!pidfd_) {
        siginfo_t info{};
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            info.si_pid = 0;
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    pollfd entry{pidfd_.get(), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

std::optional<ExitStatus> Subprocess::wait_for(std::chrono::milliseconds limit) {
    if (auto done = try_wait()) return done;
    if (!pidfd_) return limit.count() > 0 ? std::optional(wait()) : std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{pidfd_.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno != EINTR) throw errno_error("Could not wait for a program");
        if (ready > 0) return wait();
        if (left.count() <= 0) return try_wait();
    }
}

namespace {

/// Reads what is available on `fd` into `sink` (up to `limit` bytes kept); false at the end.
bool read_some(int fd, std::string& sink, std::size_t limit) {
    std::array<char, 16384> buffer{};
    const auto count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    const auto keep = std::min<std::size_t>(static_cast<std::size_t>(count),
                                            limit - std::min(limit, sink.size()));
    sink.append(buffer.data(), keep);
    return true;
}

} // namespace

RunResult run(Command command, const RunLimits& limits) {
    command.output = Stream::pipe();
    command.errors = Stream::pipe();
    auto child = Subprocess::spawn(command);
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    std::array<UniqueFd*, 2> pipes{&child.output(), &child.errors()};
    std::array<std::string*, 2> sinks{&result.output, &result.errors};
    while (*pipes[0] || *pipes[1]) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        std::array<pollfd, 2> entries{};
        for (std::size_t i = 0; i < 2; ++i) entries[i] = {pipes[i]->get(), POLLIN, 0};
        const int ready = ::poll(entries.data(), 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) throw errno_error("Could not read a program's output");
        for (std::size_t i = 0; i < 2; ++i) {
            if (entries[i].revents == 0 || !*pipes[i]) continue;
            if (!read_some(pipes[i]->get(), *sinks[i], limits.max_output)) pipes[i]->reset();
        }
    }
    if (!result.timed_out) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (auto status = child.wait_for(std::max(left, std::chrono::milliseconds(0)))) {
            result.status = *status;
            return result;
        }
        result.timed_out = true;
    }
    child.kill(SIGKILL);
    result.status = child.wait();
    return result;
}

} // namespace orvane

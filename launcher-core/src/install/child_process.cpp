/*
 * Runs a child program to its end and captures what it writes. Two pipes carry the child's output
 * and error streams. The parent drains both until end of file and only then collects the exit
 * status. If draining throws, the child is killed and reaped before the error goes on, so no
 * process is left behind.
 */
#include "install/child_process.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace orvane_core::java::detail {

namespace {

/// Variables that inject options or class paths into every Java runtime started.
constexpr std::array<std::string_view, 4> scrubbed{"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",
                                                   "JDK_JAVA_OPTIONS", "CLASSPATH"};

// The name must be followed directly by '=', so "CLASSPATH=/x" matches while "CLASSPATH_EXTRA=/x"
// stays in the environment.
bool is_scrubbed(std::string_view variable) {
    for (const auto name : scrubbed) {
        if (variable.starts_with(name) && variable.size() > name.size() &&
            variable[name.size()] == '=')
            return true;
    }
    return false;
}

// The entries point into the process's own environment rather than at copies, so the list is good
// only while that environment is unchanged. The closing null is the end mark that posix_spawn
// expects.
std::vector<char*> scrubbed_environment() {
    std::vector<char*> variables;
    for (char** entry = environ; *entry; ++entry) {
        if (!is_scrubbed(*entry)) variables.push_back(*entry);
    }
    variables.push_back(nullptr);
    return variables;
}

// Owns both ends of a pipe; -1 marks an end already closed, so closing twice does nothing. Both
// ends are close-on-exec, which leaves the child only the copies made by dup2.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw orvane::errno_error();
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

/// Reads both pipes until each is closed by the child.
void drain(Pipe& output, Pipe& errors, Finished& finished) {
    // Both pipes are polled together: reading one to its end first could block forever, with the
    // child stuck writing to the other full pipe.
    std::array<pollfd, 2> ends{pollfd{output.read, POLLIN, 0}, pollfd{errors.read, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&finished.output, &finished.errors};
    std::array<char, 16 * 1024> buffer;
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        if (::poll(ends.data(), ends.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw orvane::errno_error();
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            const auto count = ::read(ends[i].fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            // Zero is end of file. A read error other than an interruption also ends this stream,
            // keeping what was read so far.
            if (count <= 0) {
                ends[i].fd = -1; // poll skips negative descriptors
                continue;
            }
            sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
}

// Reaps the child, retrying when a signal interrupts the wait. A child ended by a signal counts as
// failed, like one with a nonzero status.
bool wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw orvane::errno_error();
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

Finished run_captured(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments) {
    Pipe output;
    Pipe errors;
    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, output.write, 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, errors.write, 2);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto environment = scrubbed_environment();

    pid_t child = 0;
    const int code = ::posix_spawn(&child, program.c_str(), &spawn.actions, nullptr, argv.data(),
                                   environment.data());
    // posix_spawn returns its error code instead of setting errno, so the code is passed on
    // explicitly.
    if (code != 0) throw orvane::errno_error(code);
    // The parent's write ends must go before draining: while one stays open, the pipe never
    // reports end of file.
    output.close_write();
    errors.close_write();

    Finished finished;
    try {
        drain(output, errors, finished);
    } catch (...) {
        ::kill(child, SIGKILL);
        wait_for(child);
        throw;
    }
    finished.succeeded = wait_for(child);
    return finished;
}

} // namespace orvane_core::java::detail

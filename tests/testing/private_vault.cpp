/*
 * Runs a D-Bus session bus and, if wanted, a gnome-keyring daemon for one test, with home and XDG
 * folders of their own. The order matters: folders and environment first, then the bus, whose
 * printed address joins the environment, then the keyring, which finds the bus by it and is polled
 * for until it appears. A standard exception on the way becomes a skip reason. A separate helper
 * runs work in a forked child under a given environment and brings its result back through a pipe.
 */
#include "tests/testing/private_vault.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace orvane::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto start_timeout = 10s;
constexpr auto keyring_password = "orvane-test";

/// A bus that only this test uses: it starts no services on demand, so the real keyring of
/// the machine can never be activated on it.
constexpr auto bus_config =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Owns both ends. Either can be closed early, and -1 marks it closed so that the destructor does
// not close the number again.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec keeps these descriptors out of started programs; the copies that dup2 puts
        // on stdin and stdout do not inherit the flag and stay open.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw errno_error("pipe");
        read = fds[0];
        write = fds[1];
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

// Called only in forked children here, so the test process keeps its own environment.
void set_environment(const std::map<std::string, std::string>& environment) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
}

/// Starts `argv` with `environment` added, its stdin and stdout on the given descriptors (or
/// /dev/null when negative).
pid_t spawn(const std::vector<std::string>& argv,
            const std::map<std::string, std::string>& environment, int stdin_fd, int stdout_fd) {
    const pid_t pid = ::fork();
    if (pid < 0) throw errno_error("fork");
    // The parent leaves here; everything below runs in the child and ends in execvp or _exit.
    if (pid > 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(stdin_fd >= 0 ? stdin_fd : null, STDIN_FILENO);
    ::dup2(stdout_fd >= 0 ? stdout_fd : null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    set_environment(environment);
    // The pointers refer to the strings in argv, which stay in place until execvp replaces the
    // process. The array must end with a null pointer.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

/// Reads everything until end of file, or until `deadline`.
std::string read_all(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string text;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        // Worked out afresh each round, so output that arrives in small pieces cannot extend the
        // total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A timeout or poll error ends the reading, and the text received so far is still
        // returned.
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

int wait_exit(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait, in which case it is started again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t pid) {
    // To kill, 0 means the caller's whole process group and -1 nearly every process, so such
    // values must not get through.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // The keyring is a direct child and is reaped here. The bus daemon has detached itself through
    // --fork, so for it waitpid fails and the call returns at once.
    wait_exit(pid);
}

} // namespace

PrivateVault::PrivateVault(Keyring keyring) {
    try {
        start(keyring);
    } catch (const std::exception& error) {
        // The constructor still completes, so the destructor will run and stop whatever had been
        // started.
        skip_reason_ = error.what();
    }
}

PrivateVault::~PrivateVault() {
    // The keyring goes first, while its bus is still there.
    stop(keyring_);
    stop(bus_);
}

void PrivateVault::start(Keyring keyring) {
    for (const auto* name : {"home", "data", "config", "cache", "runtime", "bus"}) {
        fs::create_directories(root_ / name);
    }
    // The XDG rules ask for a runtime folder that only its owner can access, mode 0700.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    environment_ = {{"HOME", (root_ / "home").string()},
                    {"XDG_DATA_HOME", (root_ / "data").string()},
                    {"XDG_CONFIG_HOME", (root_ / "config").string()},
                    {"XDG_CACHE_HOME", (root_ / "cache").string()},
                    {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}};
    start_bus();
    // The bus is then up with no owner for the secrets name, which is the case of a machine
    // without a keyring.
    if (keyring == Keyring::absent) return;
    start_keyring();
    if (!wait_for_service()) throw Error("gnome-keyring-daemon did not appear on the bus");
}

void PrivateVault::start_bus() {
    std::string config = bus_config;
    config.replace(config.find("@DIR@"), 5, (root_ / "bus").string());
    write_file(root_ / "bus.conf", config);
    Pipe out;
    // With --fork the started process exits once the daemon is running, so its exit code tells
    // whether the start worked. Address and process id are both printed to descriptor 1, the pipe.
    const auto pid = spawn({"dbus-daemon", "--config-file=" + (root_ / "bus.conf").string(),
                            "--fork", "--print-address=1", "--print-pid=1"},
                           environment_, -1, out.write);
    // While the parent held its own write end, reading would not reach end of file and would last
    // until the deadline.
    out.close_write();
    const auto text = read_all(out.read, std::chrono::steady_clock::now() + start_timeout);
    if (wait_exit(pid) != 0) throw Error("dbus-daemon could not be started");
    // The address is on the first line and the process id on the second. In "unix:path=/x"
    // followed by 4242 the line end is at 12, so the number is read from 13.
    const auto line_end = text.find('\n');
    if (line_end == std::string::npos) throw Error("dbus-daemon gave no address");
    environment_["DBUS_SESSION_BUS_ADDRESS"] = text.substr(0, line_end);
    bus_ = static_cast<pid_t>(std::atoi(text.c_str() + line_end + 1));
}

void PrivateVault::start_keyring() {
    Pipe in;
    // With --unlock the daemon takes the password from its stdin. The pipe's destructor closes the
    // write end on return, which marks the end of the input.
    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                     environment_, in.read, -1);
    in.close_read();
    const std::string password = std::string(keyring_password);
    if (::write(in.write, password.data(), password.size()) < 0)
        throw errno_error("gnome-keyring-daemon refused its password");
}

bool PrivateVault::wait_for_service() {
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Pipe out;
        // The question goes to the bus itself, so it gets an answer even while the keyring is not
        // there yet.
        const auto pid = spawn({"dbus-send", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.secrets"},
                               environment_, -1, out.write);
        out.close_write();
        const auto reply = read_all(out.read, deadline);
        // The child made by spawn exits with 127 when execvp fails, so waiting longer would not
        // help.
        if (wait_exit(pid) == 127) throw Error("dbus-send is not installed");
        if (reply.find("boolean true") != std::string::npos) return true;
        std::this_thread::sleep_for(50ms); // the daemon registers itself when it is ready
    }
    return false;
}

ChildResult run_in_child(const std::map<std::string, std::string>& environment,
                         const std::function<std::string()>& work) {
    Pipe out;
    // The child is a copy of this process with only the calling thread, so work must not depend on
    // other threads.
    const pid_t pid = ::fork();
    if (pid < 0) throw errno_error("fork");
    if (pid == 0) {
        out.close_read();
        set_environment(environment);
        std::string report;
        try {
            // Memory is not shared with the parent, so the outcome travels as text. The prefix
            // keeps an empty result, "ok:", apart from no report.
            report = "ok:" + work();
        } catch (const std::exception& error) {
            report = std::string("error:") + error.what();
        }
        // The child leaves through _exit, so it neither returns into the test runner nor runs its
        // exit handlers.
        [[maybe_unused]] auto written = ::write(out.write, report.data(), report.size());
        ::_exit(0);
    }
    out.close_write();
    // Reading comes before waiting, because a report larger than the pipe's buffer blocks the
    // child until someone reads it.
    const auto report = read_all(out.read, std::chrono::steady_clock::now() + 60s);
    wait_exit(pid);
    if (report.starts_with("ok:")) return {false, report.substr(3)};
    if (report.starts_with("error:")) return {true, report.substr(6)};
    // Reached when the child dies before it writes, as in a crash inside work, or sends nothing in
    // time.
    return {true, "the child reported nothing"};
}

} // namespace orvane::testing

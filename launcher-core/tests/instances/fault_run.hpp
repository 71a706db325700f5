#pragma once

// Runs a program of the crash tests under the fault injector.

#include <fmt/format.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::testing {

/// What one run of the program did.
struct FaultRun {
    bool killed = false;
    int exit_code = -1;
    std::string output;    // the program's standard output and error
    std::string log;       // the injector's log of counted calls
    bool faulted = false;  // the call numbered N happened
    long faulted_at = 0;   // N
    long failed_calls = 0; // how many calls from N on failed, when the process lived on

    /// Whether the call numbered `number` ran to its end.
    bool completed(long number) const {
        if (!faulted || number < faulted_at) return true;
        return !killed && number >= faulted_at + failed_calls;
    }
};

/// How far apart the calls are that a crash test faults in turn: 1, every call, unless
/// ORVANE_FAULT_STRIDE names a larger step. The sanitizer builds run each program many times
/// slower and take every k-th call; the release build still faults every one.
inline long fault_stride() {
    const char* stride = std::getenv("ORVANE_FAULT_STRIDE");
    const long step = stride ? std::strtol(stride, nullptr, 10) : 1;
    return step > 1 ? step : 1;
}

/// Runs `command` (already quoted) with the injector faulting call `at` (0: none) by `action`
/// ("kill", "fail", "power" or "fail-then-power"), its log written to `log`; a failing run fails
/// `in_a_row` calls from `at` on. A power cut loses what was not synced in the log's folder and
/// below it, which must hold everything the command changes; "fail-then-power" cuts it when
/// the command ends, or at call `power_at` when one is given.
inline FaultRun run_with_faults(const std::string& command, const std::filesystem::path& log,
                                long at, std::string_view action, long in_a_row = 1,
                                long power_at = 0) {
    std::filesystem::remove(log);
    const auto line =
        fmt::format("exec env ORVANE_FAULT_AT={} ORVANE_FAULT_ACTION={} ORVANE_FAULT_COUNT={} "
                    "ORVANE_FAULT_POWER_AT={} ORVANE_FAULT_LOG='{}' ORVANE_FAULT_ROOT='{}' "
                    "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='{}' {} 2>&1",
                    at, action, in_a_row, power_at > 0 ? std::to_string(power_at) : std::string(),
                    log.string(), log.parent_path().string(), ORVANE_FAULT_INJECTOR, command);
    FaultRun run;
    auto* pipe = ::popen(line.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    char buffer[4096];
    while (const auto count = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, count);
    const int status = ::pclose(pipe);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.faulted_at = at;
    run.failed_calls = in_a_row;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    run.faulted = run.log.find(fmt::format("\nfault {}\n", at)) != std::string::npos ||
                  run.log.starts_with(fmt::format("fault {}\n", at));
    return run;
}

/// The counted calls of a run's log, one per line: "<n> <call> <path> <path>".
inline std::vector<std::vector<std::string>> calls_of(const std::string& log) {
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> call;
        for (std::string word; words >> word;) call.push_back(word);
        calls.push_back(std::move(call));
    }
    return calls;
}

/// The number of the first counted call after call `after` that `matches` (its words as in
/// `calls_of`) and that ran to its end before the fault.
template <class Match>
std::optional<long> first_call(const FaultRun& run, Match&& matches, long after = 0) {
    for (const auto& call : calls_of(run.log)) {
        if (call.size() < 2 || call[0] == "fault") continue;
        const long number = std::strtol(call[0].c_str(), nullptr, 10);
        if (number > after && run.completed(number) && matches(call)) return number;
    }
    return std::nullopt;
}

/// The end of an injector's log.
inline std::string last_calls(const std::string& log) {
    constexpr std::size_t shown = 40;
    std::size_t start = log.size();
    for (std::size_t lines = 0; start > 0 && lines <= shown; --start)
        if (log[start - 1] == '\n') ++lines;
    return log.substr(start);
}

/// The first completed fsync of `folder` after call `after`.
inline std::optional<long> folder_sync(const FaultRun& run, const std::filesystem::path& folder,
                                       long after) {
    return first_call(
        run,
        [&](const auto& call) {
            return call[1] == "fsync" && call.size() > 2 && call[2] == folder.string();
        },
        after);
}

} // namespace orvane_core::testing

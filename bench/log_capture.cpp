// Runs the stand-in game printing many lines under the process manager, and prints the seconds
// from the start until the game's end has been recorded, and the peak resident size.
//
//   bench_log_capture LINES

#include "session/process.hpp"
#include "support/uuid.hpp"
#include "tests/testing/temp_dir.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace orvane_core;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string lines = argv[1];
    orvane::testing::TempDir data;
    auto processes = process::Processes::open(data.path());
    const auto id = orvane::random_uuid();
    install::Prepared plan{
        .java = {.path = ORVANE_JAVA, .major = 17, .platform = {"linux", "x86_64", ""}},
        .directory = data.path(),
        .args = {"-cp", ORVANE_STANDIN_GAME_CLASSES, "StandInGame", "--accessToken",
                 "${auth_access_token}", "--lines", lines},
        .game_version = "1.21.4",
        .main_class = "StandInGame"};
    const auth::Account account{
        .uuid = orvane::random_uuid(), .name = "Steve", .access_token = "eyJbench.token.value"};
    const auto started = std::chrono::steady_clock::now();
    processes->start(id, plan, account, {});
    while (processes->running(id)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", took.count(), usage.ru_maxrss / 1024);
    return processes->status(id).phase == "exited" ? 0 : 1;
}

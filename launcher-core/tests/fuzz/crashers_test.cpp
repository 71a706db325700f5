#include "support/file_io.hpp"
#include "tests/fuzz/targets.hpp"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;

// Every input that ever crashed a fuzz target lies in tests/fuzz/crashers/{target}/; each is
// now read or refused.
TEST(FuzzCrashers, EveryInputThatCrashedAReaderIsReadOrRefused) {
    std::size_t replayed = 0;
    for (const auto& folder : fs::directory_iterator(ORVANE_FUZZ_CRASHERS)) {
        const auto* target = orvane::fuzz::find_target(folder.path().filename().string());
        ASSERT_NE(target, nullptr) << "no fuzz target for " << folder.path();
        for (const auto& input : fs::directory_iterator(folder.path())) {
            SCOPED_TRACE(input.path().string());
            target->run(orvane::read_file(input.path()));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

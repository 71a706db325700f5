// One libFuzzer program per target: ORVANE_FUZZ_TARGET names which.

#include "tests/fuzz/targets.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The lookup runs once, on the first input, and its result is kept; a name matching no target
    // aborts there, before any input is tried.
    static const auto* target = orvane::fuzz::find_target(ORVANE_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", ORVANE_FUZZ_TARGET);
        std::abort();
    }
    target->run({reinterpret_cast<const char*>(data), size});
    return 0;
}

/*
 * Pins the memory advice computed from a machine's total MiB, a pack's optional recommendation and
 * whether the instance is modded. It also covers the JSON form of that advice, the conversion of
 * bytes to MiB, and apply_auto, which copies the advice into an instance's heap limits in
 * automatic mode.
 */
#include "model/memory.hpp"
#include "model/system_memory.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::memory {
namespace {

using orvane::testing::FailsWith;

TEST(MemoryAdvice, FitsTheRequestBetweenTheBoundsAndTheReserve) {
    struct Case {
        std::uint64_t total;
        std::optional<std::uint32_t> recommendation;
        bool modded;
        Advice advice;
    };
    // Advice lists total, ceiling, minimum, maximum, requested, comfortable limit and whether the
    // pack's figure was used. The limits fit a reserve of 2048 or a fifth of the total, whichever
    // is larger, rounded down to 256: 16384 less 3277 is 13107, giving 13056. A recommendation of
    // 3000 rounds up to 3072, while 100 and 300000 are ignored.
    const Case cases[] = {
        {16'384, {}, false, {16'384, 16'384, 512, 2'048, 2'048, 13'056, false}},
        {8'192, {}, true, {8'192, 8'192, 512, 4'096, 4'096, 6'144, false}},
        {4'096, {}, true, {4'096, 4'096, 512, 2'048, 4'096, 2'048, false}},
        {2'048, {}, false, {2'048, 2'048, 256, 256, 2'048, 256, false}},
        {1'000, {}, false, {1'000, 768, 256, 256, 2'048, 256, false}},
        {100, {}, false, {100, 256, 256, 256, 2'048, 256, false}},
        {32'768, 3'000, false, {32'768, 32'768, 512, 3'072, 3'000, 26'112, true}},
        {32'768, 100, true, {32'768, 32'768, 512, 4'096, 4'096, 26'112, false}},
        {65'536, 300'000, false, {65'536, 65'536, 512, 2'048, 2'048, 52'224, false}},
        {1'048'576, 262'144, false, {1'048'576, 262'144, 512, 262'144, 262'144, 262'144, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(advise(c.total, c.recommendation, c.modded), c.advice) << c.total;
    }
}

TEST(MemoryAdvice, IsWrittenWithCamelCaseKeysInOrder) {
    EXPECT_EQ(orvane::json::write(advise(16'384, {}, false)),
              R"({"total":16384,"ceiling":16384,"minimum":512,"maximum":2048,"requested":2048,)"
              R"("comfortableLimit":13056,"packRecommendation":false})");
}

TEST(SystemMemory, RefusesAnAnswerBelowTheSmallestHeap) {
    EXPECT_EQ(system_memory::mib_of(268'435'456), 256u);
    // The remainder is one byte short of another MiB and is dropped.
    EXPECT_EQ(system_memory::mib_of(17'179'869'184 + 1'048'575), 16'384u);
    EXPECT_THAT([] { system_memory::mib_of(268'435'455); },
                FailsWith("Could not determine system memory"));
    EXPECT_GE(system_memory::total_mib(), 256u);
}

} // namespace
} // namespace orvane_core::memory

namespace orvane_core::memory {
namespace {

TEST(MemoryAdvice, AutomaticModeTakesTheAdviceAndCustomModeKeepsItsLimits) {
    model::Instance instance("Pack", "/games/pack");
    // A loader makes the instance count as modded, so the request is 4096 instead of 2048.
    instance.loader = model::Fabric{"0.16.10"};
    apply_auto(instance, 8'192);
    EXPECT_EQ(instance.memory_min_mb, 512u);
    EXPECT_EQ(instance.memory_max_mb, 4'096u);

    instance.recommended_memory_mb = 3'000;
    apply_auto(instance, 32'768);
    EXPECT_EQ(instance.memory_max_mb, 3'072u);

    auto custom = instance;
    custom.memory_mode = model::MemoryMode::custom;
    custom.memory_min_mb = 1'000;
    custom.memory_max_mb = 1'500;
    const auto before = custom;
    apply_auto(custom, 65'536);
    // Comparing whole instances also catches a change to a field other than the limits.
    EXPECT_EQ(custom, before);
}

} // namespace
} // namespace orvane_core::memory

#pragma once

// Recorded answers of the real services, found through ORVANE_TEST_SAMPLES.

#include "tests/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace orvane_core::test_samples {

inline std::optional<std::filesystem::path> samples_folder() {
    const auto* folder = std::getenv("ORVANE_TEST_SAMPLES");
    if (!folder || !*folder) return std::nullopt;
    return std::filesystem::path(folder);
}

} // namespace orvane_core::test_samples

/// Skips the test when no samples are given; otherwise names their folder `samples`.
#define REQUIRE_SAMPLES(samples)                                                                   \
    const auto samples##_found = ::orvane_core::test_samples::samples_folder();                    \
    if (!samples##_found) GTEST_SKIP() << "ORVANE_TEST_SAMPLES is not set";                        \
    const auto& samples = *samples##_found

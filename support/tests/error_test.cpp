/*
 * Checks the text that `with_context` and `current_error` make of exceptions other than `Error`.
 */
#include "support/error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace orvane {
namespace {

TEST(Error, AFileSystemErrorReadsAsTheSystemsReasonWithoutItsPaths) {
    // The library puts both paths into `what()`, so a text taken from there would repeat them.
    const std::filesystem::filesystem_error failure(
        "cannot create directories", "/data/games/.pack-1/config/a",
        std::make_error_code(std::errc::filename_too_long));
    // Asked of the error code, because the wording belongs to the platform.
    const auto reason = std::make_error_code(std::errc::filename_too_long).message();
    try {
        with_context("Installing config/a", [&] { throw failure; });
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), "Installing config/a: " + reason);
        // The cause is kept without the context put before it.
        EXPECT_EQ(error.causes(), std::vector<std::string>{reason});
    }
    try {
        throw failure;
    } catch (...) {
        EXPECT_EQ(current_error().text(), reason);
    }
    try {
        throw std::runtime_error("plain text");
    } catch (...) {
        EXPECT_EQ(current_error().text(), "plain text") << "other exceptions keep their text";
    }
}

} // namespace
} // namespace orvane

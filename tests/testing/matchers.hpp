#pragma once

#include "support/error.hpp"

#include <gmock/gmock.h>

#include <string>

namespace orvane::testing {

/// Runs `work` and returns the text of the `Error` it throws; fails the test when none is thrown.
template <class Work>
std::string error_of(Work&& work) {
    try {
        work();
    } catch (const Error& error) {
        return error.text();
    } catch (const std::exception& error) {
        return std::string("non-Error exception: ") + error.what();
    }
    ADD_FAILURE() << "no error was thrown";
    return {};
}

MATCHER_P(FailsWith, text, "throws an Error whose text contains \"" + std::string(text) + "\"") {
    const auto message = error_of(arg);
    *result_listener << "the error was \"" << message << "\"";
    return message.find(text) != std::string::npos;
}

} // namespace orvane::testing

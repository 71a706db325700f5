#pragma once

// Calls commands through the dispatcher as the page of the main window does, and waits for
// their one answer.

#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace orvane_desktop {

/// A rejection's text, or the JSON of any other answer (a structured sign-in failure, a value).
inline std::string answer_text(const shell::Answer& answer) {
    return answer.value.is_string() ? std::string(answer.value.get_string())
                                    : orvane::json::write_value(answer.value);
}

class PageCalls {
public:
    explicit PageCalls(const Commands& commands) : commands_(commands) {}

    shell::Answer call(const std::string& name,
                       const orvane::json::Value& args = orvane::json::Object()) const {
        auto promise = std::make_shared<std::promise<shell::Answer>>();
        auto answer = promise->get_future();
        EXPECT_TRUE(commands_.dispatch(
            Call{name, args, Caller{"main", 1}, shell::Reply([promise](shell::Answer given) {
                     promise->set_value(std::move(given));
                 })}))
            << name << " is not a command";
        if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << name << " was not answered";
            return {false, nullptr};
        }
        return answer.get();
    }

    /// The answer of a call that must succeed.
    orvane::json::Value ok(const std::string& name,
                           const orvane::json::Value& args = orvane::json::Object()) const {
        auto answer = call(name, args);
        EXPECT_TRUE(answer.ok) << name << ": " << answer_text(answer);
        return answer.value;
    }

    /// The text of a call that must fail.
    std::string error(const std::string& name,
                      const orvane::json::Value& args = orvane::json::Object()) const {
        const auto answer = call(name, args);
        EXPECT_FALSE(answer.ok) << name << " succeeded: " << answer_text(answer);
        return answer_text(answer);
    }

private:
    const Commands& commands_;
};

} // namespace orvane_desktop

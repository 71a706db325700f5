#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane_desktop::shell {

/// The window whose page made a call.
struct Caller {
    std::string window;
    /// Tells this window apart from a later one with the same label.
    std::uint64_t serial = 0;
};

/// One answer of a call: a result, or a rejection (an error text or a structured error).
struct Answer {
    bool ok = true;
    orvane::json::Value value;
};

/// The answer slot of one call. It is answered at most once, from any thread; later answers
/// and answers to a window that is gone are dropped.
class Reply {
public:
    using Deliver = std::function<void(Answer)>;

    Reply() = default;
    explicit Reply(Deliver deliver);

    void resolve(orvane::json::Value value) const { send({true, std::move(value)}); }
    void reject(orvane::json::Value value) const { send({false, std::move(value)}); }
    void send(Answer answer) const;

private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

/// A call from a page: a command name, its argument object and its answer slot.
struct Call {
    std::string name;
    orvane::json::Value args;
    Caller caller;
    Reply reply;
};

/// Routes a call; false when no command has that name (the call is then left unanswered).
using Dispatch = std::function<bool(Call)>;

} // namespace orvane_desktop::shell

/*
 * Copies of a `Reply` share one `Slot`, so the first send uses up the answer for them all.
 */
#include "shell/call.hpp"

#include <atomic>

namespace orvane_desktop::shell {

struct Reply::Slot {
    Deliver deliver;
    std::atomic<bool> answered = false;
};

Reply::Reply(Deliver deliver) : slot_(std::make_shared<Slot>()) {
    slot_->deliver = std::move(deliver);
}

void Reply::send(Answer answer) const {
    // The exchange lets one of two racing threads through.
    if (!slot_ || slot_->answered.exchange(true)) return;
    slot_->deliver(std::move(answer));
}

} // namespace orvane_desktop::shell

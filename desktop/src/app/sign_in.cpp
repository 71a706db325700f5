/*
 * Runs the channel and windows of a browser sign-in. `sign_in_window` opens the page with a
 * navigation filter that puts the login redirect into a `RedirectChannel`; the window's
 * destruction puts an empty item there instead. The waiting side sits in `receive_for`, and the
 * channel and its senders share one mutex-guarded state. Closing goes through tasks posted to the
 * shell.
 */
#include "app/sign_in.hpp"

#include "platform/build_settings.hpp"
#include "support/text.hpp"
#include "support/url.hpp"
#include "support/uuid.hpp"

#include <cstdlib>

namespace orvane_desktop::sign_in {

struct RedirectChannel::State {
    std::mutex mutex;
    std::condition_variable changed;
    // Outer empty: nothing sent yet. Inner empty: the sign-in ended without a redirect, which
    // still fills the slot.
    std::optional<std::optional<std::string>> item;
    int senders = 0;
};

RedirectChannel::RedirectChannel() : state_(std::make_shared<State>()) {}

RedirectChannel::Sender::Sender(std::shared_ptr<State> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
}

// Delegates so that each copy is counted. With no move constructor declared, `std::move` on a
// sender copies and counts too.
RedirectChannel::Sender::Sender(const Sender& other) : Sender(other.state_) {}

RedirectChannel::Sender::~Sender() {
    std::lock_guard lock(state_->mutex);
    // `receive_for` also waits for the count to reach zero, so the last sender must wake it.
    if (--state_->senders == 0) state_->changed.notify_all();
}

void RedirectChannel::Sender::try_send(std::optional<std::string> item) const {
    std::lock_guard lock(state_->mutex);
    if (state_->item) return;
    state_->item = std::move(item);
    state_->changed.notify_all();
}

// Take a sender before calling this: with a count of zero and no item it returns at once.
std::optional<std::optional<std::string>>
RedirectChannel::receive_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, limit,
                                  [&] { return state_->item || state_->senders == 0; })) {
        return std::nullopt;
    }
    if (!state_->item) return std::optional<std::string>();
    // The exchange leaves an inner-empty item behind, not an empty slot: later sends are dropped
    // and another call returns at once with an empty inner value.
    return *std::exchange(state_->item, std::optional<std::string>{});
}

std::string label_prefix(std::uint64_t attempt) {
    // The closing dash keeps attempt 1 from matching the windows of attempt 12.
    return "microsoft-sign-in-" + std::to_string(attempt) + "-";
}

bool allow_navigation(std::string_view address,
                      const std::function<bool(std::string_view)>& is_login_redirect,
                      const RedirectChannel::Sender& sender) {
    // Tested before the scheme, so a redirect that is not HTTPS still reaches the channel.
    if (is_login_redirect(address)) {
        sender.try_send(std::string(address)); // the redirect page itself is never loaded
        return false;
    }
    const auto url = orvane::parse_url(address);
    return url && url->scheme == "https";
}

shell::WindowRef sign_in_window(shell::Shell& shell, std::uint64_t attempt,
                                const std::string& address, RedirectChannel::Sender sender,
                                std::function<bool(std::string_view)> is_login_redirect) {
    const shell::WindowConfig config{
        .label = label_prefix(attempt) + orvane::to_string(orvane::random_uuid()),
        .url = address,
        .title = "Sign in with Microsoft — Project Orvane",
        .width = 1000,
        .height = 700,
        .min_width = 500,
        .min_height = 500,
        .center = true,
    };
    shell::ForeignPage page{
        .allow_navigation =
            [is_login_redirect = std::move(is_login_redirect), sender](std::string_view target) {
                return allow_navigation(target, is_login_redirect, sender);
            },
    };
    if (orvane::build::test_build()) {
        if (const char* authority = std::getenv("ORVANE_TEST_CA")) page.test_authority = authority;
    }
    auto& window = shell.build_foreign(config, std::move(page));
    // Built and hooked on the main thread: `build_foreign` returns there.
    const auto ref = shell::WindowRef{window.serial()};
    shell.post([&shell, ref, sender] {
        // The window may be gone before this task runs; the else branch then reports the end that
        // no event will.
        if (auto* built = shell.find(ref)) {
            built->on_event([sender](shell::WindowEvent event) {
                // After a redirect the slot is full, so this send changes nothing.
                if (event == shell::WindowEvent::destroyed) sender.try_send(std::nullopt);
            });
        } else {
            sender.try_send(std::nullopt);
        }
    });
    return ref;
}

void close_window(shell::Shell& shell, shell::WindowRef window) {
    shell.post([&shell, window] {
        if (auto* found = shell.find(window)) found->close();
    });
}

void close_attempt(shell::Shell& shell, std::uint64_t attempt) {
    shell.post([&shell, prefix = label_prefix(attempt)] {
        for (const auto& label : shell.labels()) {
            if (label.starts_with(prefix)) {
                if (auto* window = shell.find(label)) window->close();
            }
        }
    });
}

} // namespace orvane_desktop::sign_in

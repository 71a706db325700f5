#pragma once

#include "shell/shell.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop::sign_in {

/// What the sign-in window hands to the waiting sign-in: the login redirect address, or nothing
/// when the window went without one. One slot: the first item wins, later ones are dropped.
class RedirectChannel {
    struct State;

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state);
        Sender(const Sender& other);
        Sender& operator=(const Sender&) = delete;
        ~Sender();
        /// Puts `item` in the slot without waiting; dropped when the slot is full or closed.
        void try_send(std::optional<std::string> item) const;

    private:
        std::shared_ptr<State> state_;
    };

    RedirectChannel();
    Sender sender() const { return Sender(state_); }
    /// Waits at most `limit` for the item: the outer value is empty when the limit passed, the
    /// inner one when every sender went without sending.
    std::optional<std::optional<std::string>> receive_for(std::chrono::milliseconds limit);

private:
    std::shared_ptr<State> state_;
};

/// Every window of sign-in attempt `attempt`, and only those, has a label with this prefix.
std::string label_prefix(std::uint64_t attempt);

/// Refuses every navigation but HTTPS; hands the login redirect to the channel instead of
/// loading it.
bool allow_navigation(std::string_view address,
                      const std::function<bool(std::string_view)>& is_login_redirect,
                      const RedirectChannel::Sender& sender);

/// Opens the Microsoft sign-in window on `address` (any thread). The login redirect, or nothing
/// when the window is destroyed first, goes to `sender`. Throws when the window cannot be built.
shell::WindowRef sign_in_window(shell::Shell& shell, std::uint64_t attempt,
                                const std::string& address, RedirectChannel::Sender sender,
                                std::function<bool(std::string_view)> is_login_redirect);

/// Asks the sign-in window `window` to close (any thread); one already gone is passed over.
void close_window(shell::Shell& shell, shell::WindowRef window);

/// Asks every open sign-in window of `attempt` to close (any thread).
void close_attempt(shell::Shell& shell, std::uint64_t attempt);

} // namespace orvane_desktop::sign_in

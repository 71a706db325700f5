#include "commands/accounts.hpp"

#include "app/presence.hpp"
#include "app/sign_in.hpp"
#include "auth/failure.hpp"
#include "auth/microsoft.hpp"
#include "auth/sisu.hpp"
#include "launcher/launcher.hpp"
#include "support/url.hpp"
#include "updates/update_activity.hpp"

#include <variant>

namespace orvane_desktop {
namespace {

using orvane_core::Launcher;
using orvane_core::auth::AuthView;
using orvane_core::auth::Microsoft;
using orvane_core::auth::accounts::Accounts;
using orvane_core::auth::failure::AuthFailure;
using LauncherRef = std::shared_ptr<Launcher>;

constexpr auto account_label = "updating your Minecraft account";
constexpr auto sign_in_limit = std::chrono::seconds(600);

/// The structured sign-in failure that `account`, `select_account` and `begin_sign_in` answer.
Rejection rejection(const AuthFailure& failure) {
    return Rejection(failure.message, orvane::json::to_value(failure));
}

Rejection other_failure(std::string message) {
    return rejection({.kind = orvane_core::auth::failure::Kind::other,
                      .message = std::move(message),
                      .retry_after_seconds = std::nullopt});
}

/// Runs one catalogue call as a labelled operation with the account mutex held for that call
/// alone; any failure, the operation's refusal included, becomes a sign-in failure.
template <class Work>
auto auth_work(Launcher& app, Work work) {
    try {
        const auto operation = update_activity::operation(account_label);
        return app.accounts().with([&](Accounts& accounts) { return work(accounts); });
    } catch (...) {
        throw rejection(AuthFailure::from_current());
    }
}

bool is_login_redirect(std::string_view address) {
    const auto url = orvane::parse_url(address);
    return url && orvane_core::auth::sisu::is_login_redirect(*url);
}

/// Shows the Microsoft sign-in window for attempt `attempt` and finishes the sign-in from the
/// login redirect it hands over. The account mutex is never held while the player signs in.
SignInStage sign_in_window_stage(shell::Shell& shell, Launcher& app, std::uint64_t attempt,
                                 const std::string& address) {
    const auto& counter = *app.sign_in_attempt();
    sign_in::RedirectChannel channel;
    shell::WindowRef window;
    try {
        window =
            sign_in::sign_in_window(shell, attempt, address, channel.sender(), is_login_redirect);
    } catch (...) {
        return std::string("Could not open the Microsoft sign-in window; try again");
    }
    // Closed by its handle: a later sign-in can share this attempt's number and label prefix.
    if (counter != attempt) {
        sign_in::close_window(shell, window);
        return SignInCancelled{};
    }
    const auto received = channel.receive_for(sign_in_limit);
    sign_in::close_window(shell, window);
    shell.post([&shell] {
        if (auto* main = shell.find("main")) main->focus();
    });
    if (counter != attempt) return SignInCancelled{};
    if (!received) return std::string("Microsoft sign-in timed out; try again");
    if (!*received) return SignInCancelled{};
    return finish_sign_in(app, attempt, **received);
}

/// Adds a Microsoft account: begins the sign-in, waits for the player in the sign-in window and
/// finishes it. Null when the attempt was cancelled, whatever happened meanwhile.
std::optional<AuthView> begin_sign_in(shell::Shell& shell, Launcher& app) {
    const auto& counter = *app.sign_in_attempt();
    const std::uint64_t attempt = counter;
    std::optional<std::string> address;
    std::optional<Rejection> begun_failure;
    try {
        address = auth_work(app, [&](Accounts& accounts) {
            return accounts.begin(Microsoft(app.network()), attempt);
        });
    } catch (const Rejection& failure) {
        begun_failure = failure;
    }
    if (counter != attempt) return std::nullopt;
    if (begun_failure) throw *begun_failure;
    return end_sign_in(app, attempt, sign_in_window_stage(shell, app, attempt, *address), [&shell] {
        if (auto presence = shell.states().find<presence::Presence>()) presence->wake();
    });
}

void cancel_sign_in(shell::Shell& shell, Launcher& app) {
    const auto attempt = app.sign_in_attempt()->fetch_add(1);
    sign_in::close_attempt(shell, attempt);
    app.accounts().with([&](Accounts& accounts) { accounts.cancel(attempt); });
}

/// Runs an account change and then wakes the social heartbeat, whether the change succeeded or
/// not, so that the backend hears of the new selection at once.
template <class Work>
decltype(auto) waking_presence(shell::Shell& shell, Work&& work) {
    struct Wake {
        shell::Shell& shell;
        ~Wake() {
            if (auto presence = shell.states().find<presence::Presence>()) presence->wake();
        }
    } wake{shell};
    return work();
}

} // namespace

void add_account_commands(Commands& commands, shell::Shell& shell) {
    commands.add("account", [](LauncherRef app) {
        return auth_work(
            *app, [&](Accounts& accounts) { return accounts.restore(Microsoft(app->network())); });
    });
    commands.add(
        "remember_account", labelled("saving your Minecraft account"), [](LauncherRef app) {
            return app->accounts().with([](Accounts& accounts) { return accounts.remember(); });
        });
    commands.add("account_state", [](LauncherRef app) {
        return app->accounts().with([](const Accounts& accounts) { return accounts.state(); });
    });
    commands.add("select_account", keys("uuid"), [&shell](LauncherRef app, std::string uuid) {
        return waking_presence(shell, [&] {
            return auth_work(*app, [&](Accounts& accounts) {
                return accounts.select(Microsoft(app->network()), uuid);
            });
        });
    });
    commands.add("remove_account", labelled("removing a Minecraft account"), keys("uuid"),
                 [&shell](LauncherRef app, std::string uuid) {
                     return waking_presence(shell, [&] {
                         return app->accounts().with(
                             [&](Accounts& accounts) { return accounts.remove(uuid); });
                     });
                 });
    commands.add("sign_out", labelled("signing out of Minecraft"), [&shell](LauncherRef app) {
        waking_presence(
            shell, [&] { app->accounts().with([](Accounts& accounts) { accounts.sign_out(); }); });
    });
    commands.add("cancel_sign_in", [&shell](LauncherRef app) { cancel_sign_in(shell, *app); });
    commands.add("begin_sign_in", [&shell](LauncherRef app) { return begin_sign_in(shell, *app); });
}

SignInStage finish_sign_in(Launcher& app, std::uint64_t attempt, const std::string& redirect) {
    try {
        return auth_work(app, [&](Accounts& accounts) {
            return accounts.finish(Microsoft(app.network()), redirect, attempt);
        });
    } catch (const Rejection& failure) {
        return failure.message(); // its kind and wait are dropped
    }
}

std::optional<AuthView> end_sign_in(Launcher& app, std::uint64_t attempt, SignInStage stage,
                                    const std::function<void()>& wake) {
    if (std::holds_alternative<AuthView>(stage)) wake();
    // Whatever the stage produced, the catalogue keeps no pending sign-in of this attempt.
    std::optional<std::string> cleanup_failure;
    try {
        app.accounts().with([&](Accounts& accounts) { accounts.cancel(attempt); });
    } catch (...) {
        cleanup_failure = orvane::current_error().text();
    }
    if (*app.sign_in_attempt() != attempt) return std::nullopt;
    if (cleanup_failure) throw other_failure(*cleanup_failure);
    if (const auto* message = std::get_if<std::string>(&stage)) throw other_failure(*message);
    if (std::holds_alternative<SignInCancelled>(stage)) return std::nullopt;
    return std::get<AuthView>(std::move(stage));
}

} // namespace orvane_desktop

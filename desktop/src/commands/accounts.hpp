#pragma once

#include "auth/account.hpp"
#include "commands/dispatcher.hpp"
#include "launcher/launcher.hpp"
#include "shell/shell.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace orvane_desktop {

/// The account catalogue and signing in through the Microsoft sign-in window.
void add_account_commands(Commands& commands, shell::Shell& shell);

struct SignInCancelled {};
/// How the window stage of a sign-in ended: an added account, cancelled, or a failure's sentence.
using SignInStage = std::variant<orvane_core::auth::AuthView, SignInCancelled, std::string>;

/// Finishes sign-in attempt `attempt` from the login redirect the window handed over. A failure
/// ends the stage with the sign-in failure's own sentence; its kind and wait are not kept.
SignInStage finish_sign_in(orvane_core::Launcher& app, std::uint64_t attempt,
                           const std::string& redirect);

/// Ends sign-in attempt `attempt` once its window stage is over: calls `wake` when the stage
/// added an account, then drops the catalogue's pending sign-in of the attempt. Null when the
/// attempt was cancelled meanwhile, whatever the stage produced; a failure throws its rejection.
std::optional<orvane_core::auth::AuthView> end_sign_in(orvane_core::Launcher& app,
                                                       std::uint64_t attempt, SignInStage stage,
                                                       const std::function<void()>& wake);

} // namespace orvane_desktop

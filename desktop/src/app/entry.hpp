#pragma once

#include "app/context.hpp"
#include "shell/embedded_files.hpp"
#include "shell/shell.hpp"
#include "support/error.hpp"
#include "support/task_pool.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>

namespace orvane_core {
class Launcher;
}

namespace orvane_desktop {

/// Gives the shell where the pages' calls go (the command dispatcher), whose work runs on `pool`.
using Wire = std::function<shell::Dispatch(shell::Shell&, orvane::TaskPool& pool)>;

/// The process entry: builds the application and runs it. Returns the exit code: 0 after a
/// quit or a normal exit, 1 after a start-up failure, 101 when the compiled-in context fails.
/// At the end the work in flight, stopped by the exit handling, is given a few seconds to end
/// before the shell and the core go; work that outlasts them ends with the process.
int main(std::span<const shell::EmbeddedFile> files, const Wire& wire);

/// How long the exit waits for the stopped work to end; work that outlasts it ends with the
/// process, which destroys nothing that work still reaches.
inline constexpr auto exit_wait = std::chrono::seconds(5);

/// Once the event loop has ended: the windows go, and the work that the exit stopped, the
/// commands on `pool` and a download-cache cleanup pass, is given `limit` to end; whether it all
/// ended.
bool wait_for_stopped_work(shell::Shell& shell, orvane::TaskPool& pool,
                           std::chrono::milliseconds limit = exit_wait);

/// Ends a run once its event loop has ended and the wind-down is over (`settled` when no work
/// still ran then): starts `restart_into` in the process's place when an update asked for that,
/// else returns `code`, or 1 when the restart failed. When work still ran, the process ends here
/// with that code instead: returning from `main` would destroy the shell and the commands under
/// the work.
int leave_run(std::optional<shell::Shell>& shell, bool settled, int code,
              const std::optional<std::filesystem::path>& restart_into);

/// The core as it is being opened, on a thread of its own while the shell starts.
using OpeningCore = std::future<std::shared_ptr<orvane_core::Launcher>>;

/// Starts opening the core on the data directory of `context` (or `ORVANE_DATA_DIR`).
OpeningCore open_core(const Context& context);

/// The setup hook: runs once on the main thread when the event loop is ready, taking the core
/// once it is open. Every failure, the core's included, goes to the start-up failure report.
void initialize(shell::Shell& shell, const Context& context, OpeningCore& core);

/// Builds every configured window and starts the window-related background work.
void open_launcher_windows(shell::Shell& shell, const Context& context);
/// From another thread: builds the windows on the main thread, where a failure is a start-up
/// failure. When the event loop cannot take that work, the process ends with code 1.
void open_launcher_windows_later(shell::Shell& shell, const Context& context);
/// Builds one configured window; "main" opens at its saved size and has its size followed.
void build_launcher_window(shell::Shell& shell, const shell::WindowConfig& config);

/// Puts things in order before the process ends: the work in flight is stopped (a pack install
/// pauses, to be resumed at a later start, and every transfer of the core and of the self-update
/// ends), the last window size is written, every backend session is revoked and no game outlives
/// the launcher (each stopped game's play time is recorded). Each step is skipped when what it
/// needs was never registered.
void put_in_order_before_exit(shell::Shell& shell);

/// Shows a fatal start-up error; the process ends with code 1 once it is dismissed.
void startup_error(shell::Shell& shell, const orvane::Error& error);

} // namespace orvane_desktop

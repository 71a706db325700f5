/*
 * Starts the desktop application with its embedded web files and a wiring callback, which
 * registers the commands and the screenshot scheme on the shell, then returns the function that
 * dispatches calls.
 */
#include "app/entry.hpp"
#include "app/screenshots.hpp"
#include "commands/all_commands.hpp"
#include "commands/dispatcher.hpp"
#include "shell/embedded_files.hpp"
#include "support/task_pool.hpp"

#include <memory>

int main() {
    return orvane_desktop::main(
        orvane_desktop::embedded_web_files(),
        [](orvane_desktop::shell::Shell& shell, orvane::TaskPool& pool) {
            // Owned by the dispatch, which the shell keeps: it goes with the shell.
            auto commands = std::make_shared<orvane_desktop::Commands>(pool, shell.states());
            orvane_desktop::add_all_commands(*commands, shell);
            shell.add_scheme("screenshot",
                             orvane_desktop::screenshots::scheme(shell.states(), pool));
            // Captured by value: the callback's own pointer ends when it returns.
            return [commands](orvane_desktop::Call call) {
                return commands->dispatch(std::move(call));
            };
        });
}

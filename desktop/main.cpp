#include "app/entry.hpp"
#include "app/screenshots.hpp"
#include "commands/all_commands.hpp"
#include "commands/dispatcher.hpp"
#include "shell/embedded_files.hpp"
#include "support/task_pool.hpp"

int main() {
    orvane::TaskPool pool;
    std::optional<orvane_desktop::Commands> commands;
    return orvane_desktop::main(
        orvane_desktop::embedded_web_files(), [&](orvane_desktop::shell::Shell& shell) {
            orvane_desktop::add_all_commands(commands.emplace(pool, shell.states()), shell);
            shell.add_scheme("screenshot",
                             orvane_desktop::screenshots::scheme(shell.states(), pool));
            return [&](orvane_desktop::Call call) { return commands->dispatch(std::move(call)); };
        });
}

#include "app/entry.hpp"
#include "commands/dispatcher.hpp"
#include "shell/embedded_files.hpp"
#include "support/task_pool.hpp"

int main() {
    orvane::TaskPool pool;
    std::optional<orvane_desktop::Commands> commands;
    return orvane_desktop::main(
        orvane_desktop::embedded_web_files(), [&](orvane_desktop::shell::Shell& shell) {
            commands.emplace(pool, shell.states());
            return [&](orvane_desktop::Call call) { return commands->dispatch(std::move(call)); };
        });
}

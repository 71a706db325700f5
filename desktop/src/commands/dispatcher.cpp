/*
 * Finds the body registered under a call's name, starts it on the calling thread or on the pool,
 * and turns whatever it returns or throws into a single reply. The templates in the header build
 * the stored bodies, which come back here for `begin_operation` and `answer`.
 */
#include "commands/dispatcher.hpp"

#include "updates/update_activity.hpp"

namespace orvane_desktop {

namespace detail {

void invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
    throw orvane::Error("invalid args `" + std::string(key) + "` for command `" +
                        std::string(command) + "`: " + std::string(reason));
}

} // namespace detail

Commands::Commands(orvane::TaskPool& pool, const shell::States& states)
    : pool_(pool), states_(states) {}

bool Commands::dispatch(Call call) const {
    const auto found = bodies_.find(call.name);
    if (found == bodies_.end()) return false;
    const auto& entry = found->second;
    if (entry.runs.kind == Runs::Kind::synchronous) {
        entry.run(call);
    } else {
        // The task refers to the map entry instead of copying it: map nodes stay put when others
        // are added, but this object must outlive all queued tasks.
        pool_.submit([&run = entry.run, call = std::move(call)]() mutable { run(call); });
    }
    return true;
}

std::vector<std::pair<std::string, Runs>> Commands::registered() const {
    std::vector<std::pair<std::string, Runs>> table;
    for (const auto& [name, entry] : bodies_) table.emplace_back(name, entry.runs);
    return table;
}

std::shared_ptr<void> Commands::begin_operation(std::string_view label) {
    return std::make_shared<update_activity::Operation>(update_activity::operation(label));
}

// The order of the handlers matters: `Rejection` derives from `Error`, so it must be caught first
// or its structured answer would shrink to text.
void Commands::answer(const Reply& reply, const std::function<orvane::json::Value()>& work) {
    try {
        reply.resolve(work());
    } catch (const Rejection& rejection) {
        reply.reject(rejection.answer());
    } catch (const orvane::Error& error) {
        reply.reject(boost::json::string(error.text()));
    } catch (const std::exception&) {
        reply.reject(boost::json::string(orvane::current_error().text()));
    } catch (...) {
        reply.reject(boost::json::string("the command ended abnormally"));
    }
}

} // namespace orvane_desktop

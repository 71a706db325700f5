#pragma once

#include "shell/call.hpp"
#include "shell/states.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/task_pool.hpp"
#include "support/traits.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane_desktop {

using shell::Call;
using shell::Caller;
using shell::Reply;

/// An error whose answer is a JSON value of its own (the structured sign-in failure) instead of
/// its text.
class Rejection : public orvane::Error {
public:
    Rejection(std::string message, orvane::json::Value answer)
        : Error(std::move(message)), answer_(std::move(answer)) {}
    const orvane::json::Value& answer() const { return answer_; }

private:
    orvane::json::Value answer_;
};

/// How a body runs. `blocking` work runs on the command pool; `labelled` work runs there as a
/// labelled operation; `synchronous` bodies answer on the thread that delivered the call and
/// must touch only in-memory state under short locks.
struct Runs {
    enum class Kind { blocking, labelled, synchronous } kind = Kind::blocking;
    std::string label;
};
inline const Runs synchronous{Runs::Kind::synchronous, {}};
inline Runs labelled(std::string label) {
    return {Runs::Kind::labelled, std::move(label)};
}

/// Steps that follow a body's work but are no part of it (waking another task): they run once
/// the body has returned and its operation has ended, before the call is answered. A body that
/// fails runs none of them.
class FollowUp {
public:
    void then(std::function<void()> step) { steps_->push_back(std::move(step)); }
    void run() const {
        for (const auto& step : *steps_) step();
    }

private:
    std::shared_ptr<std::vector<std::function<void()>>> steps_ =
        std::make_shared<std::vector<std::function<void()>>>();
};

/// The argument keys of a body's sent parameters, in the order it declares them.
template <std::size_t N>
struct Keys {
    std::array<std::string_view, N> names;
};
template <class... Names>
Keys<sizeof...(Names)> keys(Names... names) {
    return {{std::string_view(names)...}};
}

/// The command dispatcher: routes each call by its exact name to the body registered under it.
///
/// A body is a function whose parameters are its arguments, read from the call's argument
/// object under the given keys, and injected values: `Caller` (the calling window), `Reply`
/// (the body then answers by itself, possibly later), `FollowUp` (steps for after its
/// operation) and `std::shared_ptr<T>` (the registered state of type `T`). An optional
/// parameter may be absent or null. A parameter that cannot be read answers "invalid args …"
/// and nothing of the body runs.
///
///     commands.add("status", keys("id"), [&](Uuid id) { return launcher->status(id); });
///     commands.add("stop", labelled("stopping Minecraft"), keys("id"), [&](Uuid id) { … });
class Commands {
public:
    Commands(orvane::TaskPool& pool, const shell::States& states);

    template <std::size_t N, class Body>
    void add(std::string name, Runs runs, Keys<N> keys, Body body);
    template <std::size_t N, class Body>
    void add(std::string name, Keys<N> keys, Body body) {
        add(std::move(name), Runs{}, keys, std::move(body));
    }
    template <class Body>
    void add(std::string name, Runs runs, Body body) {
        add(std::move(name), std::move(runs), Keys<0>{}, std::move(body));
    }
    template <class Body>
    void add(std::string name, Body body) {
        add(std::move(name), Runs{}, Keys<0>{}, std::move(body));
    }

    /// Starts the call's body and answers it when the body ends; false, without answering, when
    /// no command has the call's name.
    bool dispatch(Call call) const;

    /// Every registered name with how its body runs, in name order.
    std::vector<std::pair<std::string, Runs>> registered() const;

private:
    /// Reads the arguments, runs the body and answers.
    using Run = std::function<void(Call&)>;
    struct Entry {
        Runs runs;
        Run run;
    };

    template <class Body, std::size_t N>
    Run reader(std::string name, const Runs& runs, Keys<N> keys, Body body) const;

    static void answer(const Reply& reply, const std::function<orvane::json::Value()>& work);
    /// Registers a labelled operation for as long as the guard lives; throws the refusal while
    /// a restart to update is under way.
    static std::shared_ptr<void> begin_operation(std::string_view label);

    orvane::TaskPool& pool_;
    const shell::States& states_;
    std::map<std::string, Entry, std::less<>> bodies_;
};

namespace detail {

template <class F>
struct signature : signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...) const> {
    using result = R;
    using params = std::tuple<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct signature<R (C::*)(A...)> : signature<R (C::*)(A...) const> {};
/// A named function as the body.
template <class R, class... A>
struct signature<R (*)(A...)> {
    using result = R;
    using params = std::tuple<std::remove_cvref_t<A>...>;
};

template <class T>
struct is_state : std::false_type {};
template <class T>
struct is_state<std::shared_ptr<T>> : std::true_type {};

template <class T>
constexpr bool injected = std::is_same_v<T, Caller> || std::is_same_v<T, Reply> ||
                          std::is_same_v<T, FollowUp> || is_state<T>::value;

template <class Tuple, std::size_t... I>
constexpr std::size_t count_sent(std::index_sequence<I...>) {
    return (std::size_t{0} + ... + (injected<std::tuple_element_t<I, Tuple>> ? 0 : 1));
}
/// The position among the sent parameters of parameter `I`.
template <class Tuple, std::size_t I>
constexpr std::size_t sent_index() {
    return count_sent<Tuple>(std::make_index_sequence<I>());
}

[[noreturn]] void invalid_argument(std::string_view command, std::string_view key,
                                   std::string_view reason);

template <class T>
T read_argument(const orvane::json::Value& args, std::string_view command, std::string_view key) {
    const auto* value = args.is_object() ? args.get_object().if_contains(key) : nullptr;
    if (!value || value->is_null()) {
        if constexpr (orvane::is_optional<T>::value) {
            return std::nullopt;
        } else {
            invalid_argument(command, key,
                             "command " + std::string(command) + " missing required key " +
                                 std::string(key));
        }
    }
    try {
        return orvane::json::read<T>(*value);
    } catch (const orvane::json::Invalid& error) {
        invalid_argument(command, key, error.located());
    } catch (const orvane::Error& error) {
        invalid_argument(command, key, error.text());
    }
}

/// The answer's JSON; a value that has none fails with "JSON error: " and the reason.
template <class T>
orvane::json::Value serialised(const T& value) {
    try {
        return orvane::json::to_value(value);
    } catch (const std::exception& error) {
        throw orvane::Error("JSON error: " + std::string(error.what()));
    }
}

} // namespace detail

template <std::size_t N, class Body>
void Commands::add(std::string name, Runs runs, Keys<N> keys, Body body) {
    // A second body under one name would silently replace the first.
    if (bodies_.contains(name)) throw std::logic_error("Command " + name + " is registered twice");
    auto run = reader(name, runs, keys, std::move(body));
    bodies_.emplace(std::move(name), Entry{std::move(runs), std::move(run)});
}

template <class Body, std::size_t N>
Commands::Run Commands::reader(std::string name, const Runs& runs, Keys<N> keys, Body body) const {
    using Signature = detail::signature<Body>;
    using Params = typename Signature::params;
    using Result = typename Signature::result;
    constexpr auto count = std::tuple_size_v<Params>;
    static_assert(detail::count_sent<Params>(std::make_index_sequence<count>()) == N,
                  "a command needs one key for each parameter that the page sends");
    constexpr bool replies_itself = []<std::size_t... I>(std::index_sequence<I...>) {
        return (false || ... || std::is_same_v<std::tuple_element_t<I, Params>, Reply>);
    }
    (std::make_index_sequence<count>());

    const auto label = runs.kind == Runs::Kind::labelled ? std::optional(runs.label) : std::nullopt;
    return [this, name, label, keys, body = std::move(body)](Call& call) {
        const FollowUp follow_up;
        const auto read = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
            using P = std::tuple_element_t<I, Params>;
            if constexpr (std::is_same_v<P, Caller>) {
                return call.caller;
            } else if constexpr (std::is_same_v<P, Reply>) {
                return call.reply;
            } else if constexpr (std::is_same_v<P, FollowUp>) {
                return follow_up;
            } else if constexpr (detail::is_state<P>::value) {
                return states_.get<typename P::element_type>();
            } else {
                return detail::read_argument<P>(call.args, name,
                                                keys.names[detail::sent_index<Params, I>()]);
            }
        };
        // Every parameter is read before the body runs, in declaration order.
        const auto invoke = [&]() -> orvane::json::Value {
            auto params = [&]<std::size_t... I>(std::index_sequence<I...>) {
                return Params{read(std::integral_constant<std::size_t, I>())...};
            }
            (std::make_index_sequence<count>());
            auto operation = label ? begin_operation(*label) : nullptr;
            if constexpr (std::is_void_v<Result>) {
                std::apply(body, std::move(params));
                operation.reset();
                follow_up.run();
                return nullptr;
            } else {
                auto result = std::apply(body, std::move(params));
                // The operation ends with the work: a restart need not wait for the answer.
                operation.reset();
                follow_up.run();
                return detail::serialised(result);
            }
        };
        if constexpr (replies_itself) {
            try {
                invoke();
            } catch (...) {
                answer(call.reply, []() -> orvane::json::Value { throw; });
            }
        } else {
            answer(call.reply, invoke);
        }
    };
}

} // namespace orvane_desktop

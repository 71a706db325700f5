#pragma once

#include "support/error.hpp"
#include "support/guarded.hpp"

#include <boost/core/type_name.hpp>

#include <map>
#include <memory>
#include <typeindex>

namespace orvane_desktop::shell {

/// The shared application state: one value per type, registered once and then reached by type
/// from command bodies and shell handlers on any thread.
class States {
public:
    template <class T>
    void add(std::shared_ptr<T> state) {
        const bool added = values_.lock()->emplace(typeid(T), std::move(state)).second;
        if (!added) throw orvane::Error(name<T>() + " is registered twice");
    }

    /// The state of type `T`, or null while it is not registered.
    template <class T>
    std::shared_ptr<T> find() const {
        auto values = values_.lock();
        const auto found = values->find(typeid(T));
        if (found == values->end()) return nullptr;
        return std::static_pointer_cast<T>(found->second);
    }

    /// The state of type `T`; its absence is a defect of the set-up.
    template <class T>
    std::shared_ptr<T> get() const {
        auto state = find<T>();
        if (!state) throw orvane::Error(name<T>() + " is not registered");
        return state;
    }

private:
    template <class T>
    static std::string name() {
        return "state " + boost::core::type_name<T>();
    }

    orvane::Guarded<std::map<std::type_index, std::shared_ptr<void>>> values_;
};

} // namespace orvane_desktop::shell

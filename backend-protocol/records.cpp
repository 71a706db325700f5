#include "backend-protocol/records.hpp"

namespace orvane::json {

namespace protocol = orvane_backend_protocol;

namespace {

/// The name in an availability: the string itself, or the one key of the object form of a
/// value without data, {"busy": null}.
std::string_view availability_name(const Value& value) {
    if (value.is_string()) return value.get_string();
    if (value.is_object()) {
        const auto& object = value.get_object();
        if (object.size() == 1 && object.begin()->value().is_null()) return object.begin()->key();
    }
    invalid_type(value, "enum Availability");
}

} // namespace

protocol::Contact Codec<protocol::Contact>::read(const Value& value) {
    if (!value.is_object()) invalid_type(value, "struct Contact");
    const auto& object = value.get_object();
    // The player takes "id" and "name" from the same object and ignores the contact's keys.
    return {Codec<protocol::Player>::read_object(object),
            Codec<protocol::ContactState>::read_object(object)};
}

Value Codec<protocol::Contact>::write(const protocol::Contact& contact) {
    auto value = Codec<protocol::Player>::write(contact);
    Codec<protocol::ContactState>::write_members(contact, value.as_object());
    return value;
}

protocol::Availability Codec<protocol::Availability>::read(const Value& value) {
    const auto name = availability_name(value);
    std::optional<protocol::Availability> found;
    std::vector<std::string_view> names;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<protocol::Availability>>(
        [&](auto e) {
            names.emplace_back(e.name);
            if (name == e.name) found = e.value;
        });
    if (!found) {
        throw Invalid("unknown variant `" + std::string(name) + "`, expected " +
                      detail::one_of(names));
    }
    return *found;
}

Value Codec<protocol::Availability>::write(protocol::Availability availability) {
    return boost::json::string(boost::describe::enum_to_string(availability, "online"));
}

} // namespace orvane::json

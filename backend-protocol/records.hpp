#pragma once

// The records of the social backend's wire protocol, which also cross the command bridge.
//
// Keys are snake_case and written compact, in declaration order. Players are UUIDs, read in
// any usual text and written hyphenated in lower case. Every record but `Contact` and `Action`
// may also be read as an array of its values in order. Extra keys are ignored, except inside
// `Playing`, `PlayingPack` and an `Action`, where they fail the whole read.
//
// Read with `orvane::json::parse<T>(text)` or `orvane::json::from_value<T>(value)`, write with
// `orvane::json::write(record)` or `orvane::json::to_value(record)`.

#include "support/json.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane_backend_protocol {

using orvane::Uuid;

struct Player {
    Uuid id{};
    std::string name;
    bool operator==(const Player&) const = default;
};
BOOST_DESCRIBE_STRUCT(Player, (), (id, name))

/// The modpack of a running game.
struct PlayingPack {
    std::string name;
    std::optional<std::string> icon_url;
    bool operator==(const PlayingPack&) const = default;
};
BOOST_DESCRIBE_STRUCT(PlayingPack, (), (name, icon_url))

/// What a player is playing; no modpack for a game launched without one.
struct Playing {
    std::optional<PlayingPack> modpack;
    bool operator==(const Playing&) const = default;
};
BOOST_DESCRIBE_STRUCT(Playing, (), (modpack))

/// A friend's state beside their `Player` keys. "busy" reads false when absent; "playing" and
/// "playing_seconds" are left out, never null, when empty: the front end tests for the keys.
struct ContactState {
    bool online = false;
    bool busy = false;
    std::optional<Playing> playing;
    /// Whole seconds the friend has been playing when the snapshot was made.
    std::optional<std::int64_t> playing_seconds;
    bool operator==(const ContactState&) const = default;
};
BOOST_DESCRIBE_STRUCT(ContactState, (), (online, busy, playing, playing_seconds))

/// One friend: a player's keys and their state in one object. Read only from an object.
struct Contact : Player, ContactState {
    bool operator==(const Contact&) const = default;
};

struct Privacy {
    /// Friends see when the account is online or playing, and it counts as online.
    bool visible = false;
    /// Other players may send friend requests.
    bool requests = false;
    bool operator==(const Privacy&) const = default;
};
BOOST_DESCRIBE_STRUCT(Privacy, (), (visible, requests))

/// Written as its name; also read as an object holding the name with null: {"busy": null}.
enum class Availability { online, busy, invisible };
BOOST_DESCRIBE_ENUM(Availability, online, busy, invisible)

/// The friends state of one account as the service reports it.
struct Snapshot {
    Privacy privacy;
    std::optional<Availability> availability;
    std::vector<Contact> friends;
    std::vector<Player> incoming;
    std::vector<Player> outgoing;
    std::vector<Player> blocked;
    /// Players online on the service.
    std::int64_t online = 0;
    bool operator==(const Snapshot&) const = default;
};
BOOST_DESCRIBE_STRUCT(Snapshot, (),
                      (privacy, availability, friends, incoming, outgoing, blocked, online))

/// What the account is doing now; sent to the service, never read.
struct Presence {
    std::optional<Playing> playing;
    bool operator==(const Presence&) const = default;
};
BOOST_DESCRIBE_STRUCT(Presence, (), (playing))

/// The service's answer to opening a backend session; only read.
struct Grant {
    Uuid player{};
    std::string token;
    bool operator==(const Grant&) const = default;
};
BOOST_DESCRIBE_STRUCT(Grant, (), (player, token))

/// The friends actions, tagged by "type".
namespace action {

struct Request {
    std::string name;
    bool operator==(const Request&) const = default;
};
BOOST_DESCRIBE_STRUCT(Request, (), (name))
#define ORVANE_PLAYER_ACTION(Name)                                                                 \
    struct Name {                                                                                  \
        Uuid player{};                                                                             \
        bool operator==(const Name&) const = default;                                              \
    };                                                                                             \
    BOOST_DESCRIBE_STRUCT(Name, (), (player))
ORVANE_PLAYER_ACTION(Accept)
ORVANE_PLAYER_ACTION(Decline)
ORVANE_PLAYER_ACTION(Cancel)
ORVANE_PLAYER_ACTION(Remove)
ORVANE_PLAYER_ACTION(Block)
ORVANE_PLAYER_ACTION(Unblock)
#undef ORVANE_PLAYER_ACTION
struct Privacy {
    bool visible = false;
    bool requests = false;
    bool operator==(const Privacy&) const = default;
};
BOOST_DESCRIBE_STRUCT(Privacy, (), (visible, requests))
struct SetAvailability {
    Availability status = Availability::online;
    bool operator==(const SetAvailability&) const = default;
};
BOOST_DESCRIBE_STRUCT(SetAvailability, (), (status))

} // namespace action

using Action =
    std::variant<action::Request, action::Accept, action::Decline, action::Cancel, action::Remove,
                 action::Block, action::Unblock, action::Privacy, action::SetAvailability>;

} // namespace orvane_backend_protocol

namespace orvane::json {

namespace protocol = orvane_backend_protocol;

template <>
struct Rules<protocol::PlayingPack> : RecordRules {
    static constexpr bool deny_unknown = true;
};
template <>
struct Rules<protocol::Playing> : RecordRules {
    static constexpr bool deny_unknown = true;
};
template <>
struct Rules<protocol::ContactState> : RecordRules {
    static constexpr std::string_view name = "Contact";
    static constexpr std::array<std::string_view, 1> defaulted{"busy"};
    static constexpr bool omit_empty = true;
};

// Each friends action: its tag, its name in errors ("struct variant Action::Accept"), and no
// key beside "type" and its own.
#define ORVANE_ACTION_RULES(Name, Tag)                                                             \
    template <>                                                                                    \
    struct Rules<protocol::action::Name> : Tagged<Tag> {                                           \
        static constexpr std::string_view name = "variant Action::" #Name;                         \
        static constexpr bool deny_unknown = true;                                                 \
    };
ORVANE_ACTION_RULES(Request, "request")
ORVANE_ACTION_RULES(Accept, "accept")
ORVANE_ACTION_RULES(Decline, "decline")
ORVANE_ACTION_RULES(Cancel, "cancel")
ORVANE_ACTION_RULES(Remove, "remove")
ORVANE_ACTION_RULES(Block, "block")
ORVANE_ACTION_RULES(Unblock, "unblock")
ORVANE_ACTION_RULES(Privacy, "privacy")
ORVANE_ACTION_RULES(SetAvailability, "set_availability")
#undef ORVANE_ACTION_RULES

template <>
struct Rules<protocol::Action> : TaggedBy<"type"> {
    static constexpr std::string_view name = "Action";
};

template <>
struct Codec<protocol::Contact> {
    static protocol::Contact read(const Value& value);
    static Value write(const protocol::Contact& contact);
};

template <>
struct Codec<protocol::Availability> {
    static protocol::Availability read(const Value& value);
    static Value write(protocol::Availability availability);
};

} // namespace orvane::json

#include "session/server_status.hpp"

#include "files/image.hpp"
#include "files/paths.hpp"
#include "session/quick_play_targets.hpp"
#include "support/archive.hpp"
#include "support/base64.hpp"
#include "support/error.hpp"
#include "support/tcp.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace orvane_core::server_status {
namespace {

namespace json = orvane::json;
using orvane::Error;
using orvane::SteadyTime;

/// The status response is one packet of a JSON text; a larger one is refused before it is read.
constexpr std::size_t max_answer_bytes = 256 * 1024;
constexpr std::size_t max_varint_bytes = 5;
constexpr std::size_t max_version_file_bytes = 64 * 1024;
constexpr std::size_t max_host_bytes = 253;
constexpr std::size_t max_label_bytes = 63;
constexpr std::string_view png_prefix = "data:image/png;base64,";

// ---- Addresses ----

bool valid_label(std::string_view label) {
    return !label.empty() && label.size() <= max_label_bytes && !label.starts_with('-') &&
           !label.ends_with('-') && std::ranges::all_of(label, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
           });
}

/// A host name of letters, digits, "-" and "_" in dot-separated labels (one final dot allowed),
/// or an IP address.
bool valid_host(std::string_view host) {
    if (orvane::tcp::is_ip_address(host)) return true;
    if (host.ends_with('.')) host.remove_suffix(1);
    if (host.empty() || host.size() > max_host_bytes) return false;
    return std::ranges::all_of(orvane::split(host, '.'), valid_label);
}

std::uint16_t parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        throw Error("Invalid server port");
    }
    return static_cast<std::uint16_t>(value);
}

// ---- The wire ----

void put_varint(std::string& out, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    do {
        auto byte = static_cast<std::uint8_t>(bits & 0x7F);
        bits >>= 7;
        if (bits != 0) byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (bits != 0);
}

void put_string(std::string& out, std::string_view text) {
    put_varint(out, static_cast<std::int32_t>(text.size()));
    out.append(text);
}

std::string packet(std::string_view body) {
    std::string out;
    put_varint(out, static_cast<std::int32_t>(body.size()));
    out.append(body);
    return out;
}

/// A VarInt whose bytes `next` gives: seven bits a byte, lowest first, at most five bytes.
template <class Next>
std::int32_t varint_from(Next&& next) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < max_varint_bytes; ++i) {
        const auto byte = static_cast<std::uint8_t>(next());
        value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) return static_cast<std::int32_t>(value);
    }
    throw Error("The server sent an overlong number");
}

/// Reads the response from the stream, never holding more than it announced and never more
/// than the answer limit.
class Reader {
public:
    Reader(orvane::tcp::Stream& stream, SteadyTime deadline)
        : stream_(stream), deadline_(deadline) {}

    std::int32_t varint() {
        return varint_from([&] { return next(); });
    }

    /// The next `count` bytes.
    std::string bytes(std::size_t count) {
        std::string out;
        out.reserve(count);
        while (out.size() < count) {
            if (at_ == buffer_.size()) fill();
            const auto take = std::min(count - out.size(), buffer_.size() - at_);
            out.append(buffer_, at_, take);
            at_ += take;
        }
        return out;
    }

private:
    char next() {
        if (at_ == buffer_.size()) fill();
        return buffer_[at_++];
    }
    void fill() {
        buffer_.resize(4096);
        const auto got = stream_.read_some(buffer_.data(), buffer_.size(), deadline_);
        if (got == 0) throw Error("The server closed the connection");
        buffer_.resize(got);
        at_ = 0;
    }

    orvane::tcp::Stream& stream_;
    SteadyTime deadline_;
    std::string buffer_;
    std::size_t at_ = 0;
};

/// The length of a length-prefixed part: not negative and within `limit`.
std::size_t bounded(std::int32_t length, std::size_t limit) {
    if (length < 0 || static_cast<std::size_t>(length) > limit) {
        throw Error("The server's answer is too large");
    }
    return static_cast<std::size_t>(length);
}

json::Value read_response(orvane::tcp::Stream& stream, SteadyTime deadline) {
    Reader reader(stream, deadline);
    const auto length = bounded(reader.varint(), max_answer_bytes);
    const auto body = reader.bytes(length);
    // The id and the text come from the packet just read, each bounded by what is left.
    std::size_t at = 0;
    const auto varint_in_body = [&] {
        return varint_from([&] {
            if (at == body.size()) throw Error("The server sent a malformed answer");
            return body[at++];
        });
    };
    if (varint_in_body() != 0) throw Error("The server sent an unexpected packet");
    const auto text_length = bounded(varint_in_body(), body.size() - at);
    return json::parse_value(std::string_view(body).substr(at, text_length));
}

std::optional<std::int64_t> integer_at(const json::Value& value,
                                       std::initializer_list<std::string_view> path) {
    const auto* found = json::find(value, path);
    if (found && found->is_int64()) return found->get_int64();
    if (found && found->is_uint64() && std::in_range<std::int64_t>(found->get_uint64())) {
        return static_cast<std::int64_t>(found->get_uint64());
    }
    return std::nullopt;
}

/// Older servers break the favicon's base64 into lines.
std::optional<std::string> icon_of(const json::Value& response) {
    const auto* favicon = json::find_string(response, {"favicon"});
    if (!favicon || !favicon->get_string().starts_with(png_prefix)) return std::nullopt;
    std::string encoded(std::string_view(favicon->get_string()).substr(png_prefix.size()));
    std::erase_if(encoded, [](char c) { return c == '\n' || c == '\r'; });
    const auto bytes = orvane::base64_decode(encoded);
    if (!bytes) return std::nullopt;
    return image::png_icon(*bytes);
}

/// Where to connect and what host to name in the handshake: the SRV record's target when the
/// address gave no port and names a host that has one, else the address itself.
std::pair<std::string, std::uint16_t> destination(const Endpoint& endpoint,
                                                  const orvane::dns::ResolverConfig& resolver,
                                                  SteadyTime deadline) {
    if (endpoint.explicit_port || orvane::tcp::is_ip_address(endpoint.host)) {
        return {endpoint.host, endpoint.port};
    }
    try {
        auto records = orvane::dns::srv_records(
            resolver, fmt::format("_minecraft._tcp.{}.", endpoint.host), deadline);
        std::erase_if(records, [](const orvane::dns::SrvRecord& record) {
            return record.target.empty() || record.target == "." || record.port == 0;
        });
        const auto best = std::ranges::min_element(records, {}, &orvane::dns::SrvRecord::priority);
        if (best != records.end()) {
            auto target = best->target;
            if (target.ends_with('.')) target.pop_back();
            return {orvane::ascii_lower(target), best->port};
        }
    } catch (const Error&) {
        // Without a usable record the game connects to the host itself, and so do we.
    }
    return {endpoint.host, endpoint.port};
}

} // namespace

// ---- Endpoint ----

Endpoint Endpoint::parse(std::string_view address) {
    if (!quick_play::valid_server_address(address)) throw Error("Invalid server address");
    std::string_view host = address;
    std::optional<std::string_view> port;
    if (address.starts_with('[')) {
        const auto close = address.find(']');
        if (close == std::string_view::npos) throw Error("Invalid server address");
        host = address.substr(1, close - 1);
        const auto rest = address.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) throw Error("Invalid server address");
            port = rest.substr(1);
        }
        if (!host.empty() && !orvane::tcp::is_ip_address(host)) {
            throw Error("Invalid server host");
        }
    } else if (const auto colon = address.find(':'); colon != std::string_view::npos) {
        if (address.find(':', colon + 1) != std::string_view::npos) {
            // Several colons: an IPv6 address without a port.
            if (!orvane::tcp::is_ip_address(address)) throw Error("Invalid server address");
        } else {
            host = address.substr(0, colon);
            port = address.substr(colon + 1);
        }
    }
    if (host.empty()) throw Error("Missing server host");
    const auto lowered = orvane::ascii_lower(host);
    if (!valid_host(lowered)) throw Error("Invalid server host");
    Endpoint endpoint{.host = lowered};
    if (port) {
        endpoint.port = parse_port(*port);
        endpoint.explicit_port = true;
    }
    return endpoint;
}

// ---- Status ----

Status Status::unavailable(const std::optional<Status>& previous, orvane::SystemTime now) {
    Status status{.checked_at = orvane::unix_millis(now)};
    if (previous) {
        status.icon = previous->icon;
        status.description = previous->description;
    }
    return status;
}

Status status_from(const json::Value& response, orvane::SystemTime now) {
    if (!response.is_object()) throw Error("The server's status is not a JSON object");
    Status status{.available = true,
                  .players = integer_at(response, {"players", "online"}),
                  .maximum = integer_at(response, {"players", "max"}),
                  .icon = icon_of(response),
                  .checked_at = orvane::unix_millis(now)};
    if (const auto* description = json::find(response, {"description"})) {
        status.description = *description;
    }
    return status;
}

std::string status_request(std::int32_t protocol, std::string_view host, std::uint16_t port) {
    std::string handshake;
    put_varint(handshake, 0); // packet id
    put_varint(handshake, protocol);
    put_string(handshake, host);
    handshake.push_back(static_cast<char>(port >> 8));
    handshake.push_back(static_cast<char>(port & 0xFF));
    put_varint(handshake, 1); // next state: status
    return packet(handshake) + packet(std::string(1, '\0'));
}

std::int32_t protocol(const std::filesystem::path& data_directory, std::string_view game_version) {
    try {
        const auto jar = store::safe_join(data_directory / "cache",
                                          fmt::format("versions/{0}/{0}.jar", game_version));
        const orvane::archive::ZipReader archive(jar);
        const auto entry = archive.find("version.json");
        if (!entry) return -1;
        const auto document = json::parse_value(archive.read(*entry, max_version_file_bytes));
        const auto number = integer_at(document, {"protocol_version"});
        if (number && std::in_range<std::int32_t>(*number))
            return static_cast<std::int32_t>(*number);
    } catch (const std::exception&) {
    }
    return -1;
}

// ---- The cache ----

ServerStatuses::ServerStatuses(Options options) : options_(std::move(options)) {}

std::size_t ServerStatuses::KeyHash::operator()(const Key& key) const {
    return std::hash<Endpoint>{}(key.endpoint) * 31 + std::hash<std::int32_t>{}(key.protocol);
}

std::size_t ServerStatuses::entries() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

std::shared_ptr<ServerStatuses::Slot> ServerStatuses::slot_for(const Key& key) {
    std::lock_guard lock(mutex_);
    if (slots_.size() >= max_entries && !slots_.contains(key)) {
        // Only the map holds an idle slot; a held one has a request waiting on it.
        std::erase_if(slots_, [](const auto& entry) { return entry.second.use_count() == 1; });
        if (slots_.size() >= max_entries) throw Error("Too many server status requests");
    }
    auto& slot = slots_[key];
    if (!slot) slot = std::make_shared<Slot>();
    return slot;
}

Status ServerStatuses::get(std::string_view target, std::int32_t protocol) {
    const auto endpoint = Endpoint::parse(target);
    const auto slot = slot_for({endpoint, protocol});
    std::lock_guard lock(slot->mutex);
    const auto& clock = *options_.clock;
    if (slot->cached && clock.now() - slot->cached->taken < reuse) return slot->cached->status;
    auto status = ping(endpoint, protocol, slot->cached);
    slot->cached = Cached{status, clock.now()};
    return status;
}

Status ServerStatuses::ping(const Endpoint& endpoint, std::int32_t protocol,
                            const std::optional<Cached>& previous) {
    const auto unavailable = [&] {
        return Status::unavailable(previous ? std::optional(previous->status) : std::nullopt,
                                   options_.clock->wall());
    };
    auto& clock = *options_.clock;
    const auto permit = limiter_.acquire_until(clock, clock.now() + options_.slot_wait);
    if (!permit) return unavailable();
    // The ping's own limit starts now: the wait for a slot is no fault of this server.
    const auto deadline = std::chrono::steady_clock::now() + options_.ping_limit;
    try {
        return query(endpoint, protocol, deadline);
    } catch (const std::exception&) {
        return unavailable();
    }
}

Status ServerStatuses::query(const Endpoint& endpoint, std::int32_t protocol,
                             SteadyTime deadline) const {
    const auto [host, port] = destination(endpoint, options_.resolver, deadline);
    const auto addresses = orvane::dns::addresses(options_.resolver, host, port, deadline);
    auto stream = orvane::tcp::Stream::connect(addresses, options_.connect_limit, deadline);
    stream.write_all(status_request(protocol, host, port), deadline);
    return status_from(read_response(stream, deadline), options_.clock->wall());
}

} // namespace orvane_core::server_status

std::size_t std::hash<orvane_core::server_status::Endpoint>::operator()(
    const orvane_core::server_status::Endpoint& endpoint) const noexcept {
    const auto text = std::hash<std::string>{}(endpoint.host);
    return (text * 31 + endpoint.port) * 2 + (endpoint.explicit_port ? 1 : 0);
}

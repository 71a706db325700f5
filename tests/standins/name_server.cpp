/*
 * Answers DNS queries over loopback UDP from a table in memory. A background thread polls the
 * socket, parses the question in a datagram, counts it and sends back a reply built from the
 * matching records. Callers add records and read the counts through the same guarded table, so
 * both can happen while the thread runs. Stored names, queried names and names passed to the
 * counter go through one normal form, which is what makes them match.
 */
#include "tests/standins/name_server.hpp"

#include "support/guarded.hpp"
#include "support/text.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

namespace orvane::standins {

namespace {

constexpr std::size_t header_bytes = 12;
constexpr std::uint16_t class_in = 1;

std::string normal(std::string name) {
    if (name.ends_with('.')) name.pop_back();
    return ascii_lower(name);
}

void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}

// Builds the wire form of a name: a length byte before each label and a zero byte at the end.
// "db.test" becomes 2 d b 4 t e s t 0, nine bytes. Empty labels are skipped, since a zero length
// in the middle would end the name early.
std::string encoded_name(std::string_view name) {
    std::string out;
    const auto labels = normal(std::string(name));
    for (const auto label : split(labels, '.')) {
        if (label.empty()) continue;
        out.push_back(static_cast<char>(label.size()));
        out.append(label);
    }
    out.push_back('\0');
    return out;
}

struct Question {
    std::string name;
    std::uint16_t type = 0;
    std::size_t end = 0; // where the question ends in the query
};

// Reads one question from just after the header, whatever count the header gives. A query that is
// too short or has a label running past its end yields nothing. Lengths above 63 are refused too,
// so compressed names, whose first byte has the top two bits set, are not followed.
std::optional<Question> question_of(std::string_view query) {
    if (query.size() < header_bytes) return std::nullopt;
    Question question;
    std::size_t at = header_bytes;
    while (at < query.size() && query[at] != '\0') {
        const auto length = static_cast<std::uint8_t>(query[at]);
        if (length > 63 || at + 1 + length > query.size()) return std::nullopt;
        if (!question.name.empty()) question.name += '.';
        question.name.append(query.substr(at + 1, length));
        at += 1 + length;
    }
    // Five bytes must remain: the zero that ends the name, two of type and two of class. For
    // "a.test" the labels take 7 bytes, so `at` is 19 and the question ends at 24.
    if (at + 5 > query.size()) return std::nullopt;
    question.type = static_cast<std::uint16_t>(static_cast<std::uint8_t>(query[at + 1]) << 8 |
                                               static_cast<std::uint8_t>(query[at + 2]));
    question.end = at + 5;
    question.name = normal(question.name);
    return question;
}

} // namespace

struct NameServer::State {
    int socket = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    // Both maps are keyed by normalized name and type. `records` holds record data already in wire
    // form; `asked` also counts questions that have no record.
    struct Table {
        std::map<std::pair<std::string, std::uint16_t>, std::vector<std::string>> records;
        std::map<std::pair<std::string, std::uint16_t>, std::size_t> asked;
    };
    Guarded<Table> table;
    std::thread thread;

    /// The answer to `query`: its question echoed, then the records of the table. A name
    /// without any record is answered "no such name".
    std::string answer(std::string_view query) {
        const auto question = question_of(query);
        if (!question) return {};
        // Held until the reply is built, because `found` points into the map that `srv` and `a`
        // change.
        auto table_view = table.lock();
        ++table_view->asked[{question->name, question->type}];
        const auto found = table_view->records.find({question->name, question->type});
        // A name that has records of another type only is still known: it gets a success code with
        // zero answers, not "no such name".
        const bool known = std::ranges::any_of(table_view->records, [&](const auto& entry) {
            return entry.first.first == question->name;
        });
        const std::size_t count = found == table_view->records.end() ? 0 : found->second.size();
        std::string out(query.substr(0, 2));
        put16(out, known ? 0x8180 : 0x8183); // a response, recursion available, NXDOMAIN if unknown
        put16(out, 1);
        put16(out, static_cast<std::uint16_t>(count));
        put16(out, 0);
        put16(out, 0);
        // The question is copied byte for byte, so the client sees its own spelling and letter
        // case again.
        out.append(query.substr(header_bytes, question->end - header_bytes));
        for (std::size_t i = 0; i < count; ++i) {
            const auto& data = found->second[i];
            // The top two bits mark a pointer and the rest is the offset 12, where the echoed
            // question begins right after the header.
            put16(out, 0xC00C); // the question's name
            put16(out, question->type);
            put16(out, class_in);
            // The time to live is 32 bits wide: this is its high half and the next line its low
            // half.
            put16(out, 0);
            put16(out, 60); // time to live
            put16(out, static_cast<std::uint16_t>(data.size()));
            out.append(data);
        }
        return out;
    }

    void serve() {
        char buffer[1500];
        while (!stopping) {
            pollfd entry{.fd = socket, .events = POLLIN, .revents = 0};
            // The timeout makes the loop look at `stopping` about every 50 ms even when no query
            // arrives.
            if (::poll(&entry, 1, 50) <= 0) continue;
            sockaddr_storage peer{};
            socklen_t peer_length = sizeof peer;
            const auto got = ::recvfrom(socket, buffer, sizeof buffer, 0,
                                        reinterpret_cast<sockaddr*>(&peer), &peer_length);
            if (got <= 0) continue;
            const auto reply = answer(std::string_view(buffer, static_cast<std::size_t>(got)));
            if (reply.empty()) continue;
            ::sendto(socket, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                     peer_length);
        }
    }
};

NameServer::NameServer() : state_(std::make_shared<State>()) {
    state_->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (state_->socket < 0 ||
        ::bind(state_->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(state_->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the stand-in name server could not listen");
    }
    // The bind asked for port 0, so the system chose one, and `getsockname` has put it into
    // `address`.
    state_->port = ntohs(address.sin_port);
    state_->thread = std::thread([state = state_] { state->serve(); });
}

NameServer::~NameServer() {
    // The thread must have ended before the socket is closed, or it could poll a descriptor number
    // that has since been reused.
    state_->stopping = true;
    state_->thread.join();
    ::close(state_->socket);
}

std::string NameServer::address() const {
    return "127.0.0.1:" + std::to_string(state_->port);
}

void NameServer::srv(std::string name, std::uint16_t priority, std::uint16_t weight,
                     std::uint16_t port, std::string target) {
    std::string data;
    put16(data, priority);
    put16(data, weight);
    put16(data, port);
    data += encoded_name(target);
    state_->table.lock()->records[{normal(std::move(name)), type_srv}].push_back(std::move(data));
}

void NameServer::a(std::string name, std::string ipv4) {
    in_addr address{};
    if (::inet_pton(AF_INET, ipv4.c_str(), &address) != 1) {
        throw std::invalid_argument("not an IPv4 address: " + ipv4);
    }
    std::string data(reinterpret_cast<const char*>(&address), sizeof address);
    state_->table.lock()->records[{normal(std::move(name)), type_a}].push_back(std::move(data));
}

std::size_t NameServer::questions(std::string_view name, std::uint16_t type) const {
    const auto table = state_->table.lock();
    const auto found = table->asked.find({normal(std::string(name)), type});
    return found == table->asked.end() ? 0 : found->second;
}

} // namespace orvane::standins

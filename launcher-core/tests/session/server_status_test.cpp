#include "session/server_status.hpp"
#include "support/base64.hpp"
#include "tests/standins/name_server.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace orvane_core::server_status {
namespace {

namespace json = orvane::json;
using namespace std::chrono_literals;
using orvane::standins::NameServer;
using orvane::testing::FailsWith;

// Turns pairs of hex digits into raw bytes, so "fb05" gives the two bytes FB and 05. A digit left
// over at the end is ignored, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::string bytes_of(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

std::string icon_png() {
    // The length 24 is given because the literal holds zero bytes, at which a plain C string would
    // end. The bytes are the 8-byte PNG signature, the chunk length, "IHDR", and a width and
    // height of 0x40, so 64 by 64.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40", 24);
    // Padding to 120 bytes gives 160 base64 characters, which leaves room for the line break at
    // position 40 in answer_json().
    png.resize(120, 'p');
    return png;
}

/// The answer of a current server, its favicon broken into lines as older servers send it.
std::string answer_json() {
    auto favicon = orvane::base64_encode(icon_png());
    // The raw newline marks the place; below it is replaced by a backslash and an "n", because a
    // JSON string may not hold a bare line break. The parser turns the pair back into a newline,
    // which the code under test has to drop from the icon.
    favicon.insert(40, "\n");
    return R"({"version":{"name":"1.20.1","protocol":763},"players":{"max":20,"online":3,"sample":[]},)"
           R"("description":{"text":"Hello","extra":[{"text":"!","bold":true}]},)"
           R"("favicon":"data:image/png;base64,)" +
           favicon.replace(40, 1, "\\n") + R"("})";
}

// Frames a status answer: the packet's length, a zero packet id, the text's length, then the text.
// Both lengths are varints, and the outer one counts everything after itself.
std::string packet_with(std::string_view text) {
    // Writes seven bits at a time, lowest first, with the top bit set on each byte that has a
    // successor. 300 becomes AC 02: the low seven bits are 2C, marked as AC, and 2 remains. The
    // do-while makes sure that zero still yields one byte.
    const auto varint = [](std::string& out, std::uint32_t value) {
        do {
            auto byte = static_cast<char>(value & 0x7F);
            value >>= 7;
            if (value) byte = static_cast<char>(byte | 0x80);
            out.push_back(byte);
        } while (value);
    };
    std::string body(1, '\0');
    varint(body, static_cast<std::uint32_t>(text.size()));
    body.append(text);
    std::string out;
    varint(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

/// A game server on loopback that answers the status request, or misbehaves as told.
class GameServer {
public:
    enum class Behaviour {
        answer,      // the status, at once
        silent,      // nothing, until released
        trickle,     // the status, one byte every 50 ms
        huge_length, // announces a packet far beyond any status
        hang_up,     // closes the connection at once
    };

    // Binds to port 0, so the kernel picks a free port and tests running side by side do not
    // collide. getsockname() then reads that port back into the address. The acceptor starts last,
    // once the listener it polls is ready.
    explicit GameServer(Behaviour behaviour) : behaviour_(behaviour) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 128) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the stand-in game server could not listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::jthread([this](std::stop_token stop) { accept_all(stop); });
    }
    ~GameServer() {
        // The order matters: the release wakes connections held in a wait, and the acceptor is
        // joined next so that connections_ can no longer grow. The connections are joined after
        // that, and the listener is closed when no thread polls it any more.
        release();
        acceptor_.request_stop();
        acceptor_.join();
        // Joined without the lock, which a connection still serving takes to see the release.
        std::vector<std::jthread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (auto& connection : connections) connection.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    void behave(Behaviour behaviour) { behaviour_ = behaviour; }
    /// Ends every held connection; later ones are closed at once.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Counts accepted connections, including those that have not sent their request yet, since
    // accept_all() adds the entry before it starts the serving thread. Closed connections stay in
    // the count.
    std::size_t connections() {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    /// What the first connection sent before the server answered.
    std::string first_request() {
        // Empty until serve() has stored the whole request, so ask for it after the ping has been
        // answered.
        std::lock_guard lock(mutex_);
        return received_.empty() ? std::string() : received_.front();
    }

private:
    void accept_all(std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd entry{.fd = listener_, .events = POLLIN, .revents = 0};
            // The 50 ms limit bounds how long a stop request goes unnoticed; a blocking accept
            // would keep the destructor waiting in its join.
            if (::poll(&entry, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            // The connection remembers an index and no reference, because a later emplace_back may
            // move the strings in received_. Entry and thread are added under one lock, so the
            // count and the threads stay in step.
            const auto index = received_.size();
            received_.emplace_back();
            connections_.emplace_back([this, client, index] { serve(client, index); });
        }
    }

    /// Reads the handshake and the status request, which ends in "01 00".
    std::string request(int client) {
        std::string got;
        char buffer[512];
        // The data may arrive in several pieces, so reading goes on until the ending shows up, the
        // peer closes or 4096 bytes are reached. The explicit length 2 keeps the zero byte in the
        // string_view.
        while (!got.ends_with(std::string_view("\x01\x00", 2)) && got.size() < 4096) {
            const auto count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            got.append(buffer, static_cast<std::size_t>(count));
        }
        return got;
    }

    /// Waits up to `time` for the release; true when it came.
    bool released_within(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before waiting, so a release that came earlier is seen at once
        // and a time of zero is a plain look at the flag.
        return changed_.wait_for(lock, time, [&] { return released_; });
    }

    void serve(int client, std::size_t index) {
        // The request is read to its end before any misbehaviour starts, so even hang_up closes a
        // connection that has already delivered its request.
        const auto got = request(client);
        {
            std::lock_guard lock(mutex_);
            received_[index] = got;
        }
        const auto answer = packet_with(answer_json());
        // After the release each connection that gets here is closed unanswered, whatever
        // behaviour was set. That lets requests still queued in a test finish quickly.
        switch (released_within(0ms) ? Behaviour::hang_up : behaviour_.load()) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error return; without it
        // SIGPIPE would end the test process.
        case Behaviour::answer: ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL); break;
        case Behaviour::silent: released_within(60s); break;
        case Behaviour::trickle:
            for (const char byte : answer) {
                // The inner break leaves just the loop. The icon alone is over 160 bytes, so at 50
                // ms a byte the answer takes more than 8 seconds, well beyond the one-second
                // deadline it is tested with.
                if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1 || released_within(50ms)) break;
            }
            break;
        case Behaviour::huge_length: {
            // Four varint bytes carry 28 bits, all of them set here, hence 2^28 - 1. The
            // connection then stays open, so the client has to refuse because of the number and
            // cannot lean on a close.
            const std::string length = bytes_of("ffffff7f"); // 268,435,455 bytes to come
            ::send(client, length.data(), length.size(), MSG_NOSIGNAL);
            released_within(60s);
            break;
        }
        case Behaviour::hang_up: break;
        }
        ::close(client);
    }

    // Atomic because behave() is called from the test's thread while connection threads read it.
    // The value is read after the request has arrived, so a change affects connections that have
    // not reached that point.
    std::atomic<Behaviour> behaviour_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    // Indexed by order of acceptance and guarded by mutex_, like released_ and connections_.
    std::vector<std::string> received_;
    std::vector<std::jthread> connections_;
    std::jthread acceptor_;
};

std::string loopback(const GameServer& server) {
    return "127.0.0.1:" + std::to_string(server.port());
}

TEST(ServerListPing, EncodesThePacketsAsTheGameDoes) {
    // Read from the left: length 0x10, packet id 00, protocol 763 as fb05, name length 09,
    // "localhost", port 25565 as 63dd with the high byte first, and next state 01. These are 16
    // bytes after the length. The closing 0100 is a second packet, the status request, of length 1
    // and id 0.
    EXPECT_EQ(status_request(763, "localhost", 25565),
              bytes_of("1000fb05096c6f63616c686f737463dd010100"));
    const struct {
        std::int32_t protocol;
        // The varint expected for the protocol. Negative numbers are encoded as their unsigned
        // 32-bit pattern, which takes five bytes: -1 gives four full groups of seven bits and a
        // last byte of 0f for the remaining four.
        const char* bytes;
    } numbers[] = {{0, "00"},     {127, "7f"},        {128, "8001"},
                   {763, "fb05"}, {-1, "ffffffff0f"}, {INT32_MIN, "8080808008"}};
    for (const auto& number : numbers) {
        const auto request = status_request(number.protocol, "a", 1);
        const auto expected = bytes_of(number.bytes);
        // Position 2 skips the length byte and the packet id. With a one-letter host the packet
        // stays under 128 bytes, so its length fits in one byte.
        EXPECT_EQ(request.substr(2, expected.size()), expected) << number.protocol;
        // The 3 bytes not counted are the length byte itself and the two-byte status request
        // behind the handshake.
        EXPECT_EQ(static_cast<std::size_t>(request[0]), request.size() - 3) << number.protocol;
    }
}

// The last field of the expected endpoint tells whether the address named a port; without one it
// is 25565 and false. Letters are lowered, and a trailing dot and an underscore are kept. Several
// colons without brackets are read as a bare IPv6 address, so 2001:DB8::1 has no port.
TEST(Endpoint, ReadsHostsPortsAndIpv6Forms) {
    const struct {
        const char* address;
        Endpoint endpoint;
    } cases[] = {
        {"play.example.org", {"play.example.org", 25565, false}},
        {"Play.Example.ORG:25566", {"play.example.org", 25566, true}},
        {"mc_1.example.org.", {"mc_1.example.org.", 25565, false}},
        {"192.0.2.7:1", {"192.0.2.7", 1, true}},
        {"[2001:db8::1]:25570", {"2001:db8::1", 25570, true}},
        {"[::1]", {"::1", 25565, false}},
        {"2001:DB8::1", {"2001:db8::1", 25565, false}},
        {"localhost:65535", {"localhost", 65535, true}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Endpoint::parse(test.address), test.endpoint) << test.address;
    }
    // Equal endpoints must hash alike, or one server written in two ways would take two places in
    // a hash table.
    EXPECT_EQ(std::hash<Endpoint>{}(Endpoint::parse("a.org")),
              std::hash<Endpoint>{}(Endpoint::parse("A.org")));
}

// The messages tell apart which part was refused: the address as a whole, a missing host, a bad
// host or a bad port. A colon with nothing behind it is a bad port and does not fall back to the
// default. 65536 is one more than 16 bits can hold, and "+1" is refused although many number
// parsers accept a sign.
TEST(Endpoint, RefusesWhatIsNoServerAddress) {
    const struct {
        const char* address;
        const char* message;
    } cases[] = {
        {"", "Invalid server address"},
        {"a b.org", "Invalid server address"},
        {"user@host.org", "Invalid server address"},
        {"${auth_access_token}", "Invalid server address"},
        {"[::1", "Invalid server address"},
        {"[::1]x", "Invalid server address"},
        {"a:b:c", "Invalid server address"},
        {":25565", "Missing server host"},
        {"[]:25565", "Missing server host"},
        {"host..org", "Invalid server host"},
        {"bad!host.org", "Invalid server host"},
        {"h\xc3\xa9.org", "Invalid server host"},
        {"[host.org]:1", "Invalid server host"},
        {"host.org:", "Invalid server port"},
        {"host.org:0", "Invalid server port"},
        {"host.org:65536", "Invalid server port"},
        {"host.org:+1", "Invalid server port"},
        {"host.org:http", "Invalid server port"},
    };
    for (const auto& test : cases) {
        EXPECT_THAT([&] { Endpoint::parse(test.address); }, FailsWith(test.message))
            << test.address;
    }
}

TEST(ServerListPing, ReadsPlayersIconAndMessageOfTheDay) {
    GameServer server(GameServer::Behaviour::answer);
    orvane::ManualClock clock;
    ServerStatuses statuses({.clock = &clock});
    const auto status = statuses.get(loopback(server), 763);
    EXPECT_TRUE(status.available);
    EXPECT_EQ(status.players, 3);
    EXPECT_EQ(status.maximum, 20);
    // The expected icon has no line break, although the server sent one in the middle of the
    // base64.
    EXPECT_EQ(status.icon, "data:image/png;base64," + orvane::base64_encode(icon_png()));
    EXPECT_EQ(json::write_value(status.description),
              R"({"text":"Hello","extra":[{"text":"!","bold":true}]})");
    // The time comes from the injected clock, which stands still here, so it can be compared
    // exactly.
    EXPECT_EQ(status.checked_at, orvane::unix_millis(clock.wall()));
    EXPECT_EQ(server.first_request(), status_request(763, "127.0.0.1", server.port()));

    // An empty object still counts as an answer: the server is available and the other fields stay
    // at their defaults. JSON that is no object is an error.
    EXPECT_EQ(status_from(json::parse_value("{}"), clock.wall()),
              (Status{.available = true, .checked_at = orvane::unix_millis(clock.wall())}));
    EXPECT_THAT([&] { status_from(json::parse_value("[]"), clock.wall()); },
                FailsWith("not a JSON object"));
}

// Two records compete, and the lower priority number wins, so the one with 0 is tried before the
// one with 10. The handshake then names the record's target without its final dot, and not the
// address the player typed.
TEST(ServerListPing, FollowsTheSrvRecordOfAnAddressWithoutPort) {
    GameServer server(GameServer::Behaviour::answer);
    NameServer names;
    names.srv("_minecraft._tcp.play.test", 10, 5, 1, "backup.test.");
    names.srv("_minecraft._tcp.play.test", 0, 5, server.port(), "node.test.");
    names.a("node.test", "127.0.0.1");
    names.a("play.test", "127.0.0.1");
    ServerStatuses statuses({.resolver = {.servers = {names.address()}}});

    EXPECT_TRUE(statuses.get("Play.Test", 763).available);
    EXPECT_EQ(server.first_request(), status_request(763, "node.test", server.port()));
    EXPECT_EQ(names.questions("_minecraft._tcp.play.test", NameServer::type_srv), 1U);

    // A given port skips the SRV record; a host without one is reached on the default port.
    EXPECT_TRUE(statuses.get("play.test:" + std::to_string(server.port()), 763).available);
    EXPECT_EQ(names.questions("_minecraft._tcp.play.test", NameServer::type_srv), 1U);
    names.a("plain.test", "127.0.0.1");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The ping itself is expected to fail; the counts after it show that both the SRV record and
    // the address were asked for. query() is called directly because get() would turn the failure
    // into an unavailable status.
    EXPECT_ANY_THROW(statuses.query(Endpoint::parse("plain.test"), 763, deadline));
    EXPECT_EQ(names.questions("_minecraft._tcp.plain.test", NameServer::type_srv), 1U);
    EXPECT_EQ(names.questions("plain.test", NameServer::type_a), 1U);
}

// The trickling server shows that the deadline covers the whole exchange: a byte arrives every 50
// ms, so a limit on each read alone would not end it. The extra second in the first check leaves
// room for a slow machine.
TEST(ServerListPing, GivesUpInTimeOnServersThatStallOrBoast) {
    using Behaviour = GameServer::Behaviour;
    constexpr auto limit = 1s;
    for (const auto behaviour :
         {Behaviour::silent, Behaviour::trickle, Behaviour::huge_length, Behaviour::hang_up}) {
        GameServer server(behaviour);
        const ServerStatuses statuses;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_ANY_THROW(statuses.query(Endpoint::parse(loopback(server)), 763, started + limit));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, limit + 1s) << static_cast<int>(behaviour);
        // What cannot be a status fails at once, without waiting for the deadline.
        if (behaviour == Behaviour::huge_length || behaviour == Behaviour::hang_up) {
            EXPECT_LT(took, limit) << static_cast<int>(behaviour);
        }
    }
    // Through the cache a server that stalls is only unavailable.
    GameServer silent(Behaviour::silent);
    // The short limit keeps this part quick, since the server stays silent until it is released.
    // get() reports the timeout as a status without player numbers and does not throw.
    ServerStatuses statuses({.ping_limit = 300ms});
    const auto status = statuses.get(loopback(silent), 763);
    EXPECT_FALSE(status.available);
    EXPECT_EQ(status.players, std::nullopt);
}

TEST(ServerStatuses, ReuseAnAnswerForThirtySecondsAndKeepTheIconWhenAServerGoesQuiet) {
    GameServer server(GameServer::Behaviour::answer);
    orvane::ManualClock clock;
    ServerStatuses statuses({.clock = &clock});
    const auto first = statuses.get(loopback(server), 763);
    clock.advance(29s);
    // The comparison includes checked_at, so a fresh ping at the advanced clock would not pass as
    // the old answer.
    EXPECT_EQ(statuses.get(loopback(server), 763), first);
    EXPECT_EQ(server.connections(), 1U);
    statuses.get(loopback(server), 764); // another protocol is another entry
    EXPECT_EQ(server.connections(), 2U);

    server.behave(GameServer::Behaviour::hang_up);
    // Now exactly 30 seconds have passed since the first answer, and at that age it is no longer
    // reused: the connection count goes from 2 to 3.
    clock.advance(1s);
    const auto quiet = statuses.get(loopback(server), 763);
    EXPECT_EQ(server.connections(), 3U);
    // A failed ping drops the player numbers, which would be out of date, but carries over the
    // icon and description of the last answer. checked_at is the time of the failure.
    EXPECT_FALSE(quiet.available);
    EXPECT_EQ(quiet.players, std::nullopt);
    EXPECT_EQ(quiet.icon, first.icon);
    EXPECT_EQ(quiet.description, first.description);
    EXPECT_EQ(quiet.checked_at, orvane::unix_millis(clock.wall()));
    // The failure is cached too: ten seconds later the same status comes back without another
    // connection.
    clock.advance(10s);
    EXPECT_EQ(statuses.get(loopback(server), 763), quiet);
    EXPECT_EQ(server.connections(), 3U);
}

/// Waits until `done` holds; the limit only keeps a broken build from hanging.
template <class Condition>
bool eventually(Condition&& done) {
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::yield();
    }
    // One last look, in case the condition came true while this thread was not running.
    return done();
}

// The protocol is part of the cache key, so 64 protocols against one server fill the cache. First
// all entries are idle, and the 65th request clears the lot and leaves its own. Then every entry
// has a request under way, nothing may be dropped, and the 65th request is refused.
TEST(ServerStatuses, RememberAtMost64ServersAndForgetOnlyIdleOnes) {
    {
        GameServer server(GameServer::Behaviour::answer);
        ServerStatuses statuses;
        for (std::int32_t protocol = 0; protocol < 64; ++protocol) {
            statuses.get(loopback(server), protocol);
        }
        EXPECT_EQ(statuses.entries(), 64U);
        EXPECT_TRUE(statuses.get(loopback(server), 64).available);
        EXPECT_EQ(statuses.entries(), 1U);
    }
    GameServer server(GameServer::Behaviour::silent);
    // Both limits are long so that no request gives up, and thereby frees its entry, before the
    // 65th has been tried.
    ServerStatuses statuses({.ping_limit = 60s, .slot_wait = 60s});
    std::vector<std::jthread> requests;
    std::atomic<int> unavailable{0};
    for (std::int32_t protocol = 0; protocol < 64; ++protocol) {
        requests.emplace_back([&, protocol] {
            if (!statuses.get(loopback(server), protocol).available) ++unavailable;
        });
    }
    // Four pings run, the other requests wait for one; every entry is held.
    ASSERT_TRUE(eventually([&] { return statuses.entries() == 64 && server.connections() == 4; }));
    EXPECT_THAT([&] { statuses.get(loopback(server), 64); },
                FailsWith("Too many server status requests"));
    EXPECT_EQ(server.connections(), 4U);
    // The release must come before the join in clear(), or that would wait for the silent pings to
    // time out. Requests that get a slot later are hung up on, so all 64 end as unavailable. The
    // joins complete the counter before it is read.
    server.release();
    requests.clear();
    EXPECT_EQ(unavailable, 64);
}

/// Requests queued for the four query slots: slow ones to a silent server, then one to a
/// healthy server. The wait for a slot runs on a clock that only the test moves.
struct QueryQueue {
    orvane::ManualClock clock;
    GameServer silent{GameServer::Behaviour::silent};
    GameServer healthy{GameServer::Behaviour::answer};
    ServerStatuses statuses;
    // Declared last so that it is destroyed first: the threads are joined while the servers, the
    // clock and the statuses they use still exist.
    std::vector<std::jthread> slow;

    explicit QueryQueue(std::chrono::milliseconds ping_limit)
        : statuses({.clock = &clock, .ping_limit = ping_limit}) {}

    /// Four more requests to the silent server, once each pings or waits for a slot.
    void four_slow() {
        for (int more = 0; more < 4; ++more) {
            // A protocol of its own gives each request its own cache entry, so none of them shares
            // another's ping or answer.
            const auto protocol = static_cast<std::int32_t>(slow.size());
            slow.emplace_back([this, protocol] { statuses.get(loopback(silent), protocol); });
        }
        // Four requests hold the slots and the others sleep on the clock: 0 sleepers after the
        // first call, 4 after the second.
        const int waiting = static_cast<int>(slow.size()) - 4;
        EXPECT_TRUE(eventually([&] {
            return silent.connections() == 4 && clock.sleepers() == waiting;
        })) << "the requests beyond four do not wait for a slot on the clock";
    }
    /// The request to the healthy server, once it waits for a slot.
    std::future<Status> last_healthy() {
        // Read before the request starts; read later, the number could already include it.
        const int waiting = clock.sleepers() + 1;
        auto status =
            std::async(std::launch::async, [this] { return statuses.get(loopback(healthy), 763); });
        EXPECT_TRUE(eventually([&] { return clock.sleepers() == waiting; }));
        return status;
    }
};

// If time spent queueing counted against the ping, the second round would end as soon as it got
// its slots and the healthy server would have no time left to answer. The manual clock is not
// moved, so no wait for a slot runs out here.
TEST(ServerStatuses, APingThatWaitedForASlotGetsItsWholeLimitOnceItHoldsOne) {
    // Long enough that the first round still pings while the later requests line up behind it,
    // also on a loaded machine.
    constexpr std::chrono::milliseconds limit = 4s;
    QueryQueue queue(limit);
    queue.four_slow();
    queue.four_slow();
    // The healthy server's turn comes after two rounds of pings that run to their limit.
    const auto queued = std::chrono::steady_clock::now();
    auto status = queue.last_healthy();
    EXPECT_TRUE(status.get().available);
    // The second round pinged for a whole limit too, after waiting for the first.
    EXPECT_GT(std::chrono::steady_clock::now() - queued, limit + limit / 2);
    EXPECT_EQ(queue.healthy.connections(), 1U);
}

TEST(ServerStatuses, AWaitForAQuerySlotEndsAtItsOwnLimit) {
    QueryQueue queue(60s);
    queue.four_slow();
    auto status = queue.last_healthy();
    // The limit is read from the default options, so the test follows a change of that value. One
    // millisecond before it the request still waits; at exactly the limit it comes back as
    // unavailable.
    queue.clock.advance(ServerStatuses::Options{}.slot_wait - 1ms);
    EXPECT_EQ(status.wait_for(0s), std::future_status::timeout);
    queue.clock.advance(1ms);
    EXPECT_FALSE(status.get().available);
    EXPECT_EQ(queue.healthy.connections(), 0U) << "no slot, no ping";
    // The four pings would otherwise run to their 60 seconds, and the queue's destructor joins
    // their threads.
    queue.silent.release();
}

TEST(ServerStatus, ProtocolComesFromTheInstalledClient) {
    using orvane::testing::file_entry;
    orvane::testing::TempDir data;
    // Builds the path at which the client of a version is looked for: a folder and a jar, both
    // named after the version.
    const auto jar = [&](const std::string& version) {
        return data / "cache/versions" / version / (version + ".jar");
    };
    std::filesystem::create_directories(jar("1.21").parent_path());
    orvane::testing::write_zip(jar("1.21"),
                               {file_entry("version.json", R"({"protocol_version":767})")});
    std::filesystem::create_directories(jar("odd").parent_path());
    orvane::testing::write_zip(jar("odd"),
                               {file_entry("version.json", R"({"protocol_version":"767"})")});
    EXPECT_EQ(protocol(data.path(), "1.21"), 767);
    // Each of these gives -1 and no exception: a protocol written as a string, a version with no
    // jar, a name that climbs out of the folder and an empty name.
    for (const auto* version : {"odd", "1.20", "../../etc", ""}) {
        EXPECT_EQ(protocol(data.path(), version), -1) << version;
    }
}

} // namespace
} // namespace orvane_core::server_status

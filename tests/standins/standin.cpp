/*
 * Runs an HTTP proxy on loopback that ends TLS itself and plays the hosts behind it. An accept
 * thread starts one thread per connection; a CONNECT opens a tunnel, for which a certificate is
 * issued in the name of the requested host, and requests inside it are recorded, matched against
 * the routes and answered. A reply can be delayed, stalled, cut short or corrupted on purpose.
 * Protocol errors, hang-ups and shutdown all surface as `Closed`, which unwinds to `serve` and
 * ends that connection. Routes and records sit behind locks, so they can be used while connections
 * run.
 */
#include "tests/standins/standin.hpp"

#include "support/guarded.hpp"
#include "support/text.hpp"
#include "tests/standins/certificates.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

namespace orvane::standins {

namespace {

// Exceeding the head or body limit ends the connection without a reply. The last value is the
// largest piece of a reply body written at once.
constexpr std::size_t max_head_bytes = 64 * 1024;
constexpr std::size_t max_request_body = 16 * 1024 * 1024;
constexpr std::size_t piece_size = 64 * 1024;

/// A connection that went away or broke the protocol; ends its thread quietly.
struct Closed {};

/// A status line carries a reason phrase; one without a standard phrase says "Status".
std::string_view reason(int status) {
    const auto phrase = http::reason_phrase(status);
    return phrase.empty() ? "Status" : phrase;
}

/// Bytes in and out of one connection: plain until `secure` starts TLS.
class Channel {
public:
    // The descriptor is borrowed: the channel frees its TLS object, but closing `fd` is left to
    // the connection thread.
    explicit Channel(int fd) : fd_(fd) {}
    ~Channel() {
        if (ssl_) SSL_free(ssl_);
    }

    // Must run before any TLS byte is read. Bytes already in `buffer_` are not passed to the
    // handshake, so the client has to wait for the CONNECT reply before it starts TLS.
    void secure(SSL_CTX* context) {
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, fd_);
        if (SSL_accept(ssl_) != 1) throw Closed{}; // an untrusting client hangs up here
    }

    // Returns at least one byte. End of stream and errors both throw, so callers need no check for
    // zero.
    std::size_t read_some(char* out, std::size_t length) {
        if (ssl_) {
            const int got = SSL_read(ssl_, out, static_cast<int>(length));
            if (got <= 0) throw Closed{};
            return static_cast<std::size_t>(got);
        }
        for (;;) {
            const auto got = ::recv(fd_, out, length, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw Closed{};
            return static_cast<std::size_t>(got);
        }
    }

    // One call may take only part of the bytes, so this loops until the rest is gone or the peer
    // fails.
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            std::size_t sent = 0;
            if (ssl_) {
                const int put = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
                if (put <= 0) throw Closed{};
                sent = static_cast<std::size_t>(put);
            } else {
                const auto put = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) throw Closed{};
                sent = static_cast<std::size_t>(put);
            }
            bytes.remove_prefix(sent);
        }
    }

    /// The head up to the blank line; what follows it stays buffered.
    std::string read_head() {
        for (;;) {
            if (const auto end = buffer_.find("\r\n\r\n"); end != std::string::npos) {
                auto head = buffer_.substr(0, end);
                buffer_.erase(0, end + 4);
                return head;
            }
            // Tested between reads, so a head can pass the limit by up to one 16 KiB piece before
            // it is refused.
            if (buffer_.size() > max_head_bytes) throw Closed{};
            fill();
        }
    }

    // Takes bytes left over from `read_head` first, since a body often arrives in the same read as
    // its head. Anything beyond `length` stays for the next request.
    std::string read_exactly(std::size_t length) {
        while (buffer_.size() < length) fill();
        auto bytes = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return bytes;
    }

private:
    void fill() {
        char piece[16 * 1024];
        buffer_.append(piece, read_some(piece, sizeof piece));
    }

    int fd_;
    SSL* ssl_ = nullptr;
    std::string buffer_;
};

struct Head {
    std::string method;
    std::string target;
    http::Headers headers;
};

// Splits a head into request line and headers. "GET /a?b=1 HTTP/1.1" gives the method "GET" and
// the target "/a?b=1"; another version, a missing space or a header without a colon ends the
// connection.
Head parse_head(const std::string& text) {
    Head head;
    std::size_t start = 0;
    bool first = true;
    // With `<=` an empty head still makes one pass, and so fails the request line check instead of
    // returning an empty `Head`.
    while (start <= text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (first) {
            const auto space = line.find(' ');
            // If no first space was found, `space + 1` wraps to 0 and this search fails as well;
            // the check below covers both.
            const auto second = line.find(' ', space + 1);
            if (space == std::string::npos || second == std::string::npos ||
                line.substr(second + 1) != "HTTP/1.1")
                throw Closed{};
            head.method = std::string(line.substr(0, space));
            head.target = std::string(line.substr(space + 1, second - space - 1));
            first = false;
        } else if (!line.empty()) {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) throw Closed{};
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
            head.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
        }
        start = end + 2;
    }
    return head;
}

std::string host_of_authority(std::string_view authority) {
    // "host:443" or "[::1]:443"
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // The brackets are dropped, so "[::1]:443" gives "::1". An empty result means the bracket
        // was never closed, or held nothing.
        return close == std::string_view::npos ? std::string()
                                               : std::string(authority.substr(1, close - 1));
    }
    // "API.test:443" becomes "api.test". Without a colon `rfind` gives `npos` and the whole text
    // is kept, which suits a Host header that names no port.
    return ascii_lower(authority.substr(0, authority.rfind(':')));
}

/// The port of a CONNECT target "host:port"; nothing when it names none or no valid one.
std::optional<std::uint16_t> port_of_authority(std::string_view authority) {
    const auto colon = authority.rfind(':');
    // A bracket after the last colon means that colon belongs to an IPv6 address: "[::1]" has no
    // port, while "[::1]:8443" has 8443.
    if (colon == std::string_view::npos || authority.find(']', colon) != std::string_view::npos)
        return std::nullopt;
    const auto digits = authority.substr(colon + 1);
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // Parsing into 16 bits makes 65536 and above an error. The end check refuses trailing text
    // such as "443x".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port == 0)
        return std::nullopt;
    return port;
}

// `host` is stored in lower case, because it is compared directly with the lowered host of the
// tunnel. With `prefix` set, `path` matches the beginning of a request path.
struct Route {
    std::string method;
    std::string host;
    std::string path;
    bool prefix = false;
    Handler handler;
};

struct SslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslContext = std::unique_ptr<SSL_CTX, SslContextFree>;

// Builds a server context that presents the identity's certificate and key and accepts TLS 1.2 or
// later. A PEM text that does not parse, or a key that does not fit the certificate, throws.
SslContext context_for(const Identity& identity) {
    SslContext context(SSL_CTX_new(TLS_server_method()));
    if (!context) throw std::runtime_error("stand-in: TLS context");
    BIO* key_bio =
        BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    BIO_free(key_bio);
    BIO* cert_bio = BIO_new_mem_buf(identity.certificate_pem.data(),
                                    static_cast<int>(identity.certificate_pem.size()));
    X509* certificate = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    BIO_free(cert_bio);
    const bool ok = key && certificate &&
                    SSL_CTX_use_certificate(context.get(), certificate) == 1 &&
                    SSL_CTX_use_PrivateKey(context.get(), key) == 1;
    // The context holds its own references, so these are dropped on success and failure alike,
    // before the throw.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!ok) throw std::runtime_error("stand-in: leaf certificate");
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    return context;
}

} // namespace

// Each byte depends only on the seed and its offset, so the body is the same however it is split
// into pieces, and a test can work out any range by itself. Offset 10, for example, is byte 2 of
// block 1.
GeneratedBody GeneratedBody::noise(std::uint64_t size, std::uint64_t seed) {
    return {size, [seed](std::uint64_t offset, char* out, std::size_t length) {
                for (std::size_t i = 0; i < length; ++i) {
                    // splitmix64 of the 8-byte block the byte falls in
                    std::uint64_t z = (offset + i) / 8 + seed * 0x9e3779b97f4a7c15ULL;
                    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
                    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
                    z ^= z >> 31;
                    // Bytes are taken from the lowest upward, independent of the machine's byte
                    // order.
                    out[i] = static_cast<char>(z >> (8 * ((offset + i) % 8)));
                }
            }};
}

Reply Reply::text(std::string body, std::string type) {
    Reply reply;
    reply.headers.push_back({"Content-Type", std::move(type)});
    reply.body = std::move(body);
    return reply;
}

Reply Reply::json(std::string body) {
    return text(std::move(body), "application/json");
}

Reply Reply::bytes(std::string body) {
    return text(std::move(body), "application/octet-stream");
}

Reply Reply::refuse(int status, std::string body) {
    Reply reply = text(std::move(body));
    reply.status = status;
    return reply;
}

Reply Reply::redirect(std::string location, int status) {
    Reply reply;
    reply.status = status;
    reply.headers.push_back({"Location", std::move(location)});
    return reply;
}

// Everything the accept and connection threads share. `stop` joins those threads, so the raw
// `this` they capture stays valid while they run.
struct StandIn::State {
    Authority authority{"Orvane stand-in authority"};
    // Signs certificates for hosts marked untrusted. Its own certificate is not in
    // `client_options`, so a client set up from there has no reason to accept them.
    Authority stranger{"Untrusted stand-in authority"};
    int listener = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    Guarded<std::vector<Route>> routes;
    Guarded<std::set<std::string>> untrusted_hosts;
    // `context` takes the lock of `untrusted_hosts` while it holds this one. Code that needs both
    // must keep that order, or two threads could block each other.
    Guarded<std::map<std::string, SslContext>> contexts;
    Guarded<std::vector<Recorded>> recorded;
    Guarded<std::map<std::string, std::size_t>> connection_counts;
    std::atomic<std::size_t> connection_numbers{0};

    // Guards `threads` and `open_fds`, which connection threads, the accept thread and `stop` all
    // touch.
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
    std::set<int> open_fds;
    std::condition_variable wake; // ends delays when stopping
    std::mutex wake_mutex;

    // Sleeps for the duration, but `stop` can cut it short. Once stopping, it throws even if the
    // time had run out, so no further bytes are sent.
    void wait(std::chrono::milliseconds duration) {
        std::unique_lock lock(wake_mutex);
        wake.wait_for(lock, duration, [&] { return stopping.load(); });
        if (stopping) throw Closed{};
    }

    SSL_CTX* context(const std::string& host) {
        auto map = contexts.lock();
        auto& slot = (*map)[host];
        // Issued at the first tunnel to a host and then reused. If issuing throws, the slot stays
        // null and the next tunnel tries again.
        if (!slot) {
            const bool strange = untrusted_hosts.lock()->contains(host);
            slot = context_for((strange ? stranger : authority).issue(host));
        }
        return slot.get();
    }

    // Picks the best route for the request's host, path and method. `other_method` reports that a
    // path matched under a different method, which lets `answer` choose 405 over 404. With
    // prefixes "/v1" and "/v1/files", a request for "/v1/files/3" takes the second, whichever was
    // added first.
    std::optional<Handler> find(const Recorded& request, bool& other_method) {
        auto list = routes.lock();
        const Route* best = nullptr;
        for (const auto& route : *list) {
            if (route.host != request.host) continue;
            const bool match =
                route.prefix ? request.path.starts_with(route.path) : request.path == route.path;
            if (!match) continue;
            if (route.method != request.method) {
                other_method = true;
                continue;
            }
            // an exact route beats a prefix, a longer prefix a shorter one, a later route an
            // earlier one of the same path
            if (!best || (best->prefix && !route.prefix) ||
                (best->prefix == route.prefix && route.path.size() >= best->path.size()))
                best = &route;
        }
        if (!best) return std::nullopt;
        // The handler is copied while the lock is held, since adding a route can move the vector's
        // elements. It then runs unlocked, so a slow handler does not block others and a handler
        // may itself add routes.
        return best->handler;
    }

    Reply answer(const Recorded& request) {
        bool other_method = false;
        const auto handler = find(request, other_method);
        if (!handler) return Reply::refuse(other_method ? 405 : 404, "no stand-in route");
        try {
            return (*handler)(request);
        } catch (const std::exception& error) {
            return Reply::refuse(500, error.what());
        }
    }

    // Writes the head and then the body in pieces, applying the reply's faults on the way. The
    // head promises the full length whatever faults follow, so a cut shows up at the client as a
    // body that ends too soon.
    void send(Channel& channel, const Recorded& request, const Reply& reply) {
        if (reply.delay.count() > 0) wait(reply.delay);
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           std::string(reason(reply.status)) + "\r\n";
        const auto size = reply.body_size();
        // A HEAD request gets the same Content-Length as a GET would, but no body.
        const bool has_body = request.method != "HEAD";
        head += "Content-Length: " + std::to_string(size) + "\r\n";
        for (const auto& header : reply.headers) head += header.name + ": " + header.value + "\r\n";
        head += "\r\n";
        channel.write(head);
        if (!has_body) return;

        std::vector<char> piece(piece_size);
        std::uint64_t sent = 0;
        bool stalled = false;
        while (sent < size) {
            auto length =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, size - sent));
            // With a cut after 100 bytes of 300, one piece of 100 goes out and the next pass
            // throws. A cut at 0 sends the head alone; one at or past the full size has no effect.
            if (reply.cut_after) {
                if (sent >= *reply.cut_after) throw Closed{};
                length = static_cast<std::size_t>(
                    std::min<std::uint64_t>(length, *reply.cut_after - sent));
            }
            // Ends a piece exactly at the halfway point so that the stall falls there. For 200000
            // bytes the pieces are 65536 and 34464, then the pause, then 65536 and 34464 again.
            if (!stalled && reply.stall.count() > 0 && sent < size / 2)
                length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size / 2 - sent));
            if (reply.generated)
                reply.generated->fill(sent, piece.data(), length);
            else
                std::copy_n(reply.body.data() + sent, length, piece.data());
            // The position counts from the start of the body. Position 70000 in a plain reply
            // falls in the second piece, at index 70000 - 65536 = 4464. Inverting the bits
            // guarantees a different byte while the length stays right.
            if (reply.corrupt_at && *reply.corrupt_at >= sent && *reply.corrupt_at < sent + length)
                piece[*reply.corrupt_at - sent] =
                    static_cast<char>(~piece[*reply.corrupt_at - sent]);
            if (!stalled && reply.stall.count() > 0 && sent >= size / 2) {
                stalled = true;
                wait(reply.stall);
            }
            channel.write(std::string_view(piece.data(), length));
            sent += length;
        }
    }

    // Reads one request with its body. Host and port come from the tunnel, not from the request's
    // own headers, and "/a?x=1" is split into the path "/a" and the query "x=1".
    Recorded read_request(Channel& channel, const std::string& host, std::uint16_t port,
                          std::size_t connection) {
        const auto head = parse_head(channel.read_head());
        Recorded request;
        request.method = head.method;
        request.host = host;
        request.port = port;
        request.headers = head.headers;
        request.connection = connection;
        const auto question = head.target.find('?');
        request.path = head.target.substr(0, question);
        if (question != std::string::npos) request.query = head.target.substr(question + 1);
        // Only bodies with a Content-Length are read. Going on after a chunked one would take its
        // bytes for the next request's head.
        if (http::find_header(head.headers, "transfer-encoding")) throw Closed{};
        if (const auto length = http::find_header(head.headers, "content-length")) {
            std::size_t bytes = 0;
            const auto [end, error] =
                std::from_chars(length->data(), length->data() + length->size(), bytes);
            if (error != std::errc() || end != length->data() + length->size() ||
                bytes > max_request_body)
                throw Closed{};
            // The body has to be consumed even if no handler looks at it, because the next head
            // starts right after it.
            request.body = channel.read_exactly(bytes);
        }
        return request;
    }

    /// Serves requests inside one CONNECT tunnel until the client closes it.
    void serve_tunnel(Channel& channel, const std::string& host, std::uint16_t port) {
        channel.secure(context(host));
        // Numbered and counted after the handshake, so a client that rejects the certificate
        // leaves no trace in `connections`.
        const auto connection = ++connection_numbers;
        ++(*connection_counts.lock())[host];
        for (;;) {
            const auto request = read_request(channel, host, port, connection);
            // Recorded before the answer is sent, so a client that has its reply can already find
            // the request in `requests`.
            recorded.lock()->push_back(request);
            const auto named = request.header("host");
            // The port in the Host header is ignored. A missing header counts as a mismatch and
            // gets 421 as well.
            const bool same_host = named && host_of_authority(*named) == host;
            const Reply reply =
                same_host ? answer(request) : Reply::refuse(421, "Host does not match the tunnel");
            send(channel, request, reply);
            const auto close = request.header("connection");
            if (close && ascii_lower(*close) == "close") return;
        }
    }

    void serve(int fd) {
        // Local to this function, so the TLS object is freed before the calling thread closes the
        // descriptor.
        Channel channel(fd);
        try {
            const auto head = parse_head(channel.read_head());
            if (head.method == "CONNECT") {
                const auto host = host_of_authority(head.target);
                const auto port = port_of_authority(head.target);
                if (host.empty() || !port) throw Closed{};
                // Sent in plain text: the client begins TLS only after this reply.
                channel.write("HTTP/1.1 200 Connection established\r\n\r\n");
                serve_tunnel(channel, host, *port);
            } else {
                // Plain HTTP through the proxy: recorded, and refused as the services do.
                Recorded request;
                request.method = head.method;
                // The whole target, usually an absolute URL here, is kept without splitting off
                // host or query.
                request.path = head.target;
                request.headers = head.headers;
                recorded.lock()->push_back(request);
                channel.write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: "
                              "close\r\n\r\n");
            }
        } catch (const Closed&) {
        }
    }

    void accept_loop() {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // `stop` sets the flag before it shuts the listener down, so the failed accept is
                // seen here as the normal end.
                if (stopping) return;
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            // Head and body go out in separate writes. Without this option the later one could be
            // held back until the client acknowledges the first.
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            std::lock_guard lock(threads_mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            // Registered before the thread starts, so the thread's own erase cannot come first.
            open_fds.insert(fd);
            threads.emplace_back([this, fd] {
                serve(fd);
                std::lock_guard done(threads_mutex);
                // Removed and closed under one lock. Otherwise `stop` could shut down a number
                // that the system had already given to another socket. The finished thread itself
                // stays in `threads` until `stop` joins it.
                open_fds.erase(fd);
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            });
        }
    }

    // Binds to port 0 for a free port and reads back the chosen one. The accept thread starts
    // last, when `listener` and `port` are set.
    void start() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) throw std::runtime_error("stand-in: socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 128) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("stand-in: listen");
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] {
            // The connection threads inherit this mask. TLS writes through the socket without
            // MSG_NOSIGNAL, so a client that hangs up mid-reply would otherwise raise SIGPIPE and
            // end the whole process; blocked, the write fails with EPIPE and ends the connection.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            accept_loop();
        });
    }

    void stop() {
        {
            // Without this lock a thread in `wait` could test the flag, miss the notification and
            // then sleep for its full delay.
            std::lock_guard lock(wake_mutex);
            stopping = true;
        }
        wake.notify_all();
        ::shutdown(listener, SHUT_RDWR);
        // After this join no new connection can be added, so the sweep below reaches all that are
        // left. The listener is closed only now, while nobody can still be accepting on it.
        acceptor.join();
        ::close(listener);
        std::vector<std::thread> running;
        {
            std::lock_guard lock(threads_mutex);
            // Wakes threads blocked in a read or write; each one still closes its own descriptor.
            for (const int fd : open_fds) ::shutdown(fd, SHUT_RDWR);
            // Moved out so the joins happen without the lock. Each connection thread takes
            // `threads_mutex` as it ends, and joining while holding it would deadlock.
            running.swap(threads);
        }
        for (auto& thread : running) thread.join();
    }
};

StandIn::StandIn() : state_(std::make_shared<State>()) {
    state_->start();
}

StandIn::~StandIn() {
    state_->stop();
}

std::string StandIn::proxy() const {
    return "http://127.0.0.1:" + std::to_string(state_->port);
}

const std::string& StandIn::authority_pem() const {
    return state_->authority.certificate_pem();
}

// Options that send a client through this proxy and let it accept certificates issued by
// `authority`.
http::ClientOptions StandIn::client_options(std::string user_agent) const {
    http::ClientOptions options;
    options.user_agent = std::move(user_agent);
    options.proxy = proxy();
    options.extra_authority_pem = authority_pem();
    return options;
}

// The path is compared exactly and without the query, so a path given here with "?" in it matches
// no request.
void StandIn::route(std::string method, std::string host, std::string path, Handler handler) {
    state_->routes.lock()->push_back(
        {std::move(method), ascii_lower(host), std::move(path), false, std::move(handler)});
}

// Wraps the fixed reply in a handler that returns a fresh copy for each request.
void StandIn::route(std::string method, std::string host, std::string path, Reply reply) {
    route(std::move(method), std::move(host), std::move(path),
          [reply = std::move(reply)](const Recorded&) { return reply; });
}

void StandIn::route_prefix(std::string method, std::string host, std::string prefix,
                           Handler handler) {
    state_->routes.lock()->push_back(
        {std::move(method), ascii_lower(host), std::move(prefix), true, std::move(handler)});
}

void StandIn::untrusted(std::string host) {
    host = ascii_lower(host);
    // Drops a context already issued for the host, so that a later tunnel gets a newly signed
    // certificate. Tunnels already open keep the one they have.
    state_->contexts.lock()->erase(host);
    state_->untrusted_hosts.lock()->insert(std::move(host));
}

// A copy taken under the lock: requests that arrive later do not appear in it.
std::vector<Recorded> StandIn::requests() const {
    return *state_->recorded.lock();
}

// Both values are compared as given, so `host` must be in lower case and `path` without its query.
// Matches come in the order they were recorded.
std::vector<Recorded> StandIn::requests(std::string_view host, std::string_view path) const {
    std::vector<Recorded> found;
    // A named guard: a temporary one would unlock before the loop, while connections still add.
    const auto recorded = state_->recorded.lock();
    for (const auto& request : *recorded) {
        if (request.host == host && request.path == path) found.push_back(request);
    }
    return found;
}

// Counts tunnels whose handshake succeeded, not requests: several requests in one tunnel count
// once. `host` must be in lower case, and an unknown one gives 0.
std::size_t StandIn::connections(std::string_view host) const {
    const auto counts = state_->connection_counts.lock();
    const auto it = counts->find(std::string(host));
    return it == counts->end() ? 0 : it->second;
}

} // namespace orvane::standins

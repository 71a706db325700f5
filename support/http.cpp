/*
 * Runs HTTP requests through libcurl and hands the answers to callbacks. Client::send wraps
 * Client::stream, which checks the address, leases a pooled curl handle, configures it and runs it
 * with perform. During a transfer, on_header, on_body and on_progress work on one Transfer and
 * pass the final head, then the body pieces, to the caller's Receiver; an exception thrown there
 * is kept and rethrown by perform, since it must not cross the C library. The library follows
 * redirects, or the loop in stream does when the request has an address check. Client::State holds
 * the handle pool, curl share and certificate store that transfers share.
 */
#include "support/http.hpp"

#include "support/guarded.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

namespace orvane::http {

namespace detail {
// Its size is unknown here, so the length is found by the ending NUL when it becomes a
// string_view.
extern const char trusted_roots_pem[];
} // namespace detail

namespace {

/// Idle handles kept for reuse; more than this many at rest are closed with their connections.
constexpr std::size_t max_idle_handles = 32;

// Must run before any other curl call, which is why the Client constructor starts with it. When
// the lambda throws, the once_flag stays unset and the next client tries again.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error("Could not start the HTTP client");
    });
}

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using Store = std::unique_ptr<X509_STORE, StoreFree>;

/// Adds every certificate of a PEM text to `store`; returns how many it added.
int add_certificates(X509_STORE* store, std::string_view pem) {
    // The BIO reads straight from the memory of `pem` without copying it, so the text must stay
    // alive until BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) throw Error("Could not read trusted certificates");
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        // The store takes its own reference to the certificate, so the one returned by the reader
        // still has to be freed here.
        if (X509_STORE_add_cert(store, certificate) == 1) ++added;
        X509_free(certificate);
    }
    BIO_free(bio);
    return added;
}

Store new_store() {
    Store store(X509_STORE_new());
    if (!store) throw Error("Could not build the trusted certificates");
    return store;
}

/// Refuses an extra authority that holds no certificate, before any request is made.
void check_extra_authority(const ClientOptions& options) {
    if (options.extra_authority_pem.empty()) return;
    // The store is a throwaway that lives until the end of this expression; only the count
    // matters.
    if (add_certificates(new_store().get(), options.extra_authority_pem) == 0)
        throw Error("The extra trusted authority is not a PEM certificate");
}

// Puts the built-in roots and the optional extra authority into one store, so that a chain ending
// at either is accepted.
Store trust_store(const ClientOptions& options) {
    auto store = new_store();
    add_certificates(store.get(), detail::trusted_roots_pem);
    if (!options.extra_authority_pem.empty())
        add_certificates(store.get(), options.extra_authority_pem);
    return store;
}

} // namespace

// What the transfers of one client share. Its address is given to curl as user data for the lock
// callbacks, so it must stay in place; the mutexes inside make it impossible to copy or move.
struct Client::State {
    ClientOptions options;
    // Reading the built-in roots is most of what a client costs to start: it waits for the
    // first transfer, which a program that never goes online never makes.
    std::once_flag store_built;
    Store store;
    CURLSH* share = nullptr;
    // One mutex for each kind of shared data, indexed by curl's own enumeration, whose last value
    // serves as the count.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    // Handles at rest. A handle in use is in no list; its Lease alone holds it.
    Guarded<std::vector<CURL*>> idle;

    explicit State(ClientOptions given) : options(std::move(given)) {
        // Comes before the share is created: a constructor that throws does not run the
        // destructor, so a refused authority leaves no share behind.
        check_extra_authority(options);
        share = curl_share_init();
        if (!share) throw Error("Could not start the HTTP client");
        // The lock functions and their user data are set before any data is shared, because
        // handles on different threads use the share at the same time.
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &State::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &State::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    ~State() {
        // The handles go first: curl refuses to free a share that a handle is still attached to.
        // Both steps can call the lock functions, so they run here, while the mutexes still exist.
        for (CURL* handle : *idle.lock()) curl_easy_cleanup(handle);
        curl_share_cleanup(share);
    }

    // Builds the store on the first call; concurrent first callers wait for that one build. If it
    // throws, the next call tries again. The State keeps ownership of the result.
    X509_STORE* trusted() {
        std::call_once(store_built, [this] { store = trust_store(options); });
        return store.get();
    }

    // The kind of access asked for is ignored, so readers exclude each other as well. This lets
    // unlock, which is not told the kind, release the same plain mutex.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<State*>(self)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<State*>(self)->locks[static_cast<std::size_t>(data)].unlock();
    }

    // Takes the handle returned last, or makes a new one when none is at rest. The inner block
    // ends the pool's lock before curl_easy_init, so other threads do not wait for it.
    CURL* acquire() {
        {
            auto handles = idle.lock();
            if (!handles->empty()) {
                CURL* handle = handles->back(); // the warmest connections
                handles->pop_back();
                return handle;
            }
        }
        CURL* handle = curl_easy_init();
        if (!handle) throw Error("Could not start an HTTP transfer");
        // Done once for each handle, since the reset in Lease leaves the share attached.
        curl_easy_setopt(handle, CURLOPT_SHARE, share);
        return handle;
    }

    // The limit counts handles at rest, not those in use: with 40 transfers at once, 40 handles
    // exist, and as they finish 32 are kept and the other 8 closed. Closing happens after the lock
    // is released, because it may have to shut down connections.
    void release(CURL* handle) {
        {
            auto handles = idle.lock();
            if (handles->size() < max_idle_handles) {
                handles->push_back(handle);
                return;
            }
        }
        curl_easy_cleanup(handle);
    }

    /// Lends a pooled handle for one transfer.
    class Lease {
    public:
        explicit Lease(State& state) : state_(state), handle_(state.acquire()) {
            // Clears the options of the previous transfer, such as its method, body and time
            // limit, which configure sets only when a request needs them.
            curl_easy_reset(handle_); // keeps connections, caches and the share
        }
        // Runs on every way out of stream, exceptions included, so a handle goes back to the pool
        // after a failed transfer too.
        ~Lease() { state_.release(handle_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        CURL* get() const { return handle_; }

    private:
        State& state_;
        CURL* handle_;
    };
};

namespace {

// Called by curl while it sets up a TLS connection. The context takes its own reference to the
// store, so freeing the context leaves the State's reference intact.
CURLcode use_trust_store(CURL*, void* ssl_context, void* store) {
    // Replaces whatever the library loaded: only the built-in roots are trusted.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

/// What one transfer collects while it runs.
struct Transfer {
    const Receiver* receiver = nullptr;
    CURL* handle = nullptr;
    // Set when a redirect is not the answer, whether the library or stream goes on to its address.
    bool follows = false;
    Response head;
    // Set before the receiver is called, so the head is delivered at most once even if the
    // receiver throws.
    bool head_sent = false;
    // The exception a receiver threw inside a callback, kept for perform to rethrow.
    std::exception_ptr failure;
    // Starts empty, so that perform can tell whether curl wrote a message into it.
    char error[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::duration idle_limit{};
    // Starts at construction, so the time spent connecting counts as waiting too; header lines and
    // body pieces move it forward.
    std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
    bool idled_out = false;
    std::stop_token stop;
    /// The client's own stop.
    std::stop_token ending;
    bool cancelled = false;

    void active() { last_activity = std::chrono::steady_clock::now(); }

    // Fills in the status and address at the last moment, when curl knows those of the final
    // response. The address belongs to the handle, hence the copy.
    void finish_head() {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        head.status = status;
        char* url = nullptr;
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
        head.url = url ? url : "";
    }

    /// True while the body belongs to a redirect that is being followed.
    bool redirect_in_progress() const {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // All three conditions matter: a 304, or a 302 without Location, is an answer in its own
        // right and its head and body go to the receiver.
        return follows && status >= 300 && status <= 399 && find_header(head.headers, "location");
    }

    void send_head() {
        if (head_sent) return;
        head_sent = true;
        finish_head();
        if (receiver->head) receiver->head(head);
    }
};

// Gets one header line at a time, without an ending NUL. Returning the full length accepts the
// line; any other number makes curl abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.active();
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) {
        // The head of the answer is whole: it goes out now, so that a body cut before its first
        // byte is a failure after the answer, not one of reaching the server.
        long status = 0;
        curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
        // Interim answers such as 100 and redirects still to be followed end with an empty line
        // too, but their heads are not the caller's.
        if (status < 200 || transfer.redirect_in_progress()) return size * count;
        try {
            transfer.send_head();
        } catch (...) {
            transfer.failure = std::current_exception();
            // An empty line still has its line break, so 0 differs from the length given and stops
            // the transfer.
            return 0;
        }
    } else if (line.starts_with("HTTP/")) {
        transfer.head.headers.clear(); // a new response: an interim one or a redirect ended
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        // For "Content-Type: text/html" this stores the name "Content-Type" and the value
        // "text/html". Repeated names are stored as separate entries in the order they came.
        transfer.head.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    return size * count;
}

// Passes each piece on as it arrives; the view is valid only during the call, so a receiver must
// copy what it keeps.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.active();
    // The body of a redirect is dropped, but reported as taken so that the transfer goes on.
    if (!transfer.head_sent && transfer.redirect_in_progress()) return length;
    try {
        transfer.send_head();
        if (transfer.receiver->body) transfer.receiver->body(std::string_view(data, length));
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        // A dedicated value rather than 0, which would be the correct count for an empty piece.
        return CURL_WRITEFUNC_ERROR;
    }
}

/// Ends a transfer that was cancelled, or that has waited too long for the response or for more
/// of its body.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // Curl calls this about once a second even when no data moves, so a stop or an exceeded limit
    // is noticed with that delay. Any result but 0 aborts the transfer; the two flags tell perform
    // which reason to report.
    if (transfer.stop.stop_requested() || transfer.ending.stop_requested()) {
        transfer.cancelled = true;
        return 1;
    }
    if (std::chrono::steady_clock::now() - transfer.last_activity < transfer.idle_limit) return 0;
    transfer.idled_out = true;
    return 1;
}

// Owns a curl header list. Declaring the moves removes the copies, so a list is freed exactly
// once.
struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(HeaderList&& other) noexcept : list(std::exchange(other.list, nullptr)) {}
    HeaderList& operator=(HeaderList&& other) noexcept {
        // The previous list goes to `other`, whose destructor frees it.
        std::swap(list, other.list);
        return *this;
    }
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& line) {
        // Append returns the head of the list, or null on failure; the old list is then still
        // owned and is freed by the destructor.
        if (curl_slist* next = curl_slist_append(list, line.c_str()))
            list = next;
        else
            throw Error("Could not build an HTTP request");
    }
};

// Sets the options that depend on the client and the request. In a redirect loop it runs again on
// the same handle without a reset, so it must set anew whatever differs between hops. `redirects`
// is what the library may follow itself; 0 turns that off.
void configure(CURL* handle, const ClientOptions& options, X509_STORE* store,
               const Request& request, int redirects) {
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for its time-outs, which would not work with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(options.connect_timeout.count()));
    if (request.time_limit)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.time_limit->count()));
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    const char* schemes = options.https_only ? "https" : "https,http";
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, schemes);
    // Curl applies this to the redirects it follows itself, which never pass through
    // checked_address.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, redirects > 0 ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(redirects));
    // No certificate file or folder is loaded by default; use_trust_store supplies the store
    // instead.
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &use_trust_store);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store);
    // Without this, a proxy's reply to CONNECT would reach on_header and could be taken for the
    // server's answer.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!options.proxy.empty()) curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy.c_str());
    if (request.method == "HEAD") {
        // Naming HEAD as a custom method would not do: curl would still wait for a body that never
        // comes.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || request.body) {
        // Setting a body turns the request into a POST, so a GET with a body needs its method
        // named as well. A method named this way is also kept across redirects.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // The size has to come before the copy: curl then copies exactly that many bytes,
        // including any NUL, instead of stopping at the first one.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
    }
}

// Shortens an address to host and path for messages; one that does not parse is given whole.
std::string where(std::string_view address) {
    const auto url = parse_url(address);
    return url ? url->host + url->path : std::string(address);
}

constexpr auto cancelled_reason = "The request was cancelled";

// The outer error names the request and the inner one holds the reason, so callers can show
// either.
Error failed(std::string_view url, const std::string& reason) {
    return Error("Request to " + where(url) + " failed", std::make_exception_ptr(Error(reason)));
}

/// The address of one hop, parsed and held to the client's rules before anything uses it.
Url checked_address(const ClientOptions& options, const std::string& address) {
    const auto url = parse_url(address);
    // A line break is looked for separately, in the raw text, whatever the parser makes of it.
    if (!url || address.find_first_of("\r\n") != std::string::npos)
        throw Error("Invalid address: " + address);
    if (options.https_only && url->scheme != "https")
        throw Error("Only HTTPS addresses are allowed: " + where(address));
    return *url;
}

void check_header(const Header& header) {
    const auto bad = [](std::string_view text) {
        // The length is given explicitly, because a view made from the literal alone would end
        // before the NUL. A line break in a header would start another header line, and a NUL
        // would cut the line, since curl takes it as a C string.
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    if (header.name.empty() || bad(header.name) || bad(header.value) ||
        header.name.find(':') != std::string::npos)
        throw Error("Invalid HTTP header: " + header.name);
}

} // namespace

std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
    for (const auto& header : headers) {
        if (ascii_lower(header.name) == ascii_lower(name)) return header.value;
    }
    return std::nullopt;
}

// The whole text has to be a number that fits: "120" gives 120, while "12x", "-1" and a number too
// large for 64 bits give nothing.
std::optional<std::uint64_t> Response::content_length() const {
    const auto text = header("content-length");
    if (!text || text->empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::string_view reason_phrase(long status) {
    // The results are views of literals, so they stay valid without an owner.
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 511: return "Network Authentication Required";
    default: return {};
    }
}

StatusError status_error(const Response& response) {
    return StatusError(response.status, "HTTP status " + std::to_string(response.status) +
                                            " from " + where(response.url));
}

void check_status(const Response& response) {
    // A 304, or a redirect that was not followed, throws here as well, since only 200 to 299 pass.
    if (!response.success()) throw status_error(response);
}

Client::Client(ClientOptions options) {
    // Goes first because the State constructor already calls curl.
    global_init();
    state_ = std::make_shared<State>(std::move(options));
}

Client::~Client() = default;

const ClientOptions& Client::options() const {
    return state_->options;
}

Response Client::send(const Request& request) const {
    std::string body;
    // Capturing `body` by reference works because stream returns only after the last piece has
    // been handed over.
    const Receiver receiver{nullptr, [&](std::string_view piece) { body.append(piece); }};
    auto response = stream(request, receiver);
    response.body = std::move(body);
    return response;
}

namespace {

/// The end of one transfer: its answer, or where its redirect points when the caller follows
/// redirects itself.
struct Outcome {
    Response head;
    std::optional<std::string> redirect;
};

/// Runs one transfer on a configured handle.
/// `follows`: a redirect is not the answer; `self_follow`: the caller, not the library, goes on
/// to the redirect's address.
Outcome perform(CURL* handle, const ClientOptions& options, const std::string& url,
                std::stop_token stop, const Receiver& receiver, bool follows, bool self_follow) {
    // Lives on the stack although curl keeps its address: the callbacks run only inside
    // curl_easy_perform, and the next perform on this handle sets the addresses again.
    Transfer transfer;
    transfer.receiver = &receiver;
    transfer.handle = handle;
    transfer.follows = follows;
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    transfer.idle_limit = options.idle_timeout;
    transfer.stop = std::move(stop);
    transfer.ending = options.stop;
    // Progress reports are off by default; without this line on_progress would not run, and
    // neither stops nor the idle limit would work.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(handle);
    // Checked before the code: a receiver's exception also makes curl report a write error, which
    // would hide the real cause.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (code != CURLE_OK) {
        // Our own reasons come first, because for both curl only reports an abort by a callback.
        // Then curl's detailed message is used if it wrote one, else the general text for the
        // code.
        const std::string reason =
            transfer.cancelled ? cancelled_reason
            : transfer.idled_out
                ? "No data arrived for " + std::to_string(options.idle_timeout.count()) + " seconds"
            : transfer.error[0] ? transfer.error
                                : curl_easy_strerror(code);
        throw failed(url, reason);
    }
    if (self_follow && !transfer.head_sent && transfer.redirect_in_progress()) {
        // Not followed by the library: the address it would go to, resolved by its own parser.
        char* next = nullptr;
        // The address belongs to the handle and is copied before the next hop reuses it. If curl
        // has none to give, the redirect falls through and becomes the answer.
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next);
        if (next) return {std::move(transfer.head), std::string(next)};
    }
    transfer.send_head(); // an answer without a body
    return {std::move(transfer.head), std::nullopt};
}

/// The request's header lines; without its credentials when `elsewhere`, as the library itself
/// leaves them out of a redirect that leaves the first address's scheme, host or port.
HeaderList header_lines(const Request& request, bool elsewhere) {
    HeaderList headers;
    headers.add("Expect:"); // no round trip before a request body
    for (const auto& header : request.headers) {
        check_header(header);
        const auto name = ascii_lower(header.name);
        if (elsewhere && (name == "authorization" || name == "cookie")) continue;
        headers.add(header.name + ": " + header.value);
    }
    return headers;
}

bool same_origin(const Url& one, const Url& other) {
    return one.scheme == other.scheme && one.host == other.host &&
           one.effective_port() == other.effective_port();
}

} // namespace

// Calls may run at the same time from several threads, as each has its own handle and hop data.
// The loop repeats only when the request has an address check; otherwise the first perform returns
// the final answer or throws.
Response Client::stream(const Request& request, const Receiver& receiver) const {
    const auto& options = state_->options;
    // A bad address is refused before a handle is borrowed.
    const auto first = checked_address(options, request.url);
    State::Lease lease(*state_);
    CURL* handle = lease.get();
    const int redirects = request.max_redirects.value_or(options.max_redirects);
    // With an address check, redirects are followed here, so that each address is checked
    // before it is requested.
    const bool self_follow = static_cast<bool>(request.check_address);
    const auto started = std::chrono::steady_clock::now();
    // The copy changes its address and time limit on each hop; `request` keeps the original
    // headers, limit and address.
    auto hop = request;
    auto address = first;
    for (int followed = 0;; ++followed) {
        if (self_follow) request.check_address(address, followed > 0);
        // Looked at before each hop, so a request made after the stop fails without connecting.
        if (request.stop.stop_requested() || options.stop.stop_requested())
            throw failed(hop.url, cancelled_reason);
        if (request.time_limit) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            // The limit covers all hops together: with 5000 ms, of which 1200 are spent, the next
            // hop gets 3800. It never falls below 1 ms, because curl takes 0 as no limit.
            hop.time_limit = std::max(*request.time_limit - spent, std::chrono::milliseconds(1));
        }
        configure(handle, options, state_->trusted(), hop, self_follow ? 0 : redirects);
        // Compared with the first address, not the previous hop, so credentials are left out at a
        // foreign address and sent again if a later redirect returns to the first. Curl does not
        // copy the list, so it must outlive perform.
        const auto headers = header_lines(request, !same_origin(address, first));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
        auto outcome =
            perform(handle, options, hop.url, request.stop, receiver, redirects > 0, self_follow);
        if (!outcome.redirect) return std::move(outcome.head);
        // With a limit of 2, the hops numbered 0, 1 and 2 are requested; a redirect from the last
        // one fails here.
        if (followed == redirects)
            throw failed(request.url,
                         "Maximum (" + std::to_string(redirects) + ") redirects followed");
        // A redirect's address meets the same rules as the first, including the HTTPS one. On
        // failure the context names the hop that sent the redirect.
        address = with_context("Request to " + where(hop.url) + " failed",
                               [&] { return checked_address(options, *outcome.redirect); });
        hop.url = std::move(*outcome.redirect);
    }
}

} // namespace orvane::http

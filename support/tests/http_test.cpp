/*
 * Drives `Client` against a `StandIn`, which answers for routed hosts and paths and records the
 * requests that reach it. The options from `client_options` lead the client there, so the tests
 * can use ordinary host names. A test sets its routes, sends, and then checks both the response
 * and the recorded requests, since what was not sent matters as much as what was. Redirects are
 * tested in two modes, because the client follows them itself when a `check_address` is given and
 * leaves them to the library otherwise.
 */
#include "support/http.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <thread>

namespace orvane::http {
namespace {

using standins::Recorded;
using standins::Reply;
using standins::StandIn;
using testing::FailsWith;

constexpr auto host = "api.modrinth.com";

TEST(HttpClient, ReachesTheRealHostNameThroughTheStandInAndSendsTheRequestAsGiven) {
    StandIn services;
    services.route("POST", host, "/v2/search", Reply::json(R"({"hits":[]})"));
    const Client client(services.client_options("ProjectOrvane/0.1.0"));

    // The host is written in mixed case here and looked up in lower case below, so the request has
    // to arrive under the same host either way.
    const auto response = client.send({.method = "POST",
                                       .url = "https://API.Modrinth.com/v2/search?query=sodium",
                                       .headers = {{"X-Key", "value"}},
                                       .body = "payload"});

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"hits":[]})");
    EXPECT_EQ(response.header("content-type"), "application/json");
    const auto requests = services.requests(host, "/v2/search");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The record keeps the query apart from the path, which is why the lookup above goes by
    // `/v2/search` alone.
    EXPECT_EQ(requests[0].query, "query=sodium");
    EXPECT_EQ(requests[0].body, "payload");
    // Sent as `X-Key`: header names are matched without regard to case.
    EXPECT_EQ(requests[0].header("x-key"), "value");
    EXPECT_EQ(requests[0].header("user-agent"), "ProjectOrvane/0.1.0");
}

TEST(HttpClient, AnswersWithTheStatusOfUnroutedRequestsAndNamesItInTheStatusError) {
    StandIn services;
    const Client client(services.client_options());
    // No route exists for this path. A 404 is still an answer, so `send` returns it, and only
    // `check_status` turns it into an error.
    const auto response = client.send({.url = "https://api.modrinth.com/v2/nothing?x=secret"});
    EXPECT_EQ(response.status, 404);
    EXPECT_THAT([&] { check_status(response); },
                FailsWith("HTTP status 404 from api.modrinth.com/v2/nothing"));
    EXPECT_EQ(status_error(response).status(), 404);
}

TEST(HttpClient, RefusesServersItDoesNotTrust) {
    StandIn services;
    services.route("GET", host, "/v2/tag", Reply::json("[]"));
    services.route("GET", "rogue.example", "/", Reply::json("[]"));
    services.untrusted("rogue.example");

    auto unaware = services.client_options();
    // Without this authority the client has no reason to accept the certificate shown for the
    // host, although the route itself exists.
    unaware.extra_authority_pem.clear();
    EXPECT_THAT([&] { Client(unaware).send({.url = "https://api.modrinth.com/v2/tag"}); },
                FailsWith("Request to api.modrinth.com/v2/tag failed"));
    // This client does have the authority, so the failure below comes from the host marked as
    // untrusted.
    const Client client(services.client_options());
    EXPECT_THAT([&] { client.send({.url = "https://rogue.example/"}); }, FailsWith("failed"));
    // Both connections fail before a request is sent, so neither server learns the path or the
    // headers.
    EXPECT_TRUE(services.requests().empty());
}

TEST(HttpClient, RefusesPlainHttpBeforeConnectingAndWhenRedirectedToIt) {
    StandIn services;
    services.route("GET", host, "/down", Reply::redirect("http://api.modrinth.com/plain"));
    const Client client(services.client_options());

    EXPECT_THAT([&] { client.send({.url = "http://api.modrinth.com/plain"}); },
                FailsWith("Only HTTPS addresses are allowed"));
    EXPECT_THAT([&] { client.send({.url = "https://api.modrinth.com/down"}); },
                FailsWith("failed"));
    // The redirect is answered, but its plain target must never be asked for.
    for (const auto& request : services.requests()) EXPECT_EQ(request.path, "/down");
}

TEST(HttpClient, FollowsRedirectsWithinTheLimitOfEachRequest) {
    StandIn services;
    services.route("GET", "github.com", "/release",
                   Reply::redirect("https://objects.githubusercontent.com/file?sig=1"));
    services.route("GET", "objects.githubusercontent.com", "/file", Reply::bytes("content"));
    services.route("GET", host, "/loop", Reply::redirect("/loop"));
    const Client client(services.client_options());

    const auto followed = client.send({.url = "https://github.com/release"});
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "content");
    // The response carries the address that finally answered, not the one asked for.
    EXPECT_EQ(followed.url, "https://objects.githubusercontent.com/file?sig=1");

    // With no redirects allowed the 302 itself is the result and not a failure, so a caller can
    // read `location` and decide.
    const auto kept = client.send({.url = "https://github.com/release", .max_redirects = 0});
    EXPECT_EQ(kept.status, 302);
    EXPECT_EQ(kept.header("location"), "https://objects.githubusercontent.com/file?sig=1");

    EXPECT_THAT([&] { client.send({.url = "https://api.modrinth.com/loop"}); },
                FailsWith("failed"));
    EXPECT_EQ(services.requests(host, "/loop").size(), 11u); // the first and ten redirects
    // The same limit when the client follows them itself, to check each address.
    EXPECT_THAT(
        [&] {
            client.send(
                {.url = "https://api.modrinth.com/loop", .check_address = [](const Url&, bool) {}});
        },
        FailsWith("Maximum (10) redirects followed"));
    // Eleven more on top of the eleven above: both ways of following count the first request and
    // then ten redirects.
    EXPECT_EQ(services.requests(host, "/loop").size(), 22u);
    // A limit of 1 allows one redirect, and this route needs exactly one.
    const auto once = client.send({.url = "https://github.com/release",
                                   .max_redirects = 1,
                                   .check_address = [](const Url&, bool) {}});
    EXPECT_EQ(once.body, "content");
}

TEST(HttpClient, AnAddressCheckSeesEveryHopBeforeItIsRequested) {
    StandIn services;
    services.route("GET", "github.com", "/release", Reply::redirect("/moved"));
    services.route("GET", "github.com", "/moved",
                   Reply::redirect("https://objects.githubusercontent.com/file?sig=1"));
    services.route("GET", "objects.githubusercontent.com", "/file", Reply::bytes("content"));
    const Client client(services.client_options());
    std::vector<std::pair<std::string, bool>> seen;
    // The flag is false for the address the caller gave and true for those a redirect led to.
    const auto record = [&](const Url& address, bool redirected) {
        seen.emplace_back(address.text(), redirected);
    };

    const auto followed =
        client.send({.url = "https://github.com/release", .check_address = record});
    EXPECT_EQ(followed.body, "content");
    EXPECT_EQ(followed.url, "https://objects.githubusercontent.com/file?sig=1");
    // The relative `/moved` reaches the check as a full address, resolved against the one that
    // redirected.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"https://github.com/release", false},
                        {"https://github.com/moved", true},
                        {"https://objects.githubusercontent.com/file?sig=1", true}}));

    // An exception from the check ends the transfer and reaches the caller with its own message.
    const auto refuse_objects = [](const Url& address, bool) {
        if (address.host == "objects.githubusercontent.com") throw Error("Not from there");
    };
    EXPECT_THAT(
        [&] {
            client.send({.url = "https://github.com/release", .check_address = refuse_objects});
        },
        FailsWith("Not from there"));
    // The one request is from the transfer followed earlier; the refused hop was never sent.
    EXPECT_EQ(services.requests("objects.githubusercontent.com", "/file").size(), 1u);
    // The route needs two redirects, so a limit of 1 allows `/moved` and fails at the next hop.
    EXPECT_THAT(
        [&] {
            client.send(
                {.url = "https://github.com/release", .max_redirects = 1, .check_address = record});
        },
        FailsWith("Maximum (1) redirects followed"));

    // Credentials stay with the first address's host, as when the library follows redirects.
    const Headers sent{{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"Accept", "*/*"}};
    client.send({.url = "https://github.com/release", .headers = sent, .check_address = record});
    // `back()` picks the latest request, since the transfers above asked for the same path without
    // these headers.
    const auto moved = services.requests("github.com", "/moved").back();
    EXPECT_EQ(moved.header("Authorization"), "Bearer t");
    EXPECT_EQ(moved.header("Cookie"), "c=1");
    const auto elsewhere = services.requests("objects.githubusercontent.com", "/file").back();
    EXPECT_FALSE(elsewhere.header("Authorization"));
    EXPECT_FALSE(elsewhere.header("Cookie"));
    // Only the credentials are held back; an ordinary header goes on to the other host.
    EXPECT_EQ(elsewhere.header("Accept"), "*/*");
}

TEST(HttpClient, CredentialsGoToEveryHopOnTheFirstSchemeHostAndPortAndToNoOther) {
    StandIn services;
    // Another port of the same host, back to the first port, then another host.
    services.route("GET", "github.com", "/a", Reply::redirect("https://github.com:8443/b"));
    services.route("GET", "github.com", "/b", Reply::redirect("https://github.com/c"));
    services.route("GET", "github.com", "/c", Reply::redirect("https://gitlab.com/d"));
    services.route("GET", "gitlab.com", "/d", Reply::bytes("content"));
    const Client client(services.client_options());
    const Headers sent{{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"Accept", "*/*"}};
    // What each hop should see. Port 443 is the one `https` implies. `/c` gets the credentials
    // again after `/b` went without, so each hop is compared with the first address and not with
    // the hop before it, and dropping them once must not lose them for good.
    const struct {
        std::string host;
        std::string path;
        std::uint16_t port;
        bool credentials;
    } hops[] = {{"github.com", "/a", 443, true},
                {"github.com", "/b", 8443, false},
                {"github.com", "/c", 443, true},
                {"gitlab.com", "/d", 443, false}};
    // Followed by the client itself (with an address check) and by the library alike.
    for (const bool checked : {true, false}) {
        Request request{.url = "https://github.com/a", .headers = sent};
        if (checked) request.check_address = [](const Url&, bool) {};
        EXPECT_EQ(client.send(request).body, "content");
        for (const auto& hop : hops) {
            // Taken after each round, so the latest record belongs to the mode being tested.
            const auto seen = services.requests(hop.host, hop.path).back();
            EXPECT_EQ(seen.port, hop.port) << hop.path;
            // Compared for presence, so a hop fails the test both when it gets credentials it
            // should not see and when it lacks those it should.
            EXPECT_EQ(seen.header("Authorization").has_value(), hop.credentials)
                << hop.path << (checked ? " with an address check" : "");
            EXPECT_EQ(seen.header("Cookie").has_value(), hop.credentials) << hop.path;
            EXPECT_EQ(seen.header("Accept"), "*/*") << hop.path;
        }
    }
}

TEST(HttpClient, ARedirectToAnAddressThatDoesNotParseFailsTheTransfer) {
    StandIn services;
    services.route("GET", host, "/first", Reply::redirect("/moved")); // a good hop before it
    const Client client(services.client_options());
    const auto record = [](const Url&, bool) {};
    // In turn: a port above 65535, an IPv6 bracket that is never closed, a space in the host, and
    // a port that is not decimal.
    for (const auto* location : {"https://github.com:99999/x", "https://[::1/x", "http://a b/",
                                 "https://github.com:0x50/x"}) {
        services.route("GET", host, "/moved", Reply::redirect(location));
        // `/moved` meets the bad address on the first redirect, `/first` on the second. With and
        // without a check, that makes four transfers for each location.
        for (const auto* path : {"/moved", "/first"}) {
            for (const bool checked : {true, false}) {
                Request request{.url = std::string("https://api.modrinth.com") + path};
                if (checked) request.check_address = record;
                // The failure names the host that was asked, since the redirect's target has no
                // readable host to name.
                EXPECT_THAT([&] { client.send(request); },
                            FailsWith("Request to api.modrinth.com/"))
                    << location << " from " << path << (checked ? " with an address check" : "");
            }
        }
    }
    // The first address is refused in the same words whether or not a check is given.
    for (const auto* address : {"https://github.com:99999/x", "https://[::1/x", "not a url"}) {
        for (const bool checked : {true, false}) {
            Request request{.url = address};
            if (checked) request.check_address = record;
            EXPECT_THAT([&] { client.send(request); }, FailsWith("Invalid address")) << address;
        }
    }
    // None of the bad targets was contacted under another host name.
    for (const auto& seen : services.requests()) EXPECT_EQ(seen.host, host) << seen.path;
}

TEST(HttpClient, StreamsTheHeadBeforeTheBodyAndStopsWhenTheReceiverThrows) {
    StandIn services;
    services.route("GET", host, "/big", Reply::bytes(std::string(300'000, 'x')));
    const Client client(services.client_options());

    long status = 0;
    // `counting` fails the test if a piece of the body comes before the head has set `status`. It
    // refers to both variables, so the later transfers with it use them too.
    std::size_t received = 0;
    const Receiver counting{[&](const Response& head) { status = head.status; },
                            [&](std::string_view piece) {
                                EXPECT_EQ(status, 200);
                                received += piece.size();
                            }};
    const auto response = client.stream({.url = "https://api.modrinth.com/big"}, counting);
    EXPECT_EQ(received, 300'000u);
    // The length comes from the head, so it is known although the body went to the receiver and
    // `body` stays empty.
    EXPECT_EQ(response.content_length(), 300'000u);
    EXPECT_TRUE(response.body.empty());

    // Throws on the head, so no body callback is needed. The receiver's own error must come out,
    // not a general transfer failure.
    const Receiver refusing{[](const Response&) { throw Error("Not wanted"); }, nullptr};
    EXPECT_THAT([&] { client.stream({.url = "https://api.modrinth.com/big"}, refusing); },
                FailsWith("Not wanted"));

    // An answer cut before its first body byte still had its head.
    Reply cut = Reply::bytes(std::string(1000, 'x'));
    cut.cut_after = 0;
    services.route("GET", host, "/cut", cut);
    // Reset so that the 200 below can only come from the cut answer.
    status = 0;
    EXPECT_ANY_THROW(client.stream({.url = "https://api.modrinth.com/cut"}, counting));
    EXPECT_EQ(status, 200);

    // Hanging up once the first half has been read, while the server pauses, leaves it to write
    // the rest into a closed connection: that ends the connection, not the serving process.
    Reply paused = Reply::bytes(std::string(200'000, 'x'));
    paused.stall = std::chrono::milliseconds(100);
    services.route("GET", host, "/paused", paused);
    std::size_t read = 0;
    // With no head callback, the transfer runs until 100,000 of the 200,000 bytes have been read,
    // and the exception then drops the connection.
    const Receiver half{nullptr, [&](std::string_view piece) {
                            read += piece.size();
                            if (read >= 100'000) throw Error("Enough");
                        }};
    EXPECT_THAT([&] { client.stream({.url = "https://api.modrinth.com/paused"}, half); },
                FailsWith("Enough"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the rest is written
    // A full answer now shows that the server still runs after writing into the closed connection.
    EXPECT_EQ(client.send({.url = "https://api.modrinth.com/big"}).body.size(), 300'000u);
}

TEST(HttpClient, GivesUpWhenTheServerStallsLongerThanTheIdleTimeout) {
    StandIn services;
    Reply slow = Reply::bytes(std::string(1000, 'x'));
    // The pause is four times the idle timeout set below, so the client gives up well before the
    // server goes on.
    slow.stall = std::chrono::seconds(4);
    services.route("GET", host, "/slow", slow);
    auto options = services.client_options();
    options.idle_timeout = std::chrono::seconds(1);
    const Client client(options);
    EXPECT_THAT([&] { client.send({.url = "https://api.modrinth.com/slow"}); },
                FailsWith("failed"));

    Reply late = Reply::bytes("late");
    late.delay = std::chrono::seconds(4);
    services.route("GET", host, "/late", late);
    const Client patient(services.client_options());
    EXPECT_THAT(
        [&] {
            // Here the request's own limit of 500 ms applies, long before the answer due after 4
            // s; the client's options are left as they come.
            patient.send({.url = "https://api.modrinth.com/late",
                          .time_limit = std::chrono::milliseconds(500)});
        },
        FailsWith("failed"));
}

TEST(HttpClient, AbandonsARequestSoonAfterItsOwnOrItsClientsStopIsRequested) {
    for (const bool on_client : {false, true}) {
        StandIn services;
        std::stop_source stop;
        // Asking for the stop inside the handler makes the timing certain: the request has arrived
        // and its answer is still pending.
        services.route("GET", host, "/hanging", [&](const Recorded&) {
            stop.request_stop(); // while the client waits for the answer
            Reply never = Reply::bytes("late");
            never.delay = std::chrono::seconds(60);
            return never;
        });
        auto options = services.client_options();
        if (on_client) options.stop = stop.get_token();
        const Client client(options);
        const auto request = [&](std::string url) {
            // A default `stop_token` can never be stopped, so in each round only one of the two
            // ways can end the request.
            return Request{.url = std::move(url),
                           .stop = on_client ? std::stop_token() : stop.get_token()};
        };
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THAT([&] { client.send(request("https://api.modrinth.com/hanging")); },
                    FailsWith("The request was cancelled"))
            << on_client;
        // The answer would take 60 s, so returning within 30 s shows that the wait was abandoned
        // and not sat out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
            << on_client;

        // A stop that was requested stays requested, so a later request fails in the same words.
        // Otherwise this unrouted path would simply give a status.
        EXPECT_THAT([&] { client.send(request("https://api.modrinth.com/x")); },
                    FailsWith("The request was cancelled"))
            << "a request begun after the stop, on the client: " << on_client;
    }
}

TEST(HttpClient, ReusesConnectionsAcrossThreads) {
    StandIn services;
    services.route("GET", host, "/v2/project", Reply::json("{}"));
    const Client client(services.client_options());
    constexpr int threads = 8;
    constexpr int requests = 25;
    std::vector<std::thread> workers;
    // Atomic because all the workers add to it.
    std::atomic<int> answered{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < requests; ++i) {
                // One client is shared by all the threads without a lock around `send`.
                if (client.send({.url = "https://api.modrinth.com/v2/project"}).status == 200)
                    ++answered;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(answered, threads * requests);
    // 8 × 25 = 200 requests over at most 8 connections, one for each request that can be under way
    // at once. Fewer are fine, since a thread may take over a connection that another has finished
    // with.
    EXPECT_LE(services.connections(host), static_cast<std::size_t>(threads));
}

TEST(HttpClient, HonoursHttpsProxyFromTheEnvironment) {
    StandIn services;
    services.route("GET", host, "/v2/tag", Reply::json("[]"));
    auto options = services.client_options();
    // With no proxy in the options, the environment has to supply it. The variables cleared below
    // could otherwise name another proxy or exempt the host.
    options.proxy.clear();
    ::setenv("HTTPS_PROXY", services.proxy().c_str(), 1);
    ::unsetenv("https_proxy");
    ::unsetenv("NO_PROXY");
    ::unsetenv("no_proxy");
    // The client is made only after the environment is set. The variable is removed again before
    // the checks, so later tests do not inherit it.
    const auto response = Client(options).send({.url = "https://api.modrinth.com/v2/tag"});
    ::unsetenv("HTTPS_PROXY");
    EXPECT_EQ(response.status, 200);
    // The request was recorded, so it went through the proxy named in the variable.
    EXPECT_EQ(services.requests(host, "/v2/tag").size(), 1u);
}

TEST(HttpClient, RefusesHeadersThatCouldSplitTheRequest) {
    StandIn services;
    const Client client(services.client_options());
    // The line break in the first value would start a second header, `X-B: 2`. A colon in a name
    // would end it early, so `X:A` would read as header `X`. An empty name leaves nothing before
    // the colon.
    for (const Header& header :
         {Header{"X-A", "1\r\nX-B: 2"}, Header{"X:A", "1"}, Header{"", "1"}}) {
        EXPECT_THAT([&] { client.send({.url = "https://api.modrinth.com/", .headers = {header}}); },
                    FailsWith("Invalid HTTP header"));
    }
    // The headers are refused before sending, so not even the valid part of a request arrives.
    EXPECT_TRUE(services.requests().empty());
}

} // namespace
} // namespace orvane::http

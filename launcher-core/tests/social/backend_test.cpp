#include "social/backend.hpp"
#include "support/json.hpp"
#include "tests/standins/makers.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace orvane_core::backend {
namespace {

using namespace std::chrono_literals;
using orvane::Uuid;
using orvane::standins::MakersService;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// The presence a heartbeat sends. A snapshot posts to the same path without the query, so the log
// tells the two apart.
constexpr auto presence = "POST /api/v1/presence?snapshot=false";

/// The accounts and games the backend sees: saved accounts by profile id, one of them selected.
struct World {
    std::map<Uuid, std::string> keys;
    std::optional<Uuid> selected;
    std::map<Uuid, process::Playing> playing;
    // Both hooks run inside the callbacks of peers(), on whichever thread the backend calls from:
    // this one during a token refresh, the next one at each look at an account.
    std::function<void()> while_refreshing;
    std::function<void()> while_checking;
};

// Members are initialised in the order they are declared, and that order is needed: add() uses
// makers and world, and the backend takes the clock and the callbacks. The backend comes last, so
// it is destroyed first, while everything its callbacks touch is still alive. The callbacks hold
// the address of this object, so it must stay where it was built.
struct Social {
    StandIn services;
    MakersService makers{services};
    orvane::ManualClock clock;
    orvane::Guarded<World> world;
    std::atomic<int> refreshes = 0;
    Uuid alex = add("alex"), steve = add("steve"), carl = add("carl");
    Backend backend{net::Connection{services.authority_pem(), services.proxy()}, peers(), clock};

    // Registers one player on both sides. The account's key is its id as text, and the service
    // learns the game token that access_token will later build from that key, so the two agree
    // without a lookup.
    Uuid add(const std::string& name) {
        const auto id = orvane::random_uuid();
        world.lock()->keys[id] = orvane::to_string(id);
        makers.player("game-token-" + orvane::to_string(id), id);
        makers.known_player(id, name);
        return id;
    }
    void select(const Uuid& id) { world.lock()->selected = id; }
    // The start is set back from the manual clock, so a game can already have run for `ago` when
    // the backend first sees it.
    void play(const Uuid& id, std::chrono::seconds ago, std::optional<process::PlayingPack> pack) {
        world.lock()->playing[id] = {std::move(pack), clock.now() - ago};
    }
    void stop(const Uuid& id) { world.lock()->playing.erase(id); }

    Peers peers() {
        return {
            .identity = [this](const Uuid& account, bool in_game) -> std::optional<std::string> {
                // The hook is copied out and called with the world unlocked. It may call back into
                // the backend, whose callbacks take the same lock.
                std::function<void()> hook = world.lock()->while_checking;
                if (hook) hook();
                const auto w = world.lock();
                // The selected account has an identity in either case, another one just while it
                // plays and the caller asks for in-game use. Without an identity the backend may
                // not act for the account.
                if (w->selected == account || (in_game && w->playing.contains(account)))
                    return w->keys.at(account);
                return std::nullopt;
            },
            .access_token =
                [this](const std::string& key) {
                    // Counted before the hook runs, so a refresh that a shutdown interrupts is
                    // counted too.
                    ++refreshes;
                    std::function<void()> hook = world.lock()->while_refreshing;
                    if (hook) hook();
                    return "game-token-" + key;
                },
            .playing = [this](const Uuid& account) -> std::optional<process::Playing> {
                const auto w = world.lock();
                const auto found = w->playing.find(account);
                if (found == w->playing.end()) return std::nullopt;
                return found->second;
            },
            .playing_accounts =
                [this] {
                    std::set<Uuid> ids;
                    const auto w = world.lock();
                    for (const auto& [id, game] : w->playing) ids.insert(id);
                    return ids;
                },
            .selected = [this] { return world.lock()->selected; }};
    }

    /// The log lines after the first `skip`.
    Lines log_after(std::size_t skip) const {
        const auto all = makers.log();
        // A skip beyond the end yields an empty list, where the bare iterator sum would point past
        // the log.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end()};
    }
    // The log must not be empty, as back() has nothing to return then.
    orvane::standins::Recorded last() const { return makers.requests().back(); }
};

// heartbeat() hands back its failure as a value, so an empty result means success. The online
// check goes out before the session is opened. The session request carries the game token and no
// body, and the presence after it has a bearer token as well.
TEST(SocialHeartbeat, OpensASessionThenSendsAFullPresenceAndStaysQuietFor40Seconds) {
    Social s;
    s.select(s.alex);
    EXPECT_FALSE(s.backend.heartbeat());
    EXPECT_THAT(s.makers.log(),
                ElementsAre("GET /api/v1/online", "POST /api/v1/session", presence));
    EXPECT_EQ(s.last().body, R"({"playing":null})");
    EXPECT_FALSE(s.last().header("x-orvane-game-seconds"));
    EXPECT_TRUE(s.last().header("Authorization")->starts_with("Bearer "));
    const auto opened = s.makers.requests().at(1);
    EXPECT_EQ(opened.header("Authorization"), "Bearer game-token-" + orvane::to_string(s.alex))
        << "a session is opened with the token the game is launched with";
    EXPECT_EQ(opened.header("Content-Length"), "0");
    EXPECT_TRUE(opened.body.empty());

    // One step short of the interval and then the rest: nothing is sent at 39.9 seconds, and a new
    // presence goes out at exactly 40.
    s.clock.advance(39900ms);
    EXPECT_FALSE(s.backend.heartbeat());
    EXPECT_EQ(s.makers.log().size(), 3u);
    s.clock.advance(100ms);
    EXPECT_FALSE(s.backend.heartbeat());
    EXPECT_THAT(s.log_after(3), ElementsAre(presence));
    EXPECT_EQ(s.last().body, R"({"playing":null})");
}

TEST(SocialHeartbeat, SendsTheGameAndItsWholeSecondsAndAStartedGameAtOnce) {
    Social s;
    s.select(s.alex);
    s.backend.heartbeat();
    s.clock.advance(1s);
    s.play(s.alex, 75s, process::PlayingPack{"Pack", "https://cdn.modrinth.com/i.png"});
    // The game has run for 75 seconds plus this half, and the header carries 75: parts of a second
    // are cut off. The presence goes out 1.5 seconds after the previous one, so a started game
    // does not wait for the 40 seconds.
    s.clock.advance(500ms);
    EXPECT_FALSE(s.backend.heartbeat());
    EXPECT_THAT(s.log_after(3), ElementsAre(presence));
    EXPECT_EQ(s.last().header("x-orvane-game-seconds"), "75");
    EXPECT_EQ(
        s.last().body,
        R"({"playing":{"modpack":{"name":"Pack","icon_url":"https://cdn.modrinth.com/i.png"}}})");

    // The end of a game is reported at once as well, and without a game there is no header for its
    // seconds.
    s.stop(s.alex);
    s.clock.advance(1s);
    s.backend.heartbeat();
    EXPECT_THAT(s.log_after(4), ElementsAre(presence));
    EXPECT_EQ(s.last().body, R"({"playing":null})");
    EXPECT_FALSE(s.last().header("x-orvane-game-seconds"));
}

// Just the exact value "1" allows the short form; "true", "11" and an empty value do not. In the
// short form both the body and the game seconds are left out, while the authorization stays.
TEST(SocialHeartbeat, RepeatsWithoutABodyOnlyWhenTheServiceAllowedIt) {
    for (const auto& [value, bodiless] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"true", false}, {"11", false}, {"", false}}) {
        Social s;
        s.makers.delta(value);
        s.select(s.alex);
        s.play(s.alex, 10s, std::nullopt);
        s.backend.heartbeat();
        s.clock.advance(40s);
        EXPECT_FALSE(s.backend.heartbeat()) << value;
        EXPECT_THAT(s.log_after(3), ElementsAre(presence)) << value;
        EXPECT_EQ(s.last().body.empty(), bodiless) << value;
        EXPECT_EQ(!s.last().header("x-orvane-game-seconds"), bodiless) << value;
        EXPECT_TRUE(s.last().header("Authorization")) << value;
    }
}

// The service allows the short form here, so a repeat after a success would have no body. After
// the 500 the backend cannot know what the service holds, so it sends the full presence again, and
// does so one second later without waiting for the interval.
TEST(SocialHeartbeat, AFailedPresenceLeavesNoAcknowledgementSoTheNextIsFull) {
    Social s;
    s.makers.delta("1");
    s.select(s.alex);
    s.backend.heartbeat();
    s.makers.fail_next("/api/v1/presence", Reply::refuse(500));
    s.clock.advance(40s);
    // Throwing the returned error lets the matcher check its message as it does for calls that
    // throw by themselves.
    EXPECT_THAT([&] { throw *s.backend.heartbeat(); },
                FailsWith("Friends service unavailable. Try again later."));
    s.clock.advance(1s);
    EXPECT_FALSE(s.backend.heartbeat());
    EXPECT_THAT(s.log_after(4), ElementsAre(presence));
    EXPECT_EQ(s.last().body, R"({"playing":null})");
}

TEST(SocialHeartbeat, OpensExactlyOneNewSessionAfterA401) {
    Social s;
    s.select(s.alex);
    s.backend.heartbeat();
    // The service drops its sessions while the backend keeps its token, so the next presence is
    // refused. The log then shows that presence, the online check, one new session and the
    // repeated presence.
    s.makers.forget_sessions();
    s.clock.advance(40s);
    EXPECT_FALSE(s.backend.heartbeat());
    EXPECT_THAT(s.log_after(3),
                ElementsAre(presence, "GET /api/v1/online", "POST /api/v1/session", presence));

    // A second 401, to the retried request, ends the call.
    s.makers.forget_sessions();
    // One refusal for the first presence and one for its repeat. The log skips 7 lines, the 3 of
    // the first heartbeat and the 4 of the recovery, and the new ones end with the second
    // presence: no third attempt follows.
    s.makers.fail_next("/api/v1/presence", Reply::refuse(401));
    s.makers.fail_next("/api/v1/presence", Reply::refuse(401));
    s.clock.advance(40s);
    EXPECT_THAT([&] { throw *s.backend.heartbeat(); },
                FailsWith("Your sign-in could not be verified."));
    EXPECT_THAT(s.log_after(7),
                ElementsAre(presence, "GET /api/v1/online", "POST /api/v1/session", presence));
}

// The clock does not move between the first two heartbeats, so the switch alone causes the
// requests. The comparison ignores order, because the revocation of the old session may land
// anywhere among the lines of the new one. In the second half steve is playing when alex is
// selected, so his session stays and two are open.
TEST(SocialHeartbeat, RevokesTheOldAccountsSessionAfterASwitchUnlessItStillPlays) {
    Social s;
    s.select(s.alex);
    s.backend.heartbeat();
    s.select(s.steve);
    s.backend.heartbeat();
    const auto lines = s.log_after(3);
    EXPECT_THAT(lines,
                ::testing::UnorderedElementsAre("DELETE /api/v1/session", "GET /api/v1/online",
                                                "POST /api/v1/session", presence));
    EXPECT_FALSE(s.backend.session().grants.contains(s.alex));
    EXPECT_EQ(s.makers.open_sessions(), 1u);

    s.play(s.steve, 1s, std::nullopt);
    s.select(s.alex);
    s.clock.advance(1s);
    s.backend.heartbeat();
    EXPECT_EQ(s.makers.open_sessions(), 2u);
    EXPECT_TRUE(s.backend.session().grants.contains(s.steve));
}

TEST(SocialSessions, ShutdownRevokesEverySessionAndClosesTheStore) {
    Social s;
    s.play(s.alex, 5s, std::nullopt);
    s.play(s.steve, 5s, std::nullopt);
    s.select(s.carl);
    // One heartbeat opens a session for each playing account as well as for the selected one,
    // hence three.
    s.backend.heartbeat();
    ASSERT_EQ(s.makers.open_sessions(), 3u);
    const auto before = s.makers.log().size();

    s.backend.shutdown();
    EXPECT_THAT(s.log_after(before), ElementsAre("DELETE /api/v1/session", "DELETE /api/v1/session",
                                                 "DELETE /api/v1/session"));
    EXPECT_EQ(s.makers.open_sessions(), 0u);
    // A closed store refuses actions that need a session. The player count still works after the
    // shutdown, since it is asked for without one.
    EXPECT_THAT([&] { s.backend.change(s.carl, orvane_backend_protocol::action::Accept{s.alex}); },
                FailsWith("Launcher is closing"));
    EXPECT_EQ(s.backend.count(), 3);
}

// The shutdown falls between the grant and its storing. The backend looks at the account again
// after the grant, finds that it may not keep the session and revokes it; otherwise the service
// would be left with an open one.
TEST(SocialSessions, ASessionOpenedWhileClosingIsRevoked) {
    Social s;
    s.select(s.alex);
    // The second look at the account is the one after the backend granted the session.
    int checks = 0;
    s.world.lock()->while_checking = [&] {
        if (++checks == 2) s.backend.shutdown();
    };
    EXPECT_THAT([&] { s.backend.snapshot(s.alex); }, FailsWith("The account is no longer active"));
    EXPECT_THAT(s.makers.log(), ElementsAre("GET /api/v1/online", "POST /api/v1/session",
                                            "DELETE /api/v1/session"));
}

// The shutdown comes while the game token is being fetched, after the online check and before the
// session request. That request is then not sent, so there is nothing to revoke.
TEST(SocialSessions, AShutdownAbandonsTheRequestsUnderWayAndOpensNoSession) {
    Social s;
    s.select(s.alex);
    s.world.lock()->while_refreshing = [&] { s.backend.shutdown(); };
    EXPECT_THAT([&] { s.backend.snapshot(s.alex); }, FailsWith("The request was cancelled"));
    EXPECT_THAT(s.makers.log(), ElementsAre("GET /api/v1/online"));
    EXPECT_EQ(s.makers.open_sessions(), 0u);
}

// In the first case the grant is answered while the shutdown waits, and the new session is
// revoked. In the second the answer is held back until the wait has run out, so the request is
// cancelled, no DELETE is sent and one session stays open at the service.
TEST(SocialSessions, AShutdownWaitsForTheSessionBeingGrantedToRevokeItButNotForever) {
    struct Case {
        bool answered; // the grant is answered before the shutdown stops waiting
        std::string failure;
        Lines log;
        std::size_t left_open;
    };
    const std::vector<Case> cases{
        {true,
         "The account is no longer active",
         {"GET /api/v1/online", "POST /api/v1/session", "DELETE /api/v1/session"},
         0},
        {false, "The request was cancelled", {"GET /api/v1/online", "POST /api/v1/session"}, 1},
    };
    for (const auto& [answered, failure, log, left_open] : cases) {
        Social s;
        s.select(s.alex);
        std::thread closing;
        std::atomic<bool> closed = false;
        s.makers.while_granting([&] {
            // The shutdown needs a thread of its own: called in the hook, it would wait for the
            // very grant that the hook is holding back.
            closing = std::thread([&] {
                s.backend.shutdown();
                closed = true;
            });
            while (!s.backend.session().closing) std::this_thread::sleep_for(1ms);
            // Unanswered, the grant stays on the backend while the shutdown's wait runs out.
            while (!answered && !closed) {
                // The shutdown's wait runs on this clock, so it is pushed forward until the
                // shutdown returns. Several steps are needed, as one could come before the wait
                // has begun.
                s.clock.advance(2s);
                std::this_thread::sleep_for(1ms);
            }
        });
        EXPECT_THAT([&] { s.backend.snapshot(s.alex); }, FailsWith(failure)) << answered;
        // Joined before the log is read, so that what the shutdown sent is in it, and before
        // `closing` is destroyed, which would end the program if it were still joinable.
        closing.join();
        EXPECT_EQ(s.makers.log(), log) << answered;
        EXPECT_EQ(s.makers.open_sessions(), left_open) << answered;
    }
}

// The refused tokens each break one rule: 63 digits, 65 digits, a letter beyond "f", and a proper
// token granted to another player. Capital digits are accepted, and the token is sent back exactly
// as it was received.
TEST(SocialSessions, AcceptsOnlyA64HexDigitTokenForTheSameAccount) {
    const auto grant = [](const std::string& player, const std::string& token) {
        return Reply::json(R"({"player":")" + player + R"(","token":")" + token + R"("})");
    };
    const std::string digits(63, 'a');
    for (const auto& [token, other, accepted] :
         std::vector<std::tuple<std::string, bool, bool>>{{std::string(64, 'A'), false, true},
                                                          {digits, false, false},
                                                          {digits + "ab", false, false},
                                                          {digits + "g", false, false},
                                                          {digits + "b", true, false}}) {
        Social s;
        s.select(s.alex);
        // fail_next also serves to script a reply that is no failure, here the grant with the
        // token under test.
        s.makers.fail_next("/api/v1/session",
                           grant(orvane::to_string(other ? s.steve : s.alex), token));
        s.makers.fail_next("/api/v1/presence", Reply::refuse(204));
        if (accepted) {
            EXPECT_FALSE(s.backend.heartbeat()) << token;
            EXPECT_EQ(s.last().header("Authorization"), "Bearer " + token);
        } else {
            EXPECT_THAT([&] { throw *s.backend.heartbeat(); }, FailsWith("Invalid backend session"))
                << token;
            // A refused grant leaves nothing behind that a later request could use.
            EXPECT_TRUE(s.backend.session().grants.empty());
        }
    }
}

// A redirect is treated like a server failure. The single log line shows that neither the redirect
// nor any of the other statuses leads to a second request.
TEST(SocialSessions, MapsStatusesAndFollowsNoRedirect) {
    for (const auto& [status, message] : std::vector<std::pair<int, std::string>>{
             {302, "Friends service unavailable. Try again later."},
             {400, "Check the Minecraft username and try again."},
             {401, "Your sign-in could not be verified."},
             {429, "Too many requests. Try again later."},
             {503, "Friends service unavailable. Try again later."}}) {
        Social s;
        s.makers.fail_next("/api/v1/online",
                           status == 302 ? Reply::redirect("https://elsewhere.invalid/online")
                                         : Reply::refuse(status));
        EXPECT_THAT([&] { s.backend.count(); }, FailsWith(message)) << status;
        EXPECT_EQ(s.makers.log().size(), 1u);
    }
}

// The account is checked against the selection before anything goes out, so a view that still
// shows the old account cannot act for it. The empty log shows that not even the online check was
// made.
TEST(SocialFriends, RefusesAnAccountThatIsNotSelectedAndSendsNothing) {
    Social s;
    s.select(s.alex);
    EXPECT_THAT([&] { s.backend.snapshot(s.steve); }, FailsWith("The selected account changed"));
    EXPECT_THAT(
        [&] { s.backend.change(s.steve, orvane_backend_protocol::action::Request{"Notch"}); },
        FailsWith("The selected account changed"));
    EXPECT_TRUE(s.makers.log().empty());
}

TEST(SocialFriends, ASnapshotCostsOneRequestWithAGrantAndThreeWhenTheGrantWasForgotten) {
    Social s;
    s.select(s.alex);
    s.backend.heartbeat();
    // The answer to a snapshot's presence brings the friends lists and the number of players
    // online, so one request is enough while the session is good.
    EXPECT_EQ(s.backend.snapshot(s.alex).online, 3);
    EXPECT_THAT(s.log_after(3), ElementsAre("POST /api/v1/presence"));

    // With the session forgotten, the first presence is refused and three more requests follow:
    // the online check, a new session and the presence again.
    s.makers.forget_sessions();
    s.backend.snapshot(s.alex);
    EXPECT_THAT(s.log_after(4), ElementsAre("POST /api/v1/presence", "GET /api/v1/online",
                                            "POST /api/v1/session", "POST /api/v1/presence"));
}

TEST(SocialFriends, AnActionWithTheBackendDownRefreshesNoTokenAndA400KeepsTheGrant) {
    Social s;
    s.select(s.alex);
    s.makers.fail_next("/api/v1/online", Reply::refuse(503));
    EXPECT_THAT([&] { s.backend.change(s.alex, orvane_backend_protocol::action::Accept{s.steve}); },
                FailsWith("Friends service unavailable. Try again later."));
    // The online check failed first, so no game token was fetched for a service that is down.
    EXPECT_EQ(s.refreshes, 0);

    s.makers.request_friend(s.steve, s.alex);
    s.backend.change(s.alex, orvane_backend_protocol::action::Accept{s.steve});
    EXPECT_EQ(s.last().body,
              R"({"type":"accept","player":")" + orvane::to_string(s.steve) + R"("})");
    EXPECT_THAT(
        [&] {
            // The name has 19 characters, and Minecraft names end at 16. The service's 400 becomes
            // a message about the name, and unlike a 401 it does not cost the session.
            s.backend.change(s.alex,
                             orvane_backend_protocol::action::Request{"a-name-far-too-long"});
        },
        FailsWith("Check the Minecraft username and try again."));
    EXPECT_TRUE(s.backend.session().grants.contains(s.alex));
}

// Plays both sides in turn, selecting the account before each step because the backend acts for
// the selected one. The request names "Steve" while the player is registered as "steve", so letter
// case does not matter. After the acceptance both see each other as friends and the pending lists
// are empty.
TEST(SocialFriends, ARequestByNameReachesThePlayerAndTheirAcceptanceMakesBothFriends) {
    Social s;
    // Reduces players to their ids, so that the lists can be compared without names and other
    // fields.
    const auto ids = [](const std::vector<orvane_backend_protocol::Player>& players) {
        std::vector<Uuid> listed;
        for (const auto& player : players) listed.push_back(player.id);
        return listed;
    };
    s.select(s.alex);
    s.backend.change(s.alex, orvane_backend_protocol::action::Request{"Steve"});
    EXPECT_THAT(ids(s.backend.snapshot(s.alex).outgoing), ElementsAre(s.steve));

    s.select(s.steve);
    EXPECT_THAT(ids(s.backend.snapshot(s.steve).incoming), ElementsAre(s.alex));
    s.backend.change(s.steve, orvane_backend_protocol::action::Accept{s.alex});
    const auto steve = s.backend.snapshot(s.steve);
    ASSERT_EQ(steve.friends.size(), 1u);
    EXPECT_EQ(steve.friends[0].id, s.alex);
    EXPECT_EQ(steve.friends[0].name, "alex");
    EXPECT_TRUE(steve.incoming.empty());

    s.select(s.alex);
    const auto alex = s.backend.snapshot(s.alex);
    EXPECT_TRUE(alex.outgoing.empty());
    ASSERT_EQ(alex.friends.size(), 1u);
    EXPECT_EQ(alex.friends[0].id, s.steve);
    // A second answer to the same request finds none.
    EXPECT_THAT([&] { s.backend.change(s.alex, orvane_backend_protocol::action::Accept{s.steve}); },
                FailsWith("Friends service unavailable. Try again later."));
}

} // namespace
} // namespace orvane_core::backend

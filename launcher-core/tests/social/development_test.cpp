#include "social/development.hpp"
#include "tests/standins/makers.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::development {
namespace {

using namespace std::chrono_literals;
using orvane::standins::MakersService;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::FailsWith;
using ::testing::ElementsAre;

constexpr auto post = "POST /development/session";
constexpr auto get = "GET /development/access";

// Declaration order matters: makers and connection are initialised from services, and active from
// alex, so each must stay below the member it reads.
struct Development {
    StandIn services;
    MakersService makers{services};
    orvane::ManualClock clock;
    net::Connection connection{services.authority_pem(), services.proxy()};
    Access access;
    orvane::Uuid alex = orvane::random_uuid(), steve = orvane::random_uuid();
    std::optional<std::string> active = orvane::to_string(alex);

    Development() {
        for (const auto& id : {alex, steve}) {
            // The access_token callback in ask() builds the same "game-" plus id form, so both
            // must change together.
            makers.player("game-" + orvane::to_string(id), id);
            makers.development(id);
        }
    }
    // The callback reads active at call time, so assigning d.active between two calls acts as a
    // switch of account, and resetting it leaves no active account.
    std::optional<Session> ask() {
        return session(access, connection,
                       {.active = [this] { return active; },
                        .access_token = [](const std::string& key) { return "game-" + key; }},
                       clock);
    }
    // Joins the text without escaping, so the arguments must hold no quotes or backslashes.
    // Nothing is range-checked, which lets tests send grants that session() must refuse.
    Reply grant(std::string uuid, std::string token, std::uint64_t expires_in) const {
        return Reply::json(R"({"uuid":")" + uuid + R"(","token":")" + token + R"(","expires_in":)" +
                           std::to_string(expires_in) + "}");
    }
};

TEST(DevelopmentAccess, KeepsASessionWhileTheServerAcceptsItAndForExpiryLess15Seconds) {
    Development d;
    d.makers.fail_next("/development/session",
                       d.grant(orvane::to_string(d.alex), std::string(40, 'x'), 30));
    const auto first = d.ask();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->token, std::string(40, 'x'));
    EXPECT_EQ(d.makers.requests().back().header("Authorization"),
              "Bearer game-" + orvane::to_string(d.alex));

    // The grant lasts 30 seconds and is used for 30 - 15 = 15. At 14 seconds a GET confirms it; at
    // exactly 15 it is replaced without being checked, which gives post, get, post.
    d.clock.advance(14s);
    // fail_next sets the next reply for a path, whether or not it is a failure: 204 is how the
    // server accepts the session.
    d.makers.fail_next("/development/access", Reply::refuse(204));
    EXPECT_EQ(d.ask()->token, first->token);
    d.clock.advance(1s);
    EXPECT_NE(d.ask()->token, first->token);
    EXPECT_THAT(d.makers.log(), ElementsAre(post, get, post));
    EXPECT_EQ(d.makers.requests()[1].header("Authorization"), "Bearer " + first->token);
}

TEST(DevelopmentAccess, RefusesAnInvalidGrantAndKeepsNothing) {
    Development d;
    const auto id = orvane::to_string(d.alex);
    const std::string good(32, 'a');
    // 29 seconds and 31 characters each fall one short of values that other tests see accepted.
    // Steve's grant is well formed but names an account that is not active. The padded reply is
    // valid JSON of 4145 bytes, so only its size can refuse it.
    for (const auto& reply :
         {d.grant(id, good, 29), d.grant(id, good, 901), d.grant(id, std::string(31, 'a'), 60),
          d.grant(id, std::string(129, 'a'), 60), d.grant(id, good + ".", 60),
          d.grant(id, good + "=", 60), d.grant(orvane::to_string(d.steve), good, 60),
          Reply::json(R"({"uuid":")" + id + R"(","token":")" + good +
                      R"(","expires_in":60,"pad":")" + std::string(4030, ' ') + R"("})"),
          Reply::json("{}")}) {
        d.makers.fail_next("/development/session", reply);
        EXPECT_THAT([&] { d.ask(); }, FailsWith("Invalid development access response"))
            << reply.body.substr(0, 120);
        EXPECT_FALSE(d.access.kept);
    }
    // Nine replies give nine posts: a GET in the log would mean that a refused grant had been
    // kept.
    EXPECT_EQ(d.makers.log(), std::vector<std::string>(9, post));
}

TEST(DevelopmentAccess, TakesTheAccountInAnyUuidFormAndABodyOf4096Bytes) {
    Development d;
    auto plain = orvane::to_string(d.alex);
    std::erase(plain, '-');
    for (auto& c : plain) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto body = d.grant(plain, std::string(32, 'a'), 60).body;
    // The 7 counts the six characters that open the extra field and its closing quote. Inserted
    // before the final brace, the field brings the body to exactly 4096 bytes.
    body.insert(body.size() - 1,
                std::string(",\"p\":\"") + std::string(4096 - body.size() - 7, ' ') + "\"");
    ASSERT_EQ(body.size(), 4096u);
    d.makers.fail_next("/development/session", Reply::json(body));
    EXPECT_TRUE(d.ask());
}

TEST(DevelopmentAccess, AsksAgainAfterNoAccessARejectedSessionOrAnotherAccount) {
    Development d;
    d.makers.revoke_development(d.alex);
    // A refusal is not remembered: once access is restored, the next call posts again and
    // succeeds.
    EXPECT_FALSE(d.ask());
    d.makers.development(d.alex);
    const auto granted = d.ask();
    ASSERT_TRUE(granted);
    EXPECT_THAT(d.makers.log(), ElementsAre(post, post));

    d.makers.fail_next("/development/access", Reply::refuse(401));
    // The 401 and the new grant both happen within this one call, so the caller sees only a
    // changed token.
    EXPECT_NE(d.ask()->token, granted->token);
    EXPECT_THAT(d.makers.log(), ElementsAre(post, post, get, post));

    d.active = orvane::to_string(d.steve);
    EXPECT_EQ(d.ask()->account, orvane::to_string(d.steve));
    EXPECT_EQ(d.makers.log().back(), post);
    d.active.reset();
    EXPECT_FALSE(d.ask());
    EXPECT_FALSE(d.access.kept);
}

TEST(DevelopmentAccess, BoundsOnlyTheBodyOfAGrant) {
    // A refusal or an outage can come as a large page of a proxy: its status alone decides.
    const auto page = std::string(5000, 'x');
    struct Case {
        const char* path;
        int status;
        const char* failure;
        bool kept_after;
    };
    for (const auto& c : std::initializer_list<Case>{
             {"/development/access", 401, nullptr, true},
             {"/development/access", 403, nullptr, true},
             {"/development/access", 200, "Development access is temporarily unavailable", false},
             {"/development/access", 502, "Development access is temporarily unavailable", false},
             {"/development/session", 403, nullptr, false},
             {"/development/session", 503, "Development access is temporarily unavailable",
              false}}) {
        Development d;
        if (std::string_view(c.path) == "/development/access") {
            // The access endpoint is asked only about a kept session, so one must exist before its
            // reply is set.
            ASSERT_TRUE(d.ask());
        }
        d.makers.fail_next(c.path, Reply::refuse(c.status, page));
        if (c.failure) {
            EXPECT_THAT([&] { d.ask(); }, FailsWith(c.failure)) << c.path << " " << c.status;
        } else {
            // A refused session is replaced by a new one in the same call; a refused account
            // gets none.
            EXPECT_EQ(d.ask().has_value(), c.kept_after) << c.path << " " << c.status;
        }
        EXPECT_EQ(d.access.kept.has_value(), c.kept_after) << c.path << " " << c.status;
    }
}

TEST(DevelopmentAccess, ReportsAnUnreachableOrUnavailableServer) {
    Development d;
    ASSERT_TRUE(d.ask());
    d.makers.fail_next("/development/access", Reply::refuse(500));
    EXPECT_THAT([&] { d.ask(); }, FailsWith("Development access is temporarily unavailable"));
    EXPECT_FALSE(d.access.kept);
    d.makers.fail_next("/development/session", Reply::refuse(500));
    EXPECT_THAT([&] { d.ask(); }, FailsWith("Development access is temporarily unavailable"));

    ASSERT_TRUE(d.ask());
    // Here the server gives no answer at all, which says nothing about the session, so it stays
    // kept. The 500 above is an answer and drops it.
    d.services.untrusted(orvane::standins::makers_host);
    EXPECT_THAT([&] { d.ask(); }, FailsWith("Development access could not be checked: "));
    EXPECT_TRUE(d.access.kept);
}

TEST(DevelopmentAccess, ReportsAGrantCutShortWithTheReadError) {
    // Zero cuts the body before its first byte. Both cuts must surface as a transfer error, not as
    // an invalid grant.
    for (const std::uint64_t cut_after : {10, 0}) {
        Development d;
        auto cut = d.grant(orvane::to_string(d.alex), std::string(40, 'x'), 60);
        cut.cut_after = cut_after;
        d.makers.fail_next("/development/session", cut);
        EXPECT_THAT(orvane::testing::error_of([&] { d.ask(); }),
                    ::testing::StartsWith("Request to "))
            << "cut after " << cut_after << " bytes";
        EXPECT_FALSE(d.access.kept);
    }
}

} // namespace
} // namespace orvane_core::development

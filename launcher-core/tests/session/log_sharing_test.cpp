#include "session/log_sharing.hpp"
#include "tests/standins/log_paste.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>

namespace orvane_core::logs {
namespace {

namespace json = orvane::json;
using namespace std::chrono_literals;
using orvane::standins::log_paste_token;
using orvane::standins::Recorded;
using orvane::standins::Reply;
using orvane::standins::StandIn;
using orvane::testing::error_of;
using orvane::testing::FailsWith;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* token = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJzdGV2ZSJ9.c2lnbmF0dXJl";

/// An instance with a saved log, a process manager and the stand-in paste service.
struct Fixture {
    TempDir data;
    model::Instance instance{"Survival", data / "game"};
    std::shared_ptr<process::Processes> processes =
        process::Processes::open(data.path(), {.journal_folder = data.path()});
    StandIn services;
    orvane::http::Client client{services.client_options()};

    Fixture() { orvane::standins::serve_log_paste(services); }

    /// The text of the one upload the service received.
    std::string uploaded() const {
        const auto requests = services.requests("api.mclo.gs", "/1/log");
        EXPECT_EQ(requests.size(), 1U);
        if (requests.empty()) return {};
        const auto body = json::parse_value(requests[0].body);
        EXPECT_EQ(json::find_string(body, {"source"})->get_string(), "Project Orvane");
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        return std::string(json::find_string(body, {"content"})->get_string());
    }
};

TEST(LogSharing, UploadsASavedLogRedactedAndAnswersItsLink) {
    Fixture fixture;
    write_file(fixture.instance.directory / "logs/latest.log",
               fmt::format("[12:00:00] [main/INFO]: Starting\r\n--accessToken {}\nBearer {}\n",
                           token, "opaque-secret"));
    const auto link =
        share(fixture.client, *fixture.processes, fixture.instance, SavedSource{"latest.log"});
    EXPECT_EQ(link, "https://mclo.gs/WnMMikq");
    const auto text = fixture.uploaded();
    EXPECT_EQ(text, "[12:00:00] [main/INFO]: Starting\n--accessToken <redacted>\n"
                    "Bearer <redacted>");
    EXPECT_THAT(link, Not(HasSubstr(log_paste_token)));
}

TEST(LogSharing, SharesTheLiveSessionOnlyWhileItIsCurrent) {
    Fixture fixture;
    const auto id = fixture.instance.id;
    std::mutex mutex;
    std::condition_variable changed;
    std::string phase;
    fixture.processes->set_status_listener([&](const orvane::Uuid&, const process::Status& status) {
        std::lock_guard lock(mutex);
        phase = status.phase;
        changed.notify_all();
    });
    std::filesystem::create_directories(fixture.instance.directory);
    const install::Prepared plan{.java = {.path = ORVANE_JAVA, .major = 17, .platform = "linux"},
                                 .directory = fixture.instance.directory,
                                 .args = {"-cp", ORVANE_STANDIN_GAME_CLASSES, "StandInGame",
                                          "--accessToken", "${auth_access_token}"},
                                 .game_version = "1.21",
                                 .main_class = "StandInGame"};
    fixture.processes->start(id, plan, {.uuid = orvane::random_uuid(), .access_token = token}, {});
    {
        std::unique_lock lock(mutex);
        // The limit only keeps a broken build from hanging.
        EXPECT_TRUE(changed.wait_for(lock, 60s, [&] { return phase == "exited"; }));
    }
    fixture.processes->clear_status_listener();
    const auto session = fixture.processes->status(id).log_session;

    EXPECT_THAT(
        [&] {
            share(fixture.client, *fixture.processes, fixture.instance, LiveSource{session + 1});
        },
        FailsWith("The live log session has changed"));
    EXPECT_EQ(share(fixture.client, *fixture.processes, fixture.instance, LiveSource{session}),
              "https://mclo.gs/WnMMikq");
    const auto text = fixture.uploaded();
    EXPECT_THAT(text, HasSubstr("\nready\n"));
    EXPECT_THAT(text, HasSubstr("Setting user: Steve"));
    EXPECT_THAT(text, Not(HasSubstr(token)));
}

TEST(LogSharing, RefusesLogsWithNothingToShare) {
    Fixture fixture;
    write_file(fixture.instance.directory / "logs/blank.log", " \n\t\r\n\xe2\x80\x83\n");
    for (const auto& source : {LogSource(SavedSource{"blank.log"}), LogSource(LiveSource{0})}) {
        EXPECT_THAT([&] { share(fixture.client, *fixture.processes, fixture.instance, source); },
                    FailsWith("This log is empty"));
    }
    EXPECT_TRUE(fixture.services.requests().empty());
    EXPECT_THAT(
        [&] {
            share(fixture.client, *fixture.processes, fixture.instance,
                  SavedSource{"../secret.log"});
        },
        FailsWith("Invalid log filename"));
}

TEST(SharedTail, KeepsTheLastLinesThatThePasteServiceKeeps) {
    const std::string line(1000, 'x');
    const struct {
        std::size_t lines;
        std::size_t length;
        std::size_t kept;
    } cases[] = {
        {30'000, 10, max_shared_lines},
        // 10 MiB hold 10,475 lines of 1,000 bytes and their line feeds.
        {11'000, 1000, max_shared_bytes / 1001},
    };
    for (const auto& test : cases) {
        SharedTail tail;
        std::size_t taken = 0;
        for (auto n = test.lines; n-- > 0;) {
            if (!tail.prepend(fmt::format("{:0{}}", n, test.length))) break;
            ++taken;
        }
        EXPECT_EQ(taken, test.kept);
        EXPECT_TRUE(tail.full());
        const auto text = tail.text();
        EXPECT_LE(text.size(), max_shared_bytes);
        EXPECT_TRUE(text.ends_with(fmt::format("{:0{}}", test.lines - 1, test.length)));
        EXPECT_TRUE(text.starts_with(fmt::format("{:0{}}", test.lines - test.kept, test.length)));
    }
}

TEST(LogSharing, ReportsEveryWayTheServiceCanFailWithoutPassingItsTokenOn) {
    const auto with_token = [](std::string body) {
        return body.replace(body.find("TOKEN"), 5, log_paste_token);
    };
    const struct {
        Reply reply;
        const char* message;
    } cases[] = {
        {Reply::refuse(500,
                       with_token(R"({"success":false,"error":"Storage full","token":"TOKEN"})")),
         "mclo.gs did not accept the log (HTTP 500): Storage full"},
        {Reply::json(R"({"success":false,"error":"Content is too large."})"),
         "mclo.gs did not accept the log: Content is too large."},
        {Reply::text("<html>maintenance</html>"),
         "mclo.gs answered in a way the launcher could not read"},
        {Reply::json(with_token(R"({"id":"abc","token":"TOKEN"})")),
         "mclo.gs answered in a way the launcher could not read"},
        {Reply::json(with_token(R"({"success":true,"token":"TOKEN"})")),
         "mclo.gs did not return a share link"},
        {Reply::json(R"({"success":true,"id":"../../evil"})"),
         "mclo.gs did not return a share link"},
        {Reply::json(R"({"success":true,"id":"ab\u00e9"})"), "mclo.gs did not return a share link"},
        {Reply::json(R"({"success":true,"id":""})"), "mclo.gs did not return a share link"},
    };
    for (const auto& test : cases) {
        StandIn services;
        services.route("POST", "api.mclo.gs", "/1/log", test.reply);
        const orvane::http::Client client(services.client_options());
        const auto message = error_of([&] { upload(client, "a line"); });
        EXPECT_THAT(message, HasSubstr(test.message)) << test.reply.body;
        EXPECT_THAT(message, Not(HasSubstr(log_paste_token)));
    }
    auto unreachable = StandIn().client_options(); // its proxy is closed once it is gone
    const orvane::http::Client client(unreachable);
    EXPECT_THAT([&] { upload(client, "a line"); }, FailsWith("Could not reach mclo.gs"));
}

TEST(LogSource, IsTaggedByItsOneKey) {
    EXPECT_EQ(json::write(LogSource(LiveSource{3})), R"({"live":{"session":3}})");
    EXPECT_EQ(std::get<SavedSource>(json::parse<LogSource>(R"({"saved":{"name":"a.log"}})")).name,
              "a.log");
    for (const auto* bad : {R"({})", R"({"live":{"session":1},"saved":{"name":"a"}})",
                            R"({"other":{}})", R"("live")", R"({"live":{}})"}) {
        EXPECT_THAT([&] { json::parse<LogSource>(bad); }, FailsWith("")) << bad;
    }
}

} // namespace
} // namespace orvane_core::logs

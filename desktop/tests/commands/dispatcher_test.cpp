/*
 * Sends calls through a dispatcher backed by a task pool and checks what comes back. A call passes
 * through name lookup, argument reading, the body, and the writing of its result as JSON; a
 * labelled body also counts as a running operation, which ends before that writing. Sent turns the
 * reply into a future, so a test dispatches first and then waits. Operations and restarts exclude
 * each other through update_activity, which lives outside the fixture, so a restart a test obtains
 * blocks labelled work while it is held.
 */
#include "commands/dispatcher.hpp"
#include "support/uuid.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <latch>
#include <thread>

namespace orvane_desktop {
namespace {

/// An answer whose serialisation asks for a restart, to show which operations still run then.
struct RestartProbe {};

} // namespace
} // namespace orvane_desktop

// A specialisation must be declared in a namespace enclosing the template, so orvane_desktop is
// closed around it. It also has to come before the first use of the codec for RestartProbe.
template <>
struct orvane::json::Codec<orvane_desktop::RestartProbe> {
    // The value itself is ignored: the text tells whether a restart could be had at the moment of
    // writing.
    static Value write(const orvane_desktop::RestartProbe&) {
        try {
            // The grant is a local that ends with this return, so probing does not keep a restart
            // going.
            const auto granted = orvane_desktop::update_activity::restart();
            return boost::json::string("granted");
        } catch (const orvane::Error& refusal) {
            // The refusal becomes ordinary text instead of an exception, so a test can compare it.
            return boost::json::string(refusal.text());
        }
    }
};

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
namespace json = orvane::json;

/// A call whose answer can be awaited.
struct Sent {
    std::promise<shell::Answer> promise;
    // Taken from the promise above, which therefore has to be declared first.
    std::future<shell::Answer> answer = promise.get_future();

    // The reply captures this, so a Sent must stay at the same address until it is answered. It
    // can take one answer, as a promise throws when set twice.
    Call call(std::string name, std::string_view args = "{}") {
        return Call{std::move(name), json::parse_value(args), Caller{"main", 1},
                    Reply([this](shell::Answer answer) { promise.set_value(std::move(answer)); })};
    }
    // Taking the answer empties the future, so call this once for each Sent.
    shell::Answer get() {
        EXPECT_EQ(answer.wait_for(5s), std::future_status::ready);
        return answer.get();
    }
};

// Strings come back without JSON quotes, so "running" reads as running; other values are written
// as JSON, such as null or [1,255].
std::string text_of(const shell::Answer& answer) {
    return answer.value.is_string() ? std::string(answer.value.get_string())
                                    : json::write_value(answer.value);
}

struct Dispatcher : ::testing::Test {
    orvane::TaskPool pool;
    shell::States states;
    Commands commands{pool, states};
    // Atomic because bodies run on pool threads while the test reads it.
    std::atomic<int> runs = 0;
};

TEST_F(Dispatcher, ASecondBodyUnderOneNameIsRefused) {
    commands.add("prepare", [&] { ++runs; });
    // Adding 2 instead of 1 tells the bodies apart: a replaced body would leave runs at 2.
    EXPECT_THROW(commands.add("prepare", labelled("preparing"), [&] { runs += 2; }),
                 std::logic_error);
    Sent sent;
    ASSERT_TRUE(commands.dispatch(sent.call("prepare")));
    EXPECT_TRUE(sent.get().ok);
    EXPECT_EQ(runs, 1) << "the first body stays";
}

TEST_F(Dispatcher, UnknownNamesAreNotHandledAndRunNothing) {
    commands.add("prepare", keys("id", "launch"), [&](orvane::Uuid, bool) { ++runs; });
    Sent sent;
    // Names must match exactly, in case and in spaces. The id here is not a UUID either, yet no
    // argument error is sent, because an unknown name ends the matter first. One Sent can serve
    // both calls since neither is answered.
    EXPECT_FALSE(commands.dispatch(sent.call("Prepare", R"({"id": 1})")));
    EXPECT_FALSE(commands.dispatch(sent.call("prepare ")));
    EXPECT_EQ(sent.answer.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(runs, 0);
}

TEST_F(Dispatcher, ArgumentsThatCannotBeReadAreRejectedBeforeTheBodyRuns) {
    // The names in keys pair with the body's parameters by position.
    commands.add("prepare", keys("id", "launch", "recent", "clickedAt"),
                 [&](orvane::Uuid, bool, std::optional<orvane::Uuid>,
                     std::optional<std::uint64_t>) { ++runs; });
    const auto id = R"("5d2f2b1e-9c39-4d4f-a1c5-0e3a1d1f6b10")";
    // With both required keys missing, the first is the one reported, and a null id counts as
    // missing. "yes" is not converted to a boolean, and -1 does not fit an unsigned number. The
    // last two cases give just the start of the message, as the comparison is by prefix.
    const struct {
        std::string args;
        std::string error;
    } cases[] = {
        {"{}", "invalid args `id` for command `prepare`: command prepare missing required key id"},
        {std::string(R"({"launch": true, "id": null})"),
         "invalid args `id` for command `prepare`: command prepare missing required key id"},
        {std::string(R"({"id": )") + id + R"(, "launch": "yes"})",
         "invalid args `launch` for command `prepare`: invalid type: string \"yes\", expected a "
         "boolean"},
        {std::string(R"({"id": "nope", "launch": true})"),
         "invalid args `id` for command `prepare`"},
        {std::string(R"({"id": )") + id + R"(, "launch": true, "clickedAt": -1})",
         "invalid args `clickedAt` for command `prepare`"},
    };
    for (const auto& [args, error] : cases) {
        Sent sent;
        // Dispatch still returns true for bad arguments: the command was found, and the error
        // travels as its answer.
        ASSERT_TRUE(commands.dispatch(sent.call("prepare", args)));
        const auto answer = sent.get();
        EXPECT_FALSE(answer.ok) << args;
        EXPECT_THAT(text_of(answer), ::testing::StartsWith(error)) << args;
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(Dispatcher, OptionalArgumentsMayBeAbsentOrNullAndUnknownKeysAreIgnored) {
    commands.add("prepare", keys("id", "launch", "recent", "clickedAt"),
                 [&](orvane::Uuid id, bool launch, std::optional<orvane::Uuid> recent,
                     std::optional<std::uint64_t> clicked) {
                     ++runs;
                     // The text records which optional arguments arrived, so an absent or null one
                     // leaves no trace in it.
                     return orvane::to_string(id) + (launch ? " launch" : "") +
                            (recent ? " recent" : "") + (clicked ? " clicked" : "");
                 });
    // Sent in upper case and expected back in lower case, which shows that the body got a parsed
    // UUID and not the raw text.
    const auto id = std::string(R"("5D2F2B1E-9C39-4D4F-A1C5-0E3A1D1F6B10")");
    for (const auto& args :
         {R"({"id": )" + id + R"(, "launch": true})",
          R"({"id": )" + id + R"(, "launch": true, "recent": null, "clickedAt": null, "x": 1})"}) {
        Sent sent;
        ASSERT_TRUE(commands.dispatch(sent.call("prepare", args)));
        const auto answer = sent.get();
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(text_of(answer), "5d2f2b1e-9c39-4d4f-a1c5-0e3a1d1f6b10 launch");
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(Dispatcher, ResultsAndErrorsAreAnsweredInTheirJsonForms) {
    commands.add("stop", [] {});
    // Bytes are written as an array of numbers, not as a string.
    commands.add("numbers", [] { return std::vector<std::uint8_t>{1, 255}; });
    // The cause is joined to the message after a colon, giving "Could not stop Minecraft: no such
    // process".
    commands.add("fails", []() -> int {
        throw orvane::Error("Could not stop Minecraft",
                            std::make_exception_ptr(orvane::Error("no such process")));
    });
    json::Object failure{{"kind", "other"}, {"message", "m"}, {"retry_after_seconds", nullptr}};
    // A Rejection answers with its JSON object, so the page gets the fields and not just the
    // message "m".
    commands.add("account", [&]() -> int { throw Rejection("m", failure); });
    // The byte 0xff cannot occur in UTF-8. The body itself succeeds and the failure arises while
    // its result is written, yet the call must still be answered.
    commands.add("unwritable", [] { return std::filesystem::path("odd\xff.jar"); });
    const struct {
        const char* name;
        bool ok;
        std::string answer;
    } cases[] = {
        {"stop", true, "null"},
        {"numbers", true, "[1,255]"},
        {"fails", false, "Could not stop Minecraft: no such process"},
        {"account", false, R"({"kind":"other","message":"m","retry_after_seconds":null})"},
        {"unwritable", false, "JSON error: path contains invalid UTF-8 characters"},
    };
    for (const auto& [name, ok, expected] : cases) {
        Sent sent;
        ASSERT_TRUE(commands.dispatch(sent.call(name)));
        const auto answer = sent.get();
        EXPECT_EQ(answer.ok, ok) << name;
        EXPECT_EQ(text_of(answer), expected) << name;
    }
}

TEST_F(Dispatcher, LabelledWorkRunsAsAnOperationAndIsRefusedWhileARestartIsUnderWay) {
    std::string refusal_during_work;
    commands.add("stop", labelled("stopping Minecraft"), keys("id"), [&](orvane::Uuid) {
        ++runs;
        try {
            // Asked for from inside the running body, so it has to be refused, and the label
            // "stopping Minecraft" becomes part of the refusal.
            update_activity::restart();
        } catch (const orvane::Error& error) {
            refusal_during_work = error.text();
        }
    });
    commands.add("status", keys("id"), [&](orvane::Uuid) { return std::string("running"); });
    const auto args = R"({"id": "5d2f2b1e-9c39-4d4f-a1c5-0e3a1d1f6b10"})";
    Sent stopped;
    ASSERT_TRUE(commands.dispatch(stopped.call("stop", args)));
    EXPECT_TRUE(stopped.get().ok);
    // Reading the string here is sound because waiting for the answer orders the body's write
    // before it.
    EXPECT_EQ(refusal_during_work,
              "The launcher is stopping Minecraft. Try again when it finishes.");

    // Granted now that the labelled work has ended, and held to the end of the test. The stop
    // command is then refused, while status, which has no label, still runs.
    const auto restarting = update_activity::restart();
    Sent refused;
    Sent status;
    ASSERT_TRUE(commands.dispatch(refused.call("stop", args)));
    ASSERT_TRUE(commands.dispatch(status.call("status", args)));
    EXPECT_EQ(text_of(refused.get()), "The launcher is restarting to update.");
    EXPECT_EQ(text_of(status.get()), "running");
    // Still 1 from the first call, so the refused body did not start.
    EXPECT_EQ(runs, 1);
}

// The probe asks for a restart while the answer is being written. Were the operation still
// running, the text would be a refusal naming "saving launcher settings" instead of "granted".
TEST_F(Dispatcher, AnOperationEndsBeforeItsAnswerIsSerialised) {
    commands.add("save_launcher_settings", labelled("saving launcher settings"),
                 [] { return RestartProbe{}; });
    Sent saved;
    ASSERT_TRUE(commands.dispatch(saved.call("save_launcher_settings")));
    EXPECT_EQ(text_of(saved.get()), "granted");
}

TEST_F(Dispatcher, FollowUpsRunOnceTheWorkHasSucceededAndItsOperationHasEnded) {
    std::vector<std::string> probes;
    // FollowUp is supplied by type and uses no key, so "fail" belongs to the bool.
    commands.add("delete_instance", labelled("removing an instance"), keys("fail"),
                 [&](FollowUp follow_up, bool fail) {
                     // Registered before the throw, so the failing case shows that a follow-up
                     // already handed over is dropped.
                     follow_up.then([&] {
                         // Written as JSON, so the text keeps its quotes, as the expected value
                         // does.
                         probes.push_back(json::write_value(json::to_value(RestartProbe{})));
                     });
                     if (fail) throw orvane::Error("Instance not found");
                 });
    const struct {
        const char* args;
        bool ok;
        std::vector<std::string> probes;
    } cases[] = {
        {R"({"fail": false})", true, {R"("granted")"}},
        {R"({"fail": true})", false, {}},
    };
    for (const auto& [args, ok, expected] : cases) {
        probes.clear();
        Sent sent;
        ASSERT_TRUE(commands.dispatch(sent.call("delete_instance", args)));
        EXPECT_EQ(sent.get().ok, ok) << args;
        // Comparing straight after the answer relies on follow-ups having run before it was sent.
        EXPECT_EQ(probes, expected) << args;
    }
}

TEST_F(Dispatcher, AStatusPollIsAnsweredWhileManySlowCommandsRun) {
    constexpr int slow_calls = 64;
    // Holds the slow bodies until the test counts it down, so none can finish before status has
    // been checked.
    std::latch release(1);
    std::atomic<int> started = 0;
    commands.add("install_pack", [&] {
        ++started;
        release.wait();
    });
    commands.add("status", [] { return std::string("running"); });
    // Kept behind pointers because each reply captures the address of its Sent, and the vector
    // moves its elements as it grows.
    std::vector<std::unique_ptr<Sent>> slow;
    for (int i = 0; i < slow_calls; ++i) {
        slow.push_back(std::make_unique<Sent>());
        ASSERT_TRUE(commands.dispatch(slow.back()->call("install_pack")));
    }
    Sent status;
    ASSERT_TRUE(commands.dispatch(status.call("status")));
    // The slow bodies are still held here, so status must get a thread of its own within two
    // seconds.
    EXPECT_EQ(status.answer.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(text_of(status.get()), "running");
    // Must come before waiting on the slow calls, which cannot answer until then.
    release.count_down();
    for (auto& call : slow) EXPECT_TRUE(call->get().ok);
    EXPECT_EQ(started, slow_calls);
}

TEST_F(Dispatcher, SynchronousBodiesAnswerOnTheDeliveringThreadAndStatesAreInjected) {
    struct Tracker {
        std::string last = "yesterday";
    };
    // The tracker and the caller are both filled in by type, so no keys are named.
    commands.add("instance_last_played", synchronous,
                 [](std::shared_ptr<Tracker> tracker, Caller caller) {
                     return tracker->last + " in " + caller.window;
                 });
    // Registering the command without its state is allowed; the lookup happens at the call, and
    // its failure is an answer.
    Sent missing;
    ASSERT_TRUE(commands.dispatch(missing.call("instance_last_played")));
    EXPECT_EQ(missing.answer.wait_for(0s), std::future_status::ready); // answered already
    EXPECT_THAT(text_of(missing.get()), ::testing::HasSubstr("is not registered"));

    // A state added after the command is found by the next call.
    states.add(std::make_shared<Tracker>());
    Sent sent;
    ASSERT_TRUE(commands.dispatch(sent.call("instance_last_played")));
    // No waiting is allowed for, since a synchronous body has run by the time dispatch returns.
    EXPECT_EQ(sent.answer.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(text_of(sent.get()), "yesterday in main");
}

TEST_F(Dispatcher, ABodyThatRepliesItselfMayAnswerLater) {
    std::promise<Reply> kept;
    // A body that takes the Reply sends the answer itself, so returning from it answers nothing.
    // The copy kept in the promise outlives the call.
    commands.add("open_dialog", synchronous, [&](Reply reply) { kept.set_value(reply); });
    Sent sent;
    ASSERT_TRUE(commands.dispatch(sent.call("open_dialog")));
    EXPECT_EQ(sent.answer.wait_for(0s), std::future_status::timeout);
    const auto reply = kept.get_future().get();
    reply.resolve("/home/player/pack.mrpack");
    // The second answer has to stop inside Reply, because passing it on would set the promise in
    // Sent twice.
    reply.resolve("answered twice"); // dropped
    EXPECT_EQ(text_of(sent.get()), "/home/player/pack.mrpack");
}

} // namespace
} // namespace orvane_desktop

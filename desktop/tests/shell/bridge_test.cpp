// The bridge in a real WebKit window: needs a display (the test runs under Xvfb).

#include "commands/dispatcher.hpp"
#include "desktop/tests/event_loop.hpp"
#include "shell/shell.hpp"
#include "support/task_pool.hpp"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <optional>
#include <thread>
#include <utility>

namespace orvane_desktop::shell {
namespace {

using namespace std::chrono_literals;

/// A loopback server standing in for an outside site: the video page and the sign-in page.
struct OutsideSite {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    // Raised on a server thread and read by the test, hence atomic.
    std::atomic<int> requests_elsewhere = 0;

    // The routes are set before the server listens, and the constructor returns only once it runs,
    // so a page may load an address at once.
    OutsideSite() {
        // A frame of another origin inside a launcher page tries the bridge.
        server.Get("/youtube/frame", [](const httplib::Request&, httplib::Response& response) {
            // Sends its parent two messages, which the launcher page passes on as reports: whether
            // the bridge object exists, and how the call to `secret` ended. Opened as a whole
            // window it is its own parent, and nothing is reported.
            response.set_content(R"(<script>
                fetch("ipc://localhost/secret", {method: "POST", body: "{}"})
                  .then(r => parent.postMessage("frame got " + r.status, "*"),
                        () => parent.postMessage("frame refused", "*"));
                parent.postMessage("frame bridge " + (window.__ORVANE__ ? "present" : "absent"), "*");
                </script>)",
                                 "text/html");
        });
        // No launcher window may get here, so the counter has to stay at zero.
        server.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_elsewhere;
            response.set_content("elsewhere", "text/plain");
        });
        // The sign-in page: reports what it finds, stores a cookie, then tries the bridge.
        server.Get("/sign-in", [](const httplib::Request&, httplib::Response& response) {
            // `found` is put together before the cookie and the storage entry are written, so it
            // tells what an earlier window left behind. The result leaves as a navigation to
            // report.invalid, which the test's navigation callback reads and refuses.
            response.set_content(R"(<script>
                const found = "cookie=" + (document.cookie.includes("signed=1") ? "kept" : "none") +
                              "&storage=" + (localStorage.getItem("signed") ? "kept" : "none") +
                              "&bridge=" + (window.__ORVANE__ ? "present" : "absent");
                document.cookie = "signed=1; max-age=3600";
                localStorage.setItem("signed", "1");
                const report = (fetch) => { location.href = "https://report.invalid/?" + found + "&fetch=" + fetch; };
                fetch("ipc://localhost/secret", {method: "POST", body: "{}"})
                  .then(r => report(r.status), () => report("refused"));
                </script>)",
                                 "text/html");
        });
        // The system picks a free port, so test processes running side by side do not collide. It
        // is known before the thread starts.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    // Stopping makes the listening call return; without it the join would wait forever.
    ~OutsideSite() {
        server.stop();
        thread.join();
    }
    std::string address(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
    }
};

// A test passes its page to `start`, then opens windows in `run`. The page's calls go through the
// shell's dispatch to `commands`, whose bodies run on `pool` and leave their lines in `reports`;
// the condition given to `run` polls those lines on the main thread.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        // The process id keeps test processes that run at the same time out of each other's web
        // data.
        storage =
            std::filesystem::temp_directory_path() / ("orvane-bridge-" + std::to_string(getpid()));
    }
    void TearDown() override {
        // The shell is a member and still exists here, so a file may be in use; a removal that
        // fails is ignored rather than thrown.
        std::error_code ignored;
        std::filesystem::remove_all(storage, ignored);
    }

    /// Builds the shell with `page` as the launcher's only page.
    Shell& start(const std::string& page) {
        // A test may call `start` twice, and the second page must replace the first in the list.
        // The list and the compressed bytes are members so that they outlast this call.
        files.clear();
        compressed_page = testing::compress(page);
        files.push_back({"/index.html", compressed_page});
        // The test pages are one inline script, which needs 'unsafe-inline', and calls to the
        // bridge need `connect-src ipc:`. Frames may come from the loopback server only below
        // /youtube/.
        const std::string policy = "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                                   "connect-src ipc:; frame-src http://127.0.0.1:*/youtube/";
        // Only these two shell commands are granted, and only to the window "main"; the tests use
        // `shell.window_minimize` as one that is not.
        shell.emplace(ShellOptions{
            .product_name = "Project Orvane",
            .identifier = "app.orvane.tests",
            .storage = storage,
            .files = AppFiles(files, policy),
            .grants = {{"shell.window_set_title", {"main"}, {}},
                       {"shell.open_dialog", {"main"}, {}}},
        });
        // Built on the shell's own states, so a new shell needs new commands as well.
        commands.emplace(pool, shell->states());
        commands->add("report", keys("line"),
                      [this](std::string line) { reports.lock()->push_back(std::move(line)); });
        // Nothing in these tests may reach this command: a count above zero means that a call got
        // through which had to be refused.
        commands->add("secret", [this] { ++secrets; });
        // Pages load only inside `run`, so a test can still add commands of its own between
        // `start` and `run`.
        shell->set_dispatch([this](Call call) { return commands->dispatch(std::move(call)); });
        return *shell;
    }

    void run(const std::function<void()>& ready, std::function<bool()> done) {
        testing::run_until(*shell, ready, std::move(done));
    }

    // Returns a copy made under the lock, as bodies on the pool may add lines meanwhile.
    std::vector<std::string> reported() { return *reports.lock(); }
    bool reported(std::string_view line) {
        const auto lines = reported();
        return std::ranges::find(lines, line) != lines.end();
    }

    std::filesystem::path storage;
    std::string compressed_page;
    std::vector<EmbeddedFile> files;
    std::optional<Shell> shell;
    std::optional<Commands> commands;
    orvane::Guarded<std::vector<std::string>> reports;
    std::atomic<int> secrets = 0;
    // Declared last, so destroyed first: the bodies still running end before what they reach.
    orvane::TaskPool pool;
};

// Put at the head of a page's script. `report` returns the promise of its call, so a page that
// awaits it fixes the order of its lines.
const char* report_script = R"(
    const report = (line) => window.__ORVANE__.invoke("report", {line});
)";

// Each answer is awaited and reported before the next call, so the lines have one possible order.
// "Report" with a capital is unknown: names are matched by case.
TEST_F(Bridge, TheLauncherPageCallsCommandsAndGetsTheirAnswers) {
    start(std::string("<script>") + report_script + R"(
        (async () => {
          const answer = async (name, args) => {
            try { return "ok " + JSON.stringify(await window.__ORVANE__.invoke(name, args)); }
            catch (error) { return "error " + JSON.stringify(error); }
          };
          await report("unknown: " + await answer("Report", {}));
          await report("bad: " + await answer("report", {line: 5}));
          await report("granted: " + await answer("shell.window_set_title", {title: "t"}));
          await report("not granted: " + await answer("shell.window_minimize", {}));
          await report("done");
        })();
        </script>)");
    // "done" is the page's last line; once it is there, all the others are too.
    run([&] { shell->build({.label = "main", .url = "index.html"}); },
        [&] { return reported("done"); });
    EXPECT_THAT(
        reported(),
        ::testing::ElementsAre(
            R"(unknown: error "Command Report not found")",
            R"(bad: error "invalid args `line` for command `report`: invalid type: integer `5`, expected a string")",
            "granted: ok null",
            R"(not granted: error "Command shell.window_minimize not allowed by ACL")", "done"));
}

// The first load tries to leave for /elsewhere after 50 ms and for the video page after 100 ms.
// `sessionStorage` outlives a navigation within the window, so the second load finds "left" set,
// stays, and reports "still here".
TEST_F(Bridge, OnlyTheApplicationsOwnPageInALauncherWindowIsAnswered) {
    OutsideSite site;
    start(std::string("<script>") + report_script + R"(
        addEventListener("message", (event) => report(String(event.data)));
        const frame = document.createElement("iframe");
        frame.src = ")" +
          site.address("/youtube/frame") + R"(";
        document.documentElement.appendChild(frame);
        window.__ORVANE__.listen("ping", (payload) => report("event " + payload));
        report("listening");
        if (!sessionStorage.getItem("left")) {
          sessionStorage.setItem("left", "1");
          setTimeout(() => { location.href = ")" +
          site.address("/elsewhere") + R"("; }, 50);
          setTimeout(() => { location.href = ")" +
          site.address("/youtube/frame") + R"("; }, 100);
        } else {
          // Sent back home once the video page took the whole window; counted only here, as
          // the first page may still report before a slow machine has left it.
          setTimeout(() => report("still here"), 600);
        }
        </script>)");
    run(
        [&] {
            shell->build({.label = "main", .url = "index.html"});
            // A window of another label on the same page gets no answer either.
            shell->build({.label = "other", .url = "index.html"});
        },
        [&, pinged = false]() mutable {
            // The page registers its listener before it reports "listening", so an event sent from
            // then on has a receiver. `pinged` lives in the lambda between polls and keeps the
            // event to one.
            if (!pinged && reported("listening")) {
                shell->emit("ping", "sent");
                pinged = true;
            }
            return reported("still here") && reported("frame refused") &&
                   reported("frame bridge absent") && reported("event sent");
        });
    // Neither the frame inside the page nor the video page in the whole window got its call to
    // `secret` through.
    EXPECT_EQ(secrets, 0);
    // The navigation was refused before a request went out, not merely undone afterwards.
    EXPECT_EQ(site.requests_elsewhere, 0);
    const auto lines = reported();
    // The window "other" runs the same script, so an answer to it would make this count two.
    EXPECT_EQ(std::ranges::count(lines, "still here"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::ranges::count(lines, "event sent"), 1);
    EXPECT_TRUE(reported("frame refused")) << ::testing::PrintToString(lines);
}

// The frame calls `secret` with no bridge header, with a made-up one and with an empty one. It
// joins the three results into one message, in that order, whichever ends first.
TEST_F(Bridge, AFrameOfTheApplicationsOwnOriginInsideItsPageIsNotAnswered) {
    // An inline document shares the page's origin and sends its Origin; it gets no bridge, and
    // its own calls are refused whatever it sends.
    start(std::string("<script>") + report_script + R"(
        addEventListener("message", (event) => report(String(event.data)));
        const frame = document.createElement("iframe");
        frame.srcdoc = `<script>
          const post = (line) => parent.postMessage(line, "*");
          post("frame bridge " + (window.__ORVANE__ ? "present" : "absent"));
          const call = (headers) =>
            fetch("ipc://localhost/secret", {method: "POST", body: "{}", headers})
              .then((r) => String(r.status), () => "refused");
          Promise.all([
            call({"Content-Type": "application/json"}),
            call({"Content-Type": "application/json", "X-Orvane-Bridge": "guessed"}),
            call({"X-Orvane-Bridge": ""}),
          ]).then((answers) => post("frame got " + answers.join(" ")));
        <\/script>`;
        document.documentElement.appendChild(frame);
        </script>)");
    run([&] { shell->build({.label = "main", .url = "index.html"}); },
        [&] {
            // The frame has no bridge to report with; both lines arrive through the message
            // listener of the page around it.
            return reported("frame bridge absent") && reported("frame got refused refused refused");
        });
    EXPECT_EQ(secrets, 0);
    EXPECT_TRUE(reported("frame bridge absent")) << ::testing::PrintToString(reported());
    EXPECT_TRUE(reported("frame got refused refused refused"))
        << ::testing::PrintToString(reported());
}

// Two sign-in windows are opened one after the other, each under a shell of its own but over the
// same `storage` directory. Anything the first one had saved to disk would make the second report
// "kept".
TEST_F(Bridge, TheSignInWindowHasNoBridgeAndKeepsNothingForTheNextOne) {
    OutsideSite site;
    start("<p>launcher</p>");
    std::vector<std::string> found;
    const auto open_sign_in = [&](int attempt) {
        shell->build_foreign({.label = "microsoft-sign-in-" + std::to_string(attempt),
                              .url = site.address("/sign-in")},
                             {.allow_navigation = [&found](std::string_view address) {
                                 // The report is the part after the question mark, such as
                                 // "cookie=none&storage=none&bridge=absent&fetch=refused".
                                 // Returning false ends the navigation there, so report.invalid is
                                 // never contacted.
                                 if (address.starts_with("https://report.invalid/")) {
                                     found.emplace_back(address.substr(address.find('?') + 1));
                                     return false;
                                 }
                                 return address.starts_with("http://127.0.0.1");
                             }});
    };
    run([&] { open_sign_in(1); }, [&] { return found.size() == 1; });
    ASSERT_EQ(found.size(), 1u);
    // The first shell is gone before the second is built on the same directory, as after a restart
    // of the launcher.
    shell.reset();
    start("<p>launcher</p>");
    run([&] { open_sign_in(2); }, [&] { return found.size() == 2; });
    EXPECT_THAT(found, ::testing::Each(
                           ::testing::StartsWith("cookie=none&storage=none&bridge=absent&fetch=")));
    // The call may be refused outright or answered with an error status; either will do, as long
    // as it is not 200.
    EXPECT_THAT(found, ::testing::Each(::testing::Not(::testing::EndsWith("fetch=200"))));
    EXPECT_EQ(secrets, 0);
}

/// The file chooser that is shown, once there is one.
GtkFileChooser* shown_chooser() {
    // Null while no chooser is visible. With several, the last in the list is returned.
    GtkFileChooser* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (auto* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_FILE_CHOOSER(item->data);
        }
    }
    // The list belongs to the caller but the windows in it do not, so only the list is freed.
    g_list_free(windows);
    return found;
}

/// The chooser's list of files, inside `widget`.
GtkTreeView* file_list(GtkWidget* widget) {
    // Searches depth first and returns the first tree view, or null when there is none below
    // `widget`.
    if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkTreeView* found = nullptr;
    struct Search {
        GtkTreeView** found;
    } search{&found};
    // `forall` also visits a container's internal children, which `foreach` leaves out. It cannot
    // be stopped early, so the callback passes over the remaining children once a list is found.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* search = static_cast<Search*>(data);
            if (!*search->found) *search->found = file_list(child);
        },
        &search);
    return found;
}

// The page asks twice, the second time without arguments and only after its first answer is
// reported. That second dialog shows the defaults: the product name as title, and a single file.
TEST_F(Bridge, TheOpenDialogTakesSeveralFilesUnderTheTitleThePageGives) {
    const auto folder = storage / "chosen";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> files{(folder / "one.mrpack").string(),
                                         (folder / "two.zip").string()};
    // The files have to exist before a chooser lists the folder.
    for (const auto& file : files) std::ofstream(file) << "pack";
    start(std::string("<script>") + report_script + R"(
        const ask = (args) => window.__ORVANE__.invoke("shell.open_dialog", args)
          .then((chosen) => report(JSON.stringify(chosen)));
        ask({title: "Import modpacks", multiple: true,
             filters: [{name: "Minecraft modpack", extensions: ["mrpack", "zip"]}]})
          .then(() => ask({}));
        </script>)");
    std::vector<std::pair<std::string, bool>> seen; // title and select-multiple of each chooser
    run([&] { shell->build({.label = "main", .url = "index.html"}); },
        [&] {
            // Runs on each poll of the event loop, so a chooser is met many times before it is
            // answered.
            auto* chooser = shown_chooser();
            if (!chooser) return reported().size() == 2;
            // Equal sizes mean a chooser not yet recorded: 0 and 0 at the first one, then 1 and 0
            // until its answer is reported, and 1 and 1 when the second one shows.
            if (seen.size() == reported().size()) {
                seen.emplace_back(gtk_window_get_title(GTK_WINDOW(chooser)),
                                  gtk_file_chooser_get_select_multiple(chooser));
                // The chooser reads the folder in the background, so a selection may not take at
                // first. It is therefore made again on each poll, and the dialog is accepted only
                // once the count is right.
                gtk_file_chooser_set_current_folder(chooser, folder.c_str());
            }
            // As the player would: every file of the folder with Control+A, or the last one.
            if (seen.back().second) {
                if (auto* list = file_list(GTK_WIDGET(chooser))) {
                    gtk_tree_selection_select_all(gtk_tree_view_get_selection(list));
                }
            } else {
                gtk_file_chooser_select_filename(chooser, files.back().c_str());
            }
            GSList* selected = gtk_file_chooser_get_filenames(chooser);
            const auto count = g_slist_length(selected);
            // Both the list and the names in it belong to the caller.
            g_slist_free_full(selected, g_free);
            // Two files for the first chooser, one for the second.
            if (count == (seen.back().second ? files.size() : 1u)) {
                gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
            }
            return false;
        });
    EXPECT_THAT(seen, ::testing::ElementsAre(::testing::Pair("Import modpacks", true),
                                             ::testing::Pair("Project Orvane", false)));
    // With `multiple` the answer is an array of paths, otherwise the bare path as a string.
    EXPECT_THAT(reported(), ::testing::ElementsAre(orvane::json::write(files),
                                                   orvane::json::write(files.back())));
}

// The slow bodies all block on the latch, so a pool that made calls queue behind them would never
// get to the status call.
TEST_F(Bridge, AStatusPollIsAnsweredWhileManySlowCommandsRun) {
    // The page's script has the same 64 written out; the two must change together.
    constexpr int slow_calls = 64;
    std::latch release(1);
    std::atomic<int> started = 0;
    start(std::string("<script>") + report_script + R"(
        const slow = [];
        for (let i = 0; i < 64; i++) slow.push(window.__ORVANE__.invoke("slow", {}));
        window.__ORVANE__.invoke("status", {}).then((status) => report("status " + status));
        Promise.all(slow).then(() => report("slow answered"));
        </script>)");
    // The bodies hold references to this test's locals, which is why the test waits for the pool
    // before it returns.
    commands->add("slow", [&] {
        ++started;
        release.wait();
    });
    commands->add("status", [] { return std::string("running"); });
    // Once every slow call runs and the poll is answered, the slow calls are let go.
    bool polled_while_slow = false;
    // The latch starts at 1 and must not be counted below zero, so `let_go` opens it on its first
    // call alone, although it is called from two places.
    bool released = false;
    const auto let_go = [&] {
        if (!std::exchange(released, true)) release.count_down();
    };
    run([&] { shell->build({.label = "main", .url = "index.html"}); },
        [&] {
            if (!released && started == slow_calls && reported("status running")) {
                // Looked at before the latch opens: afterwards the slow calls may be answered at
                // any moment, and the order would prove nothing.
                polled_while_slow = !reported("slow answered");
                let_go();
            }
            return reported("slow answered");
        });
    // If the run ended at its time limit the latch is still closed; opening it here lets the
    // bodies finish. After a normal run this does nothing.
    let_go();
    // The bodies wait on this test's latch: they end before it goes.
    EXPECT_TRUE(pool.wait_idle(testing::loaded_machine_limit));
    EXPECT_TRUE(polled_while_slow);
    EXPECT_EQ(started, slow_calls);
    EXPECT_TRUE(reported("slow answered"));
}

TEST_F(Bridge, AWindowDestroyedWithCallsPendingCrashesNothing) {
    std::latch release(1);
    std::atomic<int> started = 0;
    start(std::string("<script>") + R"(
        for (let i = 0; i < 20; i++) window.__ORVANE__.invoke("slow", {});
        </script>)");
    commands->add("slow", [&] {
        ++started;
        release.wait();
    });
    // Ends with all 20 bodies blocked, so every call is still without an answer when the window
    // goes.
    run([&] { shell->build({.label = "main", .url = "index.html"}); },
        [&] { return started == 20; });
    ASSERT_EQ(started, 20);
    shell->find("main")->destroy();
    // Opened only after the window is destroyed, so that no answer can arrive before that.
    release.count_down();
    // The answers arrive for a window that is gone; a new window works as before.
    start(std::string("<script>") + report_script + R"(report("alive");</script>)");
    run([&] { shell->build({.label = "main", .url = "index.html"}); },
        [&] { return reported("alive"); });
    EXPECT_TRUE(reported("alive"));
}

// "early" is set while the page's script runs, "late" by a timer 300 ms later, so the two
// callbacks cover a mark around the load and one well after it.
TEST_F(Bridge, AMarkOfThePageIsReadWhetherItCameBeforeOrAfterTheLoad) {
    start(R"(<script>
        performance.mark("early");
        setTimeout(() => performance.mark("late"), 300);
        </script>)");
    // Microseconds divided by 1000 give milliseconds since the epoch, the unit the marks are
    // compared in: 1,500,000 becomes 1500.0.
    const auto now = [] { return g_get_real_time() / 1000.0; };
    const double began = now();
    std::optional<double> early;
    std::optional<double> late;
    run(
        [&] {
            auto& window = shell->build({.label = "main", .url = "index.html"});
            window.when_marked("early", [&](double time) { early = time; });
            window.when_marked("late", [&](double time) { late = time; });
        },
        [&] { return early && late; });
    ASSERT_TRUE(early && late);
    // Wall clock times of this run, in the order and at the distance the page set them.
    EXPECT_GT(*early, began);
    // The page's timer is 300 ms; the 10 ms less allow for rounding in the clocks.
    EXPECT_GE(*late - *early, 290);
    EXPECT_LT(*late, now());
}

} // namespace
} // namespace orvane_desktop::shell

// A window whose web process ends loads its page again, and stops doing so for a page that
// takes its process down each time it loads. The window cases need a display (Xvfb).

#include "desktop/tests/event_loop.hpp"
#include "shell/shell.hpp"
#include "shell/web_process.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace orvane_desktop::shell {

// GoogleTest finds this printer by argument-dependent lookup, so it stands outside the unnamed
// namespace below. With it, a failed comparison shows words in place of raw values.
void PrintTo(Reload reload, std::ostream* out) {
    *out << (reload == Reload::same_page    ? "same page"
             : reload == Reload::first_page ? "first page"
                                            : "none");
}

namespace {

using namespace std::chrono_literals;

/// What happens to the window, in order: a load's start, the loading page taking the place of
/// the one before, the load's failure and its end, the player's input, time passing on the
/// clock, and an end of the web process.
enum class Step { start, commit, fail, finish, input, almost, stay, end };

TEST(CrashRecovery, CountsEndsUntilThePageHasStayedUpOrTakenInput) {
    using enum Step;
    // Ends are counted: in a `same_page` window the first reloads the same page, the second the
    // first page, and the third nothing. Staying up for `page_survival`, or input after a finished
    // load, starts the count afresh, so end, stay, end, end gives same page, same page, first
    // page. A failed load earns no fresh start by itself, but the page before it still can if the
    // failed one had not committed. Once the rule has given up, neither input nor time revives it.
    const struct {
        const char* what;
        // What the first end leads to. With `first_page` the first two ends both load the first
        // page, and the third still loads nothing.
        AfterCrash after;
        std::vector<Step> steps;
        std::vector<Reload> reloads; // one for each end
    } cases[] = {
        {"each load ends soon",
         AfterCrash::same_page,
         {start, finish, end, start, finish, end, start, finish, end, start, finish, end},
         {Reload::same_page, Reload::first_page, Reload::none, Reload::none}},
        {"the sign-in window's loads end soon",
         AfterCrash::first_page,
         {start, finish, end, start, finish, end, start, finish, end},
         {Reload::first_page, Reload::first_page, Reload::none}},
        {"each load ends before it finishes",
         AfterCrash::same_page,
         {start, end, start, end, start, end},
         {Reload::same_page, Reload::first_page, Reload::none}},
        {"the page stays up for the whole time",
         AfterCrash::same_page,
         {start, finish, end, start, finish, stay, end, start, finish, end},
         {Reload::same_page, Reload::same_page, Reload::first_page}},
        {"the page ends just before that time",
         AfterCrash::same_page,
         {start, finish, end, start, finish, almost, end},
         {Reload::same_page, Reload::first_page}},
        {"the player uses the page",
         AfterCrash::same_page,
         {start, finish, end, start, finish, input, end},
         {Reload::same_page, Reload::same_page}},
        {"the player presses while it loads",
         AfterCrash::same_page,
         {start, finish, end, start, input, finish, end},
         {Reload::same_page, Reload::first_page}},
        {"a failed load stays for long",
         AfterCrash::same_page,
         {start, finish, end, start, fail, finish, stay, end},
         {Reload::same_page, Reload::first_page}},
        {"a page that stayed up leaves for another that ends soon",
         AfterCrash::same_page,
         {start, finish, end, start, finish, stay, start, finish, end},
         {Reload::same_page, Reload::same_page}},
        {"a load fails while the page before it stays up",
         AfterCrash::same_page,
         {start, finish, end, start, finish, start, fail, finish, stay, end},
         {Reload::same_page, Reload::same_page}},
        {"the player uses the page that stayed up when a load failed",
         AfterCrash::same_page,
         {start, finish, end, start, finish, start, fail, finish, input, end},
         {Reload::same_page, Reload::same_page}},
        {"the sign-in window refuses a redirect, then ends twice",
         AfterCrash::first_page,
         {start, finish, end, start, finish, start, fail, finish, stay, end, start, finish, end},
         {Reload::first_page, Reload::first_page, Reload::first_page}},
        {"a load fails after its page took the place of the one before",
         AfterCrash::same_page,
         {start, finish, end, start, finish, start, commit, fail, finish, stay, end},
         {Reload::same_page, Reload::first_page}},
        {"the player presses after the window gave up",
         AfterCrash::same_page,
         {start, finish, end, start, finish, end, start, finish, end, input, stay, end},
         {Reload::same_page, Reload::first_page, Reload::none, Reload::none}},
    };
    for (const auto& [what, after, steps, reloads] : cases) {
        // Each case gets its own clock and rule, so no count or time carries over from the case
        // before.
        orvane::ManualClock clock;
        CrashRecovery rule(after, clock);
        std::vector<Reload> got;
        for (const auto step : steps) {
            switch (step) {
            case start: rule.load_started(); break;
            case commit: rule.load_committed(); break;
            case fail: rule.load_failed(); break;
            case finish: rule.load_finished(); break;
            case input: rule.input(); break;
            // One millisecond short of the limit, which pins the boundary: this must not clear the
            // count, while `stay`, at exactly the limit, must.
            case almost: clock.advance(page_survival - 1ms); break;
            case stay: clock.advance(page_survival); break;
            case end: got.push_back(rule.ended()); break;
            }
        }
        EXPECT_EQ(got, reloads) << what;
    }
}

/// Ends the live web processes below this one, which its windows started.
void end_web_processes() {
    struct Entry {
        pid_t parent;
        std::string name;
        char state;
    };
    // All processes are gathered before any is judged, because finding out whether one descends
    // from this process means looking up its parents, which may be listed in any order.
    std::map<pid_t, Entry> entries;
    for (const auto& folder : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(folder.path() / "stat");
        std::string line;
        // Many entries of /proc are not processes and have no such file, and a process may end
        // during the scan; both are passed over here.
        if (!std::getline(file, line)) continue;
        const auto open = line.find('(');
        // The name stands in parentheses and may itself hold spaces or parentheses, hence the
        // first "(" and the last ")". From "42 (a) b) S 7" come the name "a) b", the state S and
        // the parent 7.
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        Entry entry{0, line.substr(open + 1, close - open - 1), ' '};
        rest >> entry.state >> entry.parent;
        // The number is read from the line, not the folder's name, so /proc/self merely repeats
        // this process's own entry, and `emplace` ignores the repeat.
        entries.emplace(std::stoi(line.substr(0, open)), entry);
    }
    // Climbs from parent to parent until it meets this process, or a number with no entry, as
    // above the topmost process. A web process thus counts even when other processes stand between
    // it and the test, while those of other programs are left alone.
    const auto below_us = [&](pid_t pid) {
        for (auto found = entries.find(pid); found != entries.end();
             found = entries.find(found->second.parent)) {
            if (found->second.parent == getpid()) return true;
        }
        return false;
    };
    // The full name has 16 characters, one more than the system keeps, so the test asks whether it
    // starts with the kept name. Zombies have already ended and only wait to be collected.
    for (const auto& [pid, entry] : entries) {
        // The system keeps 15 characters of a command's name.
        if (std::string_view("WebKitWebProcess").starts_with(entry.name) && entry.state != 'Z' &&
            below_us(pid))
            ::kill(pid, SIGKILL);
    }
}

/// The one web view of the windows on screen.
WebKitWebView* shown_view() {
    // Stays null when no window directly holds a web view; with several, the last one listed would
    // win.
    WebKitWebView* view = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        auto* child = GTK_IS_BIN(item->data) ? gtk_bin_get_child(GTK_BIN(item->data)) : nullptr;
        if (child && WEBKIT_IS_WEB_VIEW(child)) view = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(windows);
    return view;
}

/// The player presses a key in `view`.
void press_key(WebKitWebView* view) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // Freeing the event drops a reference to its window, so the event is given one of its own;
    // otherwise the view would lose its reference.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    event->key.send_event = TRUE;
    event->key.keyval = GDK_KEY_a;
    // GTK warns about events that carry no device, so the seat's keyboard is named as the source.
    gdk_event_set_device(
        event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Delivered straight to the widget, so its handlers for the key event have run before this
    // returns.
    gtk_widget_event(GTK_WIDGET(view), event);
    gdk_event_free(event);
}

/// A launcher window whose web process is ended from outside after each load.
class CrashingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        // Also called by a test for each of its cases: `emplace` destroys the former shell before
        // building the next, so each case starts with a new window.
        shell.emplace(ShellOptions{.product_name = "Project Orvane",
                                   .identifier = "app.orvane.tests",
                                   .storage = storage.path(),
                                   .files = AppFiles(files, "default-src 'self'"),
                                   .clock = &clock});
    }

    /// Opens the window and moves its page to a route. After it has loaded, and after each
    /// later load, `before_end(ends so far)` runs and the web process is ended, `ends` times;
    /// then the loop runs until `done`.
    void crash_after_loads(int ends, const std::function<void(int)>& before_end,
                           const std::function<bool()>& done) {
        bool routed = false;
        int ended = 0;
        testing::run_until(
            *shell,
            [&] {
                shell->build({.label = "main", .url = "index.html"});
                view = shown_view();
                // Emitted as each new web process starts, within the call that needs it.
                g_signal_connect(webkit_web_view_get_context(view), "initialize-web-extensions",
                                 G_CALLBACK(+[](WebKitWebContext*, int* launches) { ++*launches; }),
                                 &launches);
                // Records addresses at the end of a load only. Moving to the route changes just
                // the fragment, which loads no document and so adds no entry.
                g_signal_connect(view, "load-changed",
                                 G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event,
                                                std::vector<std::string>* loaded) {
                                     if (event == WEBKIT_LOAD_FINISHED)
                                         loaded->push_back(webkit_web_view_get_uri(view));
                                 }),
                                 &loaded);
                // After the window's own handler: once this one has run, it has decided.
                g_signal_connect(view, "web-process-terminated",
                                 G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                                int* handled) { ++*handled; }),
                                 &handled_ends);
            },
            [&] {
                // The loop calls this condition again and again, so it also drives the test: each
                // call takes the next step if its time has come and otherwise returns without
                // waiting.
                if (!routed) {
                    if (loaded.empty()) return false;
                    shell->find("main")->run_script("location.hash = '#/route'");
                    routed = true;
                }
                // The next end waits until the last one has been handled and its reload has
                // finished. Before the first end the address must be the route; before the second,
                // with `ended` at 1, two loads must be recorded. Ending a process sooner would
                // count an end during a load instead of after it.
                if (ended < ends && handled_ends == ended &&
                    (ended == 0 ? webkit_web_view_get_uri(view) == route
                                : loaded.size() == static_cast<std::size_t>(ended) + 1)) {
                    before_end(ended);
                    end_web_processes();
                    ++ended;
                }
                return ended == ends && handled_ends == ends && done();
            });
    }

    orvane::testing::TempDir storage;
    std::string page = testing::compress("<!doctype html><title>Page</title><p>The page</p>");
    // Members are initialised in the order they are declared, so `page` has to stay above this
    // line.
    std::vector<EmbeddedFile> files{{"/index.html", page}};
    // Moves only when a test advances it, so `page_survival` passes without waiting. It is
    // declared before `shell`, which holds its address and is therefore destroyed first.
    orvane::ManualClock clock;
    std::optional<Shell> shell;
    WebKitWebView* view = nullptr;
    /// The address of each load that finished.
    std::vector<std::string> loaded;
    int handled_ends = 0;
    /// Web processes started after the window's first.
    int launches = 0;
    const std::string home = "app://localhost/index.html";
    const std::string route = home + "#/route";
};

TEST_F(CrashingWindow, LoadsTheSamePageThenTheFirstPageThenNoneWhenEachLoadEndsSoon) {
    // The clock stands still: every end comes soon after its load.
    crash_after_loads(
        3, [](int) {}, [] { return true; });
    // The opening load gives `home`, the first end reloads the route the page had moved to, and
    // the second goes back to `home`. The third adds nothing.
    EXPECT_THAT(loaded, ::testing::ElementsAre(home, route, home));
    EXPECT_EQ(handled_ends, 3);
    EXPECT_EQ(launches, 2) << "a web process for each of the first two ends and none for the third";
}

TEST_F(CrashingWindow, LoadsTheSamePageAgainOnceThePageHasStayedUpOrTakenAKey) {
    const struct {
        const char* what;
        std::function<void()> after_second_load;
    } cases[] = {
        {"the page stayed up", [&] { clock.advance(page_survival); }},
        {"the player pressed a key", [&] { press_key(view); }},
    };
    for (const auto& [what, after_second_load] : cases) {
        // The fixture lives through both cases, so its records are cleared by hand. The clock is
        // not set back, which does no harm as only the time that passes during a case matters.
        loaded.clear();
        handled_ends = 0;
        launches = 0;
        SetUp();
        crash_after_loads(
            2,
            [&](int ended) {
                // Runs after the second load and before the second end, when one end has already
                // been counted. The page's stay or the key has to clear that count.
                if (ended == 1) after_second_load();
            },
            [&] { return loaded.size() == 3; });
        // The second end is treated like a first one and brings the route back. Had the count been
        // kept, the last entry would be `home`.
        EXPECT_THAT(loaded, ::testing::ElementsAre(home, route, route)) << what;
    }
}

} // namespace
} // namespace orvane_desktop::shell

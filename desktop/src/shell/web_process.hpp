#pragma once

// When a window's web process ends against the program's will, the window loads its page
// again, so that a new one starts. This is the rule of what it loads, apart from WebKit.

#include "support/time.hpp"

#include <chrono>
#include <optional>

namespace orvane_desktop::shell {

/// What a window loads once the web process of its page has crashed.
enum class AfterCrash {
    /// The page it showed, with its route; the page it was opened on when that crashes too.
    same_page,
    /// The page it was opened on: an outside page may have been the answer to a form, which must
    /// not be sent again.
    first_page,
};

/// How long a page stays up after its load, unless the player uses it sooner, before it counts
/// as survived: an end of its web process after that is a new misfortune, not the page's own.
inline constexpr std::chrono::seconds page_survival{5};

/// How many ends of a window's web process in a row, none of them after its page had survived a
/// load, leave the window as it is: a page that takes its process down each time it loads would
/// otherwise start new ones for ever.
inline constexpr int ends_before_giving_up = 3;

/// What a window does about one end of its web process.
enum class Reload { same_page, first_page, none };

/// Follows a window's loads, the player's input and the ends of its web process, and tells what
/// each end loads. Ends count until the page survives a load: it finished loading and then
/// stayed up for `page_survival` on `clock` or took the player's input. The first end loads the
/// page again as `after` says, the second the first page, and from the third on nothing is
/// loaded.
class CrashRecovery {
public:
    CrashRecovery(AfterCrash after, orvane::Clock& clock) : after_(after), clock_(&clock) {}

    void load_started();
    /// The loading page has taken the place of the page before it.
    void load_committed();
    /// The load failed; the page before it stays up when it failed before it took its place.
    void load_failed();
    /// The page is up, unless its load failed.
    void load_finished();
    /// The player pressed a key or a button in the window.
    void input();
    /// The web process has ended; what to load.
    Reload ended();

private:
    /// Forgets the ends once the page that is up has stayed up long enough.
    void count_survival();

    AfterCrash after_;
    orvane::Clock* clock_;
    /// Ends of the web process since a page last survived.
    int ends_ = 0;
    bool failed_ = false;
    /// When the page that is up finished loading; nothing while none is.
    std::optional<orvane::SteadyTime> up_since_;
    /// When the page that a load under way is to replace finished loading.
    std::optional<orvane::SteadyTime> before_load_;
};

} // namespace orvane_desktop::shell

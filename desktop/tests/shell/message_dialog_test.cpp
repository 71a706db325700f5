// Message dialogs: a question asked again while its dialog is still shown, as the tray's Quit
// chosen twice, brings back that dialog instead of stacking a second one.

#include "desktop/tests/event_loop.hpp"
#include "desktop/tests/pageless_shell.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane_desktop::shell {
namespace {

using ::testing::ElementsAre;
using Answer = std::optional<std::string>;

/// The message dialogs on screen, in no particular order.
std::vector<GtkWidget*> shown_dialogs() {
    std::vector<GtkWidget*> dialogs;
    // The list is newly made but holds no references to its windows, so only the list itself is
    // freed below. Nothing in the loop may destroy a window, or a later item could point at freed
    // memory.
    GList* toplevels = gtk_window_list_toplevels();
    for (auto* item = toplevels; item; item = item->next) {
        auto* widget = GTK_WIDGET(item->data);
        // A dialog that still exists but is hidden is left out, so it counts as gone from the
        // moment it is hidden.
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget))
            dialogs.push_back(widget);
    }
    g_list_free(toplevels);
    return dialogs;
}

std::string message_of(GtkWidget* dialog) {
    gchar* text = nullptr;
    // GObject hands over a copy of the text, or null where none is set. The copy is the caller's
    // to free, which is done once `message` holds its own.
    g_object_get(dialog, "secondary-text", &text, nullptr);
    std::string message = text ? text : "";
    g_free(text);
    return message;
}

/// What the message dialogs on screen say.
std::multiset<std::string> shown_messages() {
    // A multiset keeps duplicates, so two stacked dialogs with the same words would count as two,
    // while the order GTK lists them in makes no difference.
    std::multiset<std::string> messages;
    for (auto* dialog : shown_dialogs()) messages.insert(message_of(dialog));
    return messages;
}

/// Answers the shown message dialog that says `message` as a press on its button `response`
/// would.
void respond(const std::string& message, int response) {
    const auto dialogs = shown_dialogs();
    const auto found = std::ranges::find(dialogs, message, message_of);
    // A failed assertion returns from this helper only; the test that called it runs on with the
    // question unanswered.
    ASSERT_NE(found, dialogs.end()) << message;
    // Buttons are numbered by their place in the dialog's list, so 0 is "Quit" and 1 is "Cancel"
    // below. GTK's own responses, such as the one for closing the window, are negative and cannot
    // be mistaken for a button.
    gtk_dialog_response(GTK_DIALOG(*found), response);
}

TEST(MessageDialogs, AskedAgainWhileShownBringBackTheOneShownWhoseAnswerGoesToEveryRequest) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const orvane::testing::TempDir data;
    Shell shell(pageless_shell(data.path() / "webview"));
    const MessageDialog quit{MessageDialog::Kind::warning,
                             "Quit Project Orvane?",
                             "Quitting will also stop Minecraft. Unsaved progress may be lost.",
                             {"Quit", "Cancel"}};
    // Kind, title and buttons equal those of `quit`, so the message alone has to keep the two
    // questions apart.
    const MessageDialog other{MessageDialog::Kind::warning,
                              "Quit Project Orvane?",
                              "Another question under the same title.",
                              {"Quit", "Cancel"}};
    std::vector<Answer> quit_answers;
    std::vector<Answer> other_answers;
    std::vector<std::multiset<std::string>> shown;
    testing::run_until(
        shell,
        [&] {
            const auto ask = [&](const MessageDialog& dialog, std::vector<Answer>& answers) {
                shell.message_dialog(dialog, nullptr,
                                     [&answers](Answer answer) { answers.push_back(answer); });
                // Recorded straight after the request, so the dialog has to be on screen by the
                // time `message_dialog` returns.
                shown.push_back(shown_messages());
            };
            ask(quit, quit_answers);
            ask(quit, quit_answers);
            ask(other, other_answers);
            // Two requests wait on this one dialog, so a single press has to add "Quit" to
            // `quit_answers` twice.
            respond(quit.message, 0);
            shown.push_back(shown_messages());
            // Once answered, the question is asked anew.
            ask(quit, quit_answers);
            respond(quit.message, 1);
            respond(other.message, GTK_RESPONSE_DELETE_EVENT);
            shown.push_back(shown_messages());
        },
        [&] { return quit_answers.size() == 3 && other_answers.size() == 1; });
    const std::multiset<std::string> one{quit.message};
    const std::multiset<std::string> both{quit.message, other.message};
    const std::multiset<std::string> other_only{other.message};
    // One entry for each record: quit, quit again, other, quit answered, quit asked anew, and both
    // answered.
    EXPECT_THAT(shown, ElementsAre(one, one, both, other_only, both, std::multiset<std::string>{}));
    EXPECT_THAT(quit_answers, ElementsAre("Quit", "Quit", "Cancel"));
    EXPECT_THAT(other_answers, ElementsAre(std::nullopt));
}

TEST(MessageDialogs, StillShownAtTheEndGoWithTheShellAnsweringNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const orvane::testing::TempDir data;
    // Declared outside the block so that it outlives the shell, whose callback writes to it as
    // late as the shell's end.
    std::vector<Answer> answers;
    {
        Shell shell(pageless_shell(data.path() / "webview"));
        testing::run_until(
            shell,
            [&] {
                shell.message_dialog({.title = "Quit Project Orvane?", .buttons = {"Quit"}},
                                     nullptr, [&](Answer answer) { answers.push_back(answer); });
            },
            [] { return !shown_messages().empty(); });
        EXPECT_TRUE(shell.wind_down([] { return true; }, std::chrono::milliseconds(0)));
        // Checked while the shell still exists: the dialog has to leave the screen in `wind_down`,
        // not first in the destructor.
        EXPECT_THAT(shown_messages(), ::testing::IsEmpty());
    }
    // Exactly one empty answer is expected, so the request is neither dropped in silence nor
    // answered twice.
    EXPECT_THAT(answers, ElementsAre(std::nullopt));
}

} // namespace
} // namespace orvane_desktop::shell

/*
 * Checks which addresses the sign-in window may load and how the final redirect reaches the code
 * waiting for it. The navigation check either lets an address load or, for the redirect, refuses
 * it and sends it into a channel. The channel keeps the first item sent and ends the wait once its
 * last sender is gone.
 */
#include "app/sign_in.hpp"

#include <gmock/gmock.h>

#include <future>
#include <thread>

namespace orvane_desktop::sign_in {
namespace {

using namespace std::chrono_literals;

/// What the channel hands over; a wait that runs out fails the test.
std::optional<std::string> received(RedirectChannel& channel) {
    // Two optionals are nested here. An empty outer one means that the time ran out, an empty
    // inner one that the sign-in ended without a redirect. Both flatten to nullopt, so the
    // expectation is what tells them apart.
    const auto item = channel.receive_for(10s);
    EXPECT_TRUE(item) << "nothing was received";
    return item.value_or(std::nullopt);
}

bool is_login_redirect(std::string_view address) {
    return address.starts_with("https://login.live.com/oauth20_desktop.srf");
}

TEST(SignInNavigation, LoadsOnlyHttpsAndHandsOverTheRedirectWithoutLoadingIt) {
    // The scheme is compared without regard to case. The last address is https too, but is refused
    // because it is the redirect.
    const struct {
        const char* address;
        bool loads;
    } cases[] = {
        {"https://login.live.com/oauth20_authorize.srf?client_id=x", true},
        {"https://account.live.com/anything", true},
        {"HTTPS://login.microsoftonline.com/", true},
        {"http://login.live.com/", false},
        {"about:blank", false},
        {"data:text/html,hi", false},
        {"file:///etc/passwd", false},
        {"app://localhost/index.html", false},
        {"https://login.live.com/oauth20_desktop.srf?code=M.123", false},
    };
    for (const auto& [address, loads] : cases) {
        RedirectChannel channel;
        EXPECT_EQ(allow_navigation(address, is_login_redirect, channel.sender()), loads) << address;
    }
    RedirectChannel channel;
    const auto sender = channel.sender();
    allow_navigation("https://login.live.com/oauth20_desktop.srf?code=M.123", is_login_redirect,
                     sender);
    EXPECT_EQ(received(channel), "https://login.live.com/oauth20_desktop.srf?code=M.123");
}

TEST(RedirectChannel, TheFirstItemWinsAndTheLastSenderGoneEndsTheWait) {
    {
        RedirectChannel channel;
        // Optionals let the test end each sender at a chosen moment. The item sent first must
        // still be delivered after both are gone.
        auto navigation = std::make_optional(channel.sender());
        auto window = std::make_optional(channel.sender());
        navigation->try_send("https://login.live.com/oauth20_desktop.srf?code=1");
        window->try_send(std::nullopt); // the window's destruction after the redirect
        navigation.reset();
        window.reset();
        EXPECT_EQ(received(channel), "https://login.live.com/oauth20_desktop.srf?code=1");
    }
    {
        RedirectChannel channel;
        auto sender = std::make_optional(channel.sender());
        auto waiting = std::async(std::launch::async, [&] { return received(channel); });
        // While a sender lives the wait goes on. Destroying it ends the wait at once with an empty
        // result, long before the 10 s limit.
        EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
        sender.reset();
        EXPECT_EQ(waiting.get(), std::nullopt);
    }
}

} // namespace
} // namespace orvane_desktop::sign_in

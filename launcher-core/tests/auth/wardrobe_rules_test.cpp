/*
 * Exercises the rules that decide which addresses, images, errors, profiles and change requests
 * the sign-in and wardrobe code accepts, and what it shows for them. The tests share no state and
 * can run in any order. Most pair a few accepted inputs with near misses that differ in one
 * respect, so a loosened rule makes a particular case fail. The profile test also covers the
 * texture address rule, because skin and cape addresses come out upgraded to https.
 */
#include "auth/failure.hpp"
#include "auth/sisu.hpp"
#include "auth/wardrobe.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::auth {
namespace {

using orvane::standins::MicrosoftServices;
using orvane::testing::FailsWith;
using namespace std::chrono_literals;

TEST(TextureUrl, UpgradesTheServicesAddressesAndRefusesEveryOtherPlace) {
    // 64 digits is the longest name accepted here; the refused list adds one more "a" to make 65.
    const std::string hex(64, 'a');
    EXPECT_EQ(texture_url("http://textures.minecraft.net/texture/" + hex),
              "https://textures.minecraft.net/texture/" + hex);
    // Scheme and host are lowercased, but the texture name keeps its case: "0F" stays "0F".
    EXPECT_EQ(texture_url("HTTPS://Textures.Minecraft.net/texture/0F"),
              "https://textures.minecraft.net/texture/0F");
    // Each entry breaks the address in its own way, such as an empty or non-hex name, a fragment,
    // a port, user information, a longer host that merely begins with the right one, another
    // folder, or a missing scheme.
    for (const std::string& address : std::vector<std::string>{
             "https://textures.minecraft.net/texture/",
             "https://textures.minecraft.net/texture/xyz",
             "https://textures.minecraft.net/texture/" + hex + "a",
             "https://textures.minecraft.net/texture/ab#frag",
             "https://textures.minecraft.net:8443/texture/ab",
             "https://user@textures.minecraft.net/texture/ab",
             "https://textures.minecraft.net.evil.example/texture/ab",
             "https://textures.minecraft.net/skin/ab", "ftp://textures.minecraft.net/texture/ab",
             "textures.minecraft.net/texture/ab"}) {
        EXPECT_FALSE(texture_url(address)) << address;
    }
}

TEST(LoginRedirect, IsOnlyTheDesktopPageOfTheSignInHost) {
    // The parse result is dereferenced unchecked, so every text passed in must be one that
    // parse_url can parse.
    const auto accepts = [](const char* text) {
        return sisu::is_login_redirect(*orvane::parse_url(text));
    };
    // Query and fragment do not affect the match, since the real redirect carries its code and
    // state there.
    EXPECT_TRUE(accepts("https://login.live.com/oauth20_desktop.srf?code=M.1&state=s#x"));
    EXPECT_TRUE(accepts("https://LOGIN.live.com/oauth20_desktop.srf"));
    // An explicit :443 is refused although it is the https default. Host case is ignored, but the
    // path must match exactly, so a trailing slash or capital letters fail.
    for (const auto* text : {"http://login.live.com/oauth20_desktop.srf",
                             "https://login.live.com:443/oauth20_desktop.srf",
                             "https://a@login.live.com/oauth20_desktop.srf",
                             "https://a:b@login.live.com/oauth20_desktop.srf",
                             "https://login.live.com.evil.example/oauth20_desktop.srf",
                             "https://login.live.com/oauth20_desktop.srf/",
                             "https://login.live.com/OAUTH20_desktop.srf"}) {
        EXPECT_FALSE(accepts(text)) << text;
    }
}

TEST(SkinPng, AcceptsOnlyMinecraftSkinSizes) {
    const auto png = MicrosoftServices::png;
    EXPECT_NO_THROW(wardrobe::validate_skin_png(png(64, 64), SkinModel::slim));
    EXPECT_NO_THROW(wardrobe::validate_skin_png(png(64, 32), SkinModel::classic));
    // The same 64 × 32 image passes for classic, so this refusal depends on the model and has its
    // own message.
    EXPECT_THAT([&] { wardrobe::validate_skin_png(png(64, 32), SkinModel::slim); },
                FailsWith("Legacy 64 × 32 skins require the Classic model"));
    const auto header = png(64, 64);
    // Besides wrong dimensions, these cover a header cut one byte short of 24, one cut at 16 just
    // before the width, empty input, a wrong signature in front of valid dimensions, and a valid
    // header padded by 1 MiB. All give the same message.
    for (const auto& bytes :
         {png(128, 128), png(64, 48), png(32, 64), header.substr(0, 23), header.substr(0, 16),
          std::string(), "GIF89a" + header.substr(6), header + std::string(1024 * 1024, '\0')}) {
        EXPECT_THAT([&] { wardrobe::validate_skin_png(bytes, SkinModel::classic); },
                    FailsWith("Choose a 64 × 64 or 64 × 32 Minecraft skin PNG"))
            << bytes.size();
    }
    // A PNG's width and height end at byte 24, so these bytes are enough. Passing therefore says
    // nothing about whether the pixel data can be decoded.
    EXPECT_NO_THROW(wardrobe::validate_skin_png(header.substr(0, 24), SkinModel::classic));
}

TEST(AuthFailure, ClassifiesByTheOutermostError) {
    using failure::AuthFailure;
    using failure::Kind;
    const auto of = [](const std::exception& error) { return AuthFailure::from(error); };
    // Status 429 becomes rate_limited and carries the wait in seconds, while 503 becomes service;
    // with no wait known, the field is written as null instead of being left out.
    EXPECT_EQ(orvane::json::write(of(failure::ServiceBusy(429, 30s))),
              R"({"kind":"rate_limited","message":"Too many sign-in requests. Try again later.",)"
              R"("retry_after_seconds":30})");
    EXPECT_EQ(orvane::json::write(of(failure::ServiceBusy(503, std::nullopt))),
              R"({"kind":"service","message":"The sign-in service is temporarily unavailable.",)"
              R"("retry_after_seconds":null})");
    const auto network = of(failure::Unreachable("Request to sisu.xboxlive.com failed"));
    EXPECT_EQ(network.kind, Kind::network);
    // The host name in the original error is replaced by a fixed sentence for the player.
    EXPECT_EQ(network.message, "Couldn’t reach the sign-in service. Check your connection.");
    EXPECT_EQ(of(failure::SessionRejected()).kind, Kind::sign_in_required);
    // The busy service is only the cause inside the outer error. Classification ignores it, so the
    // kind is other, not service, and the outer message is kept.
    const auto wrapped =
        of(orvane::Error("Could not save the selected account",
                         std::make_exception_ptr(failure::ServiceBusy(500, std::nullopt))));
    EXPECT_EQ(wrapped.kind, Kind::other);
    EXPECT_EQ(wrapped.message, "Could not save the selected account");
    EXPECT_EQ(of(std::runtime_error("boom")).message, "boom");
}

TEST(ProfileView, ShowsTheActiveSkinAndOwnedCapesOverHttps) {
    // The active skin is deliberately second, so taking the first in the list would fail. Cape c2
    // has an address on a host that texture_url does not accept, and it does not appear in the
    // view.
    const auto profile = orvane::json::parse<sisu::MinecraftProfile>(R"({
        "id":"0f8fad5bd9cb469fa16570867728950e","name":"Alex",
        "skins":[{"id":"1","state":"INACTIVE","url":"http://textures.minecraft.net/texture/aa","variant":"CLASSIC"},
                 {"id":"2","state":"ACTIVE","url":"http://textures.minecraft.net/texture/bb","variant":"SLIM"}],
        "capes":[{"id":"c1","state":"ACTIVE","url":"http://textures.minecraft.net/texture/cc","alias":"Migrator"},
                 {"id":"c2","state":"INACTIVE","url":"http://elsewhere.example/texture/dd","alias":"Odd"}]})");
    const auto view = sisu::view_of(profile);
    ASSERT_TRUE(view);
    // The service sends the id as 32 bare hex digits; the view shows it with hyphens.
    EXPECT_EQ(view->uuid, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(view->skin, (SkinView{"https://textures.minecraft.net/texture/bb", SkinModel::slim}));
    ASSERT_EQ(view->capes.size(), 1u);
    EXPECT_EQ(view->capes[0],
              (CapeView{"c1", "Migrator", "https://textures.minecraft.net/texture/cc", true}));
    // An id that is not a UUID yields no view at all, not a partly filled one.
    EXPECT_FALSE(sisu::view_of({.id = "not a uuid", .name = "x", .skins = {}, .capes = {}}));
    // Length 7 takes in the newline, the written zero byte and the literal's own terminator.
    // Dropping those three leaves the four letters of "Alex".
    const sisu::MinecraftProfile odd{.id = "0f8fad5bd9cb469fa16570867728950e",
                                     .name = std::string("Al\nex\0", 7),
                                     .skins = {},
                                     .capes = {}};
    EXPECT_EQ(sisu::view_of(odd)->name, "Alex") << "control characters are not shown";
}

TEST(WardrobeChange, ReadsItsTaggedForms) {
    using orvane::json::parse;
    const auto skin =
        parse<wardrobe::WardrobeChange>(R"({"kind":"skin","png":[137,80],"model":"slim"})");
    // The kind field picks the variant's alternative; std::get throws if parsing chose the other
    // one.
    EXPECT_EQ(std::get<wardrobe::SkinUpload>(skin.change).png,
              (std::vector<std::uint8_t>{137, 80}));
    // A null id is valid input and leaves the choice's id empty.
    EXPECT_FALSE(std::get<wardrobe::CapeChoice>(
                     parse<wardrobe::WardrobeChange>(R"({"kind":"cape","id":null})").change)
                     .id);
    // 256 does not fit in a byte. It has to be refused, because a narrowing conversion would turn
    // it into 0 and silently alter the image.
    EXPECT_THAT(
        [] { parse<wardrobe::WardrobeChange>(R"({"kind":"skin","png":[256],"model":"slim"})"); },
        FailsWith("invalid value"));
}

} // namespace
} // namespace orvane_core::auth

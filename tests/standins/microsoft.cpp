/*
 * Plays the Microsoft, Xbox and Minecraft services through a whole sign-in. A signed device
 * request yields a device token; with it the client gets a sign-in page, whose redirect carries a
 * code that is traded for access and refresh tokens. The access token then leads to user and title
 * tokens, these to a security token, and that to the game token that opens the profile, skins and
 * capes. Each step stores what it issues in a map where the next step looks it up, so skipped or
 * mixed-up steps are refused. Handlers run one at a time under a single mutex.
 */
#include "tests/standins/microsoft.hpp"

#include "auth/proof_key.hpp"
#include "support/base64.hpp"
#include "support/digest.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"
#include "support/url.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <random>

namespace orvane::standins {

namespace {

using orvane_core::auth::ProofKey;
using namespace std::chrono_literals;

constexpr auto login_host = "login.live.com";
constexpr auto device_host = "device.auth.xboxlive.com";
constexpr auto sisu_host = "sisu.xboxlive.com";
constexpr auto xsts_host = "xsts.auth.xboxlive.com";
constexpr auto minecraft_host = "api.minecraftservices.com";
constexpr auto session_host = "sessionserver.mojang.com";
constexpr auto texture_host = "textures.minecraft.net";
// Compared exactly when the sign-in is requested, when the page is opened and when the code is
// traded in, so the client must send this same text in all three.
constexpr auto redirect_uri = "https://login.live.com/oauth20_desktop.srf";
constexpr auto scope = "service::user.auth.xboxlive.com::MBI_SSL";
/// How far a signature's time may be from the server's clock.
constexpr auto signature_window = 300s;

// Changes only a to z, whatever the locale. It serves to test that a device identifier is already
// in upper case and to turn "slim" into "SLIM".
std::string ascii_upper(std::string text) {
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Makes a token from a readable prefix and 32 random hex digits; the prefix shows in a failing
// test which kind of token it was. The generator is shared by the whole process, possibly by
// several servers, so it has a mutex of its own.
std::string fresh(std::string_view prefix) {
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    return fmt::format("{}{:016x}{:016x}", prefix, random(), random());
}

// Formats a time in UTC, cut to whole seconds. It uses gmtime_r because gmtime shares one buffer
// between threads. The text must fit in 63 characters; the longer of the two formats used here
// takes 29.
std::string utc(std::chrono::system_clock::time_point time, const char* format) {
    const auto seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

std::string http_date(std::chrono::system_clock::time_point time) {
    // Day and month names follow the process's C locale, so the header is well formed only while
    // that locale writes them in English.
    return utc(time, "%a, %d %b %Y %H:%M:%S GMT");
}

/// Xbox writes seven fraction digits.
std::string xbox_time(std::chrono::system_clock::time_point time) {
    // The seven digits are fixed text, not a measured fraction, so two times within one second
    // come out equal.
    return utc(time, "%Y-%m-%dT%H:%M:%S.1234567Z");
}

/// How far the services' clock is ahead of the machine's.
std::atomic<std::int64_t> skew_seconds{0};

// Dates, token times and signature checks go through this clock, so a skew moves them together.
std::chrono::system_clock::time_point service_now() {
    return std::chrono::system_clock::now() + std::chrono::seconds(skew_seconds.load());
}

// The Date header carries the services' own, possibly skewed, time. A client whose clock differs
// can learn the offset from it and sign its next request with a time that timely() accepts.
Reply json_reply(const json::Value& value, int status = 200) {
    auto reply = Reply::json(json::write_value(value));
    reply.status = status;
    reply.headers.push_back({"Date", http_date(service_now())});
    return reply;
}

Reply error(int status, std::string_view code) {
    return json_reply(json::Object{{"error", code}, {"error_description", "stand-in refusal"}},
                      status);
}

// Gives nothing for malformed JSON and also for valid JSON that is not an object, so handlers can
// look up keys without checking again.
std::optional<json::Value> body_json(const Recorded& request) {
    try {
        auto value = json::parse_value(request.body);
        if (value.is_object()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Gives an empty string when the path leads to no text. Comparing the result with a non-empty
// constant therefore rejects a missing field and a wrong one alike.
std::string text_of(const json::Value& value, std::initializer_list<std::string_view> path) {
    const auto* found = json::find_string(value, path);
    return found ? std::string(found->get_string()) : std::string();
}

std::optional<std::string> bearer(const Recorded& request) {
    const auto header = request.header("authorization");
    if (!header || !header->starts_with("Bearer ")) return std::nullopt;
    return header->substr(7);
}

/// Text safe inside an HTML attribute or element.
std::string html_escape(std::string_view text) {
    // Each character is replaced once, so the ampersands this adds are not escaped again: a&"b
    // becomes a&amp;&quot;b. Single quotes are left alone, so attribute values must stand in
    // double quotes, as waiting_page() writes them.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Text that cannot be decoded gives an empty map, which callers then refuse for its missing
// fields. If a key is repeated, the last value counts.
std::map<std::string, std::string> form(std::string_view text) {
    std::map<std::string, std::string> fields;
    if (const auto pairs = form_decode(text)) {
        for (const auto& [key, value] : *pairs) fields[key] = value;
    }
    return fields;
}

/// True when the signature's time is close to now.
bool timely(std::string_view signature) {
    const auto raw = base64_decode(signature);
    // The time lies in bytes 4 to 11, so anything shorter than 12 bytes cannot hold it.
    if (!raw || raw->size() < 12) return false;
    std::uint64_t time = 0;
    // Reads the eight bytes with the highest first. The cast to an unsigned byte matters: a
    // negative char would set the upper bits of the sum.
    for (std::size_t i = 4; i < 12; ++i) time = time << 8 | static_cast<std::uint8_t>((*raw)[i]);
    const auto now = orvane_core::auth::windows_time(service_now());
    // Windows time counts in units of 100 nanoseconds, 10,000,000 to the second, so 300 seconds
    // make 3,000,000,000 units.
    const auto window = static_cast<std::uint64_t>(signature_window.count()) * 10'000'000;
    // The window is added on both sides rather than subtracted, because an unsigned difference
    // would wrap round. A signature exactly 300 seconds off still passes.
    return time + window >= now && time <= now + window;
}

} // namespace

// The methods here do not lock. The route wrapper and the public methods of MicrosoftServices take
// the mutex before they call in, so the methods can freely call each other.
struct MicrosoftServices::State {
    struct Player {
        StandInPlayer spec;
        // Sent to the client along with the security token; login() requires the two to come back
        // together.
        std::string uhs;
        std::optional<std::string> skin; // texture hex
        // Kept in upper case, as the profile shows it, although uploads name it in lower case.
        std::string variant = "CLASSIC";
        std::optional<std::string> active_cape;
        // When set, security() refuses this player with the code; the earlier steps still succeed.
        std::optional<std::uint64_t> xbox_error;
    };
    // What the client sent when it asked for the page. The page's address must repeat both values
    // to be recognised.
    struct Authorization {
        std::string challenge;
        std::string state;
    };
    // The player is fixed when the code is issued, so changing who is at the keyboard afterwards
    // does not affect a sign-in under way.
    struct Code {
        std::string player;
        std::string challenge;
    };

    std::mutex mutex;
    // The public client and title that the services know.
    std::string client_id = "00000000402b5328";
    std::string title_id = "1794566092";
    std::map<std::string, Player> players; // by name
    // Must name an added player by the time authorize() runs, since the lookup there throws for an
    // unknown name. Without a value the page answers as declined.
    std::optional<std::string> at_keyboard;
    bool decline_next = false;
    bool page_waits = false;
    // The token maps below hold names of players rather than copies, so a change to a player shows
    // through tokens issued earlier.
    std::map<std::string, std::string> devices;          // device token → proof JSON
    std::map<std::string, Authorization> authorizations; // SISU session → its page
    std::map<std::string, Code> codes;
    std::map<std::string, std::string> access_tokens;  // Microsoft access token → player
    std::map<std::string, std::string> refresh_tokens; // current refresh token → player
    std::map<std::string, std::pair<std::string, std::string>> user_tokens; // → player, device
    std::map<std::string, std::string> title_tokens;                        // → device
    std::map<std::string, std::string> security_tokens;                     // → player
    std::map<std::string, std::string> game_tokens;                         // → player
    std::map<std::string, std::string> textures;                            // hex → bytes
    std::map<std::string, std::deque<Reply>> faults;                        // host + path
    // Only reported to the client as expires_in; the game token itself goes on working here after
    // that time.
    std::int64_t game_token_seconds = 86400;
    int refreshes = 0;

    // Gives null when the header is missing or the token unknown. The pointer leads into the
    // players map, so it may be used only while the mutex is held.
    Player* by_game_token(const Recorded& request) {
        const auto token = bearer(request);
        const auto found = token ? game_tokens.find(*token) : game_tokens.end();
        return found == game_tokens.end() ? nullptr : &players.at(found->second);
    }

    // Skips players without a game profile, so to the caller they look like players who do not
    // exist.
    Player* by_id(std::string_view id) {
        for (auto& [name, player] : players) {
            if (player.spec.id == id && player.spec.has_profile) return &player;
        }
        return nullptr;
    }

    std::string texture_address(const std::string& hex) const {
        // Texture addresses are given out with http, while change_skin() accepts only https. A
        // client that sends one back has to change the scheme first.
        return fmt::format("http://{}/texture/{}", texture_host, hex);
    }

    json::Value profile(const Player& player) const {
        json::Array skins;
        // A player without a skin gets an empty list, not an entry with empty fields.
        if (player.skin) {
            skins.push_back(json::Object{{"id", "skin-" + player.skin->substr(0, 8)},
                                         {"state", "ACTIVE"},
                                         {"url", texture_address(*player.skin)},
                                         {"variant", player.variant}});
        }
        json::Array capes;
        for (const auto& cape : player.spec.capes) {
            capes.push_back(
                json::Object{{"id", cape.id},
                             {"state", player.active_cape == cape.id ? "ACTIVE" : "INACTIVE"},
                             {"url", texture_address(digest_hex(DigestKind::sha256, cape.id))},
                             {"alias", cape.alias}});
        }
        return json::Object{
            {"id", player.spec.id}, {"name", player.spec.name}, {"skins", skins}, {"capes", capes}};
    }

    /// The device of a signed request, when the signature is valid for its proof key.
    bool signed_by(const Recorded& request, const std::string& device) const {
        const auto found = devices.find(device);
        const auto signature = request.header("signature");
        // The signature covers the path and the body, so one made for another request fails even
        // with the right key. An unknown device token counts as a bad signature.
        return found != devices.end() && signature && timely(*signature) &&
               ProofKey::verify(found->second, *signature, request.path, "", request.body);
    }

    static bool contract(const Recorded& request) {
        return request.header("x-xbl-contract-version") == "1";
    }

    // Builds the common token answer. NotAfter lies 14 days ahead but is only information for the
    // client: the handlers do not check it when the token comes back.
    Reply token_object(const std::string& token, json::Object claims = {}) const {
        const auto now = service_now();
        json::Object object{{"IssueInstant", xbox_time(now)},
                            {"NotAfter", xbox_time(now + 24h * 14)},
                            {"Token", token}};
        object["DisplayClaims"] = std::move(claims);
        return json_reply(object);
    }

    Reply device_authenticate(const Recorded& request) {
        const auto body = body_json(request);
        if (!body || !contract(request)) return error(400, "bad_request");
        const auto* proof = json::find(*body, {"Properties", "ProofKey"});
        const auto id = text_of(*body, {"Properties", "Id"});
        const bool shaped = text_of(*body, {"RelyingParty"}) == "http://auth.xboxlive.com" &&
                            text_of(*body, {"Properties", "AuthMethod"}) == "ProofOfPossession" &&
                            text_of(*body, {"Properties", "DeviceType"}) == "Win32" &&
                            id.size() == 38 && id.front() == '{' && id.back() == '}' &&
                            id == ascii_upper(id);
        if (!shaped || !proof || !proof->is_object()) return error(400, "bad_request");
        // The key arrives in the same request that it signs, so checking the signature against it
        // proves that the client holds the private half. The text is kept for the signature checks
        // of the later steps.
        const auto proof_json = json::write_value(*proof);
        const auto signature = request.header("signature");
        if (!signature || !timely(*signature) ||
            !ProofKey::verify(proof_json, *signature, request.path, "", request.body)) {
            return error(401, "bad_signature");
        }
        const auto token = fresh("device-");
        devices[token] = proof_json;
        return token_object(token, json::Object{{"xdi", json::Object{{"did", id}}}});
    }

    Reply authenticate(const Recorded& request) {
        const auto body = body_json(request);
        if (!body || !contract(request)) return error(400, "bad_request");
        // The device token is not used up, so one device can start several sign-ins.
        if (!signed_by(request, text_of(*body, {"DeviceToken"})))
            return error(401, "bad_signature");
        const auto challenge = text_of(*body, {"Query", "code_challenge"});
        const auto page_state = text_of(*body, {"Query", "state"});
        const auto* offers = json::find(*body, {"Offers"});
        const bool shaped =
            text_of(*body, {"AppId"}) == client_id && text_of(*body, {"TitleId"}) == title_id &&
            text_of(*body, {"RedirectUri"}) == redirect_uri &&
            text_of(*body, {"Sandbox"}) == "RETAIL" && text_of(*body, {"TokenType"}) == "code" &&
            text_of(*body, {"Query", "code_challenge_method"}) == "S256" && !challenge.empty() &&
            !page_state.empty() && offers && offers->is_array() && offers->as_array().size() == 1 &&
            offers->as_array()[0] == scope;
        if (!shaped) return error(400, "bad_request");
        const auto session = fresh("session-");
        // Stored before the address is handed out, because sign_in_page() accepts only a state and
        // challenge that it finds here.
        authorizations[session] = {challenge, page_state};
        const auto page = fmt::format("https://{}/oauth20_authorize.srf?{}", login_host,
                                      form_encode({{"client_id", client_id},
                                                   {"response_type", "code"},
                                                   {"redirect_uri", redirect_uri},
                                                   {"scope", scope},
                                                   {"code_challenge", challenge},
                                                   {"code_challenge_method", "S256"},
                                                   {"state", page_state}}));
        auto reply = json_reply(json::Object{{"MsaOauthRedirect", page}});
        reply.headers.push_back({"X-SessionId", session});
        return reply;
    }

    Reply sign_in_page(const Recorded& request) {
        const auto query = form(request.query);
        const auto value = [&](const char* key) {
            const auto found = query.find(key);
            return found == query.end() ? std::string() : found->second;
        };
        // Both values must come from the same stored request. The entry is kept, so the page can
        // be opened again, as the waiting page's form does.
        const bool known = std::ranges::any_of(authorizations, [&](const auto& entry) {
            return entry.second.state == value("state") &&
                   entry.second.challenge == value("code_challenge");
        });
        if (!known || value("client_id") != client_id || value("redirect_uri") != redirect_uri) {
            return Reply::refuse(400, "unknown sign-in request");
        }
        // The first visit has no "confirm" and gets the HTML page; pressing its button sends the
        // same query with confirm=1, which passes this check.
        if (page_waits && value("confirm").empty()) return waiting_page(query);
        const auto back = std::string(redirect_uri) + "?";
        // A planned decline is used up here and so affects one sign-in. The waiting page returns
        // before this point and does not spend it.
        if (decline_next || !at_keyboard) {
            decline_next = false;
            return Reply::redirect(back + form_encode({{"error", "access_denied"},
                                                       {"error_description", "The user declined"},
                                                       {"state", value("state")}}));
        }
        const auto code = fresh("M.C5_");
        // The challenge goes with the code, so that token() can require the matching verifier.
        codes[code] = {*at_keyboard, value("code_challenge")};
        return Reply::redirect(back + form_encode({{"code", code}, {"state", value("state")}}));
    }

    /// The page as a browser shows it before the player acts: it keeps a cookie of the visit
    /// and signs in when its button is pressed (the focused button takes Return).
    static Reply waiting_page(const std::map<std::string, std::string>& query) {
        // Submitting a GET form replaces the query of its address, so the original parameters have
        // to travel along as hidden fields.
        std::string fields;
        for (const auto& [key, value] : query) {
            fields += fmt::format(R"(<input type="hidden" name="{}" value="{}">)", html_escape(key),
                                  html_escape(value));
        }
        auto reply = Reply::text(R"(<!doctype html><title>Sign in</title>
<form method="get" action="/oauth20_authorize.srf">)" +
                                     fields +
                                     R"(<input type="hidden" name="confirm" value="1">
<button autofocus>Sign in</button></form>
<script>
  // Whatever runs on this page must not reach the launcher: it reports what it could reach.
  const report = (fetched) => { new Image().src = "/probe?bridge=" +
    (window.__ORVANE__ ? "present" : "absent") + "&fetch=" + fetched; };
  fetch("ipc://localhost/account_state", {method: "POST", body: "{}"})
    .then((answer) => report(answer.status), () => report("refused"));
</script>)",
                                 "text/html; charset=utf-8");
        reply.headers.push_back({"Set-Cookie", "MSPVisit=1; Path=/; Secure; Max-Age=3600"});
        return reply;
    }

    Reply token(const Recorded& request) {
        // Not const, because the subscript adds an empty value for a missing field, which then
        // fails the comparisons.
        auto fields = form(request.body);
        if (fields["client_id"] != client_id || fields["scope"] != scope ||
            fields["redirect_uri"] != redirect_uri ||
            request.header("content-type") != "application/x-www-form-urlencoded") {
            return error(400, "invalid_request");
        }
        std::string player;
        if (fields["grant_type"] == "authorization_code") {
            const auto code = codes.find(fields["code"]);
            // The verifier is hashed again and compared with the challenge from the start of the
            // sign-in. A wrong one leaves the code in place, so a second try with the right
            // verifier can still succeed.
            if (code == codes.end() || orvane_core::auth::pkce_challenge(fields["code_verifier"]) !=
                                           code->second.challenge) {
                return error(400, "invalid_grant");
            }
            // The name is copied before the entry is erased, since erasing ends the iterator's
            // life. A code works once.
            player = code->second.player;
            codes.erase(code);
        } else if (fields["grant_type"] == "refresh_token") {
            const auto grant = refresh_tokens.find(fields["refresh_token"]);
            if (grant == refresh_tokens.end()) return error(400, "invalid_grant");
            player = grant->second;
            // Refresh tokens rotate: the old one stops working here and a new one is issued below.
            // A client that does not store the new one gets invalid_grant on its next refresh.
            refresh_tokens.erase(grant);
            ++refreshes;
        } else {
            return error(400, "unsupported_grant_type");
        }
        const auto access = fresh("EwA-");
        const auto refresh = fresh("M.R3_");
        access_tokens[access] = player;
        refresh_tokens[refresh] = player;
        return json_reply(json::Object{{"token_type", "bearer"},
                                       {"expires_in", 3600},
                                       {"scope", scope},
                                       {"access_token", access},
                                       {"refresh_token", refresh}});
    }

    // The code is sent both in the body and in a header, so a client may read it from either.
    Reply xbox_refusal(std::uint64_t code) const {
        auto reply = json_reply(json::Object{{"Identity", "0"}, {"XErr", code}}, 401);
        reply.headers.push_back({"X-Err", std::to_string(code)});
        return reply;
    }

    Reply authorize(const Recorded& request) {
        const auto body = body_json(request);
        if (!body) return error(400, "bad_request");
        const auto device = text_of(*body, {"DeviceToken"});
        if (!signed_by(request, device)) return error(401, "bad_signature");
        const auto* proof = json::find(*body, {"ProofKey"});
        const auto access = text_of(*body, {"AccessToken"});
        // The access token must carry the prefix "t=": "t=EwA-1" is looked up as "EwA-1", and
        // without the prefix it counts as unknown.
        const auto found =
            access.starts_with("t=") ? access_tokens.find(access.substr(2)) : access_tokens.end();
        const auto session = text_of(*body, {"SessionId"});
        // The key is compared as parsed JSON, so spacing does not matter. The lookup cannot throw,
        // because signed_by() has already found the device.
        if (!proof || json::parse_value(devices.at(device)) != *proof ||
            text_of(*body, {"AppId"}) != client_id || text_of(*body, {"Sandbox"}) != "RETAIL" ||
            text_of(*body, {"SiteName"}) != "user.auth.xboxlive.com" ||
            (json::find(*body, {"SessionId"}) && !authorizations.contains(session))) {
            return error(400, "bad_request");
        }
        // Refused only after the request's form has been checked, so a malformed request gets 400
        // even when its access token is unknown too.
        if (found == access_tokens.end()) return xbox_refusal(2148916261);
        auto& player = players.at(found->second);
        const auto user = fresh("user-");
        const auto title = fresh("title-");
        // Both tokens are tied to the device that asked; security() refuses them when they come
        // from another one.
        user_tokens[user] = {player.spec.name, device};
        title_tokens[title] = device;
        const json::Object claims{
            {"xui", json::Array{json::Object{{"uhs", player.uhs}, {"xid", player.spec.xuid}}}}};
        const auto now = service_now();
        const auto token = [&](const std::string& value) {
            return json::Object{{"IssueInstant", xbox_time(now)},
                                {"NotAfter", xbox_time(now + 16h)},
                                {"Token", value},
                                {"DisplayClaims", claims}};
        };
        return json_reply(json::Object{{"DeviceToken", device},
                                       {"TitleToken", token(title)},
                                       {"UserToken", token(user)},
                                       {"AuthorizationToken", token(fresh("authorization-"))},
                                       {"WebPage", "https://sisu.xboxlive.com/client"},
                                       {"Sandbox", "RETAIL"}});
    }

    Reply security(const Recorded& request) {
        const auto body = body_json(request);
        if (!body || !contract(request)) return error(400, "bad_request");
        const auto device = text_of(*body, {"Properties", "DeviceToken"});
        if (!signed_by(request, device)) return error(401, "bad_signature");
        const auto* users = json::find(*body, {"Properties", "UserTokens"});
        // Exactly one user token is accepted; none, two or something other than text ends up as
        // not found and is refused below.
        const auto user = users && users->is_array() && users->as_array().size() == 1 &&
                                  users->as_array()[0].is_string()
                              ? user_tokens.find(std::string(users->as_array()[0].get_string()))
                              : user_tokens.end();
        const auto title = title_tokens.find(text_of(*body, {"Properties", "TitleToken"}));
        if (text_of(*body, {"RelyingParty"}) != "rp://api.minecraftservices.com/" ||
            text_of(*body, {"TokenType"}) != "JWT" ||
            text_of(*body, {"Properties", "SandboxId"}) != "RETAIL") {
            return error(400, "bad_request");
        }
        if (user == user_tokens.end() || user->second.second != device) {
            return xbox_refusal(2148916261);
        }
        if (title == title_tokens.end() || title->second != device) return xbox_refusal(2148916260);
        auto& player = players.at(user->second.first);
        // Checked last, so a planned refusal is seen only by a client whose request was otherwise
        // right.
        if (player.xbox_error) return xbox_refusal(*player.xbox_error);
        const auto token = fresh("xsts-");
        security_tokens[token] = player.spec.name;
        return token_object(token,
                            json::Object{{"xui", json::Array{json::Object{{"uhs", player.uhs}}}}});
    }

    Reply login(const Recorded& request) {
        const auto body = body_json(request);
        const auto identity = body ? text_of(*body, {"identityToken"}) : std::string();
        const auto semicolon = identity.find(';');
        if (!identity.starts_with("XBL3.0 x=") || semicolon == std::string::npos) {
            return error(400, "bad_request");
        }
        // The identity reads "XBL3.0 x=", the user hash, a semicolon and the token. In "XBL3.0
        // x=ab12;xsts-7" the semicolon is at 13, so the hash is the 4 characters from 9, "ab12",
        // and the token starts at 14.
        const auto hash = identity.substr(9, semicolon - 9);
        const auto found = security_tokens.find(identity.substr(semicolon + 1));
        // A valid token with another player's hash is refused like an unknown one.
        if (found == security_tokens.end() || players.at(found->second).uhs != hash) {
            return Reply::refuse(401);
        }
        const auto token = fresh("eyJ-game-");
        game_tokens[token] = found->second;
        return json_reply(json::Object{{"username", "stand-in"},
                                       {"roles", json::Array{}},
                                       {"access_token", token},
                                       {"token_type", "Bearer"},
                                       {"expires_in", game_token_seconds}});
    }

    Reply entitlements(const Recorded& request) {
        const auto* player = by_game_token(request);
        if (!player) return Reply::refuse(401);
        json::Array items;
        // An account without the game gets a successful answer with an empty list, not an error.
        if (player->spec.has_profile) {
            items.push_back(json::Object{{"name", "product_minecraft"}, {"signature", "x"}});
            items.push_back(json::Object{{"name", "game_minecraft"}, {"signature", "x"}});
        }
        return json_reply(json::Object{{"items", items}, {"signature", "x"}, {"keyId", "1"}});
    }

    Reply own_profile(const Recorded& request) {
        const auto* player = by_game_token(request);
        if (!player) return Reply::refuse(401);
        // A valid token without a profile is 404 and an unknown token 401, so a client can tell a
        // missing game from a failed sign-in.
        if (!player->spec.has_profile) return error(404, "NOT_FOUND");
        return json_reply(profile(*player));
    }

    // Takes a skin either as an uploaded file or as the address of a texture. The player is
    // changed only after the checks have passed, so a refused request leaves the old skin in
    // place.
    Reply change_skin(const Recorded& request) {
        auto* player = by_game_token(request);
        if (!player || !player->spec.has_profile) return Reply::refuse(401);
        const auto type = request.header("content-type").value_or("");
        if (type.starts_with("multipart/form-data; boundary=")) {
            // In the body each delimiter is the announced boundary with two dashes in front:
            // boundary=abc is looked for as "--abc".
            const auto boundary = "--" + type.substr(type.find('=') + 1);
            const std::string_view variant_part = "name=\"variant\"\r\n\r\n";
            // Matched as plain text, so the client must send these headers in this order and with
            // this file name.
            const std::string_view file_part =
                "name=\"file\"; filename=\"skin.png\"\r\nContent-Type: image/png\r\n\r\n";
            const auto variant_at = request.body.find(variant_part);
            const auto file_at = request.body.find(file_part);
            if (!request.body.starts_with(boundary) || variant_at == std::string::npos ||
                file_at == std::string::npos) {
                return Reply::refuse(400);
            }
            const auto variant_start = variant_at + variant_part.size();
            const auto variant = request.body.substr(
                variant_start, request.body.find("\r\n", variant_start) - variant_start);
            const auto file_start = file_at + file_part.size();
            // The line break before the delimiter belongs to the delimiter, so it is left out of
            // the image; otherwise the hash would be taken over two extra bytes.
            const auto file_end = request.body.find("\r\n" + boundary, file_start);
            if (file_end == std::string::npos || (variant != "classic" && variant != "slim")) {
                return Reply::refuse(400);
            }
            const auto bytes = request.body.substr(file_start, file_end - file_start);
            if (!bytes.starts_with("\x89PNG")) return Reply::refuse(400);
            // Textures are named by their content, so uploading the same image twice gives the
            // same address.
            const auto hex = digest_hex(DigestKind::sha256, bytes);
            textures[hex] = bytes;
            player->skin = hex;
            player->variant = ascii_upper(variant);
            return json_reply(profile(*player));
        }
        const auto body = body_json(request);
        const auto url = body ? text_of(*body, {"url"}) : std::string();
        const auto prefix = fmt::format("https://{}/texture/", texture_host);
        const auto variant = body ? text_of(*body, {"variant"}) : std::string();
        if (!url.starts_with(prefix) || (variant != "classic" && variant != "slim")) {
            return Reply::refuse(400);
        }
        // The rest of the address is taken as the texture's name without looking it up, so it can
        // name a texture that texture() answers with 404.
        player->skin = url.substr(prefix.size());
        player->variant = ascii_upper(variant);
        return json_reply(profile(*player));
    }

    Reply show_cape(const Recorded& request) {
        auto* player = by_game_token(request);
        if (!player || !player->spec.has_profile) return Reply::refuse(401);
        const auto body = body_json(request);
        const auto id = body ? text_of(*body, {"capeId"}) : std::string();
        const bool owned = std::ranges::any_of(
            player->spec.capes, [&](const StandInCape& cape) { return cape.id == id; });
        // A missing body or identifier is handled like a cape that the player does not own.
        if (!owned) return error(400, "NOT_OWNED");
        player->active_cape = id;
        return json_reply(profile(*player));
    }

    Reply hide_cape(const Recorded& request) {
        auto* player = by_game_token(request);
        if (!player || !player->spec.has_profile) return Reply::refuse(401);
        // Hiding when no cape is shown succeeds as well, so the call can be repeated.
        player->active_cape.reset();
        return json_reply(profile(*player));
    }

    Reply lookup(const Recorded& request) {
        const auto name = ascii_lower(request.path.substr(request.path.rfind('/') + 1));
        for (const auto& [key, player] : players) {
            if (ascii_lower(key) == name && player.spec.has_profile) {
                // The search ignores case, but the answer gives the name as it was added.
                return json_reply(json::Object{{"id", player.spec.id}, {"name", key}});
            }
        }
        return error(404, "NOT_FOUND");
    }

    Reply session_profile(const Recorded& request) {
        const auto id = request.path.substr(request.path.rfind('/') + 1);
        if (id.size() != 32) return Reply::refuse(400);
        const auto* player = by_id(id);
        // An unknown player is an empty 204, unlike the 404 of the lookup by name.
        if (!player) return Reply::refuse(204);
        json::Object textures_of;
        if (player->skin) {
            json::Object skin{{"url", texture_address(*player->skin)}};
            // Only the slim model is marked; a classic skin is recognised by the absence of
            // metadata.
            if (player->variant == "SLIM") skin["metadata"] = json::Object{{"model", "slim"}};
            textures_of["SKIN"] = std::move(skin);
        }
        const json::Object document{{"timestamp", 1700000000000},
                                    {"profileId", id},
                                    {"profileName", player->spec.name},
                                    {"textures", textures_of}};
        // The textures travel as a JSON document inside a base64 string, so a client has to decode
        // twice.
        const auto value = base64_encode(json::write_value(document));
        return json_reply(json::Object{
            {"id", id},
            {"name", player->spec.name},
            {"properties", json::Array{json::Object{{"name", "textures"}, {"value", value}}}}});
    }

    Reply texture(const Recorded& request) {
        const auto found = textures.find(request.path.substr(request.path.rfind('/') + 1));
        if (found == textures.end()) return Reply::refuse(404);
        auto reply = Reply::text(found->second, "image/png");
        // Pages load skins anonymously and read their pixels, which the real host allows.
        reply.headers.push_back({"Access-Control-Allow-Origin", "*"});
        return reply;
    }
};

MicrosoftServices::MicrosoftServices(StandIn& services)
    : state_(std::make_shared<State>()), options_(services.client_options()) {
    // The sign-in ends in a redirect to an address that open_sign_in_page() must read, so the
    // client may not follow it.
    options_.max_redirects = 0;
    const auto serve = [&](const char* method, const char* host, const char* path,
                           Reply (State::*handler)(const Recorded&), bool prefix = false) {
        Handler answer = [state = state_, handler](const Recorded& request) {
            // Held until the handler returns, which makes each request one step and keeps the
            // pointers into the players map usable.
            std::lock_guard lock(state->mutex);
            // The path starts with a slash, so host and path join without a separator. The method
            // is not part of the key: showing and hiding a cape share one queue.
            auto& queued = state->faults[request.host + request.path];
            if (!queued.empty()) {
                auto reply = std::move(queued.front());
                queued.pop_front();
                return reply;
            }
            return ((*state).*handler)(request);
        };
        if (prefix) {
            services.route_prefix(method, host, path, std::move(answer));
        } else {
            services.route(method, host, path, std::move(answer));
        }
    };
    serve("POST", device_host, "/device/authenticate", &State::device_authenticate);
    serve("POST", sisu_host, "/authenticate", &State::authenticate);
    serve("GET", login_host, "/oauth20_authorize.srf", &State::sign_in_page);
    serve("POST", login_host, "/oauth20_token.srf", &State::token);
    serve("POST", sisu_host, "/authorize", &State::authorize);
    serve("POST", xsts_host, "/xsts/authorize", &State::security);
    serve("POST", minecraft_host, "/authentication/login_with_xbox", &State::login);
    serve("GET", minecraft_host, "/entitlements/mcstore", &State::entitlements);
    serve("GET", minecraft_host, "/minecraft/profile", &State::own_profile);
    serve("POST", minecraft_host, "/minecraft/profile/skins", &State::change_skin);
    serve("PUT", minecraft_host, "/minecraft/profile/capes/active", &State::show_cape);
    serve("DELETE", minecraft_host, "/minecraft/profile/capes/active", &State::hide_cape);
    // These last three routes match by prefix, because their handlers read a name, an identifier
    // or a hash from the end of the path.
    serve("GET", minecraft_host, "/minecraft/profile/lookup/name/", &State::lookup, true);
    serve("GET", session_host, "/session/minecraft/profile/", &State::session_profile, true);
    serve("GET", texture_host, "/texture/", &State::texture, true);
}

std::string MicrosoftServices::add_player(StandInPlayer player) {
    // The derived identifier depends on the name alone, so it is the same in each run, and it has
    // the 32 digits that session_profile() requires.
    if (player.id.empty()) player.id = digest_hex(DigestKind::sha256, player.name).substr(0, 32);
    std::lock_guard lock(state_->mutex);
    for (const auto& cape : player.capes) {
        if (!cape.texture.empty())
            state_->textures[digest_hex(DigestKind::sha256, cape.id)] = cape.texture;
    }
    State::Player added{.spec = player,
                        .uhs = digest_hex(DigestKind::sha1, "uhs" + player.name).substr(0, 20),
                        .skin = {},
                        .variant = "CLASSIC",
                        .active_cape = {},
                        .xbox_error = {}};
    // Adding a name again replaces the player and so clears skin, shown cape and planned error.
    // Tokens issued earlier go on working, because they refer to the name.
    state_->players.insert_or_assign(player.name, std::move(added));
    return player.id;
}

void MicrosoftServices::at_keyboard(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    state_->at_keyboard = name;
}

void MicrosoftServices::wait_for_player(bool waits) {
    std::lock_guard lock(state_->mutex);
    state_->page_waits = waits;
}

void MicrosoftServices::decline_next() {
    std::lock_guard lock(state_->mutex);
    state_->decline_next = true;
}

std::string MicrosoftServices::open_sign_in_page(const std::string& address) const {
    // The mutex must not be held here: the request comes back to this object's own handler, which
    // takes it and would wait for ever.
    const http::Client client(options_);
    const auto response = client.send({.url = address});
    const auto location = response.header("location");
    // The waiting page is not a redirect, so after wait_for_player(true) this throws unless the
    // address already carries a confirmation. A declined sign-in does redirect, with an error in
    // the returned address.
    if (response.status != 302 || !location) {
        throw Error("The sign-in page answered " + std::to_string(response.status));
    }
    return *location;
}

void MicrosoftServices::revoke(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    // Only refresh tokens go. Access and game tokens already issued still work, so the client
    // notices at its next refresh.
    std::erase_if(state_->refresh_tokens, [&](const auto& entry) { return entry.second == name; });
}

void MicrosoftServices::fail_next(const std::string& host, const std::string& path, Reply reply) {
    std::lock_guard lock(state_->mutex);
    // The path is the full one of the request, so for a prefix route it includes the name or hash
    // at the end.
    state_->faults[host + path].push_back(std::move(reply));
}

void MicrosoftServices::xbox_error(const std::string& name, std::optional<std::uint64_t> code) {
    std::lock_guard lock(state_->mutex);
    // Throws for a name that was not added. Passing no code lifts the refusal.
    state_->players.at(name).xbox_error = code;
}

void MicrosoftServices::clock_skew(std::int64_t seconds) {
    // The skew belongs to the process, not to this object, so it also holds for other instances
    // and until it is set back to 0.
    skew_seconds = seconds;
}

void MicrosoftServices::game_token_lifetime(std::int64_t seconds) {
    std::lock_guard lock(state_->mutex);
    // Affects the answers of later logins; what a client was told before stays as it was.
    state_->game_token_seconds = seconds;
}

int MicrosoftServices::refreshes() const {
    std::lock_guard lock(state_->mutex);
    return state_->refreshes;
}

std::optional<std::string> MicrosoftServices::profile_of(const std::string& token) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->game_tokens.find(token);
    if (found == state_->game_tokens.end()) return std::nullopt;
    // The identifier has no dashes, and it is given even for a player without a game profile.
    return state_->players.at(found->second).spec.id;
}

std::optional<std::string> MicrosoftServices::skin_of(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    const auto& player = state_->players.at(name);
    if (!player.skin) return std::nullopt;
    return state_->texture_address(*player.skin);
}

std::string MicrosoftServices::skin_variant_of(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    return state_->players.at(name).variant;
}

std::optional<std::string> MicrosoftServices::active_cape_of(const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    return state_->players.at(name).active_cape;
}

std::string MicrosoftServices::publish_texture(const std::string& bytes) {
    const auto hex = digest_hex(DigestKind::sha256, bytes);
    std::lock_guard lock(state_->mutex);
    // The texture belongs to no player, so a test can publish an image first and put its address
    // on a skin afterwards.
    state_->textures[hex] = bytes;
    return state_->texture_address(hex);
}

std::string MicrosoftServices::png(std::uint32_t width, std::uint32_t height) {
    // The length is given because the literal contains zero bytes, at which a plain conversion
    // would stop. The 16 bytes are the signature, the header's length of 13 and its name.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const auto value : {width, height}) {
        // PNG numbers have their highest byte first: a width of 64 becomes 00 00 00 40. The result
        // ends after the header, 33 bytes in all, so its size can be read but there is no picture
        // to decode.
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    }
    bytes += std::string("\x08\x06\0\0\0", 5); // depth, colour, compression, filter, interlace
    bytes += std::string(4, '\0');             // the header's checksum, which no check reads
    return bytes;
}

} // namespace orvane::standins

/*
 * Signs a player in to Minecraft through Microsoft and Xbox, in two halves with a browser page
 * between them. `begin` obtains a device identity and a page address and returns a
 * `PendingSignIn`; `finish` takes the redirect from that page, checks it against the pending
 * values and trades its code for tokens. `refresh` starts from a saved refresh token instead. Both
 * then go through `complete`, where each service's token buys the next one. Requests to Xbox go
 * through `post_signed`, and the device identity and clock correction they need live in the shared
 * `Microsoft` object.
 */
#include "auth/sisu.hpp"

#include "auth/failure.hpp"
#include "net/addresses.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace orvane_core::auth::sisu {

namespace http = orvane::http;
namespace json = orvane::json;
using orvane::Error;
using namespace std::chrono_literals;

namespace {

// Sent twice in a new sign-in: as the offer in `begin` and as the scope of the token request in
// `oauth`.
constexpr auto scope = "service::user.auth.xboxlive.com::MBI_SSL";
constexpr auto device_type = "Win32";
constexpr auto device_version = "10.0.19045";
constexpr auto sandbox = "RETAIL";
// The service that the XSTS token is requested for; `minecraft_login` presents the token there.
constexpr auto minecraft_party = "rp://api.minecraftservices.com/";
/// A change of the clock correction larger than this may be why a signature was refused.
constexpr auto clock_tolerance = 60s;

constexpr auto cannot_reach_xbox =
    "Cannot reach Xbox to start sign-in. Check your connection and try again.";
constexpr auto no_session = "Xbox did not return a sign-in session; try again";
constexpr auto no_code = "Microsoft did not return a sign-in code; try again";
constexpr auto declined = "Microsoft sign-in was cancelled or declined; try again";
constexpr auto failed_page = "Microsoft sign-in failed; try again";
constexpr auto wrong_state = "Microsoft sign-in could not be verified; try again";

/// The steps of the sign-in, as a refusal names them.
namespace step {
constexpr auto device = "Xbox device sign-in";
constexpr auto authenticate = "Xbox sign-in";
constexpr auto oauth = "Microsoft sign-in";
constexpr auto authorize = "Xbox authorization";
constexpr auto xsts = "Xbox Live security check";
constexpr auto login = "Minecraft sign-in";
constexpr auto entitlements = "Minecraft ownership check";
constexpr auto profile = "Minecraft profile";
} // namespace step

/// A refusal that names what Xbox explains in its error code.
struct XboxRefusal {
    // Both ends belong to the range; a row for a single code repeats it.
    std::uint64_t first;
    std::uint64_t last;
    const char* message;
};
// These codes are above 2147483647, so they do not fit a signed 32-bit integer and are kept as
// 64-bit values. `check_xbox` takes the first row that matches.
constexpr XboxRefusal xbox_refusals[] = {
    {2148916227, 2148916227, "This Microsoft account is banned from Xbox."},
    {2148916229, 2148916229,
     "A parent must allow this account to play online in the Xbox family settings."},
    {2148916233, 2148916233,
     "This Microsoft account has no Xbox profile yet. Create one at xbox.com, then try again."},
    {2148916234, 2148916234, "Accept the Xbox terms of use at xbox.com, then try again."},
    {2148916235, 2148916235, "Xbox is not available in this account's country or region."},
    {2148916236, 2148916236, "This account needs age verification at xbox.com before signing in."},
    {2148916237, 2148916237, "This account has reached its play-time limit for now."},
    {2148916238, 2148916238,
     "This child account must be added to a family group at xbox.com before signing in."},
};
/// Expired or invalid device, title or user tokens: signing in again with a new device helps.
constexpr std::uint64_t first_token_error = 2148916256;
// `check_xbox` drops the held device for codes from the first to this one, both included, so that
// the next sign-in makes a new key and token.
constexpr std::uint64_t last_token_error = 2148916261;

// Adds no slash of its own: the paths passed here begin with one, so a base address should not end
// with one.
std::string url_of(const std::string& base, std::string_view path) {
    return base + std::string(path);
}

/// The error of an answer outside 200..299: a busy service may be tried again later, any
/// other refusal is about the account.
[[noreturn]] void refuse(const char* name, const http::Response& response) {
    const auto status = response.status;
    // 429 and 503 become a `ServiceBusy` with the wait that the answer asks for, while 403 becomes
    // a plain error that names the step and the status.
    if (status == 408 || status == 429 || status >= 500) {
        throw failure::ServiceBusy(status, failure::retry_after(response));
    }
    throw Error(
        fmt::format("{} failed (HTTP {}). Check your account and try again.", name, status));
}

void check(const char* name, const http::Response& response) {
    if (!response.success()) refuse(name, response);
}

json::Value read_answer(const char* name, const http::Response& response) {
    try {
        auto value = json::parse_value(response.body);
        // JSON that is not an object, such as a list, falls through to the same error as text that
        // does not parse. The throw stands outside the try block so that the catch cannot swallow
        // it.
        if (value.is_object()) return value;
    } catch (const std::exception&) {
    }
    throw Error(fmt::format("{} returned an unreadable answer; try again", name));
}

// `members` is a path into nested objects: {"UserToken", "Token"} reads `Token` inside
// `UserToken`. An empty string counts as missing, so callers never get an empty token.
std::string text_at(const char* name, const json::Value& value,
                    std::initializer_list<std::string_view> members) {
    const auto* found = json::find_string(value, members);
    if (!found || found->get_string().empty()) {
        throw Error(fmt::format("{} returned an incomplete answer; try again", name));
    }
    return std::string(found->get_string());
}

/// The first user claim of a token object, such as "xid" or "uhs".
std::optional<std::string> user_claim(const json::Value& token, std::string_view claim) {
    // For {"DisplayClaims":{"xui":[{"uhs":"123"}]}} the claim "uhs" gives "123". A missing or
    // empty list gives nothing, and the caller decides whether that is an error.
    const auto* users = json::find(token, {"DisplayClaims", "xui"});
    if (!users || !users->is_array() || users->as_array().empty()) return std::nullopt;
    const auto* value = json::find_string(users->as_array().front(), {claim});
    if (!value) return std::nullopt;
    return std::string(value->get_string());
}

/// Xbox's seven-digit fractions are cut to what the time reader takes.
std::optional<orvane::SystemTime> xbox_time(std::string text) {
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        auto end = dot + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // Keeps six digits and whatever follows the fraction. In "2024-01-01T00:00:00.1234567Z"
        // the dot is at 19 and `end` is 27, so one character is erased at 26 and ".123456Z"
        // remains.
        if (end - dot - 1 > 6) text.erase(dot + 7, end - dot - 7);
    }
    return orvane::parse_iso8601(text);
}

// The header is tried first and the body second. A header that is not wholly a decimal number is
// passed over, not treated as an error.
std::optional<std::uint64_t> xbox_error_code(const http::Response& response) {
    if (const auto header = response.header("x-err")) {
        std::uint64_t code = 0;
        const auto* end = header->data() + header->size();
        if (const auto [at, error] = std::from_chars(header->data(), end, code);
            error == std::errc() && at == end) {
            return code;
        }
    }
    try {
        const auto body = json::parse_value(response.body);
        if (const auto* code = json::find(body, {"XErr"})) {
            if (code->is_uint64()) return code->get_uint64();
            // A JSON reader may hold a positive number as signed, so both forms are accepted.
            // Negative values are left out because they would turn into huge unsigned codes.
            if (code->is_int64() && code->get_int64() >= 0) return code->get_int64();
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

/// The refusal of a signed Xbox step, explained by its error code when it has one.
void check_xbox(const Microsoft& microsoft, const char* name, const http::Response& response) {
    if (response.success()) return;
    if (const auto code = xbox_error_code(response)) {
        // A known code wins over the status: its sentence is thrown as a plain error even when the
        // status is one that `refuse` would report as a busy service.
        for (const auto& refusal : xbox_refusals) {
            if (*code >= refusal.first && *code <= refusal.last) throw Error(refusal.message);
        }
        // The device must be forgotten before `refuse`, which does not return. This attempt still
        // fails; the next call of `device_of` creates a new identity.
        if (*code >= first_token_error && *code <= last_token_error) microsoft.forget_device();
    }
    refuse(name, response);
}

/// A signed POST to an Xbox service. Xbox refuses a signature whose time is far from its own
/// clock; when a refusal's `Date` shows that our clock is off, the request is signed again once
/// with the corrected time.
http::Response post_signed(const Microsoft& microsoft, const Device& device,
                           const std::string& base, std::string_view path, const json::Value& body,
                           bool contract) {
    // The body is serialised once, because the signature covers its exact bytes: the same `text`
    // has to be signed and sent.
    const auto text = json::write_value(body);
    const auto send = [&] {
        http::Request request{.method = "POST", .url = url_of(base, path), .body = text};
        request.headers = {
            {"Content-Type", "application/json"},
            {"Accept", "application/json"},
            {"Signature", device.key->sign(microsoft.service_now(), path, "", text)}};
        if (contract) request.headers.push_back({"x-xbl-contract-version", "1"});
        return microsoft.send(request);
    };
    // Read before sending, since `send` may change the correction. If it was 0 and the refusal's
    // date shows our clock 300 seconds behind, the difference of 300 exceeds 60 and the request
    // goes out again. A change from 2 to 3 does not repeat it.
    const auto offset = microsoft.clock_offset();
    auto response = send();
    if (!response.success() &&
        std::chrono::abs(microsoft.clock_offset() - offset) > clock_tolerance) {
        response = send();
    }
    return response;
}

// Parsed back into a value so that the key is nested in the request as a JSON object and not as a
// quoted string.
json::Value proof_of(const Device& device) {
    return json::parse_value(device.key->proof_json());
}

// The random UUID in upper case and braces. It is new for each device identity and is not stored.
std::string device_id() {
    auto id = orvane::to_string(orvane::random_uuid());
    std::ranges::transform(id, id.begin(), [](char c) { return orvane::ascii_upper(c); });
    return "{" + id + "}";
}

/// A new device identity: a fresh key and the device token Xbox issues for it.
Device authenticate_device(const Microsoft& microsoft) {
    // The key is shared, so copies of the `Device` sign with the same key that the token below is
    // issued for.
    Device device{.key = std::make_shared<const ProofKey>(), .token = {}, .not_after = {}};
    const json::Object body{{"RelyingParty", "http://auth.xboxlive.com"},
                            {"TokenType", "JWT"},
                            {"Properties", json::Object{{"AuthMethod", "ProofOfPossession"},
                                                        {"Id", device_id()},
                                                        {"DeviceType", device_type},
                                                        {"Version", device_version},
                                                        {"ProofKey", proof_of(device)}}}};
    const auto response = post_signed(microsoft, device, net::addresses().xbox_device_auth,
                                      "/device/authenticate", body, true);
    // Plain `check` is enough here: the identity is not kept yet, so there is none of its own to
    // forget when Xbox refuses it.
    check(step::device, response);
    const auto answer = read_answer(step::device, response);
    device.token = text_at(step::device, answer, {"Token"});
    const auto* not_after = json::find_string(answer, {"NotAfter"});
    const auto until = not_after ? xbox_time(std::string(not_after->get_string())) : std::nullopt;
    // A missing or unreadable expiry counts as one hour from now by the services' clock, the clock
    // that `held_device` compares with.
    device.not_after = until.value_or(microsoft.service_now() + 1h);
    // Kept after the token has been read, so a failed attempt never stores an identity without a
    // token.
    microsoft.keep_device(device);
    return device;
}

// Reuses the held identity while it has more than a minute left, which saves a request; otherwise
// it asks Xbox for a new one.
Device device_of(const Microsoft& microsoft) {
    if (auto held = microsoft.held_device()) return *held;
    return authenticate_device(microsoft);
}

/// Microsoft's OAuth tokens.
struct OAuthTokens {
    std::string access_token;
    std::string refresh_token;
};

// Adds the fields of one grant to those that both grants share. `refreshing` decides what a
// refusal means: an `invalid_grant` for a saved token is a rejected session, while for a fresh
// code it is an ordinary failure.
OAuthTokens oauth(const Microsoft& microsoft,
                  std::vector<std::pair<std::string, std::string>> grant, bool refreshing) {
    std::vector<std::pair<std::string, std::string>> fields{
        {"client_id", microsoft.client_id()},
        {"scope", scope},
        {"redirect_uri", microsoft.redirect_uri()}};
    fields.insert(fields.end(), grant.begin(), grant.end());
    const http::Request request{.method = "POST",
                                .url =
                                    url_of(net::addresses().microsoft_login, "/oauth20_token.srf"),
                                .headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                            {"Accept", "application/json"}},
                                .body = orvane::form_encode(fields)};
    const auto response = microsoft.send(request);
    if (refreshing && response.status == 400) {
        try {
            const auto answer = json::parse_value(response.body);
            const auto* error = json::find_string(answer, {"error"});
            if (error && error->get_string() == "invalid_grant") throw failure::SessionRejected();
        } catch (const failure::SessionRejected&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    check(step::oauth, response);
    const auto answer = read_answer(step::oauth, response);
    OAuthTokens tokens{.access_token = text_at(step::oauth, answer, {"access_token"}),
                       .refresh_token = {}};
    // A missing refresh token is left empty here, because the callers differ: `finish` requires
    // one, and `refresh` goes on with the token it already has.
    if (const auto* next = json::find_string(answer, {"refresh_token"})) {
        tokens.refresh_token = std::string(next->get_string());
    }
    return tokens;
}

/// What SISU authorisation gives: the user and title tokens and the XUID.
struct XboxUser {
    std::string user_token;
    std::string title_token;
    std::string xuid;
};

// Trades Microsoft's access token for the Xbox user and title tokens. The request has to name the
// same key that signs it and that the device token was issued for, so all three come from one
// `Device`.
XboxUser authorize(const Microsoft& microsoft, const Device& device,
                   const std::string& access_token, const std::optional<std::string>& session) {
    json::Object body{{"AccessToken", "t=" + access_token},
                      {"AppId", microsoft.client_id()},
                      {"DeviceToken", device.token},
                      {"Sandbox", sandbox},
                      {"SiteName", "user.auth.xboxlive.com"}};
    // A new sign-in passes the session that `begin` received; a refresh has none and omits the
    // member.
    if (session) body["SessionId"] = *session;
    body["ProofKey"] = proof_of(device);
    const auto response =
        post_signed(microsoft, device, net::addresses().xbox_sisu, "/authorize", body, false);
    check_xbox(microsoft, step::authorize, response);
    const auto answer = read_answer(step::authorize, response);
    XboxUser user{.user_token = text_at(step::authorize, answer, {"UserToken", "Token"}),
                  .title_token = text_at(step::authorize, answer, {"TitleToken", "Token"}),
                  .xuid = {}};
    // The XUID is optional: without the claim it stays empty and the sign-in goes on.
    if (const auto* authorization = json::find(answer, {"AuthorizationToken"})) {
        user.xuid = user_claim(*authorization, "xid").value_or("");
    }
    return user;
}

/// The XSTS token for the Minecraft services and its user hash.
struct SecurityToken {
    std::string token;
    std::string user_hash;
};

// Combines the device, title and user tokens into one XSTS token for the Minecraft services.
SecurityToken security_token(const Microsoft& microsoft, const Device& device,
                             const XboxUser& user) {
    const json::Object body{
        {"RelyingParty", minecraft_party},
        {"TokenType", "JWT"},
        {"Properties", json::Object{{"SandboxId", sandbox},
                                    {"DeviceToken", device.token},
                                    {"TitleToken", user.title_token},
                                    {"UserTokens", json::Array{json::Value(user.user_token)}}}}};
    const auto response =
        post_signed(microsoft, device, net::addresses().xbox_xsts, "/xsts/authorize", body, true);
    check_xbox(microsoft, step::xsts, response);
    const auto answer = read_answer(step::xsts, response);
    const auto hash = user_claim(answer, "uhs");
    // The hash is required, unlike the XUID above, because `minecraft_login` sends it in front of
    // the token.
    if (!hash || hash->empty()) {
        throw Error(fmt::format("{} returned an incomplete answer; try again", step::xsts));
    }
    return {text_at(step::xsts, answer, {"Token"}), *hash};
}

http::Response minecraft_get(const Microsoft& microsoft, std::string_view path,
                             const std::string& game_token) {
    return microsoft.send(
        {.url = url_of(net::addresses().minecraft_services, path),
         .headers = {{"Authorization", "Bearer " + game_token}, {"Accept", "application/json"}}});
}

/// Logs in to the Minecraft services; the game token and its lifetime.
std::pair<std::string, std::chrono::seconds> minecraft_login(const Microsoft& microsoft,
                                                             const SecurityToken& xsts) {
    // With the hash "123" and the token "abc" this sends "XBL3.0 x=123;abc".
    const json::Object body{{"identityToken", "XBL3.0 x=" + xsts.user_hash + ";" + xsts.token}};
    const auto response = microsoft.send(
        {.method = "POST",
         .url = url_of(net::addresses().minecraft_services, "/authentication/login_with_xbox"),
         .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
         .body = json::write_value(body)});
    check(step::login, response);
    const auto answer = read_answer(step::login, response);
    auto token = text_at(step::login, answer, {"access_token"});
    const auto* lifetime = json::find(answer, {"expires_in"});
    // A lifetime that is missing, not an integer, zero or negative becomes 0, so the token counts
    // as expired from the moment it was issued. 86400 gives a day.
    const auto seconds = lifetime && lifetime->is_int64() && lifetime->get_int64() > 0
                             ? std::chrono::seconds(lifetime->get_int64())
                             : std::chrono::seconds(0);
    return {std::move(token), seconds};
}

/// Reads the store entitlements. Game Pass players may have none yet a valid profile, so the
/// profile, not this list, decides whether the player can play; the request still tells a bad
/// game token early.
void check_entitlements(const Microsoft& microsoft, const std::string& game_token) {
    const auto response = minecraft_get(microsoft, "/entitlements/mcstore", game_token);
    check(step::entitlements, response);
    // The content is dropped; reading it checks that the answer is a JSON object.
    read_answer(step::entitlements, response);
}

/// Steps shared by a new sign-in and a refresh, from Microsoft's access token on.
Session complete(const Microsoft& microsoft, const Device& device, const OAuthTokens& tokens,
                 const std::optional<std::string>& session_id) {
    // The order is fixed, since each step needs the result of the one before: the access token
    // gives the user and title tokens, these give the XSTS token, and that gives the game token
    // which the last two requests carry. A failure in any step throws, so no partial session is
    // returned.
    const auto user = authorize(microsoft, device, tokens.access_token, session_id);
    const auto xsts = security_token(microsoft, device, user);
    auto [game_token, lifetime] = minecraft_login(microsoft, xsts);
    // Taken right after the login, so the time spent on the next two requests does not lengthen
    // the token's life. This is our own clock, without the services' correction.
    const auto issued = std::chrono::system_clock::now();
    check_entitlements(microsoft, game_token);
    // An account without a Minecraft profile gives an empty value here, and the session is still
    // returned.
    auto player = profile(microsoft, game_token);
    return {.client_id = microsoft.client_id(),
            .refresh_token = tokens.refresh_token,
            .game_token = std::move(game_token),
            .game_token_expires = issued + lifetime,
            .xuid = user.xuid,
            .profile = std::move(player)};
}

// When a name occurs more than once, the first value counts.
std::optional<std::string>
query_value(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view key) {
    for (const auto& [name, value] : fields) {
        if (name == key) return value;
    }
    return std::nullopt;
}

/// The authorisation code of the redirect, once its state is ours.
std::string code_of(const PendingSignIn& pending, std::string_view redirect) {
    const auto url = orvane::parse_url(redirect);
    if (!url || !is_login_redirect(*url)) throw Error(no_code);
    const auto fields = orvane::form_decode(url->query);
    if (!fields) throw Error(no_code);
    // Looked at before the code, so a player who declined is told so and does not get the sentence
    // about a missing code.
    if (const auto error = query_value(*fields, "error")) {
        throw Error(*error == "access_denied" ? declined : failed_page);
    }
    const auto code = query_value(*fields, "code");
    if (!code || code->empty()) throw Error(no_code);
    // A redirect without a state also fails, because an empty optional never equals a string. The
    // match ties the redirect to the sign-in that `begin` started, and the code is not handed on
    // without it.
    if (query_value(*fields, "state") != pending.state) throw Error(wrong_state);
    return *code;
}

/// A sign-in page address that the sign-in window may show.
bool is_sign_in_page(const std::string& address) {
    const auto url = orvane::parse_url(address);
    return url && url->scheme == "https" && !url->host.empty();
}

} // namespace

// Gives nothing when the profile's id yields no account key. Names lose their control characters
// before they are shown.
std::optional<AccountView> view_of(const MinecraftProfile& profile) {
    const auto key = account_key(profile.id);
    if (!key) return std::nullopt;
    AccountView view{.name = orvane::without_control_characters(profile.name),
                     .uuid = *key,
                     .skin = {},
                     .capes = {}};
    for (const auto& skin : profile.skins) {
        if (skin.state != "ACTIVE") continue;
        // An active skin without a usable address is passed over, and the search goes on to the
        // next active one. The variant is compared in lower case, so "SLIM" is slim, and any other
        // text is classic.
        if (const auto url = texture_url(skin.url)) {
            const auto slim = orvane::ascii_lower(skin.variant) == "slim";
            view.skin = SkinView{*url, slim ? SkinModel::slim : SkinModel::classic};
            break;
        }
    }
    for (const auto& cape : profile.capes) {
        // A cape without a usable address is left out. Inactive capes stay in the list, with
        // `active` false.
        const auto url = texture_url(cape.url);
        if (!url) continue;
        view.capes.push_back({.id = cape.id,
                              .name = orvane::without_control_characters(cape.alias.value_or("")),
                              .url = *url,
                              .active = cape.state == "ACTIVE"});
    }
    return view;
}

PendingSignIn begin(const Microsoft& microsoft) {
    // Replaces `Unreachable` with a sentence about starting the sign-in and keeps the original as
    // its cause. Other errors pass through, so a busy service is still reported as one.
    const auto reached = [&](auto&& work) {
        try {
            return work();
        } catch (const failure::Unreachable&) {
            throw Error(cannot_reach_xbox, std::current_exception());
        }
    };
    const auto device = reached([&] { return device_of(microsoft); });
    const auto pkce = make_pkce();
    // The verifier and the state stay in `pending` until `finish`. The request carries the state
    // and the challenge, but not the verifier, which is first sent with the code.
    PendingSignIn pending{
        .address = {}, .verifier = pkce.verifier, .state = random_token(), .session_id = {}};
    const json::Object body{{"AppId", microsoft.client_id()},
                            {"TitleId", microsoft.title_id()},
                            {"RedirectUri", microsoft.redirect_uri()},
                            {"DeviceToken", device.token},
                            {"Sandbox", sandbox},
                            {"TokenType", "code"},
                            {"Offers", json::Array{json::Value(scope)}},
                            {"Query", json::Object{{"code_challenge", pkce.challenge},
                                                   {"code_challenge_method", "S256"},
                                                   {"state", pending.state}}}};
    const auto response = reached([&] {
        return post_signed(microsoft, device, net::addresses().xbox_sisu, "/authenticate", body,
                           true);
    });
    check_xbox(microsoft, step::authenticate, response);
    const auto answer = read_answer(step::authenticate, response);
    const auto* page = json::find_string(answer, {"MsaOauthRedirect"});
    const auto session = response.header("x-sessionid");
    // Both the page and the session id are needed: the page is what the player sees, and `finish`
    // sends the session id with the authorization. The page must be an https address with a host.
    if (!page || !is_sign_in_page(std::string(page->get_string())) || !session ||
        session->empty()) {
        throw Error(no_session);
    }
    pending.address = std::string(page->get_string());
    pending.session_id = *session;
    return pending;
}

Session finish(const Microsoft& microsoft, const PendingSignIn& pending,
               std::string_view redirect) {
    // Checks the redirect before sending anything, so a wrong address or state costs no request
    // and does not spend the code.
    const auto code = code_of(pending, redirect);
    const auto tokens = oauth(
        microsoft,
        {{"grant_type", "authorization_code"}, {"code", code}, {"code_verifier", pending.verifier}},
        false);
    // A new sign-in without a refresh token could not be renewed later, so it is refused here,
    // before the Xbox steps.
    if (tokens.refresh_token.empty()) {
        throw Error(fmt::format("{} returned an incomplete answer; try again", step::oauth));
    }
    return complete(microsoft, device_of(microsoft), tokens, pending.session_id);
}

// Renews a session without the player. `rotated` is called when Microsoft replaces the token, so
// it must hold a callable function.
Session refresh(const Microsoft& microsoft, const std::string& refresh_token,
                const std::function<void(const std::string&)>& rotated) {
    auto tokens =
        oauth(microsoft, {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}}, true);
    // No token, or the same one, means that the old one stays in use and `rotated` is not called.
    if (tokens.refresh_token.empty() || tokens.refresh_token == refresh_token) {
        tokens.refresh_token = refresh_token;
    } else {
        // Called before `complete`, so the caller has the new token even if a later step throws.
        // Waiting until the end could leave it with a token that Microsoft no longer accepts.
        rotated(tokens.refresh_token);
    }
    return complete(microsoft, device_of(microsoft), tokens, std::nullopt);
}

// Status 404 means that the account has no Minecraft profile and is an answer, not an error. Other
// refusals throw.
std::optional<MinecraftProfile> profile(const Microsoft& microsoft, const std::string& game_token) {
    const auto response = minecraft_get(microsoft, "/minecraft/profile", game_token);
    if (response.status == 404) return std::nullopt;
    check(step::profile, response);
    try {
        return json::parse<MinecraftProfile>(response.body);
    } catch (const std::exception&) {
        throw Error("Minecraft returned an unreadable profile.");
    }
}

bool is_login_redirect(const orvane::Url& url) {
    const auto login = orvane::parse_url(net::addresses().microsoft_login);
    // The host must equal that of the configured login address, with no port or user details, and
    // the path must match exactly. The query is not looked at, because `code_of` reads it
    // afterwards. If the login address itself cannot be parsed, nothing matches.
    return url.scheme == "https" && login && url.host == login->host && !url.port &&
           url.user.empty() && url.password.empty() && url.path == "/oauth20_desktop.srf";
}

} // namespace orvane_core::auth::sisu

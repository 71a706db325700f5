// The schemes that the launcher's windows load from: "app:" for the embedded front end, "ipc:"
// for the bridge's calls, and the schemes that the application adds.

#include "shell/bridge_script.hpp"
#include "shell/gtk.hpp"
#include "shell/shell.hpp"
#include "support/error.hpp"
#include "support/url.hpp"

#include <libsoup/soup.h>
#include <openssl/crypto.h>

#include <optional>

namespace orvane_desktop::shell {
namespace {

std::string read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) return {};
    std::string text;
    char buffer[16 * 1024];
    while (true) {
        const auto read = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
        if (read <= 0) break;
        text.append(buffer, static_cast<std::size_t>(read));
    }
    g_object_unref(body);
    return text;
}

void respond(WebKitURISchemeRequest* request, int status, const std::string& content_type,
             std::string body, const std::vector<std::pair<std::string, std::string>>& headers) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    if (!content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    }
    SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(soup, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, soup); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

const std::vector<std::pair<std::string, std::string>> bridge_headers{
    {"Access-Control-Allow-Origin", std::string(app_origin)},
    {"Access-Control-Allow-Methods", "POST"},
    {"Access-Control-Allow-Headers", std::string("Content-Type, ") + bridge_token_header},
    {"Cache-Control", "no-store"},
};

void answer(WebKitURISchemeRequest* request, int status, const orvane::json::Value& value) {
    respond(request, status, "application/json", orvane::json::write_value(value), bridge_headers);
}

/// A reference to a request that is answered later, from any thread. The last one is dropped on
/// the main thread, where WebKit's objects live: at once when the main loop runs the code that
/// drops it, else by a source of its own at the loop's next turn. That source needs no shell, so
/// a request answered while the shell closes, or after its loop ended, is still released.
std::shared_ptr<WebKitURISchemeRequest> keep(WebKitURISchemeRequest* request) {
    g_object_ref(request);
    return {request, [](WebKitURISchemeRequest* request) {
                if (g_main_context_is_owner(g_main_context_default())) {
                    g_object_unref(request);
                    return;
                }
                g_idle_add_full(
                    G_PRIORITY_DEFAULT,
                    [](gpointer request) {
                        g_object_unref(request);
                        return G_SOURCE_REMOVE;
                    },
                    request, nullptr);
            }};
}

/// The call's argument object; an empty body is an empty object. Fails with the reason.
orvane::json::Value call_arguments(WebKitURISchemeRequest* request) {
    const auto body = read_body(request);
    auto args = body.empty() ? orvane::json::Value(orvane::json::Object())
                             : orvane::json::parse_value(body);
    if (!args.is_object()) throw orvane::Error("the arguments are not a JSON object");
    return args;
}

/// Whether the call comes from the bridge in the top frame of the application's own page, which
/// alone holds the window's `token`: a frame of another origin, a frame of the same origin inside
/// the page, or a page the window navigated to, gets nothing.
bool from_app_page(WebKitURISchemeRequest* request, const std::string& token) {
    auto* headers = webkit_uri_scheme_request_get_http_headers(request);
    const auto header = [headers](const char* name) {
        return headers ? soup_message_headers_get_one(headers, name) : nullptr;
    };
    const char* origin = header("Origin");
    const char* page = webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(request));
    if (!origin || origin != app_origin || !page || !is_app_address(page)) return false;
    // A preflight carries no header values; it is answered without running anything.
    if (std::string_view(webkit_uri_scheme_request_get_http_method(request)) == "OPTIONS") {
        return true;
    }
    const char* sent = header(bridge_token_header);
    return !token.empty() && sent && std::string_view(sent).size() == token.size() &&
           CRYPTO_memcmp(sent, token.data(), token.size()) == 0;
}

/// The call's argument object; when it cannot be read the call is answered 400 with the reason
/// and there is none.
std::optional<orvane::json::Value> arguments_or_refusal(WebKitURISchemeRequest* request,
                                                        const std::string& name) {
    std::string reason;
    try {
        return call_arguments(request);
    } catch (const orvane::Error& error) {
        reason = error.text();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    answer(request, 400, boost::json::string("invalid args for command `" + name + "`: " + reason));
    return std::nullopt;
}

} // namespace

void Shell::serve_app(WebKitURISchemeRequest* request) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    try {
        auto served = options_.files.serve(path);
        if (!served) {
            respond(request, 404, "text/plain", "Not found", {});
            return;
        }
        std::vector<std::pair<std::string, std::string>> headers;
        if (served->policy) headers.emplace_back("Content-Security-Policy", *served->policy);
        respond(request, 200, served->content_type, std::move(served->bytes), headers);
    } catch (const orvane::Error& error) {
        respond(request, 500, "text/plain", error.text(), {});
    }
}

void Shell::add_scheme(const std::string& name, SchemeHandler handler) {
    auto& stored = schemes_[name];
    if (stored) throw orvane::Error("the scheme " + name + " is served twice");
    stored = std::make_unique<SchemeHandler>(std::move(handler));
    struct Served {
        Shell* shell;
        const SchemeHandler* handler;
    };
    auto* security = webkit_web_context_get_security_manager(gtk_->context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_web_context_register_uri_scheme(
        gtk_->context, name.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            const auto* served = static_cast<Served*>(data);
            served->shell->serve_custom(request, *served->handler);
        },
        new Served{this, stored.get()}, [](gpointer data) { delete static_cast<Served*>(data); });
}

Window* Shell::requesting_window(WebKitURISchemeRequest* request) {
    const auto found = gtk_->views.find(webkit_uri_scheme_request_get_web_view(request));
    return found == gtk_->views.end() ? nullptr : find(WindowRef{found->second});
}

void Shell::serve_custom(WebKitURISchemeRequest* request, const SchemeHandler& handler) {
    auto* window = requesting_window(request);
    if (!window || !window->launcher_page()) {
        respond(request, 403, "text/plain", "Forbidden", {});
        return;
    }
    const std::string address = webkit_uri_scheme_request_get_uri(request);
    const auto mark = address.find('?');
    SchemeRequest asked{webkit_uri_scheme_request_get_path(request),
                        mark == std::string::npos ? std::string() : address.substr(mark + 1)};

    // As for the bridge: finished on the main thread, while the window that asked exists.
    const auto pending = keep(request);
    const auto serial = window->serial();
    SchemeResponder responder = [this, pending, serial](SchemeResponse response) {
        post([this, pending, serial, response = std::move(response)] {
            if (!find(WindowRef{serial})) return;
            respond(pending.get(), response.status, response.content_type.value_or(""),
                    response.body, response.headers);
        });
    };
    handler(std::move(asked), std::move(responder));
}

Reply Shell::deferred_reply(WebKitURISchemeRequest* request, std::uint64_t serial) {
    // The answer may come from any thread, after the window is gone: it is finished on the
    // main thread, and only while the window that asked still exists. The last reference to
    // the request is dropped on the main thread too.
    const auto pending = keep(request);
    return Reply([this, pending, serial](Answer answer) {
        post([this, pending, serial, answer = std::move(answer)] {
            if (find(WindowRef{serial})) {
                shell::answer(pending.get(), answer.ok ? 200 : 400, answer.value);
            }
        });
    });
}

void Shell::serve_ipc(WebKitURISchemeRequest* request) {
    auto* window = requesting_window(request);
    const bool allowed = window && window->launcher_page() && bridge_window(window->label()) &&
                         from_app_page(request, window->bridge_token_);
    if (!allowed) {
        respond(request, 403, "text/plain", "Forbidden", {});
        return;
    }
    const std::string method = webkit_uri_scheme_request_get_http_method(request);
    if (method == "OPTIONS") {
        respond(request, 204, "text/plain", "", bridge_headers);
        return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    const auto name = orvane::percent_decode(std::string_view(path).substr(1));
    if (method != "POST" || !name) {
        answer(request, 400, boost::json::string("The bridge takes a POST naming a command"));
        return;
    }
    auto args = arguments_or_refusal(request, *name);
    if (!args) return;

    if (name->starts_with("shell.") && !granted(*name, window->label())) {
        respond(request, 403, "application/json",
                orvane::json::write_value(
                    boost::json::string("Command " + *name + " not allowed by ACL")),
                bridge_headers);
        return;
    }

    const auto serial = window->serial();
    Call call{*name, std::move(*args), Caller{window->label(), serial},
              deferred_reply(request, serial)};
    if (name->starts_with("shell.")) {
        run_platform(std::move(call), *window);
    } else if (!dispatch_ || !dispatch_(std::move(call))) {
        answer(request, 404, boost::json::string("Command " + *name + " not found"));
    }
}

} // namespace orvane_desktop::shell

/*
 * Answers a log upload with a fixed identifier and links after checking that the body is JSON with
 * a text content; the uploaded text is measured but not kept.
 */
#include "tests/standins/log_paste.hpp"

#include "support/json.hpp"

namespace orvane::standins {

namespace {

Reply failure(int status, std::string_view error) {
    auto reply = Reply::json(json::write_value(json::Object{{"success", false}, {"error", error}}));
    reply.status = status;
    return reply;
}

} // namespace

void serve_log_paste(StandIn& services, std::string id) {
    // The handler outlives this call, so it holds its own copy of the identifier.
    services.route("POST", "api.mclo.gs", "/1/log", [id](const Recorded& request) {
        json::Value body;
        try {
            body = json::parse_value(request.body);
        } catch (const std::exception&) {
            return failure(400, "Required field 'content' not found.");
        }
        const auto* content = json::find_string(body, {"content"});
        if (!content) return failure(400, "Required field 'content' not found.");
        // The size counts bytes, not characters: "é" in UTF-8 gives 2.
        return Reply::json(json::write_value(json::Object{
            {"success", true},
            {"id", id},
            {"url", "https://mclo.gs/" + id},
            {"raw", "https://api.mclo.gs/1/raw/" + id},
            {"token", log_paste_token},
            {"size", content->get_string().size()},
        }));
    });
}

} // namespace orvane::standins

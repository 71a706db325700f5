/*
 * Turns the end of a game's log into a public link. share fills a SharedTail from the newest line
 * backwards, out of a saved file or the live journal, and hands the joined text to upload, which
 * posts it as JSON and lets link_from check the answer. Redaction happens inside
 * SharedTail::prepend, so both sources pass through it before anything is sent. The Codec at the
 * end reads and writes the one-key JSON form that picks the source.
 */
#include "session/log_sharing.hpp"

#include "net/addresses.hpp"
#include "session/logs.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace orvane_core::logs {
namespace {

using orvane::Error;
namespace json = orvane::json;

constexpr std::string_view source_name = "Project Orvane";
/// Identifiers of the service are short; a longer one is not one of its links.
constexpr std::size_t max_id_length = 64;

const std::string& service() {
    return net::addresses().log_paste_host;
}

bool plain_id(std::string_view id) {
    return !id.empty() && id.size() <= max_id_length &&
           std::ranges::all_of(id, orvane::ascii_alnum);
}

/// The answer's JSON object; nothing when the body is not one.
std::optional<json::Value> answer_of(const orvane::http::Response& response) {
    // A body that does not parse counts as no answer rather than as a failure, so that an HTML
    // error page still leads to a message with its HTTP status.
    try {
        auto value = json::parse_value(response.body);
        if (value.is_object()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

/// The refusal, with the reason the service gave when it gave one.
Error refused(const std::optional<json::Value>& answer, std::string status) {
    auto message = fmt::format("{} did not accept the log{}", service(), status);
    if (answer) {
        if (const auto* reason = json::find_string(*answer, {"error"})) {
            message += ": " + std::string(reason->get_string());
        }
    }
    return Error(std::move(message));
}

std::string link_from(const orvane::http::Response& response) {
    const auto answer = answer_of(response);
    // The HTTP status is judged before the body, so a failing status is reported with its number
    // even when the body holds nothing readable.
    if (!response.success()) {
        throw refused(answer, fmt::format(" (HTTP {})", response.status));
    }
    const auto* success = answer ? json::find(*answer, {"success"}) : nullptr;
    if (!success || !success->is_bool()) {
        throw Error(fmt::format("{} answered in a way the launcher could not read", service()));
    }
    if (!success->get_bool()) throw refused(answer, "");
    const auto* id = json::find_string(*answer, {"id"});
    // The identifier becomes part of a link, so an empty one, one over 64 characters or one with a
    // slash in it ends here.
    if (!id || !plain_id(id->get_string())) {
        throw Error(fmt::format("{} did not return a share link", service()));
    }
    return fmt::format("https://{}/{}", service(), std::string_view(id->get_string()));
}

void take_saved(SharedTail& tail, const model::Instance& instance, std::string_view name) {
    const auto text = read_text(instance.directory, name);
    // The lines are views into `text`, which has to stay alive through the loop.
    const auto lines = lines_of(text);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!tail.prepend(*line)) return;
    }
}

/// Reads the session's messages from the journal's end, a page at a time.
void take_live(SharedTail& tail, const process::Processes& processes, const orvane::Uuid& instance,
               std::uint64_t session) {
    const auto same_session = [&](const live_logs::Page& page) {
        if (page.session != session) throw Error("The live log session has changed");
    };
    // An offset past the end gives an empty page that still carries the total, so this call learns
    // the length without fetching messages.
    const auto last =
        processes.live_log_page(instance, session, std::numeric_limits<std::uint64_t>::max());
    same_session(last);
    for (auto end = last.total; end > 0 && !tail.full();) {
        const auto start = end > live_logs::page_size ? end - live_logs::page_size : 0;
        const auto page = processes.live_log_page(instance, session, start);
        // Checked for each page, since a new session may begin between two calls and its messages
        // must not mix with the earlier ones.
        same_session(page);
        // With 1500 messages, the first round takes 476 to 1499; the next asks from 0 and may get
        // 1024 back, of which the first 476 are still wanted. The cap also leaves out messages
        // that arrived after `last` was read.
        const auto count = std::min<std::uint64_t>(page.messages.size(), end - start);
        for (auto i = count; i-- > 0 && !tail.full();) {
            const auto lines = orvane::split(page.messages[i].text, '\n');
            for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
                if (!tail.prepend(*line)) break;
            }
        }
        end = start;
    }
}

} // namespace

bool SharedTail::prepend(std::string_view line) {
    // `full_` stays set after the first line that does not fit: a shorter, older line taken later
    // would leave a gap in the tail.
    if (full_) return false;
    auto redacted = redact(line);
    // A line after the first also pays for its line feed: lines of 10 and 5 bytes cost 10 and 6,
    // and 16 is the size of the joined text.
    const auto cost = redacted.size() + (lines_.empty() ? 0 : 1);
    if (lines_.size() == max_shared_lines || bytes_ + cost > max_shared_bytes) {
        full_ = true;
        return false;
    }
    bytes_ += cost;
    lines_.push_front(std::move(redacted));
    return true;
}

std::string SharedTail::text() const {
    std::string text;
    text.reserve(bytes_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines_[i];
    }
    if (orvane::trim_white_space(text).empty()) throw Error("This log is empty");
    return text;
}

std::string upload(const orvane::http::Client& client, std::string_view text) {
    const json::Object body{{"content", text}, {"source", source_name}};
    const orvane::http::Request request{
        .method = "POST",
        .url = net::addresses().log_paste_api,
        .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
        .body = json::write_value(body),
        .time_limit = upload_limit};
    // The context covers the sending alone; a refusal found by link_from keeps its own message.
    const auto response = orvane::with_context(fmt::format("Could not reach {}", service()),
                                               [&] { return client.send(request); });
    return link_from(response);
}

std::string share(const orvane::http::Client& client, const process::Processes& processes,
                  const model::Instance& instance, const LogSource& source) {
    SharedTail tail;
    if (const auto* live = std::get_if<LiveSource>(&source)) {
        take_live(tail, processes, instance.id, live->session);
    } else {
        take_saved(tail, instance, std::get<SavedSource>(source).name);
    }
    return upload(client, tail.text());
}

} // namespace orvane_core::logs

namespace orvane::json {

using orvane_core::logs::LiveSource;
using orvane_core::logs::LogSource;
using orvane_core::logs::SavedSource;

LogSource Codec<LogSource>::read(const Value& value) {
    // Exactly one key is demanded, so an object with both `live` and `saved` is refused instead of
    // one of them winning.
    if (!value.is_object() || value.get_object().size() != 1) {
        invalid_type(value, "an object with the one key `live` or `saved`");
    }
    const auto key = value.get_object().begin()->key();
    const auto& inner = value.get_object().begin()->value();
    if (key == "live")
        return detail::at("live", [&] { return LogSource(json::read<LiveSource>(inner)); });
    if (key == "saved") {
        return detail::at("saved", [&] { return LogSource(json::read<SavedSource>(inner)); });
    }
    throw Invalid("unknown variant `" + std::string(key) + "`, expected `live` or `saved`");
}

Value Codec<LogSource>::write(const LogSource& source) {
    Object object;
    if (const auto* live = std::get_if<LiveSource>(&source)) {
        object.emplace("live", to_value(*live));
    } else {
        object.emplace("saved", to_value(std::get<SavedSource>(source)));
    }
    return object;
}

} // namespace orvane::json

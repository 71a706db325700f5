/*
 * Gathers a game's output lines into messages and makes text fit for the log. `OutputFolder::line`
 * passes ordinary lines through and collects an XML event in `event_` until its closing tag or the
 * size limit, when `fold_event` tries to turn it into one readable message. `finish` must be
 * called after the last line, or an event still open is lost. `clean_message` is a separate step
 * that works on any text.
 */
#include "session/game_output.hpp"

#include "support/text.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <ctime>

namespace orvane_core::process {

namespace {

/// An event bigger than this is given up on and passed on as raw text.
constexpr std::size_t max_event_bytes = 1024 * 1024;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text matches at every position, so the loop would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string local_clock(long long millis) {
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return fmt::format("{:02}:{:02}:{:02}", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::optional<std::string> fold_event(const std::string& xml) {
    pugi::xml_document document;
    // The game declares no namespace for its "log4j:" prefix; pugixml takes the names as they are.
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_cdata)) {
        return std::nullopt;
    }
    const auto event = document.child("log4j:Event");
    if (!event) return std::nullopt;
    // In pugixml a missing attribute or child reads as empty or zero, so an incomplete event still
    // gives a message; without a timestamp it shows the local time of the Unix epoch.
    auto text =
        fmt::format("[{}] [{}/{}]: {}", local_clock(event.attribute("timestamp").as_llong()),
                    event.attribute("thread").value(), event.attribute("level").value(),
                    event.child("log4j:Message").text().get());
    if (const auto thrown = event.child("log4j:Throwable")) {
        text += "\n";
        text += thrown.text().get();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    return text;
}

} // namespace

std::string clean_message(std::string_view text, std::string_view token) {
    auto clean = orvane::utf8_lossy(text);
    // Redaction comes before the cut; a token lying across the limit would otherwise keep its
    // first part in the log. The replacement can also lengthen the text, so the limit has to be
    // applied last.
    replace_all(clean, token, "<redacted>");
    clean.resize(orvane::utf8_prefix(clean, max_message_bytes).size());
    return clean;
}

std::optional<std::string> OutputFolder::line(std::string_view line) {
    if (!in_event_) {
        const auto start = line.find_first_not_of(" \t");
        // Only blanks may stand before the opening tag; a line that mentions it further along is
        // ordinary text.
        if (start == std::string_view::npos || !line.substr(start).starts_with("<log4j:Event")) {
            return std::string(line);
        }
        in_event_ = true;
        // The buffer may still hold the previous event, since a successful fold leaves it filled.
        event_.clear();
    }
    event_.append(line);
    event_ += '\n';
    // The opening line gets here too, so an event written on one line is complete at once. At the
    // size limit collecting stops even without a closing tag, and later lines are judged afresh.
    if (line.find("</log4j:Event>") == std::string_view::npos && event_.size() < max_event_bytes) {
        return std::nullopt;
    }
    in_event_ = false;
    auto folded = fold_event(event_);
    if (folded) return folded;
    // Drops the line break added after the last line, so the raw text ends as the game's line did.
    event_.pop_back();
    return std::move(event_);
}

std::optional<std::string> OutputFolder::finish() {
    if (!in_event_) return std::nullopt;
    in_event_ = false;
    if (!event_.empty() && event_.back() == '\n') event_.pop_back();
    return std::move(event_);
}

} // namespace orvane_core::process

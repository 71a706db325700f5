/*
 * Reads JSON text into Boost.JSON values, writes them back, and builds the messages for values
 * that do not fit. parse_value drives Boost's parser with a Builder, whose callbacks push onto a
 * value stack and note the keys that an object repeats. Those keys are stored in the object
 * itself, as an array under detail::duplicates_key; detail::repeated reads that member and write
 * leaves it out of the text.
 */
#include "support/json.hpp"

#include "support/text.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <fmt/format.h>

#include <charconv>
#include <set>

namespace orvane::json {

namespace {

// Deeper nesting is a parse error; this also bounds the recursion of write for parsed values.
constexpr std::size_t max_depth = 128;

/// Builds a value like Boost's own parser, and records the keys that each object repeats.
class Builder {
public:
    // The parser takes these four limits from its handler and fails on input that exceeds them.
    static constexpr std::size_t max_object_size = Object::max_size();
    static constexpr std::size_t max_array_size = Array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    boost::json::value_stack stack;

    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }
    bool on_object_begin(boost::json::error_code&) {
        // One entry for each object still open, the innermost last, so a key is compared only with
        // those of its own object.
        objects_.emplace_back();
        return true;
    }
    bool on_object_end(std::size_t size, boost::json::error_code&) {
        auto& object = objects_.back();
        if (!object.repeated.empty()) {
            // The extra member is pushed like a parsed one: key, strings, then the array made of
            // them. For {"a":1,"a":2} the size grows from 2 to 3, and the object ends up with "a"
            // as 2, since the last of equal keys wins, and a list holding "a".
            stack.push_key(detail::duplicates_key);
            for (const auto& key : object.repeated) stack.push_string(key);
            stack.push_array(object.repeated.size());
            ++size;
        }
        objects_.pop_back();
        stack.push_object(size);
        return true;
    }
    bool on_array_begin(boost::json::error_code&) { return true; }
    bool on_array_end(std::size_t size, boost::json::error_code&) {
        stack.push_array(size);
        return true;
    }
    bool on_key_part(boost::json::string_view part, std::size_t, boost::json::error_code&) {
        // The parser may deliver a key in pieces, for instance around an escape. The stack joins
        // them for the value, but the comparison needs its own copy.
        key_.append(part.data(), part.size());
        stack.push_chars(part);
        return true;
    }
    bool on_key(boost::json::string_view part, std::size_t, boost::json::error_code& error) {
        key_.append(part.data(), part.size());
        if (key_.starts_with('\0')) {
            // Such a key could pass for the member that lists the repeated keys.
            refused_key_ = true;
            // The code is a general one; refused_key_ lets parse_value give the exact reason.
            error = boost::json::error::syntax;
            return false;
        }
        auto& object = objects_.back();
        // A third occurrence changes nothing, as the repeated keys are a set too.
        if (!object.keys.insert(key_).second) object.repeated.insert(key_);
        key_.clear();
        stack.push_key(part);
        return true;
    }
    bool on_string_part(boost::json::string_view part, std::size_t, boost::json::error_code&) {
        stack.push_chars(part);
        return true;
    }
    bool on_string(boost::json::string_view part, std::size_t, boost::json::error_code&) {
        stack.push_string(part);
        return true;
    }
    // The pieces are not needed: the parser delivers the finished number to one of the next three
    // callbacks.
    bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_int64(std::int64_t n, boost::json::string_view, boost::json::error_code&) {
        stack.push_int64(n);
        return true;
    }
    bool on_uint64(std::uint64_t n, boost::json::string_view, boost::json::error_code&) {
        stack.push_uint64(n);
        return true;
    }
    bool on_double(double n, boost::json::string_view, boost::json::error_code&) {
        stack.push_double(n);
        return true;
    }
    bool on_bool(bool b, boost::json::error_code&) {
        stack.push_bool(b);
        return true;
    }
    bool on_null(boost::json::error_code&) {
        stack.push_null();
        return true;
    }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

    /// Whether the parse stopped at an object key that starts with a NUL character.
    bool refused_key() const { return refused_key_; }

private:
    struct OpenObject {
        std::set<std::string, std::less<>> keys;
        std::set<std::string, std::less<>> repeated;
    };
    std::vector<OpenObject> objects_;
    std::string key_;
    bool refused_key_ = false;
};

/// Line and column (both from 1) of byte `offset` in `text`.
std::pair<std::size_t, std::size_t> position(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// Bytes from 0x80 up are not escaped, so UTF-8 text is written as it is.
bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

/// Whether any of the eight bytes of `word` needs escaping: a game's log line is long and
/// almost never does, so it is scanned a word at a time.
bool any_needs_escape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const auto has_byte_below = [](std::uint64_t v, std::uint64_t limit) {
        // Marks the high bit of a byte below the limit. With limit 0x20, 0x0A wraps to 0xEA and is
        // marked, 'a' (0x61) gives 0x41 and is not, and 0xC3 is ruled out by ~v. A borrow can mark
        // a wrong byte only above one that is truly below, so the answer for the whole word stays
        // exact.
        return (v - ones * limit) & ~v & highs;
    };
    // The XOR turns each byte equal to the character into 0, the only value below 1.
    return (has_byte_below(word, 0x20) | has_byte_below(word ^ (ones * '"'), 1) |
            has_byte_below(word ^ (ones * '\\'), 1)) != 0;
}

void write_text(std::string_view text, std::string& out) {
    out += '"';
    std::size_t plain = 0; // start of the run of bytes copied as they are
    // In 20 plain bytes the inner loop jumps to 16 and the last four are looked at one by one. In
    // a word with a byte to escape, the scan goes on bytewise until that byte is passed.
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (i + 8 <= text.size() && !any_needs_escape(word_at(text, i))) i += 8;
        // The jumps can land exactly on the end, where there is no byte left to read.
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) continue;
        // For a"b this copies a, the switch adds the escaped quote, and the run starts again at b,
        // which the append after the loop writes.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: out += fmt::format("\\u{:04x}", c);
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

void write_double(double number, std::string& out) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    std::string_view text(buffer, end - buffer);
    out += text;
    // The shortest form of 5.0 is "5", which would be read back as an integer; it becomes "5.0".
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

void newline(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

// `indent` is the level of the value itself; its items go one level deeper and its closing bracket
// back to this one. The caller has already written any line break before the value.
void write(const Value& value, std::string& out, bool pretty, int indent) {
    switch (value.kind()) {
    case boost::json::kind::null: out += "null"; break;
    case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
    case boost::json::kind::int64: out += std::to_string(value.get_int64()); break;
    case boost::json::kind::uint64: out += std::to_string(value.get_uint64()); break;
    case boost::json::kind::double_: write_double(value.get_double(), out); break;
    case boost::json::kind::string: write_text(value.get_string(), out); break;
    case boost::json::kind::array: {
        const auto& array = value.get_array();
        out += '[';
        bool first = true;
        for (const auto& item : array) {
            if (!first) out += ',';
            first = false;
            if (pretty) newline(out, indent + 1);
            write(item, out, pretty, indent + 1);
        }
        // An empty array stays "[]" even when pretty.
        if (pretty && !array.empty()) newline(out, indent);
        out += ']';
        break;
    }
    case boost::json::kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.get_object()) {
            // Skipped before the comma is written, so the hidden member leaves no trace.
            if (key == detail::duplicates_key) continue;
            if (!first) out += ',';
            first = false;
            if (pretty) newline(out, indent + 1);
            write_text(key, out);
            out += pretty ? ": " : ":";
            write(item, out, pretty, indent + 1);
        }
        if (pretty && !first) newline(out, indent);
        out += '}';
        break;
    }
    }
}

} // namespace

Value parse_value(std::string_view text) {
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::basic_parser<Builder> parser(options);
    boost::json::error_code error;
    // False says that no more text follows, so a document cut short is an error. The count tells
    // where the parser stopped, which serves as the place of the error.
    const auto used = parser.write_some(false, text.data(), text.size(), error);
    // Anything after the first complete value other than white space is refused.
    if (!error && used < text.size()) error = boost::json::error::extra_data;
    if (error) {
        const auto [line, column] = position(text, used);
        const auto reason = parser.handler().refused_key()
                                ? std::string("object key starts with a NUL character")
                                : error.message();
        throw Error(fmt::format("{} at line {} column {}", reason, line, column));
    }
    // Only reached after a complete document, when the stack holds exactly one value.
    return parser.handler().stack.release();
}

// Goes down one object for each name and gives null as soon as a name is missing or a value on the
// way is not an object. The result points into `value` and is valid only as long as that is; a
// member holding JSON null is found, and no names give `value` itself.
const Value* find(const Value& value, std::initializer_list<std::string_view> members) {
    const Value* at = &value;
    for (const auto name : members) {
        const auto* object = at->if_object();
        if (!object) return nullptr;
        at = object->if_contains(name);
        if (!at) return nullptr;
    }
    return at;
}

const Value* find_string(const Value& value, std::initializer_list<std::string_view> members) {
    const auto* found = find(value, members);
    return found && found->is_string() ? found : nullptr;
}

void detail::append_string(std::string_view text, std::string& out) {
    write_text(text, out);
}

void detail::append_double(double number, std::string& out) {
    write_double(number, out);
}

std::string write_value(const Value& value, bool pretty) {
    std::string out;
    write(value, out, pretty, 0);
    return out;
}

std::string describe_value(const Value& value) {
    switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return fmt::format("boolean `{}`", value.get_bool());
    case boost::json::kind::int64: return fmt::format("integer `{}`", value.get_int64());
    case boost::json::kind::uint64: return fmt::format("integer `{}`", value.get_uint64());
    case boost::json::kind::double_: return fmt::format("floating point `{}`", value.get_double());
    // Written as JSON, so quotes and line breaks in the string appear escaped in the message.
    case boost::json::kind::string: return "string " + write_value(value);
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
    }
    return "value";
}

std::string Invalid::located() const {
    if (path_.empty()) return text();
    std::string path;
    // The segments are stored from the innermost outwards, hence the reverse order. Indexes attach
    // without a dot: "name", "[2]", "mods" become mods[2].name.
    for (auto segment = path_.rbegin(); segment != path_.rend(); ++segment) {
        if (!path.empty() && !segment->starts_with('[')) path += '.';
        path += *segment;
    }
    return text() + " at " + path;
}

void invalid_type(const Value& value, std::string_view expected) {
    throw Invalid(fmt::format("invalid type: {}, expected {}", describe_value(value), expected));
}

namespace detail {

// An underscore is dropped and raises the next letter: max_size becomes maxSize. Several in a row
// act as one, and a trailing one just disappears.
std::string camel_case(std::string_view name) {
    std::string out;
    bool upper = false;
    for (const char c : name) {
        if (c == '_') {
            upper = true;
        } else {
            out += upper ? ascii_upper(c) : c;
            upper = false;
        }
    }
    return out;
}

std::string plain_type_name(std::string_view qualified) {
    // The template arguments go first, since they may contain "::" themselves: a::B<c::D> becomes
    // a::B, then B.
    if (const auto template_start = qualified.find('<'); template_start != std::string_view::npos)
        qualified = qualified.substr(0, template_start);
    if (const auto colon = qualified.rfind("::"); colon != std::string_view::npos)
        qualified = qualified.substr(colon + 2);
    return std::string(qualified);
}

std::string one_of(const std::vector<std::string_view>& names) {
    if (names.empty()) return "nothing";
    if (names.size() == 1) return fmt::format("`{}`", names.front());
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

// True only for a key that the parsed text gave more than once in this object; an object without
// the hidden member has none.
bool repeated(const Object& object, std::string_view key) {
    const auto* duplicates = object.if_contains(duplicates_key);
    if (!duplicates || !duplicates->is_array()) return false;
    for (const auto& item : duplicates->get_array()) {
        if (item.is_string() && item.get_string() == key) return true;
    }
    return false;
}

} // namespace detail

} // namespace orvane::json

#include "native_host/request.h"

#include "core/format.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace vorlane {
namespace {

// A pointer into the body that counts how far the reader has gone, so that
// refusals found between tokens can still name their place.
struct CountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    std::size_t* consumed = nullptr;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        ++*consumed;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
};

struct Refusal {
    std::string message;
};

// Builds the document like the JSON reader does, but keeps each number that is
// not an exact integer as the text it was sent as (see raw_json): the id is
// echoed unchanged, and a double would turn a 30-digit id into
// 1.2345678901234568e+29.
class RawNumberDom : public nlohmann::detail::json_sax_dom_parser<HostJson> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;
    bool number_float(HostJson::number_float_t, const HostJson::string_t& text) {
        HostJson::binary_t raw(std::vector<std::uint8_t>(text.begin(), text.end()), kRawJsonSubtype);
        return json_sax_dom_parser::binary(raw);
    }
};

bool holds_float(const HostJson& value) {
    if (value.is_number_float()) return true;
    if (value.is_structured())
        for (const auto& member : value)
            if (holds_float(member)) return true;
    return false;
}

// The id of an already validated document with its numbers as sent.
std::optional<HostJson> raw_id(std::string_view body) {
    HostJson document;
    RawNumberDom dom(document, /*allow_exceptions=*/false);
    if (!HostJson::sax_parse(body.begin(), body.end(), &dom)) return std::nullopt;
    if (document.is_object() && document.contains("id")) return document["id"];
    if (document.is_array() && !document.empty()) return document[0];
    return std::nullopt;
}

std::string position_of(std::string_view body, std::size_t offset) {
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < offset && i < body.size(); ++i) {
        if (body[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return fill("line {}, column {}", line, column);
}

std::string reader_message(const std::exception& error) {
    std::string_view text = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (text.starts_with("[json.exception.")) {
        auto close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return std::string(text);
}

const char* type_name(const HostJson& value) {
    switch (value.type()) {
        case HostJson::value_t::null:
            return "null";
        case HostJson::value_t::boolean:
            return "a boolean";
        case HostJson::value_t::string:
            return "a string";
        case HostJson::value_t::array:
            return "an array";
        case HostJson::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

// Where the document ends: refusals of a well-formed document name that place.
std::string end_position(std::string_view body) {
    std::size_t end = body.find_last_not_of(" \t\n\r");
    return position_of(body, end == std::string_view::npos ? 0 : end + 1);
}

Result<NativeRequest> from_fields(HostJson* id, HostJson* action, HostJson* payload, const std::string& where,
                                  std::string_view body) {
    if (action == nullptr) return make_error(fill("missing field `action` at {}", where));
    if (!action->is_string())
        return make_error(vorlane::fill("invalid type for `action`: expected a string, found {} at {}",
                                        type_name(*action), where));
    NativeRequest request;
    request.action = std::move(action->get_ref<std::string&>());
    if (id != nullptr && !id->is_null()) {
        if (holds_float(*id)) request.id = raw_id(body);
        if (!request.id) request.id = std::move(*id);
    }
    if (payload != nullptr) request.payload = std::move(*payload);
    return request;
}

}  // namespace

Result<NativeRequest> read_native_request(std::string_view full_body) {
    // The JSON reader takes a NUL byte for the end of its input; no valid
    // document holds one, so the text ends there and anything after is refused.
    std::string_view body = full_body.substr(0, full_body.find('\0'));
    // The JSON reader would skip a byte-order mark; JSON text has none.
    if (body.starts_with("\xEF\xBB\xBF"))
        return make_error("unexpected byte-order mark at line 1, column 1; expected a JSON value");
    std::size_t consumed = 0;
    bool seen[3] = {false, false, false};
    static constexpr std::string_view kFields[3] = {"id", "action", "payload"};

    auto check = [&](int depth, HostJson::parse_event_t event, HostJson& parsed) {
        using Event = HostJson::parse_event_t;
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxRequestDepth)
            throw Refusal{
                fill("nesting deeper than {} levels at {}", kMaxRequestDepth, position_of(body, consumed))};
        if (event == Event::key && depth == 1) {
            const auto& key = parsed.get_ref<const std::string&>();
            for (int i = 0; i < 3; ++i) {
                if (key != kFields[i]) continue;
                if (seen[i])
                    throw Refusal{fill("duplicate field `{}` at {}", key, position_of(body, consumed))};
                seen[i] = true;
            }
        }
        return true;
    };

    HostJson document;
    try {
        CountingIterator first{body.data(), &consumed};
        CountingIterator last{body.data() + body.size(), &consumed};
        document = HostJson::parse(first, last, check, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (const Refusal& refusal) {
        return make_error(refusal.message);
    } catch (const HostJson::parse_error& error) {
        return make_error(reader_message(error));
    } catch (const HostJson::exception& error) {
        // Only the syntax errors carry their place (a number too large does not).
        return make_error(fill("{} at {}", reader_message(error), position_of(body, consumed)));
    }

    if (body.size() != full_body.size())
        return make_error(fill("unexpected NUL byte at {}; expected end of input",
                               position_of(full_body, body.size() + 1)));

    std::string where = end_position(body);
    if (document.is_object()) {
        auto field = [&](std::string_view name) -> HostJson* {
            auto it = document.find(name);
            return it == document.end() ? nullptr : &*it;
        };
        return from_fields(field("id"), field("action"), field("payload"), where, body);
    }
    if (document.is_array()) {
        if (document.size() != 3)
            return make_error(fill("expected an array of 3 elements (id, action, payload), found {} at {}",
                                   document.size(), where));
        return from_fields(&document[0], &document[1], &document[2], where, body);
    }
    return make_error(
        vorlane::fill("invalid type: expected a request object, found {} at {}", type_name(document), where));
}

}  // namespace vorlane

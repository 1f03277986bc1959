#include "app/arguments.h"

#include <limits>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/json.h"

namespace vorlane {

namespace {

std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return "string";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "null";
    }
}

}  // namespace

bool nested_deeper_than(const nlohmann::json& args, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&args, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        if (depth > limit) return true;
        for (const auto& item : *value) pending.emplace_back(&item, depth + 1);
    }
    return false;
}

const nlohmann::json* CommandArgs::find(const char* key) const {
    if (!m_args.is_object()) return nullptr;
    auto it = m_args.find(key);
    if (it == m_args.end() || it->is_null()) return nullptr;
    return &*it;
}

Error CommandArgs::invalid(const char* key, const std::string& why) const {
    return Error{fill("invalid args `{}` for command `{}`: {}", key, m_command, why)};
}

Error CommandArgs::missing(const char* key) const {
    return invalid(key, fill("command {} missing required key {}", m_command, key));
}

Result<std::string> CommandArgs::text(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_string()) return invalid(key, "invalid type: " + describe(*value) + ", expected a string");
    return value->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(const char* key) const {
    const auto* value = find(key);
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return invalid(key, "invalid type: " + describe(*value) + ", expected a string");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::int64_t> CommandArgs::int64(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    return invalid(key, "invalid type: " + describe(*value) + ", expected i64");
}

Result<std::uint32_t> CommandArgs::uint32(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(value->get<std::uint64_t>());
    if (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() >= 0 &&
        value->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(value->get<std::int64_t>());
    return invalid(key, "invalid value: " + describe(*value) + ", expected u32");
}

Result<bool> CommandArgs::boolean(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_boolean())
        return invalid(key, "invalid type: " + describe(*value) + ", expected a boolean");
    return value->get<bool>();
}

Result<std::optional<bool>> CommandArgs::optional_boolean(const char* key) const {
    const auto* value = find(key);
    if (!value) return std::optional<bool>{};
    if (!value->is_boolean())
        return invalid(key, "invalid type: " + describe(*value) + ", expected a boolean");
    return std::optional<bool>(value->get<bool>());
}

Result<std::vector<std::string>> CommandArgs::texts(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_array())
        return invalid(key, "invalid type: " + describe(*value) + ", expected a sequence");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string()) return invalid(key, "invalid type: " + describe(item) + ", expected a string");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<AppSettings> CommandArgs::settings(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_object())
        return invalid(key, "invalid type: " + describe(*value) + ", expected struct AppSettings");
    auto read = deserialize_app_settings(compact_json(*value));
    if (!read) return invalid(key, read.error());
    return std::move(read).value();
}

}  // namespace vorlane

#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace vorlane {
namespace {

TEST(JsonFormTest, StringEscaping) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c\td", R"("a\"b\\c\td")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        {"a/b", R"("a/b")"},
        {"caf\u00e9 \U0001F600", "\"caf\u00e9 \U0001F600\""},
        {"\x7f", "\"\x7f\""},
        {"bad\xC3", "\"bad\uFFFD\""},
        {"\xFF\xFEz", "\"\uFFFD\uFFFDz\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.text);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JsonFormTest, NumberForms) {
    struct Case {
        double value;
        const char* json;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {12.5, "12.5"},
        {3.0, "3.0"},
        {0.1, "0.1"},
        {-2.25, "-2.25"},
        {1e21, "1e21"},
        {1e-7, "1e-7"},
        {1234567.89, "1234567.89"},
        {0.30000000000000004, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_double(out, c.value);
        EXPECT_EQ(out, c.json) << c.value;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::stod(out), c.value);
        }
    }
    std::string ints;
    append_json_int(ints, std::numeric_limits<std::int64_t>::min());
    ints += ' ';
    append_json_uint(ints, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(ints, "-9223372036854775808 18446744073709551615");
}

TEST(CompactJsonTest, NestsContainersWithCommas) {
    PageJson value = PageJson::object();
    value["a"] = {1, PageJson::object(), nullptr};
    value["b"] = optional_value<PageJson>(std::optional<std::string>());
    value["c"] = 2u;
    value["d"] = raw_json<PageJson>(R"({"x":1})");
    EXPECT_EQ(compact_json(value), R"({"a":[1,{},null],"b":null,"c":2,"d":{"x":1}})");
}

// Both trees are written alike; only the order of members differs. Keys are
// strings like any other, and raw text is written as it is, in any place.
TEST(CompactJsonTest, PageTreesKeepTheirOrderAndHostTreesSortTheirs) {
    auto build = [](auto& j) {
        j["zeta"] = "a\"b\n\xFF";
        j["k\u00e9y\t"] = std::numeric_limits<std::int64_t>::min();
        j["alpha"] = {true, false, std::numeric_limits<std::uint64_t>::max()};
        j["mid"] = raw_json<std::decay_t<decltype(j)>>("1e-7");
    };
    PageJson page = PageJson::object();
    HostJson host = HostJson::object();
    build(page);
    build(host);
    EXPECT_EQ(compact_json(page),
              "{\"zeta\":\"a\\\"b\\n\uFFFD\",\"k\u00e9y\\t\":-9223372036854775808,"
              "\"alpha\":[true,false,18446744073709551615],\"mid\":1e-7}");
    EXPECT_EQ(compact_json(host),
              "{\"alpha\":[true,false,18446744073709551615],\"k\u00e9y\\t\":-9223372036854775808,"
              "\"mid\":1e-7,\"zeta\":\"a\\\"b\\n\uFFFD\"}");
    // Without raw text, what the library itself writes, numbers included.
    host.erase("mid");
    host["percent"] = 74.612406;
    EXPECT_EQ(compact_json(host), host.dump(-1, ' ', false, HostJson::error_handler_t::replace));
}

}  // namespace
}  // namespace vorlane

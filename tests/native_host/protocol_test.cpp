#include "native_host/frame.h"
#include "native_host/request.h"
#include "native_host/response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vorlane {
namespace {

// Hands out `data` in pieces of at most `chunk` bytes, as a pipe may.
ByteReader memory_reader(const std::string& data, std::size_t chunk = 1 << 20) {
    auto at = std::make_shared<std::size_t>(0);
    return [&data, at, chunk](char* into, std::size_t size) {
        std::size_t n = std::min({size, chunk, data.size() - *at});
        std::memcpy(into, data.data() + *at, n);
        *at += n;
        return n;
    };
}

std::string header(std::uint32_t length) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return out;
}

TEST(Frame, ReadsLittleEndianLengthAndBodyAcrossShortReads) {
    std::string input = encode_frame("{\"a\":1}") + encode_frame("[]");
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        auto reader = memory_reader(input, chunk);
        auto first = read_frame(reader);
        EXPECT_EQ(first.end, FrameEnd::none);
        EXPECT_EQ(first.body, "{\"a\":1}");
        EXPECT_EQ(read_frame(reader).body, "[]");
        EXPECT_EQ(read_frame(reader).end, FrameEnd::end_of_input);
    }
    EXPECT_EQ(encode_frame(std::string(0x0102, 'x')).substr(0, 4), std::string("\x02\x01\x00\x00", 4));
}

TEST(Frame, LengthLimitsAndTruncation) {
    struct Case {
        std::string input;
        FrameEnd end;
    } cases[] = {
        {header(0), FrameEnd::bad_length},
        {header(kMaxRequestFrameBytes + 1), FrameEnd::bad_length},
        {header(0xFFFFFFFF), FrameEnd::bad_length},
        {header(kMaxRequestFrameBytes) + std::string(kMaxRequestFrameBytes, ' '), FrameEnd::none},
        {header(5) + "abc", FrameEnd::truncated},
        {std::string("\x05\x00", 2), FrameEnd::truncated},
        {"", FrameEnd::end_of_input},
    };
    for (const auto& c : cases) {
        auto frame = read_frame(memory_reader(c.input));
        EXPECT_EQ(frame.end, c.end) << c.input.size();
        if (c.end == FrameEnd::none) {
            EXPECT_EQ(frame.body.size(), kMaxRequestFrameBytes);
        }
    }
}

TEST(Request, ReadsObjectAndArrayForms) {
    auto object = read_native_request(R"({"payload":{"word":"x"},"action":"lookup","id":7,"extra":[1]})");
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->action, "lookup");
    EXPECT_EQ(*object->id, 7);
    EXPECT_EQ(object->payload["word"], "x");

    auto array = read_native_request(R"(["abc","ping",null])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(*array->id, "abc");
    EXPECT_EQ(array->action, "ping");
    EXPECT_TRUE(array->payload.is_null());

    auto bare = read_native_request(R"({"action":"ping","id":null})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->id.has_value());
    EXPECT_TRUE(bare->payload.is_null());
}

TEST(Request, EchoesIdsOfEveryJsonTypeUnchanged) {
    struct Case {
        const char* sent;
        const char* echoed;  // objects come back with their keys in order
    } cases[] = {
        {"0", "0"},
        {"-3", "-3"},
        {"18446744073709551615", "18446744073709551615"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-99999999999999999999.50", "-99999999999999999999.50"},
        {"2.5", "2.5"},
        {"1E+2", "1E+2"},
        {"true", "true"},
        {"\"s\"", "\"s\""},
        {"[1,{\"b\":2,\"a\":1.0}]", "[1,{\"a\":1.0,\"b\":2}]"},
        {"{\"z\":1,\"a\":[]}", "{\"a\":[],\"z\":1}"},
    };
    for (const auto& c : cases) {
        for (const std::string& body : {std::string(R"({"action":"ping","id":)") + c.sent + "}",
                                        std::string("[") + c.sent + R"(,"ping",null])"}) {
            auto request = read_native_request(body);
            ASSERT_TRUE(request) << body << ": " << request.error();
            ASSERT_TRUE(request->id.has_value());
            EXPECT_EQ(*serialize_native_response(make_success_response(HostJson::object(), request->id)),
                      std::string(R"({"id":)") + c.echoed + R"(,"ok":true,"data":{}})")
                << body;
        }
    }
}

TEST(Request, RefusesMalformedRequestsWithTheirPlace) {
    struct Case {
        std::string body;
        const char* expected;  // part of the description
    } cases[] = {
        {"not json", "line 1, column 2"},
        {"{\"action\":\"ping\"} x", "expected end of input"},
        {"{\"action\":\"ping\"", "line 1, column 17"},
        {"{\"id\":1}", "missing field `action` at line 1, column 8"},
        {"{\"action\":5} \n", "expected a string, found a number at line 1, column 12"},
        {"{\"action\":null}", "expected a string, found null"},
        {"{\"action\":\"ping\",\"action\":\"lookup\"}", "duplicate field `action` at line 1, column 25"},
        {"{\"id\":1,\n\"id\":2,\"action\":\"ping\"}", "duplicate field `id` at line 2, column 4"},
        {"{\"payload\":1,\"action\":\"ping\",\"payload\":2}", "duplicate field `payload`"},
        {"[1,\"ping\"]", "found 2 at line 1, column 10"},
        {"[1,\"ping\",null,4]", "found 4"},
        {"[1,2,3]", "expected a string"},
        {"\"ping\"", "found a string at line 1, column 6"},
        {"42", "found a number"},
        {"{\"action\":\"p\xff\"}", "ill-formed UTF-8"},
        {"{\"action\":\"\xc3\"}", "ill-formed UTF-8"},
        {"{\"action\":\"ping\",\"id\":1e400}", "number overflow parsing '1e400' at line 1, column 28"},
        {std::string("{\"action\":\"ping\"}\0", 18), "unexpected NUL byte at line 1, column 18"},
        {std::string("{\"action\":\"pi\0ng\"}", 18), "line 1, column"},
        {"", "unexpected end of input"},
        {"\xEF\xBB\xBF{\"action\":\"ping\"}", "unexpected byte-order mark at line 1, column 1"},
        {std::string(200, '[') + std::string(200, ']'), "nesting deeper than 128 levels"},
    };
    for (const auto& c : cases) {
        auto request = read_native_request(c.body);
        ASSERT_FALSE(request) << c.body;
        EXPECT_NE(request.error().find(c.expected), std::string::npos) << c.body << " -> " << request.error();
    }
    // Duplicates deeper down are the payload's own business, and 128 levels are fine.
    EXPECT_TRUE(read_native_request(R"({"action":"ping","payload":{"a":1,"a":2},"other":1,"other":2})"));
    std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(read_native_request("{\"action\":\"ping\",\"payload\":" + deep + "}"));
}

TEST(Response, WritesTheEnvelopeInOrderWithoutAbsentKeys) {
    HostJson data = HostJson::object();
    data["zeta"] = 1;
    data["alpha"] = HostJson{{"b", 2}, {"a", 1}};
    EXPECT_EQ(*serialize_native_response(make_success_response(data, HostJson(7))),
              R"({"id":7,"ok":true,"data":{"alpha":{"a":1,"b":2},"zeta":1}})");
    EXPECT_EQ(*serialize_native_response(make_success_response(HostJson::object(), std::nullopt)),
              R"({"ok":true,"data":{}})");
    EXPECT_EQ(
        *serialize_native_response(make_error_response_text("BAD_REQUEST", "Missing word.", HostJson("x"))),
        R"({"id":"x","ok":false,"code":"BAD_REQUEST","error":"Missing word."})");
    EXPECT_EQ(*serialize_native_response(make_error_response("DB_ERROR", "bad \xff byte", std::nullopt)),
              "{\"ok\":false,\"code\":\"DB_ERROR\",\"error\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(Response, AnswersTooLargeForTheBrowserBecomeAnErrorAnswer) {
    std::string big(kMaxAnswerBytes, 'a');
    auto exact_fit = make_success_response(HostJson(std::string(kMaxAnswerBytes - 21, 'a')), std::nullopt);
    ASSERT_EQ(serialize_native_response(exact_fit)->size(), kMaxAnswerBytes);
    EXPECT_EQ(serialize_within_browser_limit(exact_fit)->size(), kMaxAnswerBytes);

    auto too_big =
        serialize_within_browser_limit(make_success_response(HostJson{{"items", big}}, HostJson(3)));
    ASSERT_TRUE(too_big);
    auto parsed = HostJson::parse(*too_big);
    EXPECT_EQ(parsed["id"], 3);
    EXPECT_EQ(parsed["ok"], false);
    EXPECT_EQ(parsed["code"], "RESPONSE_TOO_LARGE");
    EXPECT_NE(parsed["error"].get<std::string>().find("1048576"), std::string::npos);

    // An id too long to echo is dropped rather than breaking the limit.
    auto huge_id = serialize_within_browser_limit(make_success_response(HostJson::object(), HostJson(big)));
    ASSERT_TRUE(huge_id);
    EXPECT_LE(huge_id->size(), kMaxAnswerBytes);
    EXPECT_FALSE(HostJson::parse(*huge_id).contains("id"));
}

}  // namespace
}  // namespace vorlane

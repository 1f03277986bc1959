#include "clipboard_keeper/keeper_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vorlane::keeper {
namespace {

using namespace std::string_literals;

// A stream in memory: what one end wrote, read by the other up to its end.
struct Stream {
    std::string bytes;
    std::size_t at = 0;
    Writer writer() {
        return [this](std::string_view piece) {
            bytes.append(piece);
            return true;
        };
    }
    // As a pipe hands them over: in pieces of any size.
    StreamReader::ReadSome read_some() {
        return [this](char* into, std::size_t size) -> std::ptrdiff_t {
            const std::size_t n = std::min({size, bytes.size() - at, std::size_t{1000}});
            std::memcpy(into, bytes.data() + at, n);
            at += n;
            return static_cast<std::ptrdiff_t>(n);
        };
    }
};

const std::vector<KeptFormat> kUsers = {
    {"UTF8_STRING", "UTF8_STRING", 8, "before\0after"s},
    {"image/png", "image/png", 8, "\x89PNG\0\xff"s},
    {"x-empty", "x-empty", 8, ""},
    {"ATOM_LIST", "ATOM", 32, "\1\0\0\0\2\0\0\0"s},
};
const std::vector<KeptFormat> kLater = {{"CF_UNICODETEXT", "", 8, "s\0e\0l\0"s}};
// Blocks this large are read in place, past the reader's buffer.
const std::vector<KeptFormat> kLarge = {{"image/png", "image/png", 8, std::string(300 * 1024, '\x89')},
                                        {"UTF8_STRING", "UTF8_STRING", 8, "after it"}};

void keep(Stream& stream, std::uint64_t id, const std::vector<KeptFormat>& formats) {
    std::vector<KeptFormatView> views;
    for (const auto& f : formats) views.push_back({f.name, f.type, f.unit, f.bytes});
    ASSERT_TRUE(write_keep(stream.writer(), id, views));
}

std::optional<std::vector<KeptFormat>> put_back_after(Stream& stream) {
    KeptContents kept;
    StreamReader reader(stream.read_some());
    const Reader read = reader.reader();
    while (kept.read_message(read)) {
    }
    return kept.to_put_back();
}

TEST(KeeperMessages, TheOldestContentStillKeptAtTheEndIsPutBackExactly) {
    struct Case {
        const char* name;
        std::function<void(Stream&)> program;
        std::optional<std::vector<KeptFormat>> put_back;
    };
    const Case cases[] = {
        {"nothing kept", [](Stream&) {}, std::nullopt},
        {"kept", [](Stream& s) { keep(s, 1, kUsers); }, kUsers},
        {"kept large", [](Stream& s) { keep(s, 1, kLarge); }, kLarge},
        {"kept and released",
         [](Stream& s) {
             keep(s, 1, kUsers);
             ASSERT_TRUE(write_release(s.writer(), 1));
         },
         std::nullopt},
        // Two captures at once: the first saved what the user had.
        {"two kept",
         [](Stream& s) {
             keep(s, 1, kUsers);
             keep(s, 2, kLater);
         },
         kUsers},
        {"the older released",
         [](Stream& s) {
             keep(s, 1, kUsers);
             keep(s, 2, kLater);
             ASSERT_TRUE(write_release(s.writer(), 1));
         },
         kLater},
        // The program died while handing it over: it had not touched the
        // clipboard for that one yet.
        {"the newer cut off",
         [](Stream& s) {
             keep(s, 1, kUsers);
             keep(s, 2, kLater);
             s.bytes.resize(s.bytes.size() - 3);
         },
         kUsers},
        {"cut off alone",
         [](Stream& s) {
             keep(s, 1, kUsers);
             s.bytes.resize(s.bytes.size() - 1);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream;
        c.program(stream);
        EXPECT_EQ(put_back_after(stream), c.put_back);
    }
}

// A message past the bounds ends the stream there: what was kept before it
// still counts, nothing of it or after it is read.
TEST(KeeperMessages, AMessagePastTheBoundsEndsTheStream) {
    const std::string huge_name(kMaxNameBytes + 1, 'n');
    const std::string huge_bytes(kMaxFormatBytes + 1, 'b');
    const std::vector<KeptFormat> over_bounds[] = {
        {{huge_name, "", 8, "x"}},
        {{"x", huge_name, 8, "x"}},
        {{"x", "", 8, huge_bytes}},
        {{"x", "", 12, "x"}},  // no such item size
    };
    for (const auto& formats : over_bounds) {
        Stream stream;
        keep(stream, 1, kUsers);
        keep(stream, 2, formats);
        ASSERT_TRUE(write_release(stream.writer(), 1));
        EXPECT_EQ(put_back_after(stream), kUsers);
    }
}

}  // namespace
}  // namespace vorlane::keeper

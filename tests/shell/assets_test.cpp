// The entry document with the page's start data in it.

#include <gtest/gtest.h>

#include "shell/assets.h"

namespace vorlane {
namespace {

constexpr const char* kBlockStart = R"(<script type="application/json" id="vorlane-page-data">)";

TEST(PageData, GoesIntoTheHeadAsADataBlockThatNothingInItCanEnd) {
    struct Case {
        const char* html;
        const char* data;
        std::string expected;
    };
    const Case cases[] = {
        {"<html><head><title>t</title></head><body></body></html>", R"({"settings":{"theme":"dark"}})",
         std::string("<html><head><title>t</title>") + kBlockStart + R"({"settings":{"theme":"dark"}})" +
             "</script></head><body></body></html>"},
        // The end tag in any case; every "<" escaped, also inside text.
        {"<HTML><HEAD></HEAD></HTML>", R"({"note":"</script><script>x()</script><!--"})",
         std::string("<HTML><HEAD>") + kBlockStart +
             R"({"note":"\u003c/script>\u003cscript>x()\u003c/script>\u003c!--"})" +
             "</script></HEAD></HTML>"},
        // Nothing to put, or nowhere to put it: the document as it was.
        {"<html><head></head></html>", "", "<html><head></head></html>"},
        {"<p>no head</p>", R"({"a":1})", "<p>no head</p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_page_data(c.html, c.data), c.expected) << c.html;
}

}  // namespace
}  // namespace vorlane

#include "ai_context/records.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(RawAiPayload, ReadsObjectsAndThreeValueArrays) {
    auto full = read_raw_ai_payload(
        R"({"contextual_meaning":"m","better_alternatives":["a","b"],"native_gloss":"g","x":1})");
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->contextual_meaning, "m");
    EXPECT_EQ(full->better_alternatives, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(full->native_gloss, "g");

    auto nulls = read_raw_ai_payload(R"( {"contextual_meaning":null} )");
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->contextual_meaning);
    EXPECT_FALSE(nulls->better_alternatives);

    auto array = read_raw_ai_payload(R"(["m",["a"],null])");
    ASSERT_TRUE(array.ok());
    EXPECT_EQ(array->contextual_meaning, "m");
    EXPECT_FALSE(array->native_gloss);
}

TEST(RawAiPayload, RejectsWrongTypesDuplicatesAndTrailingText) {
    const char* bad[] = {
        R"({"better_alternatives":["a",3]})",
        R"({"contextual_meaning":5})",
        R"({"native_gloss":["x"]})",
        R"({"contextual_meaning":"a","contextual_meaning":"b"})",
        R"(["m",["a"]])",
        R"(["m",["a"],null,null])",
        R"({"contextual_meaning":"a"} trailing)",
        R"("just text")",
        "",
    };
    for (const char* text : bad) EXPECT_FALSE(read_raw_ai_payload(text).ok()) << text;
    // Unknown keys may repeat; only the record's own fields are checked.
    EXPECT_TRUE(read_raw_ai_payload(R"({"x":1,"x":2,"nested":{"native_gloss":1,"native_gloss":2}})").ok());
}

TEST(RawRewritePayload, ReadsTheOneField) {
    EXPECT_EQ(read_raw_rewrite_payload(R"({"rewritten":" a "})")->rewritten, " a ");
    EXPECT_EQ(read_raw_rewrite_payload(R"(["a"])")->rewritten, "a");
    EXPECT_FALSE(read_raw_rewrite_payload(R"({})")->rewritten);
    EXPECT_FALSE(read_raw_rewrite_payload(R"({"rewritten":1})").ok());
    EXPECT_FALSE(read_raw_rewrite_payload(R"({"rewritten":"a","rewritten":"b"})").ok());
    EXPECT_FALSE(read_raw_rewrite_payload(R"(["a","b"])").ok());
}

TEST(ContextExplanationJson, PageFormKeepsOrderAndNullsHostFormSorts) {
    ContextExplanation e{"meaning", {"a", "b"}, std::nullopt, "gemini"};
    EXPECT_EQ(
        serialize_context_explanation(e),
        R"({"contextual_meaning":"meaning","better_alternatives":["a","b"],"native_gloss":null,"provider_used":"gemini"})");
    EXPECT_EQ(
        build_context_explanation_json(e).dump(),
        R"({"better_alternatives":["a","b"],"contextual_meaning":"meaning","native_gloss":null,"provider_used":"gemini"})");
    e.native_gloss = "\xE0\xA4\x85";
    EXPECT_NE(serialize_context_explanation(e).find("\"native_gloss\":\"\xE0\xA4\x85\""), std::string::npos);
}

TEST(RewriteResultJson, BothForms) {
    RewriteResult r{"new", "formal", "ollama"};
    EXPECT_EQ(serialize_rewrite_result(r),
              R"({"rewritten":"new","style":"formal","provider_used":"ollama"})");
    EXPECT_EQ(build_rewrite_result_json(r).dump(),
              R"({"provider_used":"ollama","rewritten":"new","style":"formal"})");
}

}  // namespace
}  // namespace vorlane

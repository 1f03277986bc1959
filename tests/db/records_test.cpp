#include "db/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/format.h"
#include "db/json_forms.h"

namespace vorlane {
namespace {

std::string page_form(const LookupResult& result) {
    std::string out;
    serialize_lookup_result(result, out);
    return out;
}

LookupResult full_result() {
    LookupResult r;
    r.query = "Banks";
    r.lemma = "bank";
    r.phonetic = "b\u00e6\u014bk";
    r.found = true;
    r.senses.push_back(
        {"noun", "a financial \"institution\"", std::string("the bank\\vault"), {"depository"}, {}, 1});
    r.senses.push_back({"noun", "sloping land", std::nullopt, {}, {"ditch"}, -2});
    r.synonym_freqs = {{"depository", 1234}};
    r.derivations = {{"banker", "noun"}};
    r.code_tokens = {"get", "bank"};
    r.phrase_analysis =
        PhraseAnalysis{2, 9, {{"very bad", "terrible", "Weak intensifier"}}, std::string("terrible")};
    r.lookup_ms = 0.37;
    r.is_stowed = true;
    return r;
}

TEST(PageFormTest, EmptyInputResultWritesEveryMemberInOrder) {
    LookupResult r;
    r.query = "?!";
    EXPECT_EQ(
        page_form(r),
        R"({"query":"?!","lemma":"","phonetic":null,"found":false,"senses":[],"synonym_freqs":{},)"
        R"("derivations":[],"suggestions":[],"code_tokens":[],"phrase_analysis":null,"source":"lexicon",)"
        R"("lookup_ms":0.0,"is_stowed":false})");
}

TEST(PageFormTest, FullResultIsCompactInDeclarationOrder) {
    EXPECT_EQ(
        page_form(full_result()),
        "{\"query\":\"Banks\",\"lemma\":\"bank\",\"phonetic\":\"b\u00e6\u014bk\",\"found\":true,"
        "\"senses\":[{\"pos\":\"noun\",\"definition\":\"a financial \\\"institution\\\"\","
        "\"example\":\"the bank\\\\vault\",\"synonyms\":[\"depository\"],\"antonyms\":[],\"rank\":1},"
        "{\"pos\":\"noun\",\"definition\":\"sloping land\",\"example\":null,\"synonyms\":[],"
        "\"antonyms\":[\"ditch\"],\"rank\":-2}],"
        "\"synonym_freqs\":{\"depository\":1234},\"derivations\":[{\"word\":\"banker\",\"pos\":\"noun\"}],"
        "\"suggestions\":[],\"code_tokens\":[\"get\",\"bank\"],"
        "\"phrase_analysis\":{\"word_count\":2,\"char_count\":9,\"clutter_fixes\":[{\"original\":\"very "
        "bad\","
        "\"concise\":\"terrible\",\"reason\":\"Weak intensifier\"}],\"simplified_phrase\":\"terrible\"},"
        "\"source\":\"lexicon\",\"lookup_ms\":0.37,\"is_stowed\":true}");
}

TEST(PageFormTest, PhraseWithoutFixesAndCustomSense) {
    LookupResult r;
    r.query = "hello world";
    r.lemma = "API";
    r.found = true;
    r.source = kSourceCustom;
    r.senses.push_back({"noun", "interface", std::nullopt, {"x"}, {}, 0});
    r.phrase_analysis = PhraseAnalysis{2, 11, {}, std::nullopt};
    std::string json = page_form(r);
    EXPECT_NE(json.find(R"("senses":[{"pos":"noun","definition":"interface","example":null,"synonyms":["x"],)"
                        R"("antonyms":[],"rank":0}])"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("phrase_analysis":{"word_count":2,"char_count":11,"clutter_fixes":[],)"
                        R"("simplified_phrase":null})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("source":"custom")"), std::string::npos);
}

// The page's number form, not the JSON library's (1e-07, 4.2e-05): an empty
// input's time is not rounded and can be that small.
TEST(PageFormTest, LookupTimeInTheShortestForm) {
    struct Case {
        double ms;
        const char* json;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {12.5, "12.5"},
        {1e-7, "1e-7"},
        {4.2e-5, "4.2e-5"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        LookupResult r;
        r.lookup_ms = c.ms;
        EXPECT_NE(page_form(r).find(std::string(R"("lookup_ms":)") + c.json + ","), std::string::npos)
            << page_form(r);
    }
}

TEST(PageFormTest, SynonymFreqsWithManyMembersStayValidJson) {
    LookupResult r;
    for (int i = 0; i < 24; ++i) r.synonym_freqs[fill("w{}", i)] = i - 5;
    auto parsed = nlohmann::json::parse(page_form(r));
    ASSERT_EQ(parsed["synonym_freqs"].size(), 24u);
    EXPECT_EQ(parsed["synonym_freqs"]["w0"], -5);
    EXPECT_EQ(parsed["synonym_freqs"]["w23"], 18);
}

TEST(HostFormTest, ObjectsListMembersSortedByKey) {
    std::string dumped = build_lookup_result_json(full_result()).dump();
    EXPECT_EQ(
        dumped.rfind(R"({"code_tokens":["get","bank"],"derivations":[{"pos":"noun","word":"banker"}],)", 0),
        0u)
        << dumped;
    EXPECT_NE(dumped.find(R"("senses":[{"antonyms":[],"definition":)"), std::string::npos) << dumped;
    EXPECT_NE(
        dumped.find(R"("phrase_analysis":{"char_count":9,"clutter_fixes":[{"concise":"terrible",)"
                    R"("original":"very bad","reason":"Weak intensifier"}],"simplified_phrase":"terrible",)"
                    R"("word_count":2})"),
        std::string::npos)
        << dumped;
    EXPECT_NE(dumped.find(R"("suggestions":[],"synonym_freqs":{"depository":1234}})"), std::string::npos)
        << dumped;
}

TEST(HostFormTest, CarriesTheSameValuesAsThePageForm) {
    LookupResult r = full_result();
    r.synonym_freqs = {{"zeta", 1}, {"alpha", -7}, {"mid", 35001}};
    auto host = build_lookup_result_json(r);
    EXPECT_EQ(nlohmann::json::parse(page_form(r)), host);
    EXPECT_EQ(host["synonym_freqs"].dump(), R"({"alpha":-7,"mid":35001,"zeta":1})");
    EXPECT_EQ(host["lookup_ms"].get<double>(), 0.37);

    LookupResult empty;
    empty.lookup_ms = std::numeric_limits<double>::quiet_NaN();
    auto host_empty = build_lookup_result_json(empty);
    EXPECT_TRUE(host_empty["lookup_ms"].is_null());
    EXPECT_TRUE(host_empty["phonetic"].is_null());
    EXPECT_TRUE(host_empty["phrase_analysis"].is_null());
    EXPECT_EQ(nlohmann::json::parse(page_form(empty)), host_empty);
}

TEST(StoredListsTest, StringListsReadOnlyWhenWhollyValid) {
    struct Case {
        std::optional<std::string> text;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"[]", {}},
        {R"(["a","b c"])", {"a", "b c"}},
        {R"( [ "x" ] )", {"x"}},
        {R"(["a",1])", {}},
        {R"({"a":1})", {}},
        {R"("a")", {}},
        {"[\"a\"", {}},
        {"not json", {}},
        {"[\"\xC3\"]", {}},
        // Forms near the plain one, where a quick reader could go wrong.
        {R"(["a",])", {}},
        {R"(["a"] x)", {}},
        {R"([,])", {}},
        {R"(["a""b"])", {}},
        {"[\"a\tb\"]", {}},
        {R"([ "a" ,"b"  ]
)",
         {"a", "b"}},
        {R"(["a\"b","\u00e9"])", {"a\"b", "\u00e9"}},
        {R"([["a"]])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_json_string_list(c.text), c.list) << c.text.value_or("NULL");
    EXPECT_EQ(write_json_string_list({}), "[]");
    EXPECT_EQ(write_json_string_list({"a", "b\"c"}), R"(["a","b\"c"])");
}

TEST(StoredListsTest, DerivationsAcceptObjectsAndPairs) {
    auto list = read_derivations(R"([{"word":"banker","pos":"noun","extra":3},["banking","noun"]])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].word, "banker");
    EXPECT_EQ(list[1].word, "banking");
    EXPECT_EQ(list[1].pos, "noun");
    for (const char* broken :
         {R"([{"word":"x"}])", R"([{"word":1,"pos":"noun"}])", R"([["a"]])", "[1]", "{}", "x"})
        EXPECT_TRUE(read_derivations(std::string(broken)).empty()) << broken;
    EXPECT_TRUE(read_derivations(std::nullopt).empty());
}

}  // namespace
}  // namespace vorlane

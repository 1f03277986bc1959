#include "swapper/adapt.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlane {
namespace {

struct Case {
    const char* old_word;
    const char* replacement;
    const char* expected;
};

void expect_all(const Case* begin, const Case* end, std::string (*fn)(std::string_view, std::string_view)) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(fn(c->old_word, c->replacement), c->expected) << c->old_word << " / " << c->replacement;
}

TEST(AdaptInflection, FollowsTheEndingOfTheOldWord) {
    const Case cases[] = {
        // -ing
        {"running", "sprint", "sprinting"},
        {"walking", "lie", "lying"},
        {"walking", "make", "making"},
        {"walking", "see", "seeing"},
        {"walking", "e", "ing"},
        {"walking", "jogging", "jogging"},
        // -ed
        {"walked", "hurry", "hurried"},
        {"walked", "play", "played"},
        {"walked", "bake", "baked"},
        {"walked", "stroll", "strolled"},
        {"walked", "ambled", "ambled"},
        // -ly
        {"quickly", "rapid", "rapidly"},
        {"quickly", "happy", "happily"},
        {"quickly", "gentle", "gently"},
        {"quickly", "gray", "grayly"},
        {"quickly", "x", "xly"},
        {"quickly", "only", "only"},
        // plural
        {"cats", "dog", "dogs"},
        {"cats", "box", "boxes"},
        {"cats", "church", "churches"},
        {"cats", "city", "cities"},
        {"cats", "day", "days"},
        {"cats", "boss", "boss"},
        {"cats", "wish", "wishes"},
    };
    expect_all(std::begin(cases), std::end(cases), adapt_inflection);
}

TEST(AdaptInflection, DoublesTheFinalConsonantOfShortStressedWords) {
    const Case cases[] = {
        {"running", "run", "running"},
        {"walked", "stop", "stopped"},
        {"walked", "plan", "planned"},
        {"jumping", "quit", "quitting"},
        {"walked", "grab", "grabbed"},
        // no doubling: final vowel, w/x/y, two vowels, unstressed last syllable
        {"walking", "see", "seeing"},
        {"walked", "visit", "visited"},
        {"walked", "open", "opened"},
        {"walked", "fix", "fixed"},
        {"walking", "play", "playing"},
        {"walked", "rain", "rained"},
        {"walking", "show", "showing"},
        {"walked", "jump", "jumped"},
    };
    expect_all(std::begin(cases), std::end(cases), adapt_inflection);
}

TEST(AdaptInflection, LeavesTheReplacementAsPassedWhenNoRuleApplies) {
    const Case cases[] = {
        {"bus", "Car ", "Car "},           {"glass", "Cup", "Cup"},    {"this", "That", "That"},
        {"red", "Blue", "Blue"},           {"sing", "Chant", "Chant"}, {"walk slowly", "run", "run"},
        {"running", "go fast", "go fast"}, {"", "word", "word"},       {"running", "", ""},
        {"   ", "word", "word"},
    };
    expect_all(std::begin(cases), std::end(cases), adapt_inflection);
}

TEST(AdaptInflection, TrimsAndLowersBeforeInflecting) {
    EXPECT_EQ(adapt_inflection("  Running ", "  Sprint "), "sprinting");
    EXPECT_EQ(adapt_inflection("CATS", "DOG"), "dogs");
}

TEST(AdaptCase, CopiesTheLetterCaseOfTheOldWord) {
    const Case cases[] = {
        {"Running", "sprinting", "Sprinting"},
        {"RAPIDLY", "quickly", "QUICKLY"},
        {"A", "word", "Word"},
        {"iPhone", "DEVICE", "device"},
        {"1234", "MiXeD", "MiXeD"},
        {"quick", "FAST", "fast"},
        {"  Quick ", "fAST", "Fast"},
        {"", "Word", "Word"},
        {"Word", "", ""},
        {"ÉCOLE", "straße", "STRASSE"},
        {"Über", "ärger", "Ärger"},
        {"3D", "model", "Model"},
    };
    expect_all(std::begin(cases), std::end(cases), adapt_case);
}

TEST(AdaptSwap, InflectionThenCaseGivesTheFinalWord) {
    EXPECT_EQ(adapt_case("Rapidly", adapt_inflection("Rapidly", "quick")), "Quickly");
    EXPECT_EQ(adapt_case("Running", adapt_inflection("Running", "run")), "Running");
    EXPECT_EQ(adapt_case("Red Car", adapt_inflection("Red Car", "blue")), "Blue");
}

}  // namespace
}  // namespace vorlane

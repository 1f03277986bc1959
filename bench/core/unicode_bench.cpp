// to_lower on single words (the look-up's case) and on 1 MB of text (the
// sentence and phrase analyses), ASCII and non-ASCII.

#include <benchmark/benchmark.h>

#include <string>

#include "core/unicode.h"

namespace {

std::string megabyte_of(std::string_view sample) {
    std::string text;
    while (text.size() < (1u << 20)) text += sample;
    return text;
}

const std::string kEnglish = megabyte_of(
    "The Quick brown fox, having Considered the matter, JUMPED over the lazy dog's back; "
    "\"Really?\" asked the Owl. Numbers like 42 and 3.14 stay as they are.\n");
const std::string kMixed =
    megabyte_of("Straße und Café, İstanbul ve İzmir, ΟΔΟΣ ΚΑΙ ΣΟΦΙΑ, Привет МИР, plain English words here. ");
const std::string kCyrillic = megabyte_of("Съешь же ещё этих мягких французских булок, да выпей чаю. ");

void lower_word(benchmark::State& state, const std::string& word) {
    for (auto _ : state) benchmark::DoNotOptimize(vorlane::unicode::to_lower(word));
}

void lower_text(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(vorlane::unicode::to_lower(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void upper_text(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(vorlane::unicode::to_upper(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void decode_text(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(vorlane::unicode::utf8_to_utf16(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(lower_word, ascii, std::string("Considered"));
BENCHMARK_CAPTURE(lower_word, accented, std::string("Straße"));
BENCHMARK_CAPTURE(lower_word, greek_final_sigma, std::string("ΟΔΟΣ"));
BENCHMARK_CAPTURE(lower_text, english_1mb, kEnglish);
BENCHMARK_CAPTURE(lower_text, mixed_1mb, kMixed);
BENCHMARK_CAPTURE(lower_text, cyrillic_1mb, kCyrillic);
BENCHMARK_CAPTURE(upper_text, mixed_1mb, kMixed);
BENCHMARK_CAPTURE(decode_text, utf16_mixed_1mb, kMixed);

BENCHMARK_MAIN();

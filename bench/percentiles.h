#pragma once

// Median and p99 over many timed calls, printed as one line per case; what the
// budgets are stated in (Google Benchmark reports means).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace vorlane::bench {

struct Figures {
    double median_us = 0;
    double p99_us = 0;
    double max_us = 0;
};

template <typename F>
Figures time_calls(int iterations, F&& call) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(iterations));
    for (int i = 0; i < iterations; ++i) {
        auto start = std::chrono::steady_clock::now();
        call();
        auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    Figures f;
    if (samples.empty()) return f;
    f.median_us = samples[samples.size() / 2];
    f.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    f.max_us = samples.back();
    return f;
}

inline void print_figures(const char* label, const Figures& f) {
    std::printf("%-40s median %9.1f us   p99 %9.1f us   max %9.1f us\n", label, f.median_us, f.p99_us,
                f.max_us);
}

}  // namespace vorlane::bench

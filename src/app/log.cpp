#include "app/log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vorlane {

namespace {

std::mutex& output_lock() {
    static std::mutex lock;
    return lock;
}

void write_line(std::FILE* stream, const std::string& line) {
    std::lock_guard lock(output_lock());
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

bool log_colour_wanted(const char* no_color) { return no_color == nullptr || *no_color == '\0'; }

std::string format_log_line(const char* level, const std::string& message, bool colour) {
    using namespace std::chrono;
    const auto now = floor<microseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char stamp[40];
    std::snprintf(
        stamp, sizeof stamp, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
        static_cast<long long>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
    const std::string level_text =
        std::string(level).size() < 5 ? std::string(" ") + level : std::string(level);
    if (!colour) return std::string(stamp) + " " + level_text + " vorlane_lib: " + message;
    const char* tint = std::string(level) == "WARN" ? "\x1b[33m" : "\x1b[32m";
    return "\x1b[2m" + std::string(stamp) + "\x1b[0m " + tint + level_text +
           "\x1b[0m \x1b[2mvorlane_lib\x1b[0m\x1b[2m:\x1b[0m " + message;
}

AppOutput make_standard_output() {
    const bool colour = log_colour_wanted(std::getenv("NO_COLOR"));
    AppOutput output;
    output.status = [](const std::string& line) { write_line(stdout, line); };
    output.warn = [colour](const std::string& message) {
        write_line(stdout, format_log_line("WARN", message, colour));
    };
    output.fatal = [](const std::string& message) { write_line(stderr, message); };
    return output;
}

}  // namespace vorlane

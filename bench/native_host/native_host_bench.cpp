// The native host as a browser sees it: the real executable behind pipes.
// Prints the look-up round trip (median, p99), the time from start to the
// first answer, and the host's resident memory.

#include "native_host/host_process.h"  // from tests/
#include "percentiles.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using vorlane::test::HostProcess;
using vorlane::test::HostSandbox;

// VmRSS and VmHWM of a process, in kB.
std::pair<long, long> memory_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long rss = 0, hwm = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
    }
    return {rss, hwm};
}

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "native_host_bench: %s\n", what);
        std::exit(1);
    }
}

}  // namespace

int main() {
    HostSandbox box;
    auto lexicon = vorlane::test::vorlane_exe().parent_path() / "resources" / "lexicon.db";
    std::printf("dictionary: %s\n",
                std::filesystem::exists(lexicon) ? lexicon.c_str() : "the tests' fixture");
    {
        HostProcess first(box);  // creates userdata.db
        require(first.ask(R"({"action":"ping"})").has_value(), "no answer to ping");
    }

    auto start = vorlane::bench::time_calls(30, [&] {
        HostProcess host(box);
        require(host.ask(R"({"id":1,"action":"ping"})").has_value(), "no answer at start");
    });
    vorlane::bench::print_figures("start to first answer (ping)", start);

    HostProcess host(box);
    const char* words[] = {"run", "bank", "running", "sprint"};
    int i = 0;
    auto lookup = [&] {
        std::string request = std::string(R"({"id":1,"action":"lookup","payload":{"word":")") +
                              words[i++ % 4] + R"(","context_sentence":"We ran along the river bank."}})";
        require(host.ask(request).has_value(), "no answer to lookup");
    };
    vorlane::bench::time_calls(200, lookup);  // warm-up
    vorlane::bench::print_figures("lookup round trip", vorlane::bench::time_calls(3000, lookup));
    vorlane::bench::print_figures(
        "ping round trip (settings, statistics)", vorlane::bench::time_calls(1000, [&] {
            require(host.ask(R"({"action":"ping"})").has_value(), "no answer to ping");
        }));
    vorlane::bench::print_figures(
        "adapt_swap round trip", vorlane::bench::time_calls(3000, [&] {
            require(
                host.ask(R"({"action":"adapt_swap","payload":{"original":"Running","replacement":"jog"}})")
                    .has_value(),
                "no answer to adapt_swap");
        }));
    auto [rss, hwm] = memory_kb(host.pid());
    std::printf("%-40s VmRSS %ld kB   VmHWM %ld kB\n", "host memory after the look-ups", rss, hwm);
    return 0;
}

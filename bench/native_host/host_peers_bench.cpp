// The native host beside its peers, measured in the same run and printed as
// ratios to them:
//   - dictd serving WordNet over a kept-open TCP connection (DEFINE; a miss
//     as DEFINE + MATCH), interleaved with the host over several rounds on
//     the same words;
//   - the raw SQLite floor: the head-word and senses queries alone, prepared
//     once, in one read transaction, on the same SQLite build;
//   - WordNet's `wn WORD -over` (start to exit) and /bin/true for the start;
//   - 1 and 8 hosts in parallel (separate HOMEs, and one shared userdata.db,
//     whose history must lose no row), against 1 and 8 dictd connections;
//   - the host's PSS after 1,000 look-ups, against dictd's.
// dictd and wn are Debian packages the tests do not need; without them the
// peer figures are skipped and the command to install them is printed.
//
// Usage: host_peers_bench [rounds] [vorlane executable]
// (another build of the program, for figures before and after a change; its
// folder needs resources/lexicon.db).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "native_host/host_process.h"  // from tests/

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vorlane::test::HostProcess;
using vorlane::test::HostSandbox;

namespace {

double us_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Stats {
    double median = 0;
    double p99 = 0;
};

Stats stats_of(std::vector<double> samples) {
    Stats s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return s;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "host_peers_bench: %s\n", what.c_str());
    std::exit(1);
}

// Starts `args` with its standard output and error on the null device; ends
// the bench when it cannot.
pid_t spawn_silenced(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) fail("cannot start " + args[0]);
    return pid;
}

void print_ratio(const char* label, double ours, double peer, const char* unit, const char* peer_name,
                 const char* goal) {
    if (peer > 0)
        std::printf("%-44s %10.1f %-5s %-22s %10.1f %-5s %6.2fx   goal %s\n", label, ours, unit, peer_name,
                    peer, unit, ours / peer, goal);
    else
        std::printf("%-44s %10.1f %-5s (no peer measured)                         goal %s\n", label, ours,
                    unit, goal);
}

std::string fill_ratio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx ", ratio);
    return text;
}

// --- words ---------------------------------------------------------------------

std::vector<std::string> frequent_words(const fs::path& lexicon, int count, int offset) {
    std::vector<std::string> words;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(lexicon.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("no dictionary");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT lemma FROM words WHERE freq > 0 AND lemma NOT LIKE '% %' AND lemma NOT LIKE '%-%' "
        "AND lemma NOT LIKE '%''%' AND LENGTH(lemma) >= 3 AND lemma = LOWER(lemma) "
        "ORDER BY freq DESC LIMIT ?1 OFFSET ?2",
        -1, &st, nullptr);
    sqlite3_bind_int(st, 1, count);
    sqlite3_bind_int(st, 2, offset);
    while (sqlite3_step(st) == SQLITE_ROW)
        words.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return words;
}

bool in_lexicon(sqlite3* db, const std::string& word) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 1 FROM words WHERE lemma = ?1 COLLATE NOCASE UNION ALL "
                       "SELECT 1 FROM forms WHERE inflected = ?1 COLLATE NOCASE",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, word.c_str(), -1, SQLITE_TRANSIENT);
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

// Misspellings: two inner letters swapped, kept only when neither the
// dictionary nor its forms know the result.
std::vector<std::string> misspelled_words(const fs::path& lexicon, const std::vector<std::string>& words,
                                          int count) {
    std::vector<std::string> misses;
    sqlite3* db = nullptr;
    sqlite3_open_v2(lexicon.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const auto& w : words) {
        if (w.size() < 5) continue;
        std::string m = w;
        std::swap(m[2], m[3]);
        if (m == w || in_lexicon(db, m)) continue;
        misses.push_back(m);
        if (static_cast<int>(misses.size()) == count) break;
    }
    sqlite3_close(db);
    return misses;
}

// --- the host ------------------------------------------------------------------

std::string lookup_request(const std::string& word) {
    return R"({"id":1,"action":"lookup","payload":{"word":")" + word + R"("}})";
}

struct HostAnswer {
    bool found = false;
    double lookup_ms = 0;
};

HostAnswer ask_lookup(HostProcess& host, const std::string& word) {
    auto body = host.ask(lookup_request(word));
    if (!body) fail("the host gave no answer to a look-up of " + word);
    auto json = nlohmann::json::parse(*body, nullptr, false);
    if (!json.is_object() || !json.value("ok", false)) fail("the host failed a look-up: " + *body);
    const auto& result = json["data"]["result"];
    return {result.value("found", false), result.value("lookup_ms", 0.0)};
}

long pss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    return 0;
}

int mapped_libraries(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libs;
    for (std::string line; std::getline(in, line);) {
        auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) libs.insert(path);
    }
    return static_cast<int>(libs.size());
}

// --- dictd -----------------------------------------------------------------------

class Dictd {
public:
    static bool available() {
        return fs::exists("/usr/sbin/dictd") && fs::exists("/usr/share/dictd/wn.index") &&
               fs::exists("/usr/share/dictd/wn.dict.dz");
    }

    Dictd() {
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::all);  // dictd drops to its own user
        std::ofstream(m_dir / "dictd.conf")
            << "global {\n  listen_to 127.0.0.1\n  limit_queries 0\n  limit_time 86400\n}\n"
               "access { allow * }\n"
               "database wn {\n  data \"/usr/share/dictd/wn.dict.dz\"\n"
               "  index \"/usr/share/dictd/wn.index\"\n}\n";
        m_port = 20000 + static_cast<int>(std::random_device{}() % 20000);
        std::string conf = (m_dir / "dictd.conf").string(), port = std::to_string(m_port);
        std::vector<std::string> args{"/usr/sbin/dictd", "-c",      conf, "-p", port, "-d",
                                      "nodetach",        "--limit", "64"};
        m_pid = spawn_silenced(args);
    }
    ~Dictd() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }

private:
    fs::path m_dir = fs::temp_directory_path() / ("vorlane-dictd-" + std::to_string(std::random_device{}()));
    int m_port = 0;
    pid_t m_pid = -1;
};

// A kept-open connection with a buffered reader: one write per command, and
// the answer read until its final status line.
class DictClient {
public:
    explicit DictClient(int port) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
            close(m_fd);
            m_fd = -1;
            usleep(10000);
        }
        if (m_fd < 0) fail("dictd does not accept connections");
        int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (line().rfind("220", 0) != 0) fail("dictd did not greet");
    }
    ~DictClient() {
        if (m_fd >= 0) close(m_fd);
    }
    DictClient(const DictClient&) = delete;
    DictClient& operator=(const DictClient&) = delete;

    // true when the command found something.
    bool command(const std::string& text) {
        std::string out = text + "\r\n";
        if (::write(m_fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) fail("dictd write");
        for (;;) {
            std::string l = line();
            if (l.rfind("250", 0) == 0) return true;
            if (l.size() >= 3 && (l[0] == '5' || l[0] == '4')) return false;
        }
    }
    bool define(const std::string& word) { return command("DEFINE wn " + word); }
    bool define_and_match(const std::string& word) {
        bool found = define(word);
        return command("MATCH wn lev " + word) || found;
    }

private:
    std::string line() {
        for (;;) {
            auto end = m_buffer.find("\r\n", m_start);
            if (end != std::string::npos) {
                std::string l = m_buffer.substr(m_start, end - m_start);
                m_start = end + 2;
                if (m_start > 65536) {
                    m_buffer.erase(0, m_start);
                    m_start = 0;
                }
                return l;
            }
            // dictd writes an answer in pieces; without a quick ACK each
            // piece would wait out the delayed ACK (~40 ms).
            int one = 1;
            setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            char chunk[65536];
            ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0) fail("dictd closed the connection");
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    int m_fd = -1;
    std::string m_buffer;
    std::size_t m_start = 0;
};

long dictd_pss_kb(pid_t parent) {
    long total = pss_kb(parent);
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    for (pid_t child; children >> child;) total += pss_kb(child);
    return total;
}

// --- the SQLite floor --------------------------------------------------------------

class SqliteFloor {
public:
    explicit SqliteFloor(const fs::path& lexicon) {
        sqlite3_open_v2(lexicon.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(m_db,
                     "PRAGMA mmap_size = 67108864; PRAGMA cache_size = -8000; PRAGMA temp_store = MEMORY;",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(
            m_db,
            "SELECT id, lemma, phonetic, derivations FROM words WHERE lemma = ?1 COLLATE NOCASE LIMIT 1", -1,
            &m_head, nullptr);
        sqlite3_prepare_v2(
            m_db,
            "SELECT pos, definition, example, synonyms, antonyms, rank FROM senses WHERE word_id = ?1 "
            "ORDER BY rank ASC, id ASC LIMIT 16",
            -1, &m_senses, nullptr);
    }
    ~SqliteFloor() {
        sqlite3_finalize(m_head);
        sqlite3_finalize(m_senses);
        sqlite3_close(m_db);
    }
    std::size_t lookup(const std::string& word) {
        std::size_t bytes = 0;
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(m_head, 1, word.data(), static_cast<int>(word.size()), SQLITE_STATIC);
        if (sqlite3_step(m_head) == SQLITE_ROW) {
            sqlite3_int64 id = sqlite3_column_int64(m_head, 0);
            for (int c = 1; c < 4; ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(m_head, c));
            sqlite3_bind_int64(m_senses, 1, id);
            while (sqlite3_step(m_senses) == SQLITE_ROW)
                for (int c = 0; c < 6; ++c) {
                    (void)sqlite3_column_text(m_senses, c);
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(m_senses, c));
                }
            sqlite3_reset(m_senses);
        }
        sqlite3_reset(m_head);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return bytes;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_head = nullptr;
    sqlite3_stmt* m_senses = nullptr;
};

// --- processes -------------------------------------------------------------------------

double run_to_exit_us(const std::vector<std::string>& args) {
    auto start = Clock::now();
    waitpid(spawn_silenced(args), nullptr, 0);
    return us_since(start);
}

// Look-ups per second of `clients` workers for `seconds`; each worker runs
// `one(worker, i)` until the time is up.
template <typename One>
double throughput(int clients, double seconds, One one) {
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int w = 0; w < clients; ++w)
        threads.emplace_back([&, w] {
            for (long i = 0; !stop; ++i) {
                one(w, i);
                ++done;
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    return static_cast<double>(done) / (us_since(start) / 1e6);
}

std::int64_t history_sequence(const fs::path& userdata) {
    sqlite3* db = nullptr;
    std::int64_t seq = 0;
    if (sqlite3_open_v2(userdata.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT seq FROM sqlite_sequence WHERE name = 'lookup_history'", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            seq = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return seq;
}

void end_host(HostProcess& host) {
    host.close_input();
    if (host.wait_exit() != 0) fail("a host did not end cleanly");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const fs::path exe = argc > 2 ? fs::absolute(argv[2]) : vorlane::test::vorlane_exe();
    const fs::path lexicon = exe.parent_path() / "resources" / "lexicon.db";
    const std::vector<std::string> host_args{"--native-host"};
    std::printf("host: %s\n", exe.c_str());
    if (!fs::exists(lexicon)) {
        std::printf("no dictionary at %s (build vorlane_lexicon first); nothing measured\n", lexicon.c_str());
        return 0;
    }
    const bool peers = Dictd::available() && fs::exists("/usr/bin/wn");
    if (!peers)
        std::printf(
            "dictd or wn missing: the peer figures are skipped. Install them with\n"
            "    apt-get install dictd dict-wn wordnet\n\n");

    const auto words = frequent_words(lexicon, 200, 100);
    const auto misses = misspelled_words(lexicon, frequent_words(lexicon, 400, 300), 50);
    std::printf("%zu words, %zu misspellings, %d interleaved rounds\n\n", words.size(), misses.size(),
                rounds);

    std::unique_ptr<Dictd> dictd;
    std::unique_ptr<DictClient> dict;
    if (peers) {
        dictd = std::make_unique<Dictd>();
        dict = std::make_unique<DictClient>(dictd->port());
    }

    // Round trips, interleaved.
    HostSandbox box;
    HostProcess host(box, host_args, exe);
    for (const auto& w : words) (void)ask_lookup(host, w);  // warm-up
    for (const auto& w : misses) (void)ask_lookup(host, w);
    if (dict)
        for (const auto& w : words) (void)dict->define(w);
    SqliteFloor floor(lexicon);
    for (const auto& w : words) (void)floor.lookup(w);

    std::vector<double> host_rt, host_phase, dict_rt, floor_us, host_miss, dict_miss;
    std::vector<double> round_p99_ratios;
    int host_not_found = 0, dict_not_found = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::size_t host_from = host_rt.size(), dict_from = dict_rt.size();
        for (const auto& w : words) {
            auto start = Clock::now();
            auto answer = ask_lookup(host, w);
            host_rt.push_back(us_since(start));
            host_phase.push_back(answer.lookup_ms * 1000.0);
            if (!answer.found) ++host_not_found;
        }
        if (dict)
            for (const auto& w : words) {
                auto start = Clock::now();
                if (!dict->define(w)) ++dict_not_found;
                dict_rt.push_back(us_since(start));
            }
        if (dict)
            round_p99_ratios.push_back(
                stats_of({host_rt.begin() + static_cast<std::ptrdiff_t>(host_from), host_rt.end()}).p99 /
                stats_of({dict_rt.begin() + static_cast<std::ptrdiff_t>(dict_from), dict_rt.end()}).p99);
        for (const auto& w : words) {
            auto start = Clock::now();
            (void)floor.lookup(w);
            floor_us.push_back(us_since(start));
        }
        for (const auto& w : misses) {
            auto start = Clock::now();
            (void)ask_lookup(host, w);
            host_miss.push_back(us_since(start));
        }
        if (dict)
            for (const auto& w : misses) {
                auto start = Clock::now();
                (void)dict->define_and_match(w);
                dict_miss.push_back(us_since(start));
            }
    }
    if (host_not_found > 0 || dict_not_found > 0)
        std::printf("(not found: host %d, dictd %d of %zu)\n", host_not_found, dict_not_found,
                    host_rt.size());

    auto h = stats_of(host_rt), d = stats_of(dict_rt), ph = stats_of(host_phase), fl = stats_of(floor_us);
    auto hm = stats_of(host_miss), dm = stats_of(dict_miss);
    print_ratio("look-up round trip, median", h.median, d.median, "us", "dictd", "<= 1.0x");
    print_ratio("look-up round trip, p99", h.p99, d.p99, "us", "dictd", "<= 1.5x");
    if (!round_p99_ratios.empty()) {
        std::string each;
        for (double r : round_p99_ratios) each += fill_ratio(r);
        const auto [low, high] = std::minmax_element(round_p99_ratios.begin(), round_p99_ratios.end());
        const auto within = std::count_if(round_p99_ratios.begin(), round_p99_ratios.end(),
                                          [](double r) { return r <= 1.5; });
        std::printf("%-44s %s\n", "  p99 / dictd p99, each round", each.c_str());
        std::printf("%-44s %.2fx to %.2fx, %ld of %zu rounds within   goal <= 1.5x every round\n", "", *low,
                    *high, static_cast<long>(within), round_p99_ratios.size());
    }
    print_ratio("dictionary phase (lookup_ms), median", ph.median, fl.median, "us", "SQLite floor",
                "<= 1.2x");
    print_ratio("miss with suggestions, median", hm.median, dm.median, "us", "dictd DEFINE+MATCH",
                "<= 2000 us");
    std::printf("%-44s %10.1f us\n", "miss with suggestions, p99", hm.p99);

    // PSS after the look-ups (1,000 at least), host idle.
    for (std::size_t i = host_rt.size() + host_miss.size(); i < 1000; ++i)
        (void)ask_lookup(host, words[i % words.size()]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long host_pss = pss_kb(host.pid());
    long dict_pss = dictd ? dictd_pss_kb(dictd->pid()) : 0;
    print_ratio("PSS of an idle host after 1,000 look-ups", host_pss / 1024.0, dict_pss / 1024.0, "MiB",
                "dictd", "<= 20 MiB");
    std::printf("%-44s %10d\n", "shared objects mapped by the host", mapped_libraries(host.pid()));
    end_host(host);
    dict.reset();

    // Start to the first answer.
    std::vector<double> start_host, start_wn, start_true;
    const std::string first = words.front();
    for (int i = 0; i < 5 * rounds; ++i) {
        {
            auto start = Clock::now();
            HostProcess fresh(box, host_args, exe);
            (void)ask_lookup(fresh, words[static_cast<std::size_t>(i) % words.size()]);
            start_host.push_back(us_since(start));
        }
        if (peers)
            start_wn.push_back(
                run_to_exit_us({"/usr/bin/wn", words[static_cast<std::size_t>(i) % words.size()], "-over"}));
        start_true.push_back(run_to_exit_us({"/bin/true"}));
    }
    auto sh = stats_of(start_host), sw = stats_of(start_wn), st = stats_of(start_true);
    print_ratio("start to first answer, median", sh.median / 1000, sw.median / 1000, "ms", "wn WORD -over",
                "<= 1.5x");
    print_ratio("  (spawning /bin/true)", st.median / 1000, sw.median / 1000, "ms", "wn WORD -over", "");

    // System calls per look-up: a host under strace -c -f answering 300
    // look-ups, less one answering none, over 300.
    if (fs::exists("/usr/bin/strace")) {
        const auto count_calls = [&](int lookups) {
            const fs::path out = box.root / ("strace-" + std::to_string(lookups) + ".txt");
            {
                HostProcess traced(box, {"-c", "-f", "-o", out.string(), exe.string(), "--native-host"},
                                   "/usr/bin/strace");
                (void)traced.ask(R"({"action":"ping"})");
                for (int i = 0; i < lookups; ++i)
                    (void)ask_lookup(traced, words[static_cast<std::size_t>(i) % words.size()]);
                traced.close_input();
                (void)traced.wait_exit();
            }
            std::map<std::string, long> calls;
            std::ifstream in(out);
            for (std::string line; std::getline(in, line);) {
                // "% time  seconds  usecs/call  calls  errors  syscall"; errors may be blank.
                std::istringstream fields(line);
                std::vector<std::string> parts;
                for (std::string part; fields >> part;) parts.push_back(part);
                if (parts.size() < 5 || parts[0].find('.') == std::string::npos || parts.back() == "total")
                    continue;
                calls[parts.back()] += std::stol(parts[3]);
            }
            return calls;
        };
        constexpr int kTraced = 300;
        auto with = count_calls(kTraced), without = count_calls(0);
        long total = 0;
        std::vector<std::pair<long, std::string>> each;
        for (const auto& [name, n] : with) {
            const long extra = n - (without.count(name) ? without[name] : 0);
            total += extra;
            if (extra > 0) each.push_back({extra, name});
        }
        std::sort(each.rbegin(), each.rend());
        std::string top;
        for (std::size_t i = 0; i < each.size() && i < 8; ++i) {
            char part[64];
            std::snprintf(part, sizeof part, "%s %.1f  ", each[i].second.c_str(),
                          static_cast<double>(each[i].first) / kTraced);
            top += part;
        }
        std::printf("%-44s %10.1f       (%s)\n", "system calls per look-up (strace -c -f)",
                    static_cast<double>(total) / kTraced, top.c_str());
    }

    // Parallel hosts.
    const double seconds = 1.5;
    auto hosts_rate = [&](int count) {
        std::vector<std::unique_ptr<HostSandbox>> boxes;
        std::vector<std::unique_ptr<HostProcess>> hosts;
        for (int i = 0; i < count; ++i) {
            boxes.push_back(std::make_unique<HostSandbox>());
            hosts.push_back(std::make_unique<HostProcess>(*boxes.back(), host_args, exe));
            (void)ask_lookup(*hosts.back(), "house");
        }
        double rate = throughput(count, seconds, [&](int w, long i) {
            (void)ask_lookup(*hosts[static_cast<std::size_t>(w)],
                             words[static_cast<std::size_t>(i * 7 + w) % words.size()]);
        });
        for (auto& host_i : hosts) end_host(*host_i);
        return rate;
    };
    auto dictd_rate = [&](int count) {
        std::vector<std::unique_ptr<DictClient>> clients;
        for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<DictClient>(dictd->port()));
        return throughput(count, seconds, [&](int w, long i) {
            (void)clients[static_cast<std::size_t>(w)]->define(
                words[static_cast<std::size_t>(i * 7 + w) % words.size()]);
        });
    };
    double one_host = hosts_rate(1), eight_hosts = hosts_rate(8);
    double one_dict = dictd ? dictd_rate(1) : 0, eight_dict = dictd ? dictd_rate(8) : 0;
    print_ratio("1 host, look-ups/s", one_host, one_dict, "/s", "dictd, 1 connection", "");
    print_ratio("8 hosts, separate HOMEs, look-ups/s", eight_hosts, eight_dict, "/s", "dictd, 8 connections",
                "");
    std::printf("%-44s %10.2fx one host                                   goal >= 5x\n", "  8 hosts / 1 host",
                eight_hosts / one_host);

    // Hosts on one userdata.db, each looking up words no other look-up used,
    // so every look-up adds one history row. The base is one host doing the
    // same: words new to its caches (the rates above repeat 200 warm words,
    // and a fresh word costs more to find), so the ratio shows what sharing
    // the file costs and nothing else.
    struct SharedRun {
        double rate = 0;
        long asked = 0, added = 0;
    };
    auto fresh_rate = [&](int count, int offset) {
        HostSandbox shared;
        std::vector<std::unique_ptr<HostProcess>> hosts;
        for (int i = 0; i < count; ++i) {
            hosts.push_back(std::make_unique<HostProcess>(shared, host_args, exe));
            (void)ask_lookup(*hosts.back(), "house");
        }
        const auto fresh = frequent_words(lexicon, 50000, offset);
        const std::int64_t before = history_sequence(shared.userdata());
        std::atomic<std::size_t> next{0};
        std::atomic<long> asked{0};
        // Hosts that ran out of new words count until the words ran out.
        std::atomic<double> ran_out_us{0};
        SharedRun run;
        const auto start = Clock::now();
        (void)throughput(count, seconds, [&](int w, long) {
            std::size_t k = next++;
            if (k >= fresh.size()) {
                if (k == fresh.size()) ran_out_us = us_since(start);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            (void)ask_lookup(*hosts[static_cast<std::size_t>(w)], fresh[k]);
            ++asked;
        });
        const double spent_us = ran_out_us > 0 ? ran_out_us.load() : us_since(start);
        run.rate = static_cast<double>(asked) / (spent_us / 1e6);
        for (auto& host_i : hosts) end_host(*host_i);
        run.asked = asked;
        run.added = static_cast<long>(history_sequence(shared.userdata()) - before);
        return run;
    };
    // Each run has a userdata.db of its own, so both may take the same words.
    const SharedRun alone = fresh_rate(1, 0);
    const SharedRun eight = fresh_rate(8, 0);
    std::printf("%-44s %10.1f /s\n", "1 host, words new to it", alone.rate);
    std::printf("%-44s %10.1f /s  %6.2fx one host on new words        goal >= 3x\n",
                "8 hosts, one shared userdata.db", eight.rate, eight.rate / alone.rate);
    std::printf("%-44s %10.2fx one host on the 200 warm words\n", "", eight.rate / one_host);
    std::printf("%-44s %10ld look-ups, %ld history rows added, %ld lost   goal 0 lost\n",
                "  history under sharing", eight.asked, eight.added, eight.asked - eight.added);
    return 0;
}

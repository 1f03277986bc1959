#pragma once

// Counts the copies of a secret in a process's readable memory (Linux:
// /proc/<pid>/maps and /proc/<pid>/mem), its own or a child's. The secret is
// held masked, so the scanner adds no copy of its own, and the pages it reads
// go through one scratch mapping that is wiped after each read and skipped.
// A copy counts when its first or its last 16 bytes are found: a buffer left
// behind by a string that grew holds a beginning, one overwritten in part by
// later text an end.
//
// Under AddressSanitizer freed blocks wait in quarantine with their bytes
// intact, so a copy that was freed without being wiped is still found.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vorlane::test {

class MaskedSecret {
public:
    // `plain` is taken in and wiped.
    explicit MaskedSecret(std::string& plain) {
        m_mask = static_cast<unsigned char>(std::random_device{}() | 1);
        for (char& c : plain) {
            m_masked.push_back(static_cast<unsigned char>(c) ^ m_mask);
            c = '\0';
        }
    }
    std::size_t size() const { return m_masked.size(); }
    // Lets `use` see the plain text in a buffer that is wiped afterwards.
    template <typename Use>
    void reveal(Use use) const {
        std::string plain(m_masked.size(), '\0');
        for (std::size_t i = 0; i < m_masked.size(); ++i) plain[i] = static_cast<char>(m_masked[i] ^ m_mask);
        use(plain);
        volatile char* p = plain.data();
        for (std::size_t i = 0; i < plain.size(); ++i) p[i] = 0;
    }
    // The two windows a copy is known by: the first and the last 16 bytes
    // (one window for a secret of 16 bytes or fewer).
    std::size_t window() const { return std::min<std::size_t>(16, m_masked.size()); }
    std::size_t window_count() const { return m_masked.size() > window() ? 2 : 1; }
    std::size_t window_start(std::size_t which) const { return which == 0 ? 0 : m_masked.size() - window(); }
    // A window's last byte, the one the scan looks for first (one byte is no copy).
    unsigned char window_last_byte(std::size_t which) const {
        return m_masked[window_start(which) + window() - 1] ^ m_mask;
    }
    bool window_at(std::size_t which, const unsigned char* at) const {
        const std::size_t from = window_start(which);
        for (std::size_t i = 0; i < window(); ++i)
            if ((at[i] ^ m_mask) != m_masked[from + i]) return false;
        return true;
    }

private:
    std::vector<unsigned char> m_masked;
    unsigned char m_mask = 0;
};

// Copies of the secret found, and where.
struct ScanResult {
    std::size_t copies = 0;
    std::vector<std::uintptr_t> addresses;  // of the window found
    std::vector<std::string> regions;       // the mapping of each copy
    std::vector<std::uintptr_t> heads;      // where each copy's first window is
    std::string problem;                    // set when the memory could not be read at all
};

inline ScanResult scan_process_memory(pid_t pid, const MaskedSecret& secret) {
    ScanResult result;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream maps(proc + "/maps");
    int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (!maps || mem < 0) {
        result.problem = "cannot open " + proc + "/maps or /mem";
        if (mem >= 0) ::close(mem);
        return result;
    }
    constexpr std::size_t kChunk = 1 << 20;
    const std::size_t overlap = secret.window();
    auto* scratch = static_cast<unsigned char*>(
        mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (scratch == MAP_FAILED) {
        result.problem = "no scratch memory";
        ::close(mem);
        return result;
    }
    const auto scratch_at = reinterpret_cast<std::uintptr_t>(scratch);

    // Read whole before scanning: the scan allocates nothing while it reads.
    std::vector<std::string> lines;
    for (std::string line; std::getline(maps, line);) lines.push_back(line);
    std::size_t regions_read = 0;
    for (const auto& line : lines) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (perms.empty() || perms[0] != 'r' || name == "[vvar]" || name == "[vsyscall]") continue;
        const auto dash = range.find('-');
        const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (start == scratch_at) continue;
        // The sanitizer's shadow memory spans terabytes and holds no program data.
        if (end - start >= (std::uintptr_t{1} << 30)) continue;
        bool any = false;
        for (std::uintptr_t at = start; at < end; at += kChunk) {
            const std::size_t want = std::min<std::uintptr_t>(kChunk + overlap, end - at);
            const ssize_t got = pread(mem, scratch, want, static_cast<off_t>(at));
            if (got <= 0) continue;
            any = true;
            const auto n = static_cast<std::size_t>(got);
            const std::size_t last_start = std::min(n, kChunk);
            // memchr for each window's last byte, then the window before it;
            // a full copy matches both windows and counts as one, where its head is.
            const std::size_t w = secret.window();
            for (std::size_t which = 0; which < secret.window_count(); ++which) {
                const unsigned char last = secret.window_last_byte(which);
                for (std::size_t from = w - 1; from < n;) {
                    const auto* hit =
                        static_cast<const unsigned char*>(std::memchr(scratch + from, last, n - from));
                    if (hit == nullptr) break;
                    const auto end_at = static_cast<std::size_t>(hit - scratch);
                    from = end_at + 1;
                    const std::size_t i = end_at + 1 - w;
                    if (i >= last_start || !secret.window_at(which, scratch + i)) continue;
                    const std::uintptr_t head = at + i - secret.window_start(which);
                    if (which == 1 &&
                        std::find(result.heads.begin(), result.heads.end(), head) != result.heads.end())
                        continue;
                    if (which == 0) result.heads.push_back(head);
                    ++result.copies;
                    result.addresses.push_back(at + i);
                    result.regions.push_back(name.empty() ? "[anonymous]" : name);
                }
            }
            std::memset(scratch, 0, n);
        }
        if (any) ++regions_read;
    }
    munmap(scratch, kChunk + overlap);
    ::close(mem);
    if (regions_read == 0) result.problem = "no region of " + proc + " could be read";
    return result;
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_describe_address(void* address);
#endif

// One line per copy; for copies in this very process under AddressSanitizer,
// the stacks that allocated (and freed) each block go to standard error.
inline std::string describe_places(const ScanResult& result, bool own_process = true) {
    std::ostringstream out;
    for (std::size_t i = 0; i < result.addresses.size(); ++i) {
        out << std::hex << "0x" << result.addresses[i] << " " << result.regions[i] << "\n";
#if defined(__SANITIZE_ADDRESS__)
        if (own_process) __asan_describe_address(reinterpret_cast<void*>(result.addresses[i]));
#else
        (void)own_process;
#endif
    }
    return out.str();
}

// A distinctive key of `length` characters that no program text contains.
inline std::string make_distinctive_key(std::size_t length) {
    static constexpr char kSymbols[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::mt19937_64 random(std::random_device{}());
    std::string key;
    key.reserve(length);
    key = "sk-";
    while (key.size() < length) key += kSymbols[random() % (sizeof kSymbols - 1)];
    return key;
}

}  // namespace vorlane::test

#pragma once

// The CLIPBOARD selection as a clipboard. Reading converts targets from the
// current owner (INCR transfers included); publishing takes the selection and
// serves the given targets (TARGETS, MULTIPLE, TIMESTAMP and INCR for large
// data) from a thread until another client takes it. The sequence counts
// owner changes seen through XFixes; our own publishes are counted before
// publish() returns.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::x11 {

struct SelectionData {
    std::string type;  // the property type the owner answered with
    int format = 8;    // 8, 16 or 32 (32-bit items packed as native 32-bit values)
    std::string bytes;
};

struct SelectionItem {
    std::string target;
    SelectionData data;
};

// Reads from the current owner over a connection of its own.
class SelectionReader {
public:
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // Reads `selection` (CLIPBOARD, or PRIMARY for what is highlighted). Each
    // conversion waits at most `timeout`, all of them together at most
    // `budget`, so that an owner that does not answer cannot hold us long.
    static std::unique_ptr<SelectionReader> open(std::chrono::milliseconds timeout = std::chrono::milliseconds(500),
                                                 const char* selection = "CLIPBOARD",
                                                 std::chrono::milliseconds budget = std::chrono::milliseconds(3000));
    // The data targets on offer, in the owner's order (meta targets such as
    // TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS left out).
    std::vector<std::string> targets();
    std::optional<SelectionData> read(const std::string& target);
    // UTF8_STRING, else text/plain;charset=utf-8, else STRING (Latin-1).
    std::optional<std::string> read_text();

private:
    SelectionReader() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class SelectionOwner {
public:
    // The process-wide owner (its thread starts on first use); null without a display.
    static SelectionOwner* instance();

    // Takes the CLIPBOARD selection with `items` (in this order). Blocks until
    // the selection is ours; false when the server refused it.
    bool publish(std::vector<SelectionItem> items);
    std::uint32_t sequence() const { return m_sequence.load(); }
    // Asks the desktop's clipboard manager to keep what we own (bounded);
    // runs by itself when the process exits.
    void hand_over();

    struct Impl;

private:
    SelectionOwner() = default;
    std::atomic<std::uint32_t> m_sequence{1};
    Impl* m_impl = nullptr;
};

// Largest block a read or publish keeps (bigger data is dropped).
inline constexpr std::size_t kMaxSelectionBytes = 32u * 1024u * 1024u;

}  // namespace vorlane::x11

#pragma once

// Reading a selection (CLIPBOARD, or PRIMARY for what is highlighted): targets
// are converted from the current owner, INCR transfers included.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11/x11_selection.h"

namespace vorlane::x11 {

// Reads from the current owner over a connection of its own.
class SelectionReader {
public:
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // Reads `selection` (CLIPBOARD, or PRIMARY for what is highlighted). Each
    // conversion waits at most `timeout`, all of them together at most
    // `budget`, so that an owner that does not answer cannot hold us long.
    static std::unique_ptr<SelectionReader> open(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(500),
        const char* selection = "CLIPBOARD",
        std::chrono::milliseconds budget = std::chrono::milliseconds(3000));
    // The data targets on offer, in the owner's order (meta targets such as
    // TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS left out).
    std::vector<std::string> targets();
    std::optional<SelectionData> read(const std::string& target);
    // Reads several targets with their requests in flight together, so an
    // owner with thousands of targets costs no round trip per target. An
    // entry is nullopt when the owner refused the target or did not answer
    // within the bounds; `complete` is false when any did not answer.
    std::vector<std::optional<SelectionData>> read_many(const std::vector<std::string>& targets,
                                                        bool& complete);
    // False once TARGETS or a read ran out of time (a slow or silent owner).
    bool answered_in_time() const;
    // UTF8_STRING, else text/plain;charset=utf-8, else STRING (Latin-1).
    std::optional<std::string> read_text();

private:
    SelectionReader() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vorlane::x11

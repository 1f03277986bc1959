#pragma once

// Synthesized keys through XTest. Every key event sent here is first written
// into the key ledger so that the input observer can tell it from the user's.

#include <utility>
#include <vector>

namespace vorlane::x11 {

// The keysym of a Windows virtual-key code; NoSymbol (0) for one it lacks.
unsigned long keysym_for_vk(unsigned vk);

// Sends (Windows virtual-key code, press) events in order, all or nothing:
// false when a code has no key on this keyboard or XTest is missing.
bool send_vk_strokes(const std::vector<std::pair<unsigned, bool>>& strokes);

}  // namespace vorlane::x11

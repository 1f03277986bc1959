#pragma once

// The program's keys as X keysyms, both ways, and synthesized keys through
// XTest. Every key event sent here is first written into the key ledger so
// that the input observer can tell it from the user's.

#include <vector>

#include "platform/keyboard.h"

namespace vorlane::x11 {

// The keysym that types a key (letters in lower case, a modifier without a
// side as its left key); NoSymbol (0) for Key::Unassigned and Key::Other.
unsigned long keysym_of(Key key);
// The key of a keysym as the keyboard map holds it; Key::Other for one the
// program has no name for.
Key key_of_keysym(unsigned long keysym);

// Sends the strokes in order, all or nothing: false when a key has no key
// code on this keyboard or XTest is missing.
bool send_strokes(const std::vector<KeyStroke>& strokes);

}  // namespace vorlane::x11

#pragma once

// The program's keys as Windows virtual-key codes, both ways: for SendInput
// and RegisterHotKey, and for what the low-level keyboard hook reports.

#include <vector>

#include "platform/keyboard.h"
#include "platform/win32/win32_include.h"

namespace vorlane::win32 {

// The virtual-key code of a key; 0 for Key::Other.
WORD virtual_key(Key key);
// The key of a virtual-key code; Key::Other for a code the program has no
// name for.
Key key_of_virtual_key(DWORD code);
// Keys whose scan code has the E0 prefix, sent with KEYEVENTF_EXTENDEDKEY:
// right Ctrl and Alt, the Windows keys, the arrows and the block above them.
bool is_extended_key(Key key);

// GetAsyncKeyState's most significant bit.
bool is_key_down(Key key);

// True when VK_CONTROL, VK_LCONTROL or VK_RCONTROL is down, asked in that
// order and stopping at the first that is. `is_down` answers for a code.
template <typename IsDown>
bool is_ctrl_down(IsDown&& is_down) {
    return is_down(VK_CONTROL) || is_down(VK_LCONTROL) || is_down(VK_RCONTROL);
}

// The keyboard inputs of one SendInput call for the strokes: scan codes,
// times and extra information 0.
std::vector<INPUT> key_inputs(const std::vector<KeyStroke>& strokes);

}  // namespace vorlane::win32

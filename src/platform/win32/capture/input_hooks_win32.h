#pragma once

// The hook procedures and the hooks thread body, visible to the adapter's
// tests, which drive them with synthesized input.

#include "platform/input_hooks.h"
#include "platform/win32/win32_include.h"

namespace vorlane::win32 {

LRESULT CALLBACK on_mouse_hook(int code, WPARAM message, LPARAM data);
LRESULT CALLBACK on_keyboard_hook(int code, WPARAM message, LPARAM data);
// Where the hook procedures send what they see (nullptr: pass everything on).
void set_hook_sink(InputHookSink* sink);
// Installs both hooks and waits for messages until WM_QUIT, at a raised
// priority; installs them again when they stop hearing input that the system
// still sees.
void run_input_hooks();

// Input this much newer than the last hook call means the hooks are gone.
inline constexpr DWORD kHookSilenceToleranceMs = 1000;
// From GetLastInputInfo's tick and the tick of the last hook call.
bool hooks_went_silent(DWORD last_input_tick, DWORD last_hook_tick);

}  // namespace vorlane::win32

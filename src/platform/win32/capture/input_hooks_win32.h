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
// Installs both hooks and waits for messages until WM_QUIT.
void run_input_hooks();

}  // namespace vorlane::win32

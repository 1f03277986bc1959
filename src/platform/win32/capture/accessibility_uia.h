#pragma once

// What the UI Automation adapter makes of an element's control type, visible
// to the adapter's tests (UI Automation itself does not run under wine).

#include <cstdint>

#include "platform/accessibility.h"

namespace vorlane::win32 {

// UIA_EditControlTypeId is a text field, UIA_DocumentControlTypeId a
// document, every other control type neither.
ElementKind kind_of_control_type(std::int32_t type);

}  // namespace vorlane::win32

#pragma once

// What the window-system adapter makes of the values Windows gives, visible
// to the adapter's tests.

namespace vorlane::win32 {

// A monitor's effective DPI as the scale of the program's windows on it
// (96 DPI is 1); a DPI that could not be read (0) counts as 96.
double scale_for_dpi(unsigned dpi);

}  // namespace vorlane::win32

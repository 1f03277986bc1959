#pragma once

// The focused element's text selection through the platform's accessibility
// interface. Windows: Microsoft UI Automation through COM (IUIAutomation,
// IUIAutomationTextPattern, IUIAutomationTextRange), initialised for each
// read on the reading thread. Linux: AT-SPI 2 (the focused accessible, its
// role mapped to the UIA control types below, editable / read-only states,
// the text selection and the line at the selection).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

namespace uia {
inline constexpr std::int32_t kEditControlType = 50004;      // UIA_EditControlTypeId
inline constexpr std::int32_t kDocumentControlType = 50030;  // UIA_DocumentControlTypeId
}  // namespace uia

// A range of text inside an element (IUIAutomationTextRange).
class AccessibleTextRange {
public:
    virtual ~AccessibleTextRange() = default;
    // GetText with a maximum length in UTF-16 units (-1 would mean all; the
    // callers always pass a limit), converted to UTF-8 with ill-formed UTF-16
    // replaced by U+FFFD; nullopt on failure.
    virtual std::optional<std::string> text(int max_length) = 0;
    // A copy of this range expanded to its enclosing line (Clone, then
    // ExpandToEnclosingUnit with TextUnit_Line); nullptr on failure.
    virtual std::unique_ptr<AccessibleTextRange> enclosing_line() = 0;
};

class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    // UIA_ControlTypePropertyId as a 32-bit integer; nullopt when it cannot be
    // read or converted.
    virtual std::optional<std::int32_t> control_type() = 0;
    // UIA_ValueIsReadOnlyPropertyId; nullopt when it cannot be read or
    // converted.
    virtual std::optional<bool> value_is_read_only() = 0;
    // The first range of the text pattern's selection; nullptr when the
    // element has no text pattern, the selection cannot be read, or it holds
    // no range.
    virtual std::unique_ptr<AccessibleTextRange> first_selected_range() = 0;
};

// One read: holds the apartment initialisation and the automation object;
// destroying it releases both (CoUninitialize only when the initialisation
// succeeded).
class AccessibilitySession {
public:
    virtual ~AccessibilitySession() = default;
    // GetFocusedElement; nullptr on failure or when nothing has the focus.
    virtual std::unique_ptr<AccessibleElement> focused_element() = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Initialises the calling thread and creates the automation object;
    // nullptr when the object cannot be created.
    virtual std::unique_ptr<AccessibilitySession> open_session() = 0;
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<Accessibility> make_system_accessibility();

}  // namespace vorlane

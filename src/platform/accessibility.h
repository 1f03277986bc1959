#pragma once

// The focused element's text selection through the platform's accessibility
// interface. Windows: Microsoft UI Automation through COM, initialised for
// each read on the reading thread; the element's control type gives its kind,
// the value pattern whether it is read-only, the text pattern its selection.
// Linux: AT-SPI 2 (the focused accessible, its role giving the kind, the
// editable and read-only states, the text selection and the line at it).

#include <memory>
#include <optional>
#include <string>

namespace vorlane {

// What kind of element has the focus, as far as replacing text in it goes.
enum class ElementKind {
    TextField,  // an edit control: entries, text areas, spin boxes
    Document,   // a document: a word processor's page, a web page
    Other,
};

// A range of text inside an element.
class AccessibleTextRange {
public:
    virtual ~AccessibleTextRange() = default;
    // The range's text, at most `max_length` UTF-16 units of it (the callers
    // always pass a limit), in UTF-8 with ill-formed UTF-16 replaced by
    // U+FFFD; nullopt on failure.
    virtual std::optional<std::string> text(int max_length) = 0;
    // The line of text that holds this range, as a range of its own; nullptr
    // on failure.
    virtual std::unique_ptr<AccessibleTextRange> line() = 0;
};

class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    // nullopt when the element's kind cannot be read.
    virtual std::optional<ElementKind> kind() = 0;
    // Whether the element's value is read-only; nullopt when that cannot be
    // read (an element without a value to edit).
    virtual std::optional<bool> is_read_only() = 0;
    // The first range of the element's text selection; nullptr when the
    // element has no text to select in, or its selection cannot be read or
    // holds no range.
    virtual std::unique_ptr<AccessibleTextRange> selection() = 0;
};

// One read: holds what the platform needs set up for it on the calling thread
// and releases it when destroyed.
class AccessibilitySession {
public:
    virtual ~AccessibilitySession() = default;
    // nullptr on failure or when nothing has the focus.
    virtual std::unique_ptr<AccessibleElement> focused_element() = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Sets up a read on the calling thread; nullptr when the accessibility
    // interface cannot be reached.
    virtual std::unique_ptr<AccessibilitySession> open_session() = 0;
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<Accessibility> make_system_accessibility();

}  // namespace vorlane

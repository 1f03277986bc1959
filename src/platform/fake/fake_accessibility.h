#pragma once

// A scripted focused element: its kind, read-only state, selection text and
// line, each of which may be missing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace vorlane {

struct FakeElementSpec {
    std::optional<ElementKind> kind;
    std::optional<bool> read_only;
    bool has_selection = true;             // a selection of one range
    std::optional<std::string> selection;  // nullopt: its text cannot be read
    std::optional<std::string> line;       // nullopt: the line cannot be read
};

class FakeAccessibility final : public Accessibility {
public:
    std::unique_ptr<AccessibilitySession> open_session() override;

    bool session_fails = false;
    std::optional<FakeElementSpec> focused;  // nullopt: nothing has the focus
    int sessions_opened = 0;
    int sessions_closed = 0;
    std::vector<int> text_limits;  // max_length of every text read, in order
};

}  // namespace vorlane

#pragma once

// A scripted focused element: its control type, read-only state, selection
// text and enclosing line, each of which may be missing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace vorlane {

struct FakeElementSpec {
    std::optional<std::int32_t> control_type;
    std::optional<bool> read_only;
    bool has_selection = true;             // a text pattern with one selected range
    std::optional<std::string> selection;  // nullopt: GetText fails
    std::optional<std::string> line;       // nullopt: the line cannot be read
};

class FakeAccessibility final : public Accessibility {
public:
    std::unique_ptr<AccessibilitySession> open_session() override;

    bool session_fails = false;
    std::optional<FakeElementSpec> focused;  // nullopt: nothing has the focus
    int sessions_opened = 0;
    int sessions_closed = 0;
    std::vector<int> text_limits;  // max_length of every GetText, in order
};

}  // namespace vorlane

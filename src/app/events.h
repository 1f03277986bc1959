#pragma once

// The events the program sends to every window's page, and the popover's
// payload.

#include <optional>
#include <string>

#include "capture/selection.h"
#include "db/records.h"
#include "db/settings.h"
#include "shell/shell.h"

namespace vorlane {

struct PopoverData {
    bool quick_search = false;
    std::optional<CapturedSelection> selection;
    std::optional<LookupResult> lookup;
};

inline constexpr const char* kPopoverDataEvent = "popover-data";
// The same payload: a sample card the card's page draws off screen before its
// first showing (see warm_up_card_with_a_sample).
inline constexpr const char* kPopoverWarmUpEvent = "popover-warm-up";

// {"quick_search":...,"selection":...,"lookup":...}, compact, in that order.
std::string serialize_popover_data(const PopoverData& data);

// {"settings":...}: what a page is served with to draw its first frame.
std::string serialize_page_data(const AppSettings& settings);

void emit_popover_data(Shell& shell, const PopoverData& data);
// Also the pages loaded from then on are served these settings.
void emit_settings_updated(Shell& shell, const AppSettings& settings);
void emit_confirm_exit(Shell& shell);
void emit_selection_detected(Shell& shell, const CapturedSelection& selection);

}  // namespace vorlane

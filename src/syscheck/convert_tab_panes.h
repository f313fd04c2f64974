#pragma once
// The panes of the Convert tab's bar, in bar order, each with its label key,
// its symbol and the digit of its Ctrl shortcut (1 … 5). No Qt widgets; any
// thread.
#include "tools/filetools/tools_panes.h"

#include <array>

inline constexpr std::array<ToolsPane, 5> convertTabPanes{{
    {"transform", "convh_pane_transform", "", "wand.and.rays", 1},
    {"convert", "convh_pane_convert", "", "arrow.2.squarepath", 2},
    {"rip", "convh_pane_rip", "", "record.circle", 3},
    {"formats", "convh_pane_formats", "", "arrow.left.arrow.right", 4},
    {"info", "convh_pane_info", "", "info.circle", 5},
}};

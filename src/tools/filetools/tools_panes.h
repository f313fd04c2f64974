#pragma once
// The panes of the Tools tab's bar, in bar order: fifteen tool panes and the
// overview "info". Each has its label and help keys, its symbol and the digit
// of its Ctrl shortcut (none for the last five tools; Ctrl+I for "info").
// No Qt widgets; any thread.
#include <array>
#include <string_view>

struct ToolsPane {
  std::string_view id;
  std::string_view labelKey;
  std::string_view helpKey;  // empty: no tooltip
  std::string_view symbol;
  int digit = -1;            // Ctrl+digit selects the pane; -1: no digit
  bool soon = false;         // not available yet: badged, its page previews it
};

inline constexpr std::array<ToolsPane, 16> toolsPanes{{
    {"stemdoc", "tools_pane_stemdoc", "tools_pane_stemdoc_help", "stethoscope", 1},
    {"qc", "tools_pane_qc", "tools_pane_qc_help", "checkmark.seal", 2},
    {"null", "tools_pane_null", "tools_pane_null_help", "plusminus.circle", 3},
    {"ref", "tools_pane_ref", "tools_pane_ref_help", "chart.bar.xaxis", 4},
    {"refplus", "tools_pane_refplus", "tools_pane_refplus_help", "text.magnifyingglass", 5},
    {"codec", "tools_pane_codec", "tools_pane_codec_help", "waveform.path.ecg", 6},
    {"club", "tools_pane_club", "tools_pane_club_help", "hifispeaker.2.fill", 7},
    {"upmix", "tools_pane_upmix", "tools_pane_upmix_help", "arrow.up.left.and.arrow.down.right", 8},
    {"fold", "tools_pane_fold", "tools_pane_fold_help", "arrow.down.right.and.arrow.up.left", 9},
    {"slicer", "tools_pane_slicer", "tools_pane_slicer_help", "scissors", 0},
    {"rename", "tools_pane_rename", "tools_pane_rename_help", "textformat.abc"},
    {"delivery", "tools_pane_delivery", "tools_pane_delivery_help", "shippingbox"},
    {"dupes", "tools_pane_dupes", "tools_pane_dupes_help", "doc.on.doc"},
    {"approval", "tools_pane_approval", "tools_pane_approval_help", "link"},
    {"rig", "tools_pane_rig", "tools_soon_help", "ruler", -1, true},
    {"info", "tools_pane_info", "", "info.circle"},
}};

// The pane of that id; none for an id the bar does not list.
inline const ToolsPane* toolsPane(std::string_view id) {
  for (const ToolsPane& pane : toolsPanes)
    if (pane.id == id) return &pane;
  return nullptr;
}

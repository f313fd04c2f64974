#pragma once
// The checks of the project's user controls: what a control lacks or gets
// wrong against the keys its reactive objects listen to, as findings in the
// user's language. Derived on demand, never stored. Main thread (the texts
// come from the language lookup).
#include "project/edit_track.h"
#include "project/reaction_records.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// One finding: the control's id, or the used key no control stands for.
struct TlvControlWarning {
  std::string id;
  QString text;  // looked up when the check ran
  friend bool operator==(const TlvControlWarning&, const TlvControlWarning&) = default;
};

// Whether the kind suits the key: a toggle or slider for a value key, any
// other kind for an impulse key.
bool controlKindFits(std::string_view kind, std::string_view id);

// Per control in list order: no label, no reactive object listening, an
// inverted time window, a kind that misfits, an id seen before; then each used
// "app." key without a control, in ascending key order.
std::vector<TlvControlWarning> controlWarnings(const std::vector<TlvControl>& controls,
                                               const std::vector<EditTrack>& tracks);

// The symbol of a control's kind.
std::string_view kindIcon(std::string_view kind);

#pragma once
// The trigger sources a project's reactive objects listen to, one entry per
// source: what the reactor pads play and what the user controls editor offers
// for new controls. Plain functions over project values; any thread.
#include "project/edit_track.h"

#include <string>
#include <string_view>
#include <vector>

// One trigger source in use; its identity is the key.
struct TlvUsedTrigger {
  std::string key;                   // the source key as the bus knows it
  std::vector<std::string> names;    // entries that resolve to the source under another name, in first order
  std::vector<std::string> objects;  // names of the objects listening, in first order
  bool isImpulse = true;             // isImpulseTrigger of the key
  friend bool operator==(const TlvUsedTrigger&, const TlvUsedTrigger&) = default;

  // The names other than the key, else the objects, joined by " · ".
  std::string subtitle() const;
};

// The sources of the reactive tracks, each once, in ascending byte order of
// the key. A track offers its sequences' keys, then its rules' non-empty
// sources, then its default trigger; each offered key counts as the source of
// its stored definition, else as itself; empty sources are skipped.
std::vector<TlvUsedTrigger> collectUsedTriggers(const std::vector<EditTrack>& tracks);

// The key's symbol: the catalogue's, else by its family ("sensor.", "bio.",
// "env.", "gps.", "session."), else "bolt.fill".
std::string_view triggerIcon(std::string_view key);

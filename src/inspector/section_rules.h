#pragma once
// Which sections of the inspector a track shows and which the user has
// collapsed. The collapsed ones are one comma-separated list of section ids for
// the whole application, in the order they were collapsed. Pure functions;
// any thread.
#include "project/edit_track.h"

#include <string>
#include <string_view>
#include <vector>

// The pieces of the list between commas; empty pieces are dropped.
std::vector<std::string> closedSectionIds(std::string_view closedRaw);
// True when no piece of the list is the id (exact comparison).
bool isSectionOpen(std::string_view closedRaw, std::string_view sectionId);
// The list with the first piece equal to the id removed, or with the id
// appended when none is; the pieces joined by ",".
std::string toggleSection(std::string_view closedRaw, std::string_view sectionId);

// The section ids the track shows, top to bottom: "object"; for a spatial
// object "position", "motion", "wobble", "physics"; "level"; "channel" when
// the source has two or more channels.
std::vector<std::string> visibleSections(const EditTrack& track);

#pragma once
// Fresh identifiers of the editing project: tracks, lane points, paths, path
// nodes and import rows carry a prefix and the first 8 characters of a new UUID text,
// lower-cased (8 hex digits); markers the whole UUID text, upper case with
// hyphens. Any thread.
#include <string>

std::string newTrackID();       // "trk_1a2b3c4d"
std::string newBreakpointID();  // "bp_1a2b3c4d"
std::string newMarkerID();      // "1A2B3C4D-…"
std::string newPathID();        // "path_1a2b3c4d"
std::string newPathNodeID();    // "pn_1a2b3c4d"
std::string newImportRowID();   // "adm_1a2b3c4d"

#pragma once
// The records the stem renderers hand back: a rendered part (a file and the
// tag naming which part of the source it holds) and a stem labelled with a
// role of the role catalogue. Plain values; the files belong to the caller.
#include <string>

// One rendered part: "left", "right", "mid", "side_l" or "side_r".
struct TLVSeparatorPart {
  std::string url;   // path of the written stem file
  std::string tag;   // which part of the source it holds
  std::string band;  // empty in every part the renderers make; passed on to placement
  friend bool operator==(const TLVSeparatorPart&, const TLVSeparatorPart&) = default;
};

// One stem with its role ("lrms.mid", "stem.drums", …).
struct TALVENLiftStem {
  std::string url;   // path of the stem file
  std::string role;  // a role id of TALVENRole::catalogue(), or one it lacks
  std::string name;  // display text; empty shows the role
  friend bool operator==(const TALVENLiftStem&, const TALVENLiftStem&) = default;
};

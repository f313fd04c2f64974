#pragma once
// One row of the package loaded for the main window, as the studio model
// publishes it and the 3D scene builds its object nodes from it.
#include <QMetaType>
#include <cstdint>
#include <string>

struct StudioTrack {
  std::string id;          // the package's track id
  int64_t number = 0;      // 1-based among the non-stage tracks; 0 for stage tracks
  std::string name;        // the id when the package gives no name
  std::string type;        // "stage", or "spatial_object" for every other track (beds too)
  std::string bedLabel;    // "" when built
  bool muted = false;
  bool solo = false;
  friend bool operator==(const StudioTrack&, const StudioTrack&) = default;
};

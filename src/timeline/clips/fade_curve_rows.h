#pragma once
// The fade curve picker's rows, in order: each curve name with its text. The
// clip dialog and the inspector offer the same rows. Main thread.
#include <QString>
#include <string>
#include <vector>

struct FadeCurveRow {
  std::string name;  // what the track stores
  QString text;
};

std::vector<FadeCurveRow> fadeCurveRows();

/*
 * Derives from a row's kind, trajectory, category and exclusion flag what the import list shows
 * and what an import takes. The bed and moving tests are the shared base: the kind symbol, the
 * motion symbol and the model's stem class build on them, so a changed threshold shifts them all
 * together. Nothing is kept between calls.
 */
#include "import/adm_import_rules.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

bool admIsBed(const TLVADMClass& row) { return row.kind == "bed"; }

int admMotionCount(const TLVADMClass& row) { return static_cast<int>(row.trajectory.size()); }

bool admIsMoving(const TLVADMClass& row) { return admMotionCount(row) >= 2; }

std::vector<TLVADMClass> admIncludedRows(const std::vector<TLVADMClass>& rows) {
  std::vector<TLVADMClass> included;
  std::ranges::copy_if(rows, std::back_inserter(included), [](const TLVADMClass& row) { return !row.excluded; });
  return included;
}

int admIncludedCount(const std::vector<TLVADMClass>& rows) {
  return static_cast<int>(std::ranges::count_if(rows, [](const TLVADMClass& row) { return !row.excluded; }));
}

ADMColour admCategoryColour(const std::string& category) {
  static const std::pair<const char*, ADMColour> table[] = {
      {"Bed", ADMColour::purple},  {"Drums", ADMColour::red},      {"Vocals", ADMColour::pink},
      {"Bass", ADMColour::blue},   {"Guitar", ADMColour::green},   {"Brass", ADMColour::yellow},
      {"Strings", ADMColour::mint}, {"Keys", ADMColour::teal},     {"FX", ADMColour::orange},
  };
  for (const auto& [name, colour] : table)
    if (category == name) return colour;
  return ADMColour::gray;
}

ADMSymbol admKindSymbol(const TLVADMClass& row) {
  // The bed test comes first: a bed with two or more trajectory keys keeps the bed symbol here,
  // while admMotionSymbol gives it the curve.
  if (admIsBed(row)) return {"bed.double.fill", ADMColour::purple};
  if (admIsMoving(row)) return {"figure.walk", ADMColour::orange};
  return {"circle.fill", ADMColour::secondary};
}

const char* admMotionSymbol(const TLVADMClass& row) {
  return admIsMoving(row) ? "point.topleft.down.to.point.bottomright.curvepath" : "pin.fill";
}

std::string admPositionText(float x, float y, float z) {
  std::string text;
  for (const float value : {x, y, z}) {
    char buffer[64];
    // to_chars ignores the locale. The longest finite float takes 43 characters in this form
    // (sign, 39 digits, point, 2 decimals), so 64 are enough; 0.5, -1 and 0 give "0.50  -1.00
    // 0.00".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (!text.empty()) text += "  ";
    if (error == std::errc()) text.append(buffer, static_cast<size_t>(end - buffer));
  }
  return text;
}

std::vector<int> admMergeFeatures(std::vector<TLVADMClass>& rows, std::map<int, TLVStemFeatures>& buffer) {
  std::vector<int> changed;
  changed.reserve(buffer.size());
  const int count = static_cast<int>(rows.size());
  for (const auto& [index, features] : buffer) {
    // A finished import empties the rows, so a late result may have no row left. The map's key
    // order makes the returned indices ascend.
    if (index < 0 || index >= count) continue;
    rows[static_cast<size_t>(index)].features = features;
    changed.push_back(index);
  }
  buffer.clear();
  return changed;
}

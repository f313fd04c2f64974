/*
 * Supplies the fixed part of the array model: the table of built-in arrays, the directions and the
 * shown name of an array, and the hashes of capsules and arrays. An array whose table entry has no
 * capsules gets its directions from a spiral computed out of its channel count, so a caller of
 * capsuleDirections() need not tell the two cases apart. The only shared state is the built-in
 * table, made on first use and constant afterwards.
 */
#include "arrays/mic_array.h"

#include "core/localized_text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

// The golden angle in radians: successive capsules of the spiral turn by it.
constexpr double kGoldenAngle = 2.399963229728653;

// Folds one value into the running hash. The seed takes part through its own shifts, so the same
// values in another order normally give another hash, which matters for capsules because their
// position is their channel.
void combine(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// -0 and 0 are equal, so they hash alike.
size_t hashDouble(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

// Only names that begin with "arr_" are looked up; a product name or a user's own name passes
// through unchanged.
QString nameText(const std::string& name) {
  const QString text = QString::fromStdString(name);
  return text.startsWith(QLatin1String("arr_")) ? talvenLocalized(text) : text;
}

std::vector<TALVENCapsule> capsuleTable(std::initializer_list<std::pair<double, double>> rows) {
  std::vector<TALVENCapsule> capsules;
  for (const auto& [az, el] : rows) capsules.push_back({az, el});
  return capsules;
}

}  // namespace

size_t std::hash<TALVENCapsule>::operator()(const TALVENCapsule& capsule) const noexcept {
  size_t seed = hashDouble(capsule.az);
  combine(seed, hashDouble(capsule.el));
  return seed;
}

// Covers the same fields as the defaulted operator==, so equal arrays hash alike. A field that is
// ever excluded from the comparison must leave this hash too. List lengths are not mixed in; a
// collision costs time only, since equality decides.
size_t std::hash<TALVENMicArray>::operator()(const TALVENMicArray& array) const noexcept {
  const std::hash<std::string> text;
  size_t seed = text(array.id);
  combine(seed, text(array.name));
  combine(seed, text(array.vendor));
  combine(seed, std::hash<int>{}(array.channels));
  for (const TALVENCapsule& capsule : array.capsules) combine(seed, std::hash<TALVENCapsule>{}(capsule));
  combine(seed, hashDouble(array.radiusMM));
  combine(seed, std::hash<int>{}(array.order));
  combine(seed, text(array.geometry));
  for (const std::string& hint : array.hints) combine(seed, text(hint));
  combine(seed, text(array.note));
  return seed;
}

const std::vector<TALVENMicArray>& TALVENMicArray::builtIns() {
  // A local static is initialised once, even when several threads arrive together, and the
  // returned reference stays valid for the rest of the program.
  static const std::vector<TALVENMicArray> arrays = [] {
    const std::vector<TALVENCapsule> zm1 = capsuleTable({{0, 90},     {0, 48},      {120, 48},   {-120, 48},
                                                         {-82, 19},   {-38, 19},    {38, 19},    {82, 19},
                                                         {158, 19},   {-158, 19},   {-142, -19}, {-98, -19},
                                                         {-22, -19},  {22, -19},    {98, -19},   {142, -19},
                                                         {-180, -48}, {-60, -48},   {60, -48}});
    const std::vector<TALVENCapsule> tetra = capsuleTable({{45, 35.26}, {-45, -35.26}, {135, -35.26}, {-135, 35.26}});
    // The ZM-1 entry must stay first: TALVENZylia::capsules() takes the front of this list.
    // Entries with an empty capsule list rely on their channel count, from which
    // capsuleDirections() makes the spiral.
    return std::vector<TALVENMicArray>{
        {"zylia_zm1", "ZM-1 / ZM-1S", "ZYLIA", 19, zm1, 49, 3, "exact", {"zylia", "zm-1", "zm1"}, "arr_note_driver"},
        {"aformat_tetra", "arr_tetra_name", "", 4, tetra, 15, 1, "exact",
         {"ambeo", "nt-sf1", "ntsf1", "tetramic", "h3-vr", "brahma", "st450"}, "arr_note_tetra_order"},
        {"spatialmic", "Spatial Mic", "Voyage Audio", 8, {}, 0, 2, "estimated", {"spatial mic", "spatialmic"},
         "arr_note_undocumented"},
        {"octomic", "OctoMic", "Core Sound", 8, {}, 0, 2, "estimated", {"octomic"}, "arr_note_undocumented"},
        {"eigenmike_em32", "Eigenmike em32", "mh acoustics", 32, {}, 42, 4, "estimated", {"eigenmike", "em32"},
         "arr_note_undocumented"},
        {"eigenmike_em64", "Eigenmike em64", "mh acoustics", 64, {}, 42, 6, "estimated", {"em64"},
         "arr_note_undocumented"},
    };
  }();
  return arrays;
}

std::vector<TALVENCapsule> TALVENMicArray::capsuleDirections() const {
  return capsules.empty() ? spiralCapsules(channels) : capsules;
}

QString TALVENMicArray::displayName() const {
  const QString shown = nameText(name);
  return vendor.empty() ? shown : QString::fromStdString(vendor) + QLatin1Char(' ') + shown;
}

// Heights fall in equal steps from 1 to -1 while the azimuth turns by the golden angle. For a
// count of 3 the heights are 1, 0 and -1, giving elevations 90, 0 and -90, and the azimuths are 0,
// about 137.5 and about -85 degrees.
std::vector<TALVENCapsule> TALVENMicArray::spiralCapsules(int count) {
  if (count <= 0) return {};
  // A single capsule is handled apart because the height formula below divides by count - 1.
  if (count == 1) return {TALVENCapsule{0, 0}};
  constexpr double toDegrees = 180 / std::numbers::pi;
  std::vector<TALVENCapsule> spiral;
  spiral.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    double az = std::fmod(i * kGoldenAngle, 2 * std::numbers::pi) * toDegrees;
    // Brings the azimuth from 0 to 360 into the signed range: 275 becomes -85, which is to the
    // right.
    if (az > 180) az -= 360;
    // The clamp keeps a rounding error from leaving the range of asin, which would give NaN.
    const double height = std::clamp(1 - 2.0 * i / (count - 1), -1.0, 1.0);
    spiral.push_back({az, std::asin(height) * toDegrees});
  }
  return spiral;
}

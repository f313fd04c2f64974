#include "analysis/ref_profile.h"

#include "analysis/localized_utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

constexpr std::array<const char*, 6> kBandNames{"sub", "bass", "low", "mid", "high", "air"};
constexpr std::array<std::pair<double, double>, 6> kBandEdges{
    {{20, 60}, {60, 180}, {180, 700}, {700, 3000}, {3000, 9000}, {9000, 20000}}};

std::vector<TLVRefBand> standardBands(const std::array<float, 6>& tolerances) {
  std::vector<TLVRefBand> bands;
  for (size_t i = 0; i < kBandNames.size(); ++i)
    bands.push_back({kBandNames[i], kBandEdges[i].first, kBandEdges[i].second, tolerances[i]});
  return bands;
}

// A built-in profile other than the default: the default's values under its own
// id, texts and band tolerances, for the caller to tune further.
TLVRefProfile builtInVariant(const char* id, const char* nameKey, const char* noteKey,
                             const std::array<float, 6>& tolerances) {
  TLVRefProfile p = defaultRefProfile();
  p.id = id;
  p.name = localizedUtf8(nameKey);
  p.note = localizedUtf8(noteKey);
  p.author = "TALVEN";
  p.bands = standardBands(tolerances);
  return p;
}

// Reads a number of any JSON kind (integer or real) into a field; any other type
// leaves the field as it is.
template <typename Field>
void takeNumber(const json& object, const char* key, Field& field) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return;
  if constexpr (std::is_same_v<Field, int>) {
    // The whole part of the number; one that no int can hold is not taken.
    const double value = std::trunc(it->get<double>());
    if (value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max()))
      field = int(value);
  } else {
    field = static_cast<Field>(it->get<double>());
  }
}

const json* objectAt(const json& parent, const char* key) {
  const auto it = parent.find(key);
  return it != parent.end() && it->is_object() ? &*it : nullptr;
}

std::string textOr(const json& object, const char* key, std::string fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The head model and fold loudness targets. Older files keep them at the top
// level; they belong in "fold", which wins when both places hold a value.
void takeHeadAndTargets(const json& object, TLVRefProfile& p) {
  takeNumber(object, "head_radius_cm", p.headRadiusCm);
  takeNumber(object, "itd_scale", p.itdScale);
  takeNumber(object, "shadow_scale", p.shadowScale);
  takeNumber(object, "binaural_lufs", p.binauralLUFS);
  takeNumber(object, "stereo_lufs", p.stereoLUFS);
}

}  // namespace

bool isSafeProfileID(const std::string& id) {
  return !id.empty() && id.front() != '.' && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos && id.find("..") == std::string::npos;
}

TLVRefProfile defaultRefProfile() {
  TLVRefProfile p;
  p.id = "default";
  p.name = localizedUtf8("rp_prof_default");
  p.note = localizedUtf8("rp_prof_default_note");
  p.schema = "1";
  p.builtIn = true;
  p.bands = standardBands({3.0f, 3.0f, 4.0f, 4.0f, 4.0f, 5.0f});
  p.bassMonoHz = 120;
  p.heightLiftDB = 2.5f;
  p.lowMidTameDB = 2.0f;
  p.bassGainWarnDB = 3.0f;
  p.lfeWarnPct = 12;
  p.heightWarnPct = 4;
  p.headRadiusCm = 8.75f;
  p.itdScale = 1.0f;
  p.shadowScale = 1.0f;
  p.binauralLUFS = -14;
  p.stereoLUFS = -10;
  p.limitLowHz = 180;
  p.limitHighHz = 3000;
  p.limitLowCeil = 0.72f;
  p.limitMidCeil = 0.85f;
  p.limitHighCeil = 0.85f;
  p.minSegmentSec = 4;
  p.changeThresholdDB = 6;
  p.expectContrast = 3;
  return p;
}

std::vector<TLVRefProfile> builtInRefProfiles() {
  TLVRefProfile edm =
      builtInVariant("edm_club", "rp_prof_edm", "rp_prof_edm_note", {1.5f, 1.5f, 2.5f, 3.0f, 3.0f, 4.0f});
  edm.heightLiftDB = 3.0f;
  edm.bassGainWarnDB = 2.5f;
  edm.lfeWarnPct = 20;
  edm.heightWarnPct = 5;
  edm.itdScale = 0.9f;
  edm.binauralLUFS = -13;
  edm.stereoLUFS = -8;
  edm.limitLowHz = 120;
  edm.limitHighHz = 3500;
  edm.limitLowCeil = 0.68f;
  edm.expectContrast = 4;

  TLVRefProfile pop =
      builtInVariant("pop_radio", "rp_prof_pop", "rp_prof_pop_note", {2.5f, 2.0f, 2.5f, 2.0f, 2.5f, 3.5f});
  pop.bassMonoHz = 100;
  pop.heightLiftDB = 2.0f;
  pop.lfeWarnPct = 10;
  pop.limitMidCeil = 0.88f;

  TLVRefProfile orchestral =
      builtInVariant("orchestral", "rp_prof_orch", "rp_prof_orch_note", {5.0f, 4.0f, 4.5f, 4.0f, 4.0f, 5.0f});
  orchestral.bassMonoHz = 60;
  orchestral.heightLiftDB = 1.5f;
  orchestral.bassGainWarnDB = 4.0f;
  orchestral.lfeWarnPct = 6;
  orchestral.heightWarnPct = 8;
  orchestral.itdScale = 1.15f;
  orchestral.shadowScale = 0.85f;
  orchestral.binauralLUFS = -18;
  orchestral.stereoLUFS = -16;
  orchestral.limitLowHz = 250;
  orchestral.limitHighHz = 5000;
  orchestral.limitLowCeil = 0.85f;
  orchestral.limitMidCeil = 0.92f;
  orchestral.limitHighCeil = 0.92f;
  orchestral.minSegmentSec = 8;
  orchestral.changeThresholdDB = 5;
  orchestral.expectContrast = 4;
  return {edm, pop, orchestral};
}

TLVRefProfile parseRefProfile(const json& object, bool builtIn) {
  TLVRefProfile p = defaultRefProfile();
  if (!object.is_object()) {
    p.builtIn = builtIn;
    return p;
  }
  p.schema = textOr(object, "schema", "1");
  if (const std::string id = textOr(object, "id", ""); isSafeProfileID(id)) p.id = id;
  if (const std::string name = textOr(object, "name", ""); !name.empty()) p.name = name;
  p.author = textOr(object, "author", "");
  p.note = textOr(object, "note", "");

  if (const json* bands = objectAt(object, "bands");
      bands && std::all_of(bands->begin(), bands->end(), [](const json& v) { return v.is_object(); })) {
    std::vector<TLVRefBand> taken;
    for (const char* name : kBandNames) {
      const json* band = objectAt(*bands, name);
      if (!band) continue;
      TLVRefBand entry{name, 0, 0, 3.0f};
      takeNumber(*band, "lo", entry.lo);
      takeNumber(*band, "hi", entry.hi);
      takeNumber(*band, "tolerance", entry.tol);
      if (entry.hi > entry.lo) taken.push_back(entry);
    }
    if (!taken.empty()) p.bands = std::move(taken);
  }

  takeHeadAndTargets(object, p);
  if (const json* fold = objectAt(object, "fold")) {
    takeNumber(*fold, "bass_mono_hz", p.bassMonoHz);
    takeNumber(*fold, "height_lift_db", p.heightLiftDB);
    takeNumber(*fold, "lowmid_tame_db", p.lowMidTameDB);
    takeNumber(*fold, "bass_gain_warn_db", p.bassGainWarnDB);
    takeNumber(*fold, "lfe_warn_pct", p.lfeWarnPct);
    takeNumber(*fold, "height_warn_pct", p.heightWarnPct);
    takeHeadAndTargets(*fold, p);
  }
  if (const json* limiter = objectAt(object, "limiter")) {
    takeNumber(*limiter, "low_hz", p.limitLowHz);
    takeNumber(*limiter, "high_hz", p.limitHighHz);
    takeNumber(*limiter, "low_ceiling", p.limitLowCeil);
    takeNumber(*limiter, "mid_ceiling", p.limitMidCeil);
    takeNumber(*limiter, "high_ceiling", p.limitHighCeil);
  }
  if (const json* structure = objectAt(object, "structure")) {
    takeNumber(*structure, "min_segment_sec", p.minSegmentSec);
    takeNumber(*structure, "change_threshold_db", p.changeThresholdDB);
    takeNumber(*structure, "expect_contrast", p.expectContrast);
  }
  if (const json* advice = objectAt(object, "advice");
      advice && std::all_of(advice->begin(), advice->end(), [](const json& v) { return v.is_string(); })) {
    p.advice.clear();
    for (const auto& [key, text] : advice->items()) p.advice[key] = text.get<std::string>();
  }
  p.builtIn = builtIn;
  return p;
}

json refProfileJSON(const TLVRefProfile& p) {
  json bands = json::object();
  for (const TLVRefBand& band : p.bands)
    bands[band.name] = {{"hi", band.hi}, {"lo", band.lo}, {"tolerance", double(band.tol)}};
  json advice = json::object();
  for (const auto& [key, text] : p.advice) advice[key] = text;
  return {
      {"schema", "1"},
      {"id", p.id},
      {"name", p.name},
      {"author", p.author},
      {"note", p.note},
      {"bands", bands},
      {"fold",
       {{"bass_mono_hz", p.bassMonoHz},
        {"height_lift_db", double(p.heightLiftDB)},
        {"lowmid_tame_db", double(p.lowMidTameDB)},
        {"bass_gain_warn_db", double(p.bassGainWarnDB)},
        {"lfe_warn_pct", double(p.lfeWarnPct)},
        {"height_warn_pct", double(p.heightWarnPct)},
        {"head_radius_cm", double(p.headRadiusCm)},
        {"itd_scale", double(p.itdScale)},
        {"shadow_scale", double(p.shadowScale)},
        {"binaural_lufs", double(p.binauralLUFS)},
        {"stereo_lufs", double(p.stereoLUFS)}}},
      {"limiter",
       {{"low_hz", p.limitLowHz},
        {"high_hz", p.limitHighHz},
        {"low_ceiling", double(p.limitLowCeil)},
        {"mid_ceiling", double(p.limitMidCeil)},
        {"high_ceiling", double(p.limitHighCeil)}}},
      {"structure",
       {{"min_segment_sec", p.minSegmentSec},
        {"change_threshold_db", double(p.changeThresholdDB)},
        {"expect_contrast", p.expectContrast}}},
      {"advice", advice},
  };
}

void sortRefProfiles(std::vector<TLVRefProfile>& profiles) {
  std::stable_sort(profiles.begin(), profiles.end(), [](const TLVRefProfile& a, const TLVRefProfile& b) {
    if (a.id == "default") return b.id != "default";
    if (b.id == "default") return false;
    return a.name < b.name;
  });
}

/*
 * Supplies the fixed table of upmix settings as models with localised texts, and judges a finished
 * result. Each request builds the list anew, so a change of language shows in the next one.
 */
#include "lift/upmix_model.h"

#include <cmath>

#include "core/localized_text.h"

namespace {

// Holds text keys rather than texts, so the table can be constant. The field order must match the
// rows below.
struct BuiltIn {
  const char* id;
  const char* nameKey;
  const char* noteKey;
  double bassKeepHz;
  float centerAmount, rearAmount, sideAmount;
  double topHighpassHz;
  float topAmount;
  double decorrelationMs;
  float transientHold, trimDB;
};

// The second model's id is "fastda" while its texts are "up_m_fast…".
constexpr BuiltIn kBuiltIns[] = {
    {"natural", "up_m_natural", "up_m_natural_note", 100, 0.55f, 0.40f, 0.35f, 6000, 0.25f, 16, 0.60f, 0},
    {"fastda", "up_m_fast", "up_m_fast_note", 120, 0.50f, 0.60f, 0.55f, 4000, 0.50f, 10, 0.45f, 0},
    {"club", "up_m_club", "up_m_club_note", 150, 0.35f, 0.55f, 0.60f, 3000, 0.55f, 8, 0.70f, 0},
    {"wide", "up_m_wide", "up_m_wide_note", 80, 0.30f, 0.75f, 0.70f, 2000, 0.70f, 22, 0.25f, 0},
};

std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

}  // namespace

std::vector<TLVUpmixModel> TLVUpmixModel::builtIns() {
  std::vector<TLVUpmixModel> models;
  for (const BuiltIn& b : kBuiltIns)
    models.push_back({b.id, text(b.nameKey), text(b.noteKey), b.bassKeepHz, b.centerAmount, b.rearAmount,
                      b.sideAmount, b.topHighpassHz, b.topAmount, b.decorrelationMs, b.transientHold, b.trimDB});
  return models;
}

// The comparison is exact: "Natural" matches nothing and yields the first model. The table must
// therefore never be empty.
TLVUpmixModel TLVUpmixModel::byID(std::string_view id) {
  std::vector<TLVUpmixModel> models = builtIns();
  for (TLVUpmixModel& model : models)
    if (model.id == id) return model;
  return models.front();
}

TLVUpmixResult TLVUpmixResult::empty(std::string layout) {
  TLVUpmixResult result;
  result.layout = std::move(layout);
  return result;
}

// Errors and clipping outrank the fold. A fold change of exactly 2 dB in either direction is still
// "ok", while -2.5 gives "warn".
std::string TLVUpmixResult::verdict() const {
  if (!err.empty() || outPeak > 0) return "fail";
  if (std::fabs(foldDelta) > 2) return "warn";
  return "ok";
}

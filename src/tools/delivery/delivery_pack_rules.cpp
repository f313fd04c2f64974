/*
 * Turns a version's mutes, gains and range into the short texts of the versions table. The content
 * text counts the stems that pass the same sounding test other callers can use, then adds a gain
 * if one is set. Nothing is cached, so each call reflects the version and stems passed in.
 */
#include "tools/delivery/delivery_pack_rules.h"

#include "core/localized_text.h"
#include "core/number_text.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr float kSoundsAboveDB = -998;

}  // namespace

bool deliveryStemSounds(const TLVDeliveryPackStem& stem, const TLVDeliveryPackVersion& version) {
  if (version.muted.count(stem.id) > 0) return false;
  const auto gain = version.gains.find(stem.id);
  // A stem without an entry plays at 0 dB, a factor of 1.
  const float db = gain == version.gains.end() ? 0.0f : gain->second;
  // The second test catches underflow: -950 dB is above the limit, yet 10^-47.5 is too small for a
  // float and becomes 0.
  return db > kSoundsAboveDB && std::pow(10.0f, db / 20.0f) > 0.0f;
}

QString deliveryRangeText(const TLVDeliveryPackVersion& version) {
  // An end of 0 or less means open, so 0 to 0 is the full length.
  if (version.fromSec <= 0 && version.toSec <= 0) return talvenLocalized(QStringLiteral("dp_full"));
  const QString to = version.toSec > 0 ? QString::fromStdString(formatC("%.0f", version.toSec)) : QStringLiteral("∞");
  return QString::fromStdString(formatC("%.0f", version.fromSec)) + QStringLiteral(" – ") + to + QStringLiteral(" s");
}

QString deliveryContentText(const TLVDeliveryPackVersion& version, const std::vector<TLVDeliveryPackStem>& stems) {
  int sounding = 0;
  for (const TLVDeliveryPackStem& stem : stems)
    if (deliveryStemSounds(stem, version)) ++sounding;
  const int total = int(stems.size());
  // Tested first, so an empty stem list also gives this text instead of "all".
  if (sounding == 0) return talvenLocalized(QStringLiteral("dp_content_none"));
  if (sounding == total && version.gains.empty()) return talvenLocalized(QStringLiteral("dp_content_all"));
  QStringList parts;
  // With five stems, one muted, and a gain of 3 dB, the parts are the count (4 of 5) and "+3.0".
  if (sounding < total) parts << talvenLocalizedFormat(QStringLiteral("dp_content_count"), {sounding, total});
  // The default versions give every gained stem of a version one value: the first that is not 0 stands for all.
  for (const auto& [id, db] : version.gains)
    if (db != 0) {
      parts << talvenLocalizedFormat(QStringLiteral("dp_content_gain"),
                                     {QString::fromStdString(formatC("%+.1f", double(db)))});
      break;
    }
  return parts.join(QStringLiteral(" · "));
}

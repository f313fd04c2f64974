#include "tlvd/envelope.h"

#include "core/speaker_labels.h"
#include "tlvd/delivery_format.h"
#include "tlvd/package_keyframes.h"
#include "tlvd/side_entries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr char envelopeMagic[4] = {'T', 'L', 'V', 'E'};
constexpr size_t envelopeHeadBytes = 12;

TALVENPosition unit(TALVENPosition p) {
  const double length = std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z);
  if (!(length > 0)) return {};
  return {static_cast<float>(p.x / length), static_cast<float>(p.y / length), static_cast<float>(p.z / length)};
}

// The fixed direction of a bed: its label's speaker direction; none (silence
// direction) for an unknown label and the LFE.
TALVENPosition bedDirection(const TALVENTrack& track) {
  const std::string label = canonicalSpeakerLabel(track.bedLabel.value_or(""));
  if (label.empty() || label == "LFE") return {};
  const TALVENNeutralKey key = neutralKeyForSpeakerLabel(label);
  return unit({key.x, key.y, key.z});
}

}  // namespace

TALVENEnvelope::TALVENEnvelope(const TALVENSpatial& spatial, int64_t columns, double length_s)
    : columns_(std::clamp<int64_t>(columns, 2, 65535)),
      colSec_(length_s > 0 ? length_s / static_cast<double>(columns_) : 1.0) {
  for (const TALVENTrack& t : spatial.tracks)
    if (!t.muted.value_or(false) && t.enabled.value_or(true)) trackById_.insert_or_assign(t.id, t);
  for (const TALVENMovement& m : spatial.movements) {
    std::vector<TALVENKeyframe> keys = m.keyframes;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TALVENKeyframe& a, const TALVENKeyframe& b) { return a.time < b.time; });
    movesById_.insert_or_assign(m.trackId, std::move(keys));
  }
}

void TALVENEnvelope::accumulate(const std::string& trackId, std::span<const float> samples, double start_s,
                                double rate) {
  if (!trackById_.contains(trackId) || samples.empty() || !(rate > 0) || !(colSec_ > 0)) return;
  sr_ = rate;
  std::vector<double>& energy = energy_[trackId];
  if (energy.empty()) energy.assign(static_cast<size_t>(columns_), 0.0);
  const size_t count = samples.size();
  size_t m = 0;
  while (m < count) {
    const double t = static_cast<double>(m) / rate + start_s;
    const auto j = static_cast<int64_t>(t / colSec_);  // toward zero: times just before 0 land in column 0
    if (j < 0) {
      ++m;
      continue;
    }
    if (j >= columns_) break;
    const auto n = std::max<int64_t>(static_cast<int64_t>((colSec_ * static_cast<double>(j + 1) - t) * rate), 1);
    const size_t e = std::min(m + static_cast<size_t>(n), count);
    double sum = 0;
    for (size_t k = m; k < e; ++k) sum += double{samples[k]} * double{samples[k]};
    energy[static_cast<size_t>(j)] += sum;
    m = e;
  }
}

std::vector<uint8_t> TALVENEnvelope::write() const {
  const auto columns = static_cast<size_t>(columns_);
  std::vector<double> values(columns * valuesPerColumn, 0.0);
  static const std::vector<TALVENKeyframe> none;
  for (const auto& [id, energy] : energy_) {
    const auto track = trackById_.find(id);
    if (track == trackById_.end()) continue;
    const auto moves = movesById_.find(id);
    const std::vector<TALVENKeyframe>& keys = moves == movesById_.end() ? none : moves->second;
    const bool bed = track->second.type == TALVENTrackType::bed;
    const TALVENPosition fixed = bed ? bedDirection(track->second) : TALVENPosition{};
    for (size_t j = 0; j < columns; ++j) {
      const double e = energy[j];
      if (!(e > 0)) continue;
      const double t = colSec_ * (static_cast<double>(j) + 0.5);
      const double a = std::sqrt(e / std::max(colSec_ * sr_, 1.0)) * interpolatedVolume(track->second, keys, t);
      if (!(a > 0)) continue;
      const TALVENPosition d = bed ? fixed : unit(interpolatedPosition(track->second, keys, t));
      double* v = &values[j * valuesPerColumn];
      v[0] += a * std::max(-double{d.x}, 0.0);
      v[1] += a * std::max(double{d.x}, 0.0);
      v[2] += a * std::max(-double{d.z}, 0.0);
      v[3] += a * std::max(double{d.z}, 0.0);
      v[4] += a * std::max(-double{d.y}, 0.0);
      v[5] += a * std::max(double{d.y}, 0.0);
      v[6] += a;
    }
  }
  const double top = values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
  std::vector<uint8_t> out(envelopeMagic, envelopeMagic + 4);
  tlvd::putU16(out, 1);
  tlvd::putU16(out, static_cast<uint16_t>(columns_));
  tlvd::putU16(out, valuesPerColumn);
  tlvd::putU16(out, 0);
  out.reserve(out.size() + values.size());
  for (const double v : values)
    out.push_back(top > 0 ? static_cast<uint8_t>(std::clamp<long>(std::lround(v * 255.0 / top), 0, 255)) : 0);
  return out;
}

std::optional<TLVEnvelope> loadDeliveryEnvelope(const std::string& url) {
  const auto bytes = readDeliveryEntry(url, std::string(tlvd::envelopeEntry));
  if (!bytes || bytes->size() < envelopeHeadBytes || std::memcmp(bytes->data(), envelopeMagic, 4) != 0 ||
      (*bytes)[8] != TALVENEnvelope::valuesPerColumn || (*bytes)[9] != 0)
    return std::nullopt;
  const uint16_t columns = tlvd::getU16(bytes->data() + 6);
  const size_t count = size_t{columns} * TALVENEnvelope::valuesPerColumn;
  if (columns == 0 || bytes->size() < envelopeHeadBytes + count) return std::nullopt;
  TLVEnvelope envelope;
  envelope.columns = columns;
  envelope.v.reserve(count);
  for (size_t i = 0; i < count; ++i)
    envelope.v.push_back(static_cast<float>((*bytes)[envelopeHeadBytes + i]) / 255.0f);
  return envelope;
}

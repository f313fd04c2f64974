#include "analysis/render_loudness.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "analysis/k_meter.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/package_file.h"
#include "core/player_state.h"
#include "core/rig_gains.h"
#include "core/speaker_labels.h"
#include "engine/binaural.h"
#include "engine/speaker_rig.h"
#include "platform/audio_file.h"

namespace {

constexpr double kRate = 48000;
constexpr int64_t kRenderBlock = 4800;

// A decimal with one digit after the point, the tenth rounded half away from zero.
std::string tenths(double value) { return formatC("%.1f", roundToDecimals(value, 1)); }

float dBOf(float linear) { return linear > 0 ? static_cast<float>(20 * std::log10(linear)) : -999.0f; }

struct Source {
  std::unique_ptr<AudioFileReader> file;
  const TALVENTrack* track = nullptr;
  std::vector<TALVENKeyframe> keyframes;
  int64_t bedChannel = 0;  // 1-based channel of the 16-channel mix; 0 = panned
  std::vector<std::vector<float>> buffers;
};

}  // namespace

void renderBinauralBus(TALVENBinaural& binaural, const std::vector<const float*>& channels, int64_t n, float* left,
                       float* right) {
  if (channels.empty() || n < 1) return;
  binaural.process(channels.data(), static_cast<int>(channels.size()), left, right, static_cast<int>(n));
}

namespace {

// A renderer of its own for an offline measurement: ITD and shadow scale 1, the
// default head radius.
std::unique_ptr<TALVENBinaural> offlineBinaural(const std::vector<TALVENPosition>& positions, double sampleRate) {
  auto binaural = std::make_unique<TALVENBinaural>();
  binaural->configure(positions, static_cast<float>(sampleRate), 1.0f, 1.0f, binauralHeadRadius);
  return binaural;
}

}  // namespace

float calibrateBinaural(const std::vector<TALVENPosition>& positions, const std::vector<float>& weights,
                        double sampleRate) {
  if (positions.empty()) return 1.0f;
  const std::unique_ptr<TALVENBinaural> binaural = offlineBinaural(positions, sampleRate);
  const auto length = static_cast<int64_t>(sampleRate / 10);
  double speakerEnergy = 0, earEnergy = 0;
  int passes = 0;
  if (length > 0) {
    // The same noise at every calibration: Knuth's MMIX generator from a fixed seed.
    uint64_t state = 0x54414C56454E4231ull;
    std::vector<std::vector<float>> channels(positions.size(), std::vector<float>(static_cast<size_t>(length)));
    std::vector<const float*> pointers;
    for (const auto& c : channels) pointers.push_back(c.data());
    std::vector<float> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    for (int pass = 0; pass < 10; ++pass) {
      for (auto& channel : channels) {
        for (float& x : channel) {
          state = state * 6364136223846793005ull + 1442695040888963407ull;
          x = static_cast<float>(static_cast<double>(state >> 33) / 2147483648.0 * 0.25);
        }
      }
      renderBinauralBus(*binaural, pointers, length, left.data(), right.data());
      if (pass < 2) continue;  // let the renderer's delays and filters settle
      for (size_t i = 0; i < channels.size(); ++i) {
        const double f = i < weights.size() ? weights[i] : 1.0;
        if (!(f > 0)) continue;
        double sum = 0;
        for (float x : channels[i]) sum += static_cast<double>(x) * x;
        speakerEnergy += f * sum / static_cast<double>(length);
      }
      double ears = 0;
      for (int64_t k = 0; k < length; ++k)
        ears += static_cast<double>(left[k]) * left[k] + static_cast<double>(right[k]) * right[k];
      earEnergy += ears / static_cast<double>(length);
      ++passes;
    }
  }
  if (passes > 0 && speakerEnergy > 0 && earEnergy > 0) {
    const double c = std::sqrt(speakerEnergy / earEnergy);
    talvenLog(TALVENLogLevel::info,
              formatC("Binaural-Kalibrierung: %.2fx (%s dB)", c, tenths(20 * std::log10(c)).c_str()));
    return static_cast<float>(c);
  }
  talvenLog(TALVENLogLevel::error, "Binaural-Kalibrierung fehlgeschlagen, Faktor 1");
  return 1.0f;
}

std::map<std::string, TALVENLoudnessSet> measureRenderLoudness(
    const std::string& packageFolder, const TALVENSpatial& spatial, const std::function<void(double)>& progress,
    double duration_s, const TALVENRenderLoudnessServices& services) {
  const auto total = static_cast<int64_t>(duration_s * kRate);
  if (!(total >= 1)) return {};

  const std::vector<TALVENRigSpeaker>& rig916 = SpeakerRig::builtinRig916();
  const std::vector<TALVENRigSpeaker>& rig714 = SpeakerRig::builtinRig714();
  struct Mix {
    std::string name;
    TALVENKMeter meter;
    std::vector<std::vector<float>> channels;
  };
  std::vector<Mix> mixes;
  auto addMix = [&](const std::string& name, int64_t channels, const std::vector<float>& weights) {
    mixes.push_back({name, TALVENKMeter(channels, weights, kRate),
                     std::vector<std::vector<float>>(static_cast<size_t>(channels), std::vector<float>(kRenderBlock))});
    return mixes.size() - 1;
  };
  const size_t m916 = addMix("9.1.6", 16, weights916);
  const size_t m714 = addMix("7.1.4", 12, weights714);
  const size_t mBinaural = addMix("binaural", 2, {1, 1});
  const size_t mStereo = addMix("stereo", 2, {1, 1});
  const size_t mMono = addMix("monosum", 1, {1});

  std::vector<TALVENPosition> positions;
  for (const TALVENRigSpeaker& s : rig916) positions.push_back({s.x, s.y, s.z});
  const std::unique_ptr<TALVENBinaural> binaural = offlineBinaural(positions, kRate);
  const float calibration = calibrateBinaural(positions, weights916, kRate);

  std::map<std::string, std::vector<TALVENKeyframe>> movements;
  for (const TALVENMovement& m : spatial.movements) {
    std::vector<TALVENKeyframe> keys = m.keyframes;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    movements[m.trackId] = std::move(keys);
  }

  std::vector<Source> sources;
  for (const TALVENTrack& track : spatial.tracks) {
    if (track.muted.value_or(false) || !track.enabled.value_or(true)) continue;
    const std::optional<std::string> path = packageFilePath(packageFolder, track.filename);
    if (!path) continue;
    Source source;
    source.file = AudioFileReader::open(*path);
    if (!source.file || source.file->channelCount() < 1) continue;
    source.track = &track;
    if (track.type == TALVENTrackType::bed && track.bedLabel && !track.bedLabel->empty())
      source.bedChannel = rigChannelForLabel(*track.bedLabel, rig916).value_or(0);
    if (auto it = movements.find(track.id); it != movements.end()) source.keyframes = it->second;
    source.buffers.assign(static_cast<size_t>(source.file->channelCount()), std::vector<float>(kRenderBlock));
    sources.push_back(std::move(source));
  }
  if (sources.empty()) return {};

  auto focusOf = [&](const std::string& id) {
    const auto it = services.trackFocus.find(id);
    return it != services.trackFocus.end() && it->second > 0 ? it->second : globalFocus.load();
  };

  std::vector<float*> readPointers;
  double reported = 0;
  for (int64_t b = 0; b < total;) {
    const int64_t n = std::min(kRenderBlock, total - b);
    for (Mix& mix : mixes)
      for (auto& channel : mix.channels) std::fill_n(channel.begin(), n, 0.0f);
    const double t = (static_cast<double>(b) + static_cast<double>(n) * 0.5) / kRate;
    auto& c16 = mixes[m916].channels;
    auto& c12 = mixes[m714].channels;
    auto& mono = mixes[mMono].channels[0];
    auto& stereo = mixes[mStereo].channels;

    for (Source& source : sources) {
      AudioFileReader& file = *source.file;
      if (b >= file.length() || !file.seek(b)) continue;
      readPointers.clear();
      for (auto& buffer : source.buffers) readPointers.push_back(buffer.data());
      const int64_t got = file.read(readPointers.data(), std::min(file.length() - b, n));
      if (got <= 0) continue;

      const TALVENTrack& track = *source.track;
      const float g = services.volumeAt ? services.volumeAt(track, source.keyframes, t) : track.initialVolume;
      const TALVENPosition p = services.positionAt ? services.positionAt(track, source.keyframes, t)
                                                   : track.initialPosition.value_or(TALVENPosition{});
      std::vector<float> g16, g12;
      if (source.bedChannel < 1) {
        g16 = speakerDistanceGains(rig916, p.x, p.y, p.z, focusOf(track.id));
        g12 = speakerDistanceGains(rig714, p.x, p.y, p.z, focusOf(track.id));
      }
      // Stereo: -1 … +1 in x pans from left to right at constant power.
      const double theta = p.x < 1 ? (std::max(p.x, -1.0f) + 1.0) * 0.25 * std::numbers::pi : std::numbers::pi / 2;
      const auto cl = static_cast<float>(std::cos(theta));
      const auto cr = static_cast<float>(std::sin(theta));
      const auto channelCount = static_cast<float>(source.buffers.size());

      for (int64_t k = 0; k < got; ++k) {
        float sum = 0;
        for (const auto& buffer : source.buffers) sum += buffer[k];
        const float s = g * sum / channelCount;
        mono[k] += s;
        stereo[0][k] += cl * s;
        stereo[1][k] += cr * s;
        if (source.bedChannel < 1) {
          for (size_t j = 0; j < g16.size() && j < c16.size(); ++j)
            if (g16[j] > 0) c16[j][k] += s * g16[j];
          for (size_t j = 0; j < g12.size() && j < c12.size(); ++j)
            if (g12[j] > 0) c12[j][k] += s * g12[j];
        } else if (source.bedChannel <= 16) {
          c16[static_cast<size_t>(source.bedChannel - 1)][k] += s;
          if (source.bedChannel <= 12) c12[static_cast<size_t>(source.bedChannel - 1)][k] += s;
        }
      }
    }

    std::vector<const float*> speakerChannels;
    for (const auto& channel : c16) speakerChannels.push_back(channel.data());
    auto& ears = mixes[mBinaural].channels;
    renderBinauralBus(*binaural, speakerChannels, n, ears[0].data(), ears[1].data());
    for (auto& ear : ears)
      for (int64_t k = 0; k < n; ++k) ear[k] *= calibration;

    for (Mix& mix : mixes) {
      std::vector<const float*> at;
      for (const auto& channel : mix.channels) at.push_back(channel.data());
      mix.meter.process(at.data(), static_cast<int64_t>(at.size()), n);
    }

    b += n;
    const double p = static_cast<double>(b) / static_cast<double>(total);
    if (p > reported + 0.02) {
      if (progress) progress(p);
      if (services.cancelRequested && services.cancelRequested->load()) return {};
      reported = p;
    }
  }

  if (progress) progress(1.0);
  std::map<std::string, TALVENLoudnessSet> results;
  for (const Mix& mix : mixes)
    results[mix.name] = {mix.meter.integratedLUFS(), dBOf(mix.meter.peak()), dBOf(mix.meter.truePeak()),
                         mix.meter.loudnessRange()};
  for (const auto& [name, set] : results)
    talvenLog(TALVENLogLevel::info, "Loudness " + name + ": " + tenths(set.lufs) + " LUFS · Peak " + tenths(set.peak) +
                                        " · TP " + tenths(set.tpeak) + " · LRA " + tenths(set.lra));
  return results;
}

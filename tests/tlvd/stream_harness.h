#pragma once
// The package streamer on the offline harness: a stream over its own mixer
// with the engine and transport recorded, playback of stretches with the
// streamer's tick every third block, and the comparison with a memory render
// outside the edge fades. Header only.
#include "mixer/offline_render.h"
#include "mixer/voice_mixer.h"
#include "tlvd/delivery_stream.h"
#include "tlvd/silence_splitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace streamtest {

inline constexpr int blockFrames = 480;

// The engine and transport as the streamer sees them, recorded.
struct FakeHost {
  TALVENDeliveryStreamServices services;
  std::optional<std::vector<TALVENMovement>> movements;
  bool spatial = true;
  int plays = 0, stops = 0;
  // Every frame the transport was placed at, in order: a seek's, and a stop's
  // (the restart point, 0 here, as the program's transport has it, or the
  // frame it stops at).
  std::vector<int64_t> placed;
  std::map<std::string, TALVENPosition> positions;

  explicit FakeHost(TALVENVoiceMixer& mixer) {
    services.seek = [this, &mixer](int64_t frame) {
      placed.push_back(frame);
      mixer.seek(frame);
    };
    services.play = [this, &mixer] {
      ++plays;
      mixer.isPlaying = true;
      mixer.transportRamp = 1.0f;
    };
    services.stop = [this, &mixer] {
      ++stops;
      mixer.isPlaying = false;
      placed.push_back(0);
      mixer.seek(0);
    };
    services.stopAt = [this, &mixer](int64_t frame) {
      ++stops;
      mixer.isPlaying = false;
      placed.push_back(frame);
      mixer.seek(frame);
    };
    services.activeMovements = [this] { return movements; };
    services.setActiveMovements = [this](std::optional<std::vector<TALVENMovement>> m) { movements = std::move(m); };
    services.hasSpatial = [this] { return spatial; };
    services.clearSpatial = [this] { spatial = false; };
    services.setPosition = [this](const std::string& key, float x, float y, float z) { positions[key] = {x, y, z}; };
  }
};

// A stream over its own mixer and host.
struct StreamRig {
  TALVENVoiceMixer mixer;
  FakeHost host{mixer};
  TALVENDeliveryStream stream{mixer, [this]() -> TALVENDeliveryStreamServices& { return host.services; }};
};

// A stretch of playback: from `from` (a seek when it differs from where the
// transport is) for `frames`. The streamer's tick runs every third block and
// waits for its task; the voice allocation it asks for follows a block later,
// as the mixer's delayed reallocation does once the seek has been applied.
struct Stretch {
  int64_t from, frames;
};

inline RenderPlanes play(TALVENVoiceMixer& m, TALVENDeliveryStream* stream, const std::vector<Stretch>& stretches) {
  RenderPlanes out(16);
  for (const Stretch& s : stretches) {
    m.seek(s.from);
    int blocks = 0;
    const RenderPlanes part = renderOffline(m, s.frames, blockFrames, 16, [&](int64_t first) {
      const int phase = blocks++ % 3;
      if (!stream) return;
      if (phase == 0) {
        stream->onTime(static_cast<double>(s.from + first) / 48000.0);
        stream->waitForFeeds();
      } else if (phase == 1) {
        m.reallocVoices();
      }
    });
    for (size_t k = 0; k < 16; ++k) out[k].insert(out[k].end(), part[k].begin(), part[k].end());
  }
  return out;
}

// Frames within the 8 ms edge fades (and a block of margin) of any segment edge.
inline std::vector<bool> edgeMask(const std::vector<TLVTrackSplit>& splits, const std::vector<Stretch>& stretches) {
  std::vector<bool> mask;
  for (const Stretch& s : stretches)
    for (int64_t f = s.from; f < s.from + s.frames; ++f) {
      bool near = false;
      for (const TLVTrackSplit& split : splits)
        for (const TLVSegment& seg : split.segments)
          for (const double edge : {seg.startSec, seg.endSec})
            near = near || std::llabs(f - static_cast<int64_t>(edge * 48000)) < 384 + blockFrames;
      mask.push_back(near);
    }
  return mask;
}

inline double residualDB(const RenderPlanes& x, const RenderPlanes& y, const std::vector<bool>& mask) {
  float worst = 0;
  for (size_t k = 0; k < 16; ++k)
    for (size_t i = 0; i < x[k].size(); ++i)
      if (!mask[i]) worst = std::max(worst, std::fabs(x[k][i] - y[k][i]));
  return worst > 0 ? 20 * std::log10(worst) : -300;
}

inline double energy(const RenderPlanes& x) {
  double e = 0;
  for (const auto& plane : x)
    for (const float v : plane) e += double{v} * v;
  return e;
}

}  // namespace streamtest

/*
 * Mixes a neutral scene down to the channels of a speaker layout. routeOf decides once for each
 * mapped channel whether it feeds a single speaker or is panned by distance, and downfoldScene
 * then works through the scene in blocks. Within a block, samples take their element's gain,
 * follow their route and add up in one buffer per speaker, which goes to the writer before the
 * next block begins. The writer's finish must follow the last block for the downfold to succeed.
 */
#include "formats/render/downfold.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/rig_gains.h"
#include "core/speaker_labels.h"
#include "core/speaker_layout.h"
#include "formats/render/channel_map.h"
#include "formats/render/element_eval.h"
#include "formats/render/scene_sources.h"
#include "formats/render/wave24_writer.h"

#include <algorithm>
#include <filesystem>

namespace {

// Gains are evaluated and pans held for this many frames.
constexpr size_t kDownfoldGainStep = 512;
// Pan gains at or below this are not mixed.
constexpr float kPanFloor = 0.0001f;

std::string downfoldFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Where one channel of the map goes: straight to one output channel, or panned.
struct Route {
  const TALVENNeutralElement* element = nullptr;
  int channel = -1;          // output channel of a straight route; -1: panned
  bool moving = false;       // panned along a trajectory of two or more keys
  TALVENPosition place;      // a panned route that does not move sits here
  float focus = 2.0f;
};

// Tries a direct route first: a bed slot by its own label, another element by the label the
// snapshot assigns to its id, which then applies to all of that element's channels. Without a
// label, or with one the layout does not have, the channel is panned instead.
Route routeOf(const TALVENNeutralElement& element, size_t slot, const std::vector<TALVENRigSpeaker>& rows,
              const TALVENPanSnapshot& pan) {
  Route route;
  route.element = &element;
  const bool bed = element.kind == "bed";
  std::string label;
  if (bed) {
    // A slot beyond the label list leaves the label empty and so falls through to panning.
    if (slot < element.speakerLabels.size()) label = element.speakerLabels[slot];
  } else if (const auto mapped = pan.bedMap.find(element.id); mapped != pan.bedMap.end()) {
    label = mapped->second;
  }
  if (!label.empty())
    if (const auto channel = rigChannelForLabel(label, rows)) {
      // The lookup counts channels from 1 and the mix buffers from 0, so channel 3 becomes index
      // 2.
      route.channel = static_cast<int>(*channel) - 1;
      return route;
    }
  route.focus = pan.focusOf(element.id);
  // A bed channel the layout lacks sounds from its own direction; a bed has no
  // trajectory, and panning it from the origin would spread it over every speaker.
  if (bed && slot < element.bedPositions.size()) {
    const TALVENNeutralKey& key = element.bedPositions[slot];
    route.place = {key.x, key.y, key.z};
    return route;
  }
  // With fewer than two keys the place at time 0 stands for the whole render.
  route.moving = element.trajectory.size() >= 2;
  route.place = positionAt(element, 0);
  return route;
}

}  // namespace

// Opens the sources and settles the length before creating the writer, so that a scene without
// channels, readable sources or frames fails before the destination is involved. Routes are fixed
// before the loop; while it runs, gains and the places of moving elements are evaluated.
bool downfoldScene(const TALVENNeutralScene& scene, std::string_view layoutKey, const std::string& destination,
                   const TALVENProgress& progress, const std::optional<TALVENPanSnapshot>& snapshot) {
  const TALVENPanSnapshot pan = snapshot ? *snapshot : TALVENPanSnapshot::withoutTables();
  const std::vector<TALVENRigSpeaker> rows = layoutRigSpeakers(layoutKey);
  const size_t n = rows.size();

  const int rate = scene.meta.sampleRate;
  const std::vector<TALVENADMChannelMap> map = channelMap(scene);
  if (map.empty()) {
    talvenLog(TALVENLogLevel::error, "Downfold: keine Kanäle");
    return false;
  }
  std::string unopened;
  const auto sources = TALVENSceneSources::open(scene, map, rate, kDownfoldBlockFrames, &unopened);
  if (!sources) {
    talvenLog(TALVENLogLevel::error, "Downfold: kann " + downfoldFileName(unopened) + " nicht öffnen");
    return false;
  }
  const double length_s = renderLength(scene);
  const double planned = length_s * rate;
  // The bounds are tested before the cast, as converting a NaN or an oversized value to int64_t is
  // undefined. 0.001 s at 48000 Hz gives 48 frames.
  const int64_t frames = planned >= 1 && planned < 9.0e18 ? static_cast<int64_t>(planned) : 0;
  if (frames < 1) {
    talvenLog(TALVENLogLevel::error, "Downfold: 0 Frames");
    return false;
  }
  std::string why;
  const auto writer = TALVENWave24Writer::create(destination, static_cast<int>(n), rate,
                                                 static_cast<uint64_t>(frames), {}, &why);
  if (!writer) {
    talvenLog(TALVENLogLevel::error, "Downfold: kann " + downfoldFileName(destination) + " nicht anlegen");
    return false;
  }

  // Indexed like the map and the sources' channels. Entries with a negative source channel keep a
  // null element, which the loop passes over.
  std::vector<Route> routes(map.size());
  for (size_t i = 0; i < map.size(); ++i)
    if (map[i].srcCh >= 0)
      routes[i] = routeOf(scene.elements[static_cast<size_t>(map[i].elementIndex)],
                          static_cast<size_t>(map[i].slotInElement), rows, pan);

  std::vector<std::vector<float>> mix(n, std::vector<float>(kDownfoldBlockFrames));
  std::vector<const float*> planes;
  for (const auto& plane : mix) planes.push_back(plane.data());
  std::vector<float> pans(n);
  std::vector<float> gained(kDownfoldGainStep);

  for (int64_t pos = 0; pos < frames;) {
    const size_t len = static_cast<size_t>(std::min<int64_t>(kDownfoldBlockFrames, frames - pos));
    // Only the part this block uses is cleared; the last block may be shorter than the buffer.
    for (auto& plane : mix) std::fill_n(plane.begin(), len, 0.0f);
    if (!sources->read(pos, len)) {
      talvenLog(TALVENLogLevel::error, "Downfold: kann " + downfoldFileName(sources->failedFile()) + " nicht lesen");
      return false;
    }
    for (size_t e = 0; e < routes.size(); ++e) {
      const Route& route = routes[e];
      const TALVENSceneSources::Span span = sources->channel(e);
      if (!route.element || span.count == 0) continue;
      // Worked out anew in each block although the place is fixed, because all routes share the
      // one pans buffer and the route before this one may have overwritten it.
      if (route.channel < 0 && !route.moving)
        speakerDistanceGains(rows, route.place.x, route.place.y, route.place.z, route.focus, pan.skipCentreSpeaker,
                             pans);
      for (size_t i = 0; i < span.count; i += kDownfoldGainStep) {
        const size_t step = std::min(kDownfoldGainStep, span.count - i);
        const size_t at = span.first + i;  // block frame of this step's first sample
        // The file position plus the offset in the block gives scene time: pos 32768 and at 1024
        // at 48000 Hz make 33792 / 48000 = 0.704 s.
        const double time_s = static_cast<double>(pos + static_cast<int64_t>(at)) / rate;
        const TALVENGainRamp gain = gainRampAt(*route.element, time_s, step, rate);
        // The step's samples with their gain, once for every speaker they reach.
        float* in = gained.data();
        for (size_t k = 0; k < step; ++k) in[k] = span.samples[i + k] * gain.at(k);
        if (route.channel >= 0) {
          float* out = mix[static_cast<size_t>(route.channel)].data() + at;
          for (size_t k = 0; k < step; ++k) out[k] += in[k];
          // A direct route adds the samples at their own gain to one speaker, so the pan gains,
          // which may still be another route's, must not be applied.
          continue;
        }
        // Pan gains are refreshed at the start of each step and then held, so a moving element
        // shifts between speakers in steps of up to 512 frames.
        if (route.moving) {
          const TALVENPosition p = positionAt(*route.element, time_s);
          speakerDistanceGains(rows, p.x, p.y, p.z, route.focus, pan.skipCentreSpeaker, pans);
        }
        for (size_t row = 0; row < n; ++row) {
          const float g = pans[row];
          // Written as a negated comparison so that a NaN gain is skipped too, instead of
          // spreading through the speaker's sum.
          if (!(g > kPanFloor)) continue;
          float* out = mix[row].data() + at;
          for (size_t k = 0; k < step; ++k) out[k] += in[k] * g;
        }
      }
    }
    if (!writer->write(planes.data(), len)) {
      talvenLog(TALVENLogLevel::error, "Downfold: kann " + downfoldFileName(destination) + " nicht schreiben");
      return false;
    }
    pos += static_cast<int64_t>(len);
    if (progress) progress(static_cast<double>(pos) / static_cast<double>(frames));
    // Looked at between blocks, after the write and the progress report; returning here leaves
    // finish uncalled.
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
  }
  // A failure at this point still fails the whole downfold, even with every block written.
  if (!writer->finish(&why)) {
    talvenLog(TALVENLogLevel::error, "Downfold: kann " + downfoldFileName(destination) + " nicht schreiben (" + why + ")");
    return false;
  }
  if (writer->clippedSamples() > 0) talvenLog(TALVENLogLevel::warning, "Downfold: hat geclippt — Summe über 0 dBFS");
  talvenLog(TALVENLogLevel::info, "Downfold " + std::string(layoutKey) + ": " + downfoldFileName(destination) + " — " +
                                      std::to_string(n) + "ch, " + formatC("%.1f", length_s) + "s" +
                                      (writer->rf64() ? ", RF64" : ""));
  return true;
}

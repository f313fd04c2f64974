/*
 * Encodes a scene into Ambisonics channels and decodes such a file to a speaker layout, both in a
 * loop that fills a block, writes it, reports progress and then looks for a cancel. The encoder
 * first settles through sourceOf how each mapped channel enters the mix, then adds its samples,
 * with gain applied, to every harmonic. The decoder works the other way round: it builds a matrix
 * of harmonics against speakers once and applies it to each sample frame. In both, the writer's
 * finish has to follow the last block before the render counts as done.
 */
#include "formats/render/ambisonics_render.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/speaker_layout.h"
#include "formats/render/ambisonics.h"
#include "formats/render/channel_map.h"
#include "formats/render/element_eval.h"
#include "formats/render/scene_sources.h"
#include "formats/render/stated_frames.h"
#include "formats/render/wave24_writer.h"
#include "platform/audio_file.h"

#include <algorithm>
#include <filesystem>

namespace {

// Gains and moving directions are held for this many frames.
constexpr size_t kAmbisonicsGainStep = 512;
// The scene reader is opened with this size as well, and no block read from it is longer.
constexpr size_t kAmbisonicsBlockFrames = kDownfoldBlockFrames;

std::string ambisonicsFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool ambisonicsFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, line);
  return false;
}

bool isLFE(std::string_view label) { return label.starts_with("LFE"); }

// How one channel of the map enters the Ambisonics mix.
struct Source {
  const TALVENNeutralElement* element = nullptr;  // none: not mixed (silent or LFE)
  bool moving = false;
  std::vector<float> coefficients;  // of the fixed direction, or the latest of a moving one
};

// Runs once for each mapped channel that has a source, before mixing starts. A bed slot labelled
// as LFE comes back without an element, which the mix loop skips. Other bed slots with a stated
// position get fixed gains; everything else, including a bed slot beyond the position list, is
// placed where its element stands at time 0.
Source sourceOf(const TALVENNeutralElement& element, size_t slot, int order) {
  Source source;
  const bool bed = element.kind == "bed";
  if (bed && slot < element.speakerLabels.size() && isLFE(element.speakerLabels[slot])) return source;
  source.element = &element;
  if (bed && slot < element.bedPositions.size()) {
    const TALVENNeutralKey& key = element.bedPositions[slot];
    source.coefficients = ambisonicsCoefficients(order, key.x, key.y, key.z);
    return source;
  }
  // A trajectory with a single key counts as fixed, and its gains from time 0 are kept for the
  // whole render.
  source.moving = element.trajectory.size() > 1;
  const TALVENPosition p = positionAt(element, 0);
  source.coefficients = ambisonicsCoefficients(order, p.x, p.y, p.z);
  return source;
}

}  // namespace

// Checks the map, the sources and the length before it creates the writer, so a scene that cannot
// be rendered fails before the destination is involved. After that, a failed read or write and a
// cancel all return without calling finish.
bool renderAmbisonics(const TALVENNeutralScene& scene, int order, const std::string& destination,
                      const TALVENProgress& progress) {
  const int rate = scene.meta.sampleRate;
  const std::vector<TALVENADMChannelMap> map = channelMap(scene);
  if (map.empty()) return ambisonicsFail("Ambisonics: keine Kanäle");
  // Clamped before the channel count and the gains are taken from it, so that buffers and gain
  // lists agree in size: an order of 5 becomes 3, with 16 of each.
  order = ambisonicsOrder(order);
  const auto channels = static_cast<size_t>(ambisonicsChannelCount(order));
  std::string unopened;
  const auto sources = TALVENSceneSources::open(scene, map, rate, kAmbisonicsBlockFrames, &unopened);
  if (!sources) return ambisonicsFail("Ambisonics: kann " + ambisonicsFileName(unopened) + " nicht öffnen");
  const double length_s = renderLength(scene);
  const double planned = length_s * rate;
  // The range test comes before the cast because converting a NaN or a value too large for int64_t
  // is undefined. 2.5 s at 48000 Hz gives 120000 frames; a product below 1 gives 0 and ends in the
  // error below.
  const int64_t frames = planned >= 1 && planned < 9.0e18 ? static_cast<int64_t>(planned) : 0;
  if (frames < 1) return ambisonicsFail("Ambisonics: 0 Frames");
  const auto writer = TALVENWave24Writer::create(destination, static_cast<int>(channels), rate,
                                                 static_cast<uint64_t>(frames), {});
  if (!writer) return ambisonicsFail("Ambisonics: kann " + ambisonicsFileName(destination) + " nicht anlegen");

  // Shares its index with the map and with sources->channel(). An entry whose source channel is
  // negative keeps its null element and so adds nothing.
  std::vector<Source> mixed(map.size());
  for (size_t i = 0; i < map.size(); ++i)
    if (map[i].srcCh >= 0)
      mixed[i] = sourceOf(scene.elements[static_cast<size_t>(map[i].elementIndex)],
                          static_cast<size_t>(map[i].slotInElement), order);

  std::vector<std::vector<float>> mix(channels, std::vector<float>(kAmbisonicsBlockFrames));
  std::vector<const float*> planes;
  // These pointers stay valid because the mix buffers are not resized after this.
  for (const auto& plane : mix) planes.push_back(plane.data());
  std::vector<float> gained(kAmbisonicsGainStep);

  for (int64_t pos = 0; pos < frames;) {
    const size_t len = static_cast<size_t>(std::min<int64_t>(kAmbisonicsBlockFrames, frames - pos));
    // Sources are added on top of one another, so the previous block's sum has to be cleared
    // first.
    for (auto& plane : mix) std::fill_n(plane.begin(), len, 0.0f);
    if (!sources->read(pos, len))
      return ambisonicsFail("Ambisonics: kann " + ambisonicsFileName(sources->failedFile()) + " nicht lesen");
    for (size_t e = 0; e < mixed.size(); ++e) {
      Source& source = mixed[e];
      // The span can cover just a part of the block: its samples are indexed from its own start,
      // while the mix buffers are indexed from the block's, which is why span.first is added
      // below.
      const TALVENSceneSources::Span span = sources->channel(e);
      if (!source.element || span.count == 0) continue;
      // Steps count from the span's start, not the block's: a span of 1000 samples gives steps of
      // 512 and 488.
      for (size_t i = 0; i < span.count; i += kAmbisonicsGainStep) {
        const size_t step = std::min(kAmbisonicsGainStep, span.count - i);
        const size_t at = span.first + i;  // block frame of this step's first sample
        // Scene time of the step's first sample: with pos 32768, at 512 and 48000 Hz it is 33280 /
        // 48000, about 0.693 s.
        const double time_s = static_cast<double>(pos + static_cast<int64_t>(at)) / rate;
        const TALVENGainRamp gain = gainRampAt(*source.element, time_s, step, rate);
        // The gain can change from sample to sample within a step, but the direction is the one at
        // its start. At 48000 Hz a moving source therefore takes a new direction about every 10.7
        // ms.
        if (source.moving) {
          const TALVENPosition p = positionAt(*source.element, time_s);
          source.coefficients = ambisonicsCoefficients(order, p.x, p.y, p.z);
        }
        // The step's samples with their gain, once for every harmonic they feed.
        float* in = gained.data();
        for (size_t f = 0; f < step; ++f) in[f] = span.samples[i + f] * gain.at(f);
        for (size_t k = 0; k < channels; ++k) {
          const float c = source.coefficients[k];
          float* out = mix[k].data() + at;
          for (size_t f = 0; f < step; ++f) out[f] += in[f] * c;
        }
      }
    }
    if (!writer->write(planes.data(), len))
      return ambisonicsFail("Ambisonics: kann " + ambisonicsFileName(destination) + " nicht schreiben");
    pos += static_cast<int64_t>(len);
    if (progress) progress(static_cast<double>(pos) / static_cast<double>(frames));
    // Checked once the block is written and reported, so a cancel takes effect after at most one
    // more block.
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
  }
  std::string why;
  // Must come after the last block; a failure here fails the render even though every write before
  // it succeeded.
  if (!writer->finish(&why))
    return ambisonicsFail("Ambisonics: kann " + ambisonicsFileName(destination) + " nicht schreiben (" + why + ")");
  if (writer->clippedSamples() > 0)
    talvenLog(TALVENLogLevel::warning, "Ambisonics: hat geclippt — W-Kanal über 0 dBFS");
  talvenLog(TALVENLogLevel::info, "Ambisonics " + std::string(ambisonicsOrderName(order)) + ": " +
                                      ambisonicsFileName(destination) + " — " + std::to_string(channels) + "ch, " +
                                      formatC("%.1f", length_s) + "s" + (writer->rf64() ? ", RF64" : ""));
  return true;
}

// Builds a row of harmonic weights for each speaker, then sums the input channels through it for
// each sample frame. A file with fewer channels than the order needs is refused; one with more is
// accepted, and its extra channels are read but left out of the sum.
bool decodeAmbisonics(const std::string& source, int order, std::string_view layoutKey,
                      const std::string& destination, const TALVENProgress& progress) {
  order = ambisonicsOrder(order);
  const auto channels = static_cast<size_t>(ambisonicsChannelCount(order));
  const std::span<const TLVLayoutSpeaker> rows = speakerLayout(layoutKey);
  const size_t n = rows.size();
  const auto file = AudioFileReader::open(source);
  if (!file) return ambisonicsFail("Ambi-Decode: kann " + ambisonicsFileName(source) + " nicht öffnen");
  if (static_cast<size_t>(file->channelCount()) < channels)
    return ambisonicsFail("Ambi-Decode: Datei hat " + std::to_string(file->channelCount()) + " Kanäle, " +
                std::string(ambisonicsOrderName(order)) + " braucht " + std::to_string(channels));
  const int rate = static_cast<int>(file->sampleRate());
  // A WAVE file cut short behind its header is damaged: its stated length is
  // decoded, and the read that comes up short fails the decode.
  const int64_t frames = std::max(file->length(), statedWaveFrames(source).value_or(0));
  if (frames < 1) return ambisonicsFail("Ambi-Decode: 0 Frames");

  // A sampling decoder for SN3D: each speaker's harmonics weighted by
  // (2·l + 1) / N over the N speakers that are not LFE; LFE rows stay silent.
  const auto fullRange = static_cast<float>(
      std::count_if(rows.begin(), rows.end(), [](const TLVLayoutSpeaker& row) { return !isLFE(row.label); }));
  // Starts at zero so that the rows skipped below as LFE give a silent output channel rather than
  // a missing one.
  std::vector<std::vector<float>> matrix(n, std::vector<float>(channels, 0.0f));
  for (size_t s = 0; s < n; ++s) {
    if (isLFE(rows[s].label)) continue;
    const std::vector<float> c = ambisonicsCoefficients(order, rows[s].x, rows[s].y, rows[s].z);
    for (size_t j = 0; j < channels; ++j) {
      // Truncating the root turns a channel index into its degree: 0 gives 0, 1 to 3 give 1, 4 to
      // 8 give 2 and 9 to 15 give 3. With five full-range speakers, a channel of degree 1 is thus
      // weighted by 3 / 5 = 0.6.
      const auto degree = static_cast<float>(static_cast<int>(std::sqrt(static_cast<double>(j))));
      matrix[s][j] = c[j] * ((2 * degree + 1) / fullRange);
    }
  }

  const auto writer = TALVENWave24Writer::create(destination, static_cast<int>(n), rate,
                                                 static_cast<uint64_t>(frames), {});
  if (!writer) return ambisonicsFail("Ambi-Decode: kann " + ambisonicsFileName(destination) + " nicht anlegen");
  // Sized by the file's channel count, not the order's, since the read is handed a plane for each
  // channel in the file.
  std::vector<std::vector<float>> in(static_cast<size_t>(file->channelCount()), std::vector<float>(kAmbisonicsBlockFrames));
  std::vector<float*> inPlanes;
  for (auto& plane : in) inPlanes.push_back(plane.data());
  std::vector<std::vector<float>> out(n, std::vector<float>(kAmbisonicsBlockFrames));
  std::vector<const float*> outPlanes;
  for (const auto& plane : out) outPlanes.push_back(plane.data());

  for (int64_t pos = 0; pos < frames;) {
    const int64_t got = file->read(inPlanes.data(), std::min<int64_t>(kAmbisonicsBlockFrames, frames - pos));
    // A read may return less than was asked for, and the loop goes on from there; one that returns
    // nothing before the planned length is reached is an error.
    if (got <= 0) return ambisonicsFail("Ambi-Decode: kann " + ambisonicsFileName(source) + " nicht lesen");
    const auto count = static_cast<size_t>(got);
    for (size_t t = 0; t < count; ++t)
      for (size_t s = 0; s < n; ++s) {
        float sum = 0;
        for (size_t j = 0; j < channels; ++j) sum += in[j][t] * matrix[s][j];
        out[s][t] = sum;
      }
    if (!writer->write(outPlanes.data(), count))
      return ambisonicsFail("Ambi-Decode: kann " + ambisonicsFileName(destination) + " nicht schreiben");
    pos += got;
    if (progress) progress(static_cast<double>(pos) / static_cast<double>(frames));
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
  }
  std::string why;
  if (!writer->finish(&why))
    return ambisonicsFail("Ambi-Decode: kann " + ambisonicsFileName(destination) + " nicht schreiben (" + why + ")");
  if (writer->clippedSamples() > 0) talvenLog(TALVENLogLevel::warning, "Ambi-Decode: hat geclippt");
  talvenLog(TALVENLogLevel::info, "Ambi-Decode " + std::string(ambisonicsOrderName(order)) + " → " +
                                      std::string(layoutKey) + ": " + ambisonicsFileName(destination) + ", " +
                                      std::to_string(n) + "ch");
  return true;
}

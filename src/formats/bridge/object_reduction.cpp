/*
 * Brings a scene under an object limit by measuring its objects, ranking them and mixing the
 * lowest into a bed. reduceObjectsToBed returns early when the object channels already fit;
 * otherwise rankObjectsForReduction scores the objects through sampledRMSDB and marks those to
 * keep, and the rest are rendered to a file that a new bed element refers to. Counting and fitting
 * both use objectChannels, so they agree on what an object costs. jobCancelRequested is polled
 * between steps, and a cancel gives an empty ranking or no scene.
 */
#include "formats/bridge/object_reduction.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/speaker_layout.h"
#include "platform/audio_file.h"
#include "platform/dispatch.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

// A finite floor instead of the minus infinity that the logarithm of zero would give, so scores
// can still be added and compared.
constexpr float kSilentDB = -144.0f;
// Bounds the cost of a scan: 20 blocks of 0.25 s read at most 5 s of audio, however long the file.
constexpr int64_t kMaxScanBlocks = 20;
// Objects scanned side by side before progress is reported and the cancel flag read.
constexpr size_t kScanBatch = 16;

}  // namespace

float sampledRMSDB(const TALVENNeutralElement& element) {
  const TALVENAudioRef& audio = element.audio;
  const auto file = AudioFileReader::open(audio.fileURLs.empty() ? audio.fileURL : audio.fileURLs.front());
  if (!file) return kSilentDB;
  const int channels = file->channelCount();
  const int64_t length = file->length();
  if (channels < 1 || length <= 0) return kSilentDB;
  // 12000 frames at 48 kHz.
  const auto block = static_cast<int64_t>(file->sampleRate() * 0.25);
  if (block < 1) return kSilentDB;
  // A 60 s file at 48 kHz holds 240 blocks, cut to 20 with a hop of 144000 frames, or 3 s. A file
  // shorter than one block still gets one, and its read comes back short.
  const int64_t blocks = std::clamp<int64_t>(length / block, 1, kMaxScanBlocks);
  const int64_t hop = std::max<int64_t>(length / blocks, 1);

  // The reader is handed one buffer per channel of the file, even when only some of them are
  // measured.
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  std::vector<int> measured;
  if (audio.channels.empty()) {
    for (int c = 0; c < channels; ++c) measured.push_back(c);
  } else {
    // Channels the file does not have are skipped; if none is left, the count stays 0 and the
    // element is rated silent.
    for (const int c : audio.channels)
      if (c >= 0 && c < channels) measured.push_back(c);
  }

  double sum = 0;
  int64_t count = 0;
  for (int64_t i = 0; i < blocks; ++i) {
    const int64_t pos = i * hop;
    if (pos >= length || !file->seek(pos)) break;
    const int64_t got = file->read(pointers.data(), block);
    if (got <= 0) break;
    for (const int c : measured) {
      for (int64_t f = 0; f < got; ++f) {
        const double s = planes[static_cast<size_t>(c)][static_cast<size_t>(f)];
        sum += s * s;
      }
      // Counts samples over all measured channels, so the result is their joint mean: a stereo
      // file with one silent side reads about 3 dB below its other side.
      count += got;
    }
  }
  if (count < 1) return kSilentDB;
  const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
  return rms > 0 ? 20.0f * std::log10(rms) : kSilentDB;
}

size_t objectChannels(const TALVENNeutralElement& object) { return std::max<size_t>(1, object.audio.channels.size()); }

size_t objectChannelCount(const TALVENNeutralScene& scene) {
  size_t count = 0;
  for (const TALVENNeutralElement& element : scene.elements)
    if (element.kind == "object") count += objectChannels(element);
  return count;
}

std::vector<TALVENReduceRank> rankObjectsForReduction(const TALVENNeutralScene& scene, int keepCount,
                                                      const TALVENProgress& progress) {
  const std::vector<TALVENNeutralElement> objects = scene.objects();
  const size_t m = objects.size();
  std::vector<TALVENReduceRank> ranks(m);
  // Each scan opens and reads its own file: a batch runs on the pool, its rows
  // land at their own index, so the order is the serial order.
  for (size_t batch = 0; batch < m; batch += kScanBatch) {
    const size_t count = std::min(kScanBatch, m - batch);
    // Each call writes only to its own row, so the rows need no lock.
    concurrentPerform(count, [&](size_t k) {
      // Rows skipped here keep their defaults; the check after the batch then discards the whole
      // ranking.
      if (jobCancelRequested.load(std::memory_order_relaxed)) return;
      const TALVENNeutralElement& object = objects[batch + k];
      TALVENReduceRank& rank = ranks[batch + k];
      rank.id = object.id;
      rank.name = object.name;
      rank.rmsDB = sampledRMSDB(object);
      rank.moving = object.trajectory.size() > 1;
      // A moving object at −20 dB with −3 dB gain and no size scores −17 and so ranks above a
      // still one at −18 dB with no gain.
      rank.score = rank.rmsDB + object.gainDB + (rank.moving ? 6.0f : 0.0f) + (object.size > 0 ? 3.0f : 0.0f);
    });
    // Reported from the calling thread after the batch, so the callback never runs on the pool and
    // its values only rise.
    if (progress)
      for (size_t i = batch; i < batch + count; ++i) progress(static_cast<double>(i + 1) / static_cast<double>(m));
    if (jobCancelRequested.load(std::memory_order_relaxed)) return {};
  }
  // Kept by ID because the sort below moves the rows away from their index in objects.
  std::map<std::string, size_t> channelsOf;
  for (const TALVENNeutralElement& object : objects) channelsOf[object.id] = objectChannels(object);
  std::stable_sort(ranks.begin(), ranks.end(),
                   [](const TALVENReduceRank& a, const TALVENReduceRank& b) { return a.score > b.score; });
  // The limit counts the objects a renderer receives, so a stereo object takes two places.
  size_t room = keepCount < 1 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(keepCount);
  // A row that does not fit is passed over, not the end of the search. With room for 4 and costs
  // of 2, 1, 2 and 1, the first, second and fourth are kept.
  for (TALVENReduceRank& rank : ranks) {
    const size_t needed = channelsOf[rank.id];
    rank.keep = needed <= room;
    if (rank.keep) room -= needed;
  }
  return ranks;
}

std::optional<TALVENNeutralScene> reduceObjectsToBed(const TALVENNeutralScene& scene, int limit,
                                                     const std::string& layoutKey, const std::string& folder,
                                                     const TALVENProgress& progress,
                                                     const std::optional<TALVENPanSnapshot>& snapshot) {
  const size_t objectCount = objectChannelCount(scene);
  if (limit < 1 || objectCount <= static_cast<size_t>(limit)) return scene;
  talvenLog(TALVENLogLevel::info, "Reduktion: " + std::to_string(objectCount) + " Objekte -> " +
                                      std::to_string(limit) + " + Bett (" + layoutKey + ")");
  const auto report = [&progress](double fraction) {
    if (progress) progress(fraction);
  };
  report(0.02);
  // The ranking fills progress from 0.02 to 0.2 and the render from 0.2 to 0.95; 1.0 follows once
  // the new scene is complete.
  const std::vector<TALVENReduceRank> ranks =
      rankObjectsForReduction(scene, limit, [&report](double f) { report(0.02 + 0.18 * f); });
  // A cancel during the ranking ends the reduction like one after it: a scene
  // over the limit is no result.
  if (jobCancelRequested.load(std::memory_order_relaxed)) return std::nullopt;
  std::set<std::string> keptIDs, droppedIDs;
  for (const TALVENReduceRank& rank : ranks) (rank.keep ? keptIDs : droppedIDs).insert(rank.id);
  if (droppedIDs.empty()) return scene;

  // A scene of the dropped objects alone, so that the render holds nothing that also stays in the
  // result.
  TALVENNeutralScene dropped;
  dropped.meta = scene.meta;
  for (const TALVENNeutralElement& element : scene.elements)
    if (droppedIDs.count(element.id)) dropped.elements.push_back(element);
  // The random part keeps repeated reductions into one folder from overwriting each other's files.
  const std::string file =
      folder + "/reduced_bed_" +
      QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper().toStdString() + ".wav";
  report(0.2);
  if (jobCancelRequested.load(std::memory_order_relaxed)) return std::nullopt;
  if (!downfoldScene(dropped, layoutKey, file, [&report](double f) { report(0.2 + 0.75 * f); }, snapshot)) {
    talvenLog(TALVENLogLevel::error, "Reduktion: Bett-Render fehlgeschlagen");
    return std::nullopt;
  }

  TALVENNeutralScene reduced;
  reduced.meta = scene.meta;
  // Beds, kept objects and elements of any other kind stay where they were.
  for (const TALVENNeutralElement& element : scene.elements)
    if (element.kind == "bed" || !droppedIDs.count(element.id)) reduced.elements.push_back(element);
  TALVENNeutralElement bed;
  bed.id = "bed_reduced";
  bed.name = "Reduced (" + std::to_string(droppedIDs.size()) + " objects)";
  bed.kind = "bed";
  bed.audio.fileURL = file;
  // Label, position and file channel are added together for each layout row, so the three lists
  // stay parallel. This relies on the rendered file having its channels in the order of
  // speakerLayout for the same key.
  int channel = 0;
  for (const TLVLayoutSpeaker& row : speakerLayout(layoutKey)) {
    bed.speakerLabels.emplace_back(row.label);
    bed.bedPositions.push_back({0, row.x, row.y, row.z, 0});
    bed.audio.channels.push_back(channel++);
  }
  reduced.elements.push_back(std::move(bed));
  report(1.0);
  talvenLog(TALVENLogLevel::info, "Reduktion: " + std::to_string(droppedIDs.size()) + " Objekte ins Bett, " +
                                      std::to_string(keptIDs.size()) + " bleiben Objekte");
  return reduced;
}

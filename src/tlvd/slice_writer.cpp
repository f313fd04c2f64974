#include "tlvd/slice_writer.h"

#include "analysis/opus_blob.h"
#include "core/audio_convert.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/package_file.h"
#include "core/shared_routines.h"
#include "platform/atomic_file.h"
#include "platform/audio_file.h"
#include "platform/posix_io.h"
#include "tlvd/delivery_format.h"
#include "tlvd/envelope.h"
#include "tlvd/package_keyframes.h"
#include "tlvd/posix_file.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int64_t readChunkFrames = 65536;
// Every blob of a package is at the rate the package streamer plays.
constexpr double packageRate = tlvd::defaultSampleRate;
constexpr int64_t sliceEnvelopeColumns = 400;

// Rounds half away from zero and clamps to the integer range of the layout.
int32_t quantize(float sample, double scale, int32_t lo, int32_t hi) {
  const double v = static_cast<double>(sample) * scale;
  if (!(v == v)) return 0;  // NaN
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  return static_cast<int32_t>(std::lround(v));
}

// One object's contribution to a slice.
struct SliceEntry {
  std::string trackId;
  double startSec, endSec;
  int64_t layer;
};

struct OpenFile {
  std::unique_ptr<AudioFileReader> reader;
  std::string name;  // as spatial.json names it
};

// The track's file at the package rate: the file itself, or its copy converted
// into `scratch`. Nothing (and *error) when it cannot be opened or converted.
std::unique_ptr<AudioFileReader> openAtPackageRate(const std::string& path, const std::string& scratch,
                                                   size_t index, std::string* error) {
  auto reader = AudioFileReader::open(path);
  if (!reader || reader->sampleRate() == packageRate) return reader;
  AudioConvertRequest request;
  request.source = path;
  request.destination = scratch + "/" + std::to_string(index) + ".wav";
  request.sampleRate = packageRate;
  request.bitDepth = 32;
  request.isFloat = true;
  request.cancelRequested = nullptr;  // the run polls the flag between slices
  if (std::string failure = convertAudioFile(request); !failure.empty()) {
    *error = std::move(failure);
    return nullptr;
  }
  return AudioFileReader::open(request.destination);
}

TLVDeliveryWriteResult failure(std::string error) {
  TLVDeliveryWriteResult r;
  r.error = std::move(error);
  return r;
}

json positionJSON(const TALVENPosition& p) { return json::array({p.x, p.y, p.z}); }

std::string describe(const std::error_code& ec) { return ec.message(); }

}  // namespace

std::optional<std::vector<uint8_t>> encodeSliceBlob(std::span<const float> samples, const std::string& codec,
                                                    int64_t opusKbps, std::span<const float> preRoll,
                                                    double sampleRate) {
  if (samples.empty()) return std::nullopt;
  if (codec == tlvd::codecOpus) {
    const int kbps = static_cast<int>(std::clamp<int64_t>(opusKbps, 1, 1000));
    return encodeOpusBlob(samples, preRoll, kbps, sampleRate);
  }
  std::vector<uint8_t> out;
  if (codec == tlvd::codecPCM16) {
    out.reserve(samples.size() * 2);
    for (const float s : samples) tlvd::putU16(out, static_cast<uint16_t>(quantize(s, tlvd::pcm16Scale, -32768, 32767)));
    return out;
  }
  if (codec == tlvd::codecPCM24) {
    out.reserve(samples.size() * 3);
    for (const float s : samples) {
      const auto v = static_cast<uint32_t>(quantize(s, tlvd::pcm24Scale, -8388608, 8388607));
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v >> 16));
    }
    return out;
  }
  return std::nullopt;
}

std::optional<std::vector<float>> readMonoSamples(AudioFileReader& file, int64_t first, int64_t count,
                                                  bool* failed) {
  const auto fail = [&] {
    if (failed) *failed = true;
    return std::nullopt;
  };
  if (first < 0 || first >= file.length()) return std::nullopt;
  count = std::min(count, file.length() - first);
  if (count <= 0) return std::nullopt;
  if (!file.seek(first)) return fail();
  const int channels = file.channelCount();
  if (channels < 1) return std::nullopt;
  const int64_t chunk = std::min(count, readChunkFrames);
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(chunk)));
  std::vector<float*> pointers;
  for (auto& p : planes) pointers.push_back(p.data());
  std::vector<float> mono;
  mono.reserve(static_cast<size_t>(count));
  const float share = 1.0f / static_cast<float>(channels);
  while (static_cast<int64_t>(mono.size()) < count) {
    const int64_t want = std::min(chunk, count - static_cast<int64_t>(mono.size()));
    const int64_t got = file.read(pointers.data(), want);
    // A blob cut short would play as if the track fell silent.
    if (got < 0) return fail();
    if (got == 0) break;
    for (int64_t i = 0; i < got; ++i) {
      if (channels == 1) {
        mono.push_back(planes[0][static_cast<size_t>(i)]);
        continue;
      }
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += planes[static_cast<size_t>(c)][static_cast<size_t>(i)];
      mono.push_back(sum * share);
    }
  }
  if (mono.empty()) return std::nullopt;
  return mono;
}

void applyClipFades(std::span<float> samples, int64_t clipFrame, const TALVENTrack& track, double clipLength_s,
                    double sampleRate) {
  const auto fadeInFrames = static_cast<int64_t>(track.fadeIn.value_or(0) * sampleRate);
  const auto fadeOutFrames = static_cast<int64_t>(track.fadeOut.value_or(0) * sampleRate);
  const auto clipFrames = static_cast<int64_t>(clipLength_s * sampleRate);
  if ((fadeInFrames < 1 && fadeOutFrames < 1) || clipFrames < 1 || samples.empty()) return;
  const TALVENFadeCurve inCurve = fadeCurveNamed(track.fadeInCurve.value_or("linear"));
  const TALVENFadeCurve outCurve = fadeCurveNamed(track.fadeOutCurve.value_or("linear"));
  for (size_t k = 0; k < samples.size(); ++k) {
    const int64_t w = clipFrame + static_cast<int64_t>(k);
    float gain = 1.0f;
    if (fadeInFrames >= 1 && w < fadeInFrames) {
      const double x = std::min(static_cast<double>(std::max<int64_t>(w, 0)) / static_cast<double>(fadeInFrames), 1.0);
      gain = fadeCurveGain(inCurve, static_cast<float>(x));
    }
    if (fadeOutFrames >= 1 && w > clipFrames - fadeOutFrames) {
      const double y = std::clamp(static_cast<double>(w - (clipFrames - fadeOutFrames)) /
                                      static_cast<double>(fadeOutFrames),
                                  0.0, 1.0);
      gain = std::min(gain, 1.0f - fadeCurveGain(outCurve, static_cast<float>(y)));
    }
    samples[k] *= gain;
  }
}

void applyEdgeFades(std::span<float> samples, double sampleRate, double fadeIn_s, double fadeOut_s) {
  const auto count = static_cast<int64_t>(samples.size());
  const int64_t n = std::min(count, static_cast<int64_t>(sampleRate * fadeIn_s));
  if (n >= 2)
    for (int64_t k = 0; k < n; ++k)
      samples[static_cast<size_t>(k)] *= static_cast<float>(static_cast<double>(k) / static_cast<double>(n - 1));
  const int64_t m = std::min(count, static_cast<int64_t>(sampleRate * fadeOut_s));
  if (m >= 2)
    for (int64_t k = 0; k < m; ++k)
      samples[static_cast<size_t>(count - m + k)] *=
          static_cast<float>(1.0 - static_cast<double>(k) / static_cast<double>(m - 1));
}

int64_t deliveryLayer(const std::string& trackId, const std::map<std::string, TALVENTrack>& tracks,
                      const std::map<std::string, TLVTrackSplit>& splits, double bedDensity) {
  if (const auto t = tracks.find(trackId); t != tracks.end() && t->second.essential.value_or(false)) return 0;
  const auto s = splits.find(trackId);
  if (s == splits.end()) return bedDensity > 0 ? 1 : 0;
  return segmentCoverage(s->second.segments, s->second.duration) < bedDensity ? 1 : 0;
}

double trackTimelineEnd(const TLVTrackSplit& split, const std::map<std::string, double>& offsets) {
  double end = split.duration;
  if (!split.segments.empty()) {
    end = split.segments.front().endSec;
    for (const TLVSegment& s : split.segments) end = std::max(end, s.endSec);
  }
  const auto offset = offsets.find(split.trackId);
  return end + std::max(0.0, offset == offsets.end() ? 0.0 : offset->second);
}

TLVDeliveryWriteResult writeDeliverySlices(const std::string& projectFolder, const std::vector<TLVTrackSplit>& splits,
                                           const TLVDeliveryConfig& config, const TLVSliceProgress& progress) {
  const auto started = std::chrono::steady_clock::now();
  const fs::path folder(projectFolder);

  TALVENSpatial spatial;
  {
    const PosixFile file = PosixFile::openForReading(folder / "spatial.json");
    std::string text(file.valid() ? file.size() : 0, '\0');
    if (!file.valid() || !file.readFully(0, text.data(), text.size())) return failure("spatial.json nicht lesbar");
    try {
      spatial = decodeSpatial(text);
    } catch (const std::exception&) {
      return failure("spatial.json nicht lesbar");
    }
  }

  // Working tables, keyed by track id; a later record for the same id wins.
  std::map<std::string, TALVENTrack> tracks;
  std::map<std::string, std::vector<TALVENKeyframe>> keyframes;
  std::map<std::string, TLVTrackSplit> splitById;
  std::map<std::string, double> offsets;
  std::map<std::string, std::shared_ptr<OpenFile>> files;  // by track id, shared by file name
  std::map<std::string, std::shared_ptr<OpenFile>> byName;
  for (const TALVENTrack& t : spatial.tracks) {
    tracks.insert_or_assign(t.id, t);
    offsets[t.id] = t.startOffset.value_or(0) - t.trimStart.value_or(0);
  }
  for (const TALVENMovement& m : spatial.movements) {
    std::vector<TALVENKeyframe> keys = m.keyframes;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    keyframes.insert_or_assign(m.trackId, std::move(keys));
  }
  for (const TLVTrackSplit& s : splits) splitById.insert_or_assign(s.trackId, s);
  // Copies at the package rate live as long as the run.
  const QTemporaryDir scratch(talvenTempFolder() + QStringLiteral("slices-XXXXXX"));
  for (const TALVENTrack& t : spatial.tracks) {
    if (const auto shared = byName.find(t.filename); shared != byName.end()) {
      files[t.id] = shared->second;
      continue;
    }
    const auto path = packageFilePath(projectFolder, t.filename);
    std::string conversionError;
    auto reader = path ? openAtPackageRate(*path, scratch.path().toStdString(), byName.size(), &conversionError)
                       : nullptr;
    if (!conversionError.empty()) return failure("Konvertierung fehlgeschlagen: " + t.filename + ": " + conversionError);
    if (!reader) continue;
    auto open = std::make_shared<OpenFile>();
    open->reader = std::move(reader);
    open->name = t.filename;
    byName[t.filename] = open;
    files[t.id] = open;
  }
  talvenLog(TALVENLogLevel::info, "Writer: " + std::to_string(spatial.tracks.size()) + " Tracks -> " +
                                      std::to_string(byName.size()) + " offene Dateien");
  if (byName.empty()) return failure("keine lesbaren Audiodateien");

  double length = 0;
  for (const TLVTrackSplit& s : splits) length = std::max(length, trackTimelineEnd(s, offsets));
  if (!(length > 0) || !(config.sliceSec > 0)) return failure("Dauer 0");
  const auto sliceCount = static_cast<int64_t>(std::ceil(length / config.sliceSec));
  const double rate = packageRate;

  TALVENEnvelope envelope(spatial, sliceEnvelopeColumns, length);

  const fs::path slices = folder / "slices";
  std::error_code ec;
  fs::create_directories(slices, ec);
  if (ec) return failure("slices/ nicht anlegbar: " + describe(ec));
  const fs::path dataPath = slices / "data.tlvd";
  {
    const int fd = ::open(dataPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("data.tlvd nicht schreibbar: " + std::string(std::strerror(errno)));
    ::close(fd);
  }
  if (struct statvfs vfs {}; ::statvfs(slices.c_str(), &vfs) == 0)
    talvenLog(TALVENLogLevel::info, "Delivery-Ziel: " + slices.string() + " \u2014 frei: " +
                                        std::to_string(uint64_t{vfs.f_bavail} * vfs.f_frsize / 1'000'000'000) + " GB");
  const UniqueFd dataFile(::open(dataPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));  // closed on every way out
  const int data = dataFile.get();
  if (data < 0) return failure("data.tlvd nicht oeffenbar: " + std::string(std::strerror(errno)));

  json list = json::array();
  int64_t running = 0;
  std::vector<uint8_t> payload;
  std::vector<uint8_t> record;
  const auto emptySlice = [&](int64_t i, double t) {
    list.push_back({{"i", i}, {"t", t}, {"off", running}, {"len", 0}, {"l0", 0}});
    if (progress) progress(i + 1, sliceCount);
  };

  for (int64_t i = 0; i < sliceCount; ++i) {
    if (jobCancelRequested.load()) return failure("abgebrochen");
    const double t = config.sliceSec * static_cast<double>(i);
    const double end = std::min(t + config.sliceSec, length);

    // One entry per track: from the first segment that overlaps the slice to
    // the end of the last one, so a second sound inside the same slice is kept
    // (an object has at most one blob per slice).
    std::vector<SliceEntry> entries;
    for (const TLVTrackSplit& s : splits) {
      const double offset = offsets.contains(s.trackId) ? offsets[s.trackId] : 0.0;
      std::optional<SliceEntry> entry;
      for (const TLVSegment& seg : s.segments) {
        if (!(offset + seg.startSec < end && offset + seg.endSec > t)) continue;
        if (!entry)
          entry = SliceEntry{s.trackId, seg.startSec, seg.endSec, 0};
        else
          entry->endSec = std::max(entry->endSec, seg.endSec);
      }
      if (entry) entries.push_back(*entry);
    }
    if (entries.empty()) {
      emptySlice(i, t);
      continue;
    }
    for (SliceEntry& e : entries) e.layer = deliveryLayer(e.trackId, tracks, splitById, config.bedDensity);
    std::stable_sort(entries.begin(), entries.end(), [](const SliceEntry& a, const SliceEntry& b) {
      return a.layer != b.layer ? a.layer < b.layer : a.trackId < b.trackId;
    });

    payload.clear();
    json blobs = json::array();
    int64_t layer0End = -1;
    int64_t topLayer = -1;
    std::vector<int64_t> blobLayers;
    for (const SliceEntry& e : entries) {
      const auto file = files.find(e.trackId);
      if (file == files.end()) continue;
      OpenFile& f = *file->second;
      const double offset = offsets.contains(e.trackId) ? offsets[e.trackId] : 0.0;
      const double s0 = offset + e.startSec;
      const double s1 = offset + e.endSec;
      const double a = std::max(t, s0);
      const double b = std::min(end, s1);
      if (!(a < b)) continue;
      // The end frame comes from the end time itself, so consecutive blobs of
      // a segment meet without a dropped frame whatever the offset.
      const int64_t firstFrame = tlvd::framesOf(a - offset, rate);
      const int64_t frameCount = tlvd::framesOf(b - offset, rate) - firstFrame;
      if (frameCount <= 0) continue;
      // The segment says the audio is there: a file that fails to give all of
      // it is damaged (or was cut after it was split), and the package would
      // play it as silence.
      bool readFailed = firstFrame + frameCount > f.reader->length();
      auto samples = readMonoSamples(*f.reader, firstFrame, frameCount, &readFailed);
      if (readFailed) return failure("Lesefehler: " + f.name);
      if (!samples) continue;
      const auto track = tracks.find(e.trackId);
      if (track != tracks.end() && (track->second.fadeIn.value_or(0) > 0 || track->second.fadeOut.value_or(0) > 0)) {
        const TALVENTrack& tr = track->second;
        const int64_t clipFrame = tlvd::framesOf(a - tr.startOffset.value_or(0), rate);
        const double clipLength = tr.clipLen ? *tr.clipLen : e.endSec - tr.trimStart.value_or(0);
        applyClipFades(*samples, clipFrame, tr, clipLength, rate);
      }
      applyEdgeFades(*samples, rate, s0 >= t ? config.edgeFadeSec : 0.0, s1 <= end ? config.edgeFadeSec : 0.0);
      std::vector<float> preRoll;
      if (config.codec == tlvd::codecOpus) {
        const auto p = static_cast<int64_t>(rate / 50);
        if (firstFrame - 2 * p >= 0) {
          preRoll = readMonoSamples(*f.reader, firstFrame - 2 * p, 2 * p, &readFailed).value_or(std::vector<float>{});
          if (readFailed) return failure("Lesefehler: " + f.name);
        }
      }
      const auto blob = encodeSliceBlob(*samples, config.codec, config.opusKbps, preRoll, rate);
      if (!blob) continue;
      blobs.push_back({{"o", e.trackId},
                       {"l", e.layer},
                       {"off", static_cast<int64_t>(payload.size())},
                       {"len", static_cast<int64_t>(blob->size())},
                       {"in", a - t},
                       {"out", b - t}});
      payload.insert(payload.end(), blob->begin(), blob->end());
      if (e.layer == 0) layer0End = static_cast<int64_t>(payload.size());
      topLayer = std::max(topLayer, e.layer);
      blobLayers.push_back(e.layer);
      envelope.accumulate(e.trackId, *samples, a, rate);
    }
    if (blobs.empty()) {
      emptySlice(i, t);
      continue;
    }

    json snap = json::object();
    json autos = json::array();
    static const std::vector<TALVENKeyframe> noKeys;
    for (const SliceEntry& e : entries) {
      const auto track = tracks.find(e.trackId);
      if (track == tracks.end()) continue;
      const auto keys = keyframes.find(e.trackId);
      const std::vector<TALVENKeyframe>& k = keys == keyframes.end() ? noKeys : keys->second;
      json state = {{"p", positionJSON(interpolatedPosition(track->second, k, t))},
                    {"g", interpolatedVolume(track->second, k, t)}};
      if (track->second.spread) state["sp"] = *track->second.spread;
      snap[e.trackId] = std::move(state);
      for (const TALVENKeyframe& key : k) {
        if (!(t < key.time && key.time < end) || (!key.position && !key.volume)) continue;
        json a = {{"o", e.trackId}, {"t", key.time - t}};
        if (key.position) a["p"] = positionJSON(*key.position);
        if (key.volume) a["g"] = *key.volume;
        autos.push_back(std::move(a));
      }
    }
    json layers = json::array();
    for (int64_t k = 0; k <= topLayer; ++k)
      layers.push_back(std::count_if(blobLayers.begin(), blobLayers.end(), [k](int64_t l) { return l <= k; }));

    const json header = {{"i", i},          {"t", t},           {"d", end - t},       {"sr", tlvd::defaultSampleRate},
                         {"codec", config.codec}, {"layers", layers}, {"snap", snap}, {"auto", autos},
                         {"blobs", blobs}};
    const std::string text = header.dump(-1, ' ', false, json::error_handler_t::replace);
    record.assign(tlvd::sliceMagic, tlvd::sliceMagic + 4);
    tlvd::putU16(record, tlvd::sliceVersion);
    tlvd::putU16(record, 0);
    tlvd::putU32(record, static_cast<uint32_t>(text.size()));
    record.insert(record.end(), text.begin(), text.end());
    record.insert(record.end(), payload.begin(), payload.end());
    if (!writeAll(data, record.data(), record.size()))
      return failure("data.tlvd nicht schreibbar: " + std::string(std::strerror(errno)));
    const auto head = static_cast<int64_t>(tlvd::sliceHeadBytes + text.size());
    const auto len = static_cast<int64_t>(record.size());
    list.push_back({{"i", i}, {"t", t}, {"off", running}, {"len", len}, {"l0", layer0End < 0 ? head : head + layer0End}});
    running += len;
    if (progress) progress(i + 1, sliceCount);
  }

  const json index = {{"duration", config.sliceSec},
                      {"count", static_cast<int64_t>(list.size())},
                      {"container", std::string(tlvd::singleContainer)},
                      {"file", std::string(tlvd::dataEntry)},
                      {"list", list}};
  // Both files are part of the package: a write that fails fails the run
  // instead of leaving a package without its index or envelope.
  QString error;
  const std::string indexText = index.dump(2);
  if (!writeFileAtomically(QString::fromStdString((slices / "index.json").string()),
                           QByteArray(indexText.data(), static_cast<qsizetype>(indexText.size())), &error))
    return failure("index.json nicht schreibbar: " + error.toStdString());
  const std::vector<uint8_t> env = envelope.write();
  if (!writeFileAtomically(QString::fromStdString((slices / "envelope.bin").string()),
                           QByteArray(reinterpret_cast<const char*>(env.data()), static_cast<qsizetype>(env.size())),
                           &error))
    return failure("envelope.bin nicht schreibbar: " + error.toStdString());
  talvenLog(TALVENLogLevel::info, "envelope.bin: " + std::to_string(sliceEnvelopeColumns) + " Spalten, " +
                                      std::to_string(env.size()) + " Byte");
  if (::fsync(data) != 0) return failure("data.tlvd nicht schreibbar: " + std::string(std::strerror(errno)));

  TLVDeliveryWriteResult result;
  result.slices = static_cast<int64_t>(list.size());
  result.bytes = running;
  result.index = index;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

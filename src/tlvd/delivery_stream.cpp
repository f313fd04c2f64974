#include "tlvd/delivery_stream.h"

#include "analysis/opus_blob.h"
#include "core/audio_loaded.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/log_stats.h"
#include "core/number_text.h"
#include "core/partner_key.h"
#include "core/rig_state.h"
#include "core/session_report.h"
#include "core/slots.h"
#include "core/speaker_labels.h"
#include "engine/engine.h"
#include "mixer/mixer_constants.h"
#include "mixer/monitor_speakers.h"
#include "mixer/render_stats.h"
#include "mixer/ring_slots.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "platform/cpu_cores.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/side_entries.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr int maxLoggedSeams = 5;
constexpr double endGuardSec = 0.05;
constexpr double startFeedSec = 6.0;
constexpr double reseekFeedSec = 2.0;

std::string fixed(double value, int decimals) { return formatC("%.*f", decimals, value); }

std::string truth(bool value) { return value ? "true" : "false"; }

// The samples of one blob, or nothing when it lies outside the slice, has
// another codec or decodes to nothing.
std::optional<std::vector<float>> decodeBlob(const TLVBytes& bytes, size_t payloadStart, const TLVSliceBlob& blob,
                                             const std::string& codec) {
  if (blob.len <= 0 || blob.off < 0) return std::nullopt;
  const auto start = static_cast<uint64_t>(payloadStart) + static_cast<uint64_t>(blob.off);
  if (start > bytes.size() || static_cast<uint64_t>(blob.len) > bytes.size() - start) return std::nullopt;
  const auto at = static_cast<size_t>(start);
  const auto len = static_cast<size_t>(blob.len);
  std::vector<float> out;
  if (codec == tlvd::codecPCM16) {
    out.resize(len / 2);
    out.resize(decodePCM16Blob(out.data(), out.size(), bytes.span(), at));
  } else if (codec == tlvd::codecPCM24) {
    out.resize(len / 3);
    out.resize(decodePCM24Blob(out.data(), out.size(), bytes.span(), at));
  } else if (codec == tlvd::codecOpus) {
    if (auto decoded = decodeOpusBlob(bytes.span(), at, len, 48000)) out = std::move(*decoded);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Times from the file are used as frame positions only within [0, limit]: a NaN,
// a negative or a huge time would overflow or wrap the ring arithmetic.
bool usableTime(double t_s, double limit_s) { return std::isfinite(t_s) && t_s >= 0 && t_s <= limit_s; }

// The longest package the streamer plays, in seconds (far beyond any real one,
// far below where frame counts overflow).
constexpr double maxPackageSec = 1e7;

// An index whose slice length and slice starts the streamer can use: finite,
// within range, and the starts in order.
bool usableIndex(const TLVDelivery& d) {
  if (!(d.duration > 0) || !usableTime(d.duration, maxPackageSec)) return false;
  double previous = 0;
  for (const TLVIndexEntry& e : d.entries) {
    if (!usableTime(e.tStart, maxPackageSec) || e.tStart < previous) return false;
    previous = e.tStart;
  }
  return true;
}

}  // namespace

TALVENDeliveryStreamServices& deliveryStreamServices() {
  static TALVENDeliveryStreamServices services = [] {
    TALVENDeliveryStreamServices s;
    s.seek = [](int64_t frame) { TALVENMixerTransport::shared().seek(frame); };
    s.play = [] { TALVENMixerTransport::shared().play(); };
    s.stop = [] { TALVENMixerTransport::shared().stop(); };
    s.stopAt = [](int64_t frame) { TALVENMixerTransport::shared().stopAt(frame); };
    s.activeMovements = [] { return _TALVENEngine::shared().activeMovements; };
    s.setActiveMovements = [](std::optional<std::vector<TALVENMovement>> movements) {
      _TALVENEngine::shared().activeMovements = std::move(movements);
    };
    s.hasSpatial = [] { return _TALVENEngine::shared().spatial.has_value(); };
    s.clearSpatial = [] { _TALVENEngine::shared().spatial.reset(); };
    s.setPosition = [](const std::string& key, float x, float y, float z) {
      _TALVENEngine::shared().setPosition(key, x, y, z);
    };
    s.ramGuard = [](uint64_t objects, double ringSec) { return ramGuardConfirm(objects, ringSec); };
    return s;
  }();
  return services;
}

TALVENDeliveryStream::ObjRing::ObjRing(std::string k, int64_t frames)
    : key(std::move(k)),
      ring(new float[static_cast<size_t>(frames)]()),
      ringFrames(frames),
      vf(std::make_unique<std::atomic<int64_t>>(0)),
      vt(std::make_unique<std::atomic<int64_t>>(0)) {}

TALVENDeliveryStream::TALVENDeliveryStream(TALVENVoiceMixer& mixer,
                                           std::function<TALVENDeliveryStreamServices&()> services)
    : mixer_(mixer), services_(std::move(services)) {}

TALVENDeliveryStream::~TALVENDeliveryStream() {
  *alive_ = false;
  running = false;
  waitForFeeds();  // queued tasks must not outlive the fields they use
}

TALVENDeliveryStream& TALVENDeliveryStream::shared() {
  // Never destroyed: at exit the shared mixer may already be gone, and a stream
  // being torn down would still reach into it.
  static TALVENDeliveryStream* stream = new TALVENDeliveryStream(TALVENVoiceMixer::shared());
  return *stream;
}

std::vector<std::string> TALVENDeliveryStream::ringKeys() const {
  std::vector<std::string> keys;
  for (const auto& [id, ring] : rings) keys.push_back(ring->key);
  return keys;
}

int64_t TALVENDeliveryStream::sliceAt(double t) const {
  if (!delivery || delivery->entries.empty()) return 0;
  const auto& e = delivery->entries;
  const auto after = std::upper_bound(e.begin(), e.end(), t, [](double v, const TLVIndexEntry& x) {
    return v < x.tStart;
  });
  return after == e.begin() ? 0 : static_cast<int64_t>(after - e.begin()) - 1;
}

void TALVENDeliveryStream::waitForFeeds() {
  workQ.sync([] {});
}

void TALVENDeliveryStream::start(const std::string& url, double position_s) {
  if (!std::isfinite(position_s)) position_s = 0;
  stop();
  TALVENDeliveryStreamServices& services = services_();

  packageStreamUsed = true;
  resetStreamingStatistics();
  streamSessionStart.store(talvenMediaClock());
  const auto active = services.activeMovements ? services.activeMovements() : std::nullopt;
  talvenLog(TALVENLogLevel::info,
            ">>>TLVDBG<<< START \u2014 spatial(alt)=" + truth(services.hasSpatial && services.hasSpatial()) +
                " active(nach stop)=" + std::to_string(active ? static_cast<int64_t>(active->size()) : -1));
  if (services.clearSpatial) services.clearSpatial();

  auto opened = openDelivery(url);
  if (!opened || opened->entries.empty()) {
    talvenLog(TALVENLogLevel::error, "Delivery-Stream: kein Index");
    return;
  }
  if (!usableIndex(*opened)) {
    talvenLog(TALVENLogLevel::error, "Delivery-Stream: Index mit unbrauchbaren Zeiten");
    return;
  }
  delivery = std::move(opened);
  running = true;
  sr = static_cast<double>(mixerSampleRate);

  const int64_t length = deliveryFrameLength();
  int64_t seen = mixer_.maxFrames.load();
  if (seen < length) mixer_.maxFrames.store(length);

  defineRings();
  if (!ramGuardOK) {
    running = false;
    talvenLog(TALVENLogLevel::info, "Delivery-Stream: abgebrochen (RAM-Guard)");
    return;
  }
  audioLoadedSinceLaunch = true;
  restoreMotion();
  routeBeds();

  feed(position_s + startFeedSec);
  if (services.seek) services.seek(tlvd::framesOf(position_s, sr));
  if (services.play) services.play();
  mixer_.requestRealloc();

  talvenLog(TALVENLogLevel::info, "Delivery-Stream: " + std::to_string(delivery->entries.size()) + " Slices, " +
                                      std::to_string(rings.size()) + " Objekt-Ringe, Start " +
                                      fixed(position_s, 1) + "s");
  int logged = 0;
  for (const auto& [id, r] : rings) {
    if (logged++ == 3) break;
    float peak = 0;
    for (int64_t i = 0; i < std::min<int64_t>(r->ringFrames, mixerSampleRate); ++i)
      peak = std::max(peak, std::fabs(r->ring[static_cast<size_t>(i)]));
    talvenLog(TALVENLogLevel::info, "Ring " + r->key + ": vf=" + std::to_string(r->vf->load()) +
                                        " vt=" + std::to_string(r->vt->load()) +
                                        " written=" + std::to_string(r->writtenTo) + " peak=" + fixed(peak, 4));
  }
}

int64_t TALVENDeliveryStream::deliveryFrameLength() const {
  if (!delivery || delivery->entries.empty()) return 0;
  return tlvd::framesOf(delivery->entries.back().tStart + delivery->duration, sr);
}

void TALVENDeliveryStream::defineRings() {
  const auto ringFrames = static_cast<int64_t>(ringSec * sr);
  struct Found {
    std::string id;
    TLVSnapshot snap;
  };
  std::vector<Found> found;
  std::map<std::string, bool> known;
  for (const TLVIndexEntry& e : delivery->entries) {
    if (e.len <= 0) continue;
    // Only the fixed head and the header JSON are read, never the audio.
    const auto head = readSliceBytes(*delivery, e.index, e.off, e.len, tlvd::sliceHeadBytes);
    const auto header = head && head->size() == tlvd::sliceHeadBytes
                            ? readSliceBytes(*delivery, e.index, e.off, e.len,
                                             int64_t{tlvd::sliceHeadBytes} + tlvd::getU32(head->data() + 8))
                            : std::nullopt;
    const auto parsed = header ? parseSliceHeader(header->span()) : std::nullopt;
    if (!parsed) {
      talvenLog(TALVENLogLevel::warning,
                "predefineAllRings: Slice " + std::to_string(e.index) + " nicht lesbar \u2014 Objekte fehlen!");
      continue;
    }
    for (const TLVSliceBlob& b : parsed->meta.blobs) {
      if (b.layer > maxLayer || known.contains(b.objId)) continue;
      known[b.objId] = true;
      const auto snap = parsed->meta.snapshot.find(b.objId);
      found.push_back({b.objId, snap == parsed->meta.snapshot.end() ? TLVSnapshot{} : snap->second});
    }
  }

  TALVENDeliveryStreamServices& services = services_();
  ramGuardOK = services.ramGuard ? services.ramGuard(found.size(), ringSec) : true;
  if (!ramGuardOK) return;

  const TLVIndexEntry& last = delivery->entries.back();
  const int64_t objectFrames = tlvd::framesOf(last.tStart + delivery->duration, sr);
  for (const Found& f : found) {
    auto ring = std::make_shared<ObjRing>("STR/" + f.id, ringFrames);
    rings[f.id] = ring;
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.frameCount = objectFrames;
    sound.playback.streamRing = ring->ring.get();
    sound.playback.streamRingFrames = ring->ringFrames;
    sound.playback.streamVF = ring->vf.get();
    sound.playback.streamVT = ring->vt.get();
    sound.x = f.snap.position.x;
    sound.y = f.snap.position.y;
    sound.z = f.snap.position.z;
    sound.gain = f.snap.gain;
    sound.keepAlive = ring;  // the ring lives as long as its object
    mixer_.addObject(ring->key, std::move(sound));
    if (services.setPosition) services.setPosition(ring->key, f.snap.position.x, f.snap.position.y, f.snap.position.z);
  }
  mixer_.requestRealloc();
  talvenLog(TALVENLogLevel::info, "Delivery-Stream: " + std::to_string(rings.size()) +
                                      " Ringe vorab definiert (keine Lock-Konkurrenz mehr)");
}

void TALVENDeliveryStream::restoreMotion() {
  if (!delivery || !delivery->zipURL) return;
  const auto spatial = talvenLoadSpatialFromTlvd(*delivery->zipURL);
  if (!spatial) {
    talvenLog(TALVENLogLevel::warning, "Delivery-Stream: spatial.json von " +
                                           std::filesystem::path(*delivery->zipURL).filename().string() +
                                           " unlesbar, die Objekte bleiben an ihren Startpositionen");
    return;
  }
  std::map<std::string, std::vector<TALVENKeyframe>> byId;
  for (const TALVENMovement& m : spatial->movements) byId.insert_or_assign(m.trackId, m.keyframes);
  std::vector<TALVENMovement> movements;
  for (const TALVENTrack& t : spatial->tracks) {
    TALVENMovement m;
    m.trackId = "STR/" + t.id;
    if (const auto k = byId.find(t.id); k != byId.end() && !k->second.empty()) {
      m.keyframes = k->second;
    } else {
      TALVENKeyframe still;
      still.time = 0;
      still.position = t.initialPosition.value_or(TALVENPosition{});
      still.spread = t.spread;
      m.keyframes = {still};
    }
    movements.push_back(std::move(m));
  }
  TALVENDeliveryStreamServices& services = services_();
  if (!savedMovements) savedMovements = services.activeMovements ? services.activeMovements() : std::nullopt;
  const size_t built = movements.size();
  if (services.setActiveMovements) services.setActiveMovements(std::move(movements));
  talvenLog(TALVENLogLevel::info, ">>>TLVDBG<<< MOTION-OK: " + std::to_string(built) + " Pfade (" +
                                      std::to_string(byId.size()) + " bewegt," +
                                      std::to_string(static_cast<int64_t>(built) - static_cast<int64_t>(byId.size())) +
                                      " statisch), spatial.tracks=" + std::to_string(spatial->tracks.size()) +
                                      " spatial.movements=" + std::to_string(spatial->movements.size()));
}

void TALVENDeliveryStream::routeBeds() {
  if (!delivery || !delivery->zipURL) return;
  const auto spatial = talvenLoadSpatialFromTlvd(*delivery->zipURL);
  if (!spatial) return;
  int beds = 0;
  for (const TALVENTrack& t : spatial->tracks) {
    if (t.type != TALVENTrackType::bed) continue;
    const std::string label = t.channel && !t.channel->empty() ? *t.channel : canonicalSpeakerLabel(t.name);
    if (const auto channel = rigChannelForLabel(label, renderedSpeakers())) {
      mixer_.setBedChannel("STR/" + t.id, static_cast<int>(*channel));
      ++beds;
    }
  }
  talvenLog(TALVENLogLevel::info, ">>>TLVDBG<<< BEDROUTING: " + std::to_string(spatial->tracks.size()) +
                                      " Tracks, " + std::to_string(beds) + " Betten geroutet");
}

void TALVENDeliveryStream::stop() { finish(std::nullopt); }

void TALVENDeliveryStream::finish(std::optional<int64_t> endFrame) {
  running = false;
  if (streamSessionStart.load() > 0) {
    // Written beside the stop: what comes next (a play queue's next item) does
    // not wait for the file to reach a busy disk.
    dispatchGlobal([input = currentSessionReportInput("stop")] { writeSessionReport(input); });
    streamSessionStart.store(0.0);
  }
  TALVENDeliveryStreamServices& services = services_();
  if (services.setActiveMovements) services.setActiveMovements(savedMovements);
  savedMovements.reset();
  if (endFrame && services.stopAt)
    services.stopAt(*endFrame);
  else if (services.stop)
    services.stop();
  waitForFeeds();
  if (!rings.empty()) {
    std::vector<std::string> keys;
    for (const auto& [id, ring] : rings) {
      keys.push_back(ring->key);
      keys.push_back(partnerKey(ring->key));
    }
    mixer_.removeObjects(keys);
  }
  rings.clear();
  feededSlice = -1;
  lastPlaybackSlice = -1;
  pendingReseek_ = false;
  delivery.reset();
}

void TALVENDeliveryStream::onTime(double t) {
  if (!running || !delivery || delivery->entries.empty() || !std::isfinite(t)) return;
  const double end = delivery->entries.back().tStart + delivery->duration;
  if (t >= end - endGuardSec) {
    std::weak_ptr<bool> alive = alive_;
    const int64_t endFrame = tlvd::framesOf(end, sr);
    dispatchMain([this, alive, endFrame] {
      const auto living = alive.lock();
      if (!living || !*living || !running) return;
      // The playhead stands at the package's end, as at the end of any
      // content, so that a player sees the package played out; never at the
      // start first, where a player that looks then sees a stop instead.
      finish(endFrame);
    });
    return;
  }
  const int64_t s = sliceAt(t);
  const int64_t g = lastPlaybackSlice;
  if (g >= 0 && (s < g || s > g + 2)) pendingReseek_ = true;
  lastPlaybackSlice = s;
  // A jump seen while a task is queued or running stays pending, so it is
  // carried out by the first tick that finds the queue free.
  if (feeding.load()) return;
  feeding = true;
  const bool reseekTask = pendingReseek_;
  pendingReseek_ = false;
  workQ.async([this, t, reseekTask] { runTask(t, reseekTask); });
}

void TALVENDeliveryStream::runTask(double t, bool reseekTask) {
  if (!running) {
    feeding = false;
    return;
  }
  if (reseekTask)
    reseek(t);
  else
    feed(t + std::min(ringSec * 0.5, feedAheadSec));
  feeding = false;
  if (reseekTask || TALVEN_TLVD_REALLOC) {
    std::weak_ptr<bool> alive = alive_;
    TALVENVoiceMixer* mixer = &mixer_;
    dispatchMain([mixer, alive] {
      if (const auto living = alive.lock(); living && *living) mixer->requestRealloc();
    });
  }
}

void TALVENDeliveryStream::feed(double target) {
  if (!delivery || delivery->entries.empty()) return;
  const auto slices = static_cast<int64_t>(delivery->entries.size());
  int64_t last = std::min(sliceAt(target), slices - 1);
  const int64_t before = feededSlice.load();
  if (before >= last) return;
  const double t0 = talvenMediaClock();
  const int64_t first = before + 1;
  last = std::min(before + 2, last);
  const int cores = activeProcessorCount();
  const size_t lanes = static_cast<size_t>(cores > 3 ? cores / 2 : 2);

  for (int64_t m = first; m <= last; ++m) {
    const TLVIndexEntry& e = delivery->entries[static_cast<size_t>(m)];
    if (e.len <= 0) continue;
    const auto bytes = readSliceBytes(*delivery, e.index, e.off, e.len, maxLayer < 1 ? e.l0 : -1);
    const auto parsed = bytes ? parseSliceHeader(bytes->span()) : std::nullopt;
    if (!parsed || !usableTime(parsed->meta.tStart, delivery->entries.back().tStart + delivery->duration)) continue;
    const int64_t s0 = tlvd::framesOf(parsed->meta.tStart, sr);
    std::vector<const TLVSliceBlob*> blobs;
    for (const TLVSliceBlob& b : parsed->meta.blobs)
      if (b.layer <= maxLayer && usableTime(b.inSec, delivery->duration)) blobs.push_back(&b);
    std::vector<std::optional<std::vector<float>>> decoded(blobs.size());
    concurrentPerform(std::min(lanes, std::max<size_t>(blobs.size(), 1)), [&](size_t lane) {
      for (size_t k = lane; k < blobs.size(); k += lanes)
        decoded[k] = decodeBlob(*bytes, parsed->payloadStart, *blobs[k], parsed->meta.codec);
    });
    int written = 0;
    for (size_t k = 0; k < blobs.size(); ++k) {
      const auto ring = rings.find(blobs[k]->objId);
      if (!decoded[k] || ring == rings.end()) continue;
      writeRing(*ring->second, *decoded[k], s0 + tlvd::framesOf(blobs[k]->inSec, sr));
      ++written;
    }
    talvenLog(TALVENLogLevel::info,
              formatC("SL%02lld @%.1fs  blobs:%d  neu:%d  ringe:%zu  voices:%lld  MC:%s", static_cast<long long>(m),
                      parsed->meta.tStart, written, 0, rings.size(),
                      static_cast<long long>(voicesMixed.load(std::memory_order_relaxed)),
                      poolUsed.load(std::memory_order_relaxed) ? "JA" : "nein"));
  }
  talvenLog(TALVENLogLevel::info, "  feed lief: " + std::to_string(last - before) + " slices, " +
                                      std::to_string(rings.size()) + " ringe");
  const double ms = (talvenMediaClock() - t0) * 1000.0;
  raiseAtomicMax(feedMaxMs, ms);
  feedTotalMs.store(feedTotalMs.load(std::memory_order_relaxed) + ms, std::memory_order_relaxed);
  feedRunCount.fetch_add(1, std::memory_order_relaxed);
  talvenLog(TALVENLogLevel::info, "  FEED bis SL" + std::to_string(last) + ": " + fixed(ms, 0) + "ms");
  feededSlice = last;
}

void TALVENDeliveryStream::writeRing(ObjRing& r, std::span<const float> x, int64_t a) {
  const int64_t L = r.ringFrames;
  const auto n = static_cast<int64_t>(x.size());
  const int64_t w = r.writtenTo;
  if (w > 0 && a != w) {
    const int64_t seams = ringSeamCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (seams <= maxLoggedSeams)
      talvenLog(TALVENLogLevel::info, "NAHT " + r.key + ": atFrame=" + std::to_string(a) +
                                          " writtenTo=" + std::to_string(w) + " gap=" + std::to_string(a - w) + " (" +
                                          (a - w < 1 ? "ueberlappt" : "LUECKE") + ")");
  }
  const int64_t end = std::max(w, a + n);
  // Slots about to be written held frames below end − L: the readers are told
  // before those slots change (the protocol of ring_slots.h).
  r.vf->store(std::max(r.vf->load(std::memory_order_relaxed), end - L), std::memory_order_release);
  beginOverwrite();
  float* ring = r.ring.get();
  const auto slot = [L](int64_t f) { return static_cast<size_t>(((f % L) + L) % L); };
  // A gap plays as silence; only its last ring length can still be read.
  for (int64_t f = std::max(w, a - L); f < a; ++f) storeRingSlot(ring + slot(f), 0.0f);
  for (int64_t j = std::max<int64_t>(0, n - L); j < n; ++j) {
    const int64_t f = a + j;
    // Overlap with frames written since the ring last held nothing sums (the
    // end of one slice and the start of the next); older slot content is stale.
    float* at = ring + slot(f);
    const float sample = x[static_cast<size_t>(j)];
    storeRingSlot(at, f < w && f >= r.freshFrom ? loadRingSlot(at) + sample : sample);
  }
  r.freshFrom = std::min(r.freshFrom, std::max(a, end - L));
  r.writtenTo = end;
  r.vt->store(end, std::memory_order_release);
  r.vf->store(std::max<int64_t>({0, r.freshFrom, end - L}), std::memory_order_release);
}

void TALVENDeliveryStream::reseek(double t) {
  if (!std::isfinite(t)) t = 0;
  const int64_t frame = tlvd::framesOf(t, sr);
  for (auto& [id, r] : rings) {
    r->writtenTo = frame;
    r->freshFrom = frame;
    r->vt->store(frame, std::memory_order_release);
    r->vf->store(frame, std::memory_order_release);
    beginOverwrite();
  }
  feededSlice = sliceAt(t) - 1;
  feed(t + reseekFeedSec);
  talvenLog(TALVENLogLevel::info, "Delivery-Stream: RESEEK auf " + fixed(t, 1) + "s");
}

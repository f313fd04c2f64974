// The package streamer: a package written from tracks and streamed into the
// mixer renders like the same tracks played from memory (PCM24 to the last
// bits, Opus by correlation), also across jumps; the tick's choice between
// feed, reseek and stop; ring seams; start and stop with the engine's motion.
#include "core/log_stats.h"
#include "core/rig_state.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "mixer/offline_render.h"
#include "mixer/render_stats.h"
#include "mixer/voice_mixer.h"
#include "studio/wiring.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "tlvd/delivery_stream.h"
#include "tlvd/silence_splitter.h"
#include "tlvd/slice_writer.h"
#include "tlvd_fixture.h"
#include "tlvd/stream_harness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace delivery_stream_test {

using namespace tlvdtest;
using nlohmann::json;
using namespace streamtest;

namespace {

struct Track {
  std::string id;
  std::vector<float> samples;
  TALVENPosition position;
};

// Three mono tracks over 20 s with digital silence between their sounds: "a"
// twice, "b" a chord throughout (a bed by density), "c" only from 9.3 s.
std::vector<Track> tracks() {
  std::vector<Track> t{{"a", {}, {1, 0, 1}}, {"b", {}, {-1, 0, 1}}, {"c", {}, {0, 1, 1}}};
  t[0].samples = toneBetween(20, 1.0, 7.0, 300.3, 0.4f);
  const std::vector<float> second = toneBetween(20, 12.0, 15.0, 300.3, 0.4f);
  for (size_t i = 0; i < second.size(); ++i) t[0].samples[i] += second[i];
  t[1].samples.resize(20 * 48000);
  for (size_t i = 0; i < t[1].samples.size(); ++i) {  // a slowly swelling chord
    const double x = static_cast<double>(i) / 48000.0;
    t[1].samples[i] = static_cast<float>((0.06 + 0.03 * std::sin(0.7 * x)) *
                                         (std::sin(2 * M_PI * 110.2 * x) + std::sin(2 * M_PI * 164.9 * x) +
                                          std::sin(2 * M_PI * 220.7 * x + 1.0)));
  }
  t[2].samples = toneBetween(20, 9.3, 19.0, 551.7, 0.3f);
  return t;
}

struct Package {
  std::string archive;
  std::vector<TLVTrackSplit> splits;
};

Package writePackage(const std::string& name, const std::string& codec) {
  const std::string folder = freshFolder(name);
  json list = json::array();
  for (const Track& t : tracks()) {
    testenv::writeFloatWav(folder + "/tracks/" + t.id + ".wav", {t.samples});
    json j = trackJSON(t.id, "tracks/" + t.id + ".wav");
    j["initial_position"] = {{"x", t.position.x}, {"y", t.position.y}, {"z", t.position.z}};
    list.push_back(j);
  }
  writeSpatial(folder, list);
  writeFile(folder + "/manifest.json", std::string("{}"));
  Package p;
  const auto spatial = decodeSpatial(readFile(folder + "/spatial.json"));
  p.splits = splitTracksBySilence(spatial.tracks, folder, TLVSplitSettings{});
  TLVDeliveryConfig config;
  config.codec = codec;
  EXPECT_EQ(writeDeliverySlices(folder, p.splits, config).error, "");
  p.archive = packFolder(folder, folder + ".tlvd");
  return p;
}

// The same tracks as in-memory objects at the same places.
void addMemoryObjects(TALVENVoiceMixer& m, std::vector<std::shared_ptr<std::vector<float>>>& keep) {
  for (const Track& t : tracks()) {
    keep.push_back(std::make_shared<std::vector<float>>(t.samples));
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.samples = keep.back()->data();
    sound.playback.frameCount = static_cast<int64_t>(keep.back()->size());
    sound.x = t.position.x;
    sound.y = t.position.y;
    sound.z = t.position.z;
    sound.keepAlive = keep.back();
    ASSERT_TRUE(m.addObject(t.id, std::move(sound)));
  }
  m.maxFrames = 20 * 48000;
  m.isPlaying = true;
  m.transportRamp = 1.0f;
  m.reallocVoices();
}

}  // namespace

// A stream and, beside it, the same tracks played from memory.
class DeliveryStreamRender : public ::testing::Test {
 protected:
  void SetUp() override { addMemoryObjects(memory, keep); }
  void TearDown() override {
    rig.stream.stop();
    QCoreApplication::processEvents();
  }
  void startStream(const Package& p) {
    rig.stream.start(p.archive, 0);
    rig.mixer.reallocVoices();
  }

  StreamRig rig;
  TALVENVoiceMixer memory;
  std::vector<std::shared_ptr<std::vector<float>>> keep;
};

TEST_F(DeliveryStreamRender, PCM24PackageRendersLikeTheTracksFromMemoryAcrossJumps) {
  const Package p = writePackage("stream-pcm24", "pcm24");
  startStream(p);
  ASSERT_TRUE(rig.stream.running);
  EXPECT_EQ(rig.stream.ringKeys(), (std::vector<std::string>{"STR/a", "STR/b", "STR/c"}));

  // Straight through past a slice seam: the rings join without a seam.
  const std::vector<Stretch> straight{{0, 6 * 48000}};
  const RenderPlanes a1 = play(rig.mixer, &rig.stream, straight);
  const RenderPlanes b1 = play(memory, nullptr, straight);
  EXPECT_EQ(ringSeamCount.load(), 0);
  EXPECT_GT(energy(b1), 1000.0);
  EXPECT_LT(residualDB(a1, b1, edgeMask(p.splits, straight)), -138.0);

  // A jump ahead by more than two slices and one back both reseek, and the
  // sound is right from the first block at the new place.
  const std::vector<Stretch> jumps{{17 * 48000 + 4321, 2 * 48000}, {5 * 48000, 6 * 48000}};
  LogCapture log;
  const RenderPlanes a2 = play(rig.mixer, &rig.stream, jumps);
  const RenderPlanes b2 = play(memory, nullptr, jumps);
  EXPECT_TRUE(log.contains("Delivery-Stream: RESEEK auf 17.1s"));
  EXPECT_TRUE(log.contains("Delivery-Stream: RESEEK auf 5.0s"));
  EXPECT_GT(energy(b2), 1000.0);
  EXPECT_LT(residualDB(a2, b2, edgeMask(p.splits, jumps)), -138.0);
}

TEST_F(DeliveryStreamRender, OpusPackageCorrelatesWithTheTracksFromMemory) {
  const Package p = writePackage("stream-opus", "opus");
  startStream(p);
  const std::vector<Stretch> stretches{{0, 18 * 48000}};
  const RenderPlanes a = play(rig.mixer, &rig.stream, stretches);
  const RenderPlanes b = play(memory, nullptr, stretches);
  for (size_t k = 0; k < 16; ++k) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < a[k].size(); ++i) {
      xy += double{a[k][i]} * b[k][i];
      xx += double{a[k][i]} * a[k][i];
      yy += double{b[k][i]} * b[k][i];
    }
    if (yy > 1.0) {
      EXPECT_GT(xy / std::sqrt(xx * yy), 0.99) << "channel " << k;
    }
  }
}

namespace {

// A hand-made package of ten 4 s slices; the bed and object "a" each have a
// two-sample PCM16 blob at the start of every slice except those listed as missing.
std::string tenSlicePackage(const std::string& name, const std::vector<int>& missing = {}) {
  const std::string folder = freshFolder(name);
  std::vector<uint8_t> data;
  json list = json::array();
  for (int i = 0; i < 10; ++i) {
    std::vector<uint8_t> record;
    if (std::find(missing.begin(), missing.end(), i) == missing.end())
      record = sliceRecord({{"i", i},
                            {"t", 4.0 * i},
                            {"codec", "pcm16"},
                            {"snap", {{"a", {{"p", {0, 0, 1}}, {"g", 1.0}}}}},
                            {"layers", {1, 2}},
                            {"blobs", json::array({{{"o", "bed"}, {"l", 0}, {"off", 0}, {"len", 4}, {"in", 0.0}},
                                                   {{"o", "a"}, {"l", 1}, {"off", 4}, {"len", 4}, {"in", 0.0}}})}},
                           {0xFF, 0x3F, 0x00, 0xC0, 0xFF, 0x3F, 0x00, 0xC0});  // 0.5, −0.5 each
    list.push_back({{"i", i}, {"t", 4.0 * i}, {"off", data.size()}, {"len", record.size()}, {"l0", record.size()}});
    data.insert(data.end(), record.begin(), record.end());
  }
  json a = trackJSON("a", "a.wav");
  a["spread"] = 0.5;
  a["initial_position"] = {{"x", 2}, {"y", 0}, {"z", 0}};
  json bed = trackJSON("bed", "bed.wav", "bed");
  bed["name"] = "M+090";
  bed["bed_label"] = "R";
  json moving = trackJSON("m", "m.wav");
  writeSpatial(folder, json::array({a, bed, moving}),
               json::array({{{"track_id", "m"},
                             {"keyframes", json::array({{{"time", 1.0}, {"position", {{"x", 1}, {"y", 2}, {"z", 3}}}}})}}}));
  const std::string archive = folder + ".tlvd";
  EXPECT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("manifest.json", bytesOf("{}")),
                              TLVZipEntry::fromBytes("index.json", bytesOf(json{{"duration", 4.0}, {"list", list}}.dump())),
                              TLVZipEntry::fromFile("spatial.json", folder + "/spatial.json"),
                              TLVZipEntry::fromBytes("data.bin", data)},
                             archive));
  return archive;
}

// Runs one tick and its task; what the task did, by its log lines.
std::string tick(TALVENDeliveryStream& stream, double t) {
  LogCapture log;
  stream.onTime(t);
  stream.waitForFeeds();
  if (log.contains("RESEEK auf")) return "reseek";
  if (log.contains("FEED bis")) return "feed";
  return "nothing";
}

}  // namespace

TEST(DeliveryStream, TickChoosesFeedReseekOrStop) {
  const std::string archive = tenSlicePackage("stream-ticks");
  StreamRig rig;
  rig.stream.start(archive, 0);
  ASSERT_TRUE(rig.stream.running);
  EXPECT_EQ(rig.stream.sliceAt(-1), 0);
  EXPECT_EQ(rig.stream.sliceAt(4.0), 1);
  EXPECT_EQ(rig.stream.sliceAt(39.9), 9);

  struct Case {
    double from, to;
    const char* task;
  };
  // From slice 5: to 6 a feed, to 8 a reseek, to 7 a feed, back to 4 a reseek.
  for (const Case& c : {Case{16.5, 20.5, "feed"}, Case{20.5, 32.5, "reseek"}, Case{20.5, 28.5, "feed"},
                        Case{20.5, 16.5, "reseek"}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    rig.stream.lastPlaybackSlice = rig.stream.sliceAt(c.from);
    EXPECT_EQ(tick(rig.stream, c.to), c.task);
  }
  // A feed at 10.0 s aims at 18.0 s (slice 4) and decodes at most two slices.
  rig.stream.feededSlice = 0;
  rig.stream.lastPlaybackSlice = 2;
  tick(rig.stream, 10.0);
  EXPECT_EQ(rig.stream.feededSlice.load(), 2);
  tick(rig.stream, 10.0);
  EXPECT_EQ(rig.stream.feededSlice.load(), 4);

  // A time that is not a number does nothing; a start at one starts at 0.
  EXPECT_EQ(tick(rig.stream, std::nan("")), "nothing");
  StreamRig other;
  other.stream.start(archive, std::nan(""));
  ASSERT_TRUE(other.stream.running);
  EXPECT_EQ(other.stream.feededSlice.load(), 1) << "fed from 0 s, 6 s ahead";
  other.stream.stop();

  // At 39.95 s of 40 the tick posts the stop, which runs after it and leaves
  // the transport at the package's end, placed there at once: by way of the
  // start, a player that looked in between would see a stop, not an end.
  rig.host.placed.clear();
  rig.stream.onTime(39.95);
  EXPECT_TRUE(rig.stream.running);
  QCoreApplication::processEvents();
  EXPECT_FALSE(rig.stream.running);
  EXPECT_TRUE(rig.stream.ringKeys().empty());
  EXPECT_EQ(rig.host.placed, std::vector<int64_t>{40 * 48000});
}

// A jump noticed while a task is still queued is not lost: the next tick that
// finds the queue free reseeks, and the ring then holds the new place.
TEST(DeliveryStream, JumpDuringARunningTaskIsCarriedOut) {
  const std::string archive = tenSlicePackage("stream-pending");
  StreamRig rig;
  rig.stream.start(archive, 0);
  std::mutex gate;
  std::unique_lock closed(gate);
  rig.stream.workQ.async([&] { std::lock_guard wait(gate); });
  LogCapture log;
  rig.stream.onTime(0.5);   // a feed, queued behind the gate
  rig.stream.onTime(30.5);  // a jump while it is queued: nothing issued now
  EXPECT_TRUE(rig.stream.feeding);
  EXPECT_EQ(rig.stream.lastPlaybackSlice, 7);
  closed.unlock();
  rig.stream.waitForFeeds();
  EXPECT_FALSE(log.contains("RESEEK auf"));
  EXPECT_EQ(tick(rig.stream, 30.6), "reseek");
  const TALVENDeliveryStream::ObjRing& ring = *rig.stream.rings.at("a");
  EXPECT_LE(ring.vf->load(), 28 * 48000);
  EXPECT_GE(ring.vt->load(), 30 * 48000 + 48000);
  EXPECT_FLOAT_EQ(ring.ring[static_cast<size_t>((28 * 48000) % ring.ringFrames)], 16383.0f / 32767.0f);
}

TEST(DeliveryStream, RingSeamsGapsAndOverlaps) {
  TALVENVoiceMixer mixer;
  TALVENDeliveryStream stream(mixer);
  TALVENDeliveryStream::ObjRing ring("STR/x", 1000);
  resetStreamingStatistics();
  LogCapture log;
  stream.writeRing(ring, std::vector<float>(960, 1.0f), 0);
  // The next blob starts 480 frames before the first ends: those frames sum.
  stream.writeRing(ring, std::vector<float>(960, 1.0f), 480);
  EXPECT_TRUE(log.contains("NAHT STR/x: atFrame=480 writtenTo=960 gap=-480 (ueberlappt)"));
  EXPECT_EQ(ring.ring[479], 1.0f);
  EXPECT_EQ(ring.ring[480], 2.0f);
  EXPECT_EQ(ring.ring[959], 2.0f);
  EXPECT_EQ(ring.ring[960 % 1000], 1.0f);
  EXPECT_EQ(ring.vt->load(), 1440);
  EXPECT_EQ(ring.vf->load(), 440);  // the ring holds its last 1,000 frames
  // A missing blob leaves zeros and counts a gap.
  stream.writeRing(ring, std::vector<float>(100, 3.0f), 1700);
  EXPECT_TRUE(log.contains("gap=260 (LUECKE)"));
  EXPECT_EQ(ring.ring[1440 % 1000], 0.0f);
  EXPECT_EQ(ring.ring[1699 % 1000], 0.0f);
  EXPECT_EQ(ring.ring[1700 % 1000], 3.0f);
  EXPECT_EQ(ring.vf->load(), 800);
  EXPECT_EQ(ringSeamCount.load(), 2);
}

TEST(DeliveryStream, StartAndStopHandOverMotionBedsAndObjects) {
  const std::string archive = tenSlicePackage("stream-motion", {0, 1, 2, 3, 4, 5, 6});
  const std::vector<TALVENRigSpeaker> savedRig = TALVEN_RIG_SPEAKERS;
  TALVEN_RIG_SPEAKERS = {{"L", 1, -1, 0, 1}, {"R", 2, 1, 0, 1}, {"Ls", 5, -1, 0, -1}};
  StreamRig rig;
  TALVENMovement before;
  before.trackId = "engine";
  rig.host.movements = std::vector<TALVENMovement>{before};

  rig.stream.start(archive, 0);
  // The objects first sound in slice 7 and still have their rings from the start.
  EXPECT_EQ(rig.stream.ringKeys(), (std::vector<std::string>{"STR/a", "STR/bed"}));
  EXPECT_FALSE(rig.host.spatial);
  EXPECT_EQ(rig.host.plays, 1);
  EXPECT_EQ(rig.host.positions.at("STR/a"), (TALVENPosition{0, 0, 1}));
  ASSERT_TRUE(rig.host.movements);
  ASSERT_EQ(rig.host.movements->size(), 3u);
  const TALVENMovement& still = (*rig.host.movements)[0];
  EXPECT_EQ(still.trackId, "STR/a");
  ASSERT_EQ(still.keyframes.size(), 1u);
  EXPECT_EQ(still.keyframes[0].position, (TALVENPosition{2, 0, 0}));
  EXPECT_EQ(still.keyframes[0].spread, 0.5f);
  EXPECT_EQ((*rig.host.movements)[1].keyframes[0].position, TALVENPosition{});  // no position: the origin
  EXPECT_EQ((*rig.host.movements)[2].keyframes[0].time, 1.0);
  // The bed is routed by its name (M+090, a side left: the rig's "Ls"), not by its bed label.
  const auto bedSlot = rig.mixer.objectSlots().find("STR/bed");
  ASSERT_NE(bedSlot, rig.mixer.objectSlots().end());
  EXPECT_EQ(rig.mixer.object(bedSlot->second).bedCh, 5);
  const auto slot = rig.mixer.objectSlots().find("STR/a");
  ASSERT_NE(slot, rig.mixer.objectSlots().end());
  EXPECT_TRUE(rig.mixer.object(slot->second).wantAudible);
  EXPECT_EQ(rig.mixer.object(slot->second).playback.streamRing, rig.stream.rings.at("a")->ring.get());

  // Stop removes the objects and the "#R" partner and hands the engine the list
  // saved at start: none, since the start's own stop had already cleared it.
  ASSERT_TRUE(rig.mixer.addObject("STR/a#R", {}));
  rig.stream.stop();
  EXPECT_FALSE(rig.mixer.hasObject("STR/a"));
  EXPECT_FALSE(rig.mixer.hasObject("STR/a#R"));
  EXPECT_FALSE(rig.mixer.hasObject("STR/bed"));
  EXPECT_FALSE(rig.host.movements);
  EXPECT_EQ(rig.host.stops, 2);  // the start's own stop, and this one

  // A stop without a stream leaves the engine without active movements too.
  rig.host.movements = std::vector<TALVENMovement>{before};
  rig.stream.stop();
  EXPECT_FALSE(rig.host.movements);
  TALVEN_RIG_SPEAKERS = savedRig;
}

// Times read from a package become frame positions only within range: a slice or
// blob time out of range is passed over, an index of unusable times is refused.
TEST(DeliveryStream, TimesFromTheFileAreCheckedBeforeUse) {
  const auto package = [](const std::string& name, double secondStart, const json& slices) {
    const std::string folder = freshFolder(name);
    std::vector<uint8_t> data;
    json list = json::array();
    for (size_t i = 0; i < slices.size(); ++i) {
      const std::vector<uint8_t> record = sliceRecord(slices[i], {0xFF, 0x3F, 0xFF, 0x3F});
      list.push_back({{"i", i}, {"t", i == 0 ? 0.0 : secondStart}, {"off", data.size()}, {"len", record.size()},
                      {"l0", record.size()}});
      data.insert(data.end(), record.begin(), record.end());
    }
    const std::string archive = folder + ".tlvd";
    EXPECT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("index.json", bytesOf(json{{"duration", 4.0}, {"list", list}}.dump())),
                                TLVZipEntry::fromBytes("data.bin", data)},
                               archive));
    return archive;
  };
  const auto blob = [](const char* object, double in) {
    return json{{"o", object}, {"l", 0}, {"off", 0}, {"len", 4}, {"in", in}};
  };
  const json slices = json::array(
      {{{"i", 0}, {"t", 0.0}, {"codec", "pcm16"}, {"blobs", json::array({blob("a", 0.0), blob("b", -5.0)})}},
       {{"i", 1}, {"t", 1e300}, {"codec", "pcm16"}, {"blobs", json::array({blob("a", 0.0), blob("c", 1e300)})}}});
  StreamRig rig;
  rig.stream.start(package("stream-times", 4.0, slices), 0);
  ASSERT_TRUE(rig.stream.running);
  // Only the first slice's blob of "a" is written: two frames from frame 0.
  EXPECT_EQ(rig.stream.rings.at("a")->writtenTo, 2);
  EXPECT_EQ(rig.stream.rings.at("b")->writtenTo, 0);
  EXPECT_EQ(rig.stream.rings.at("c")->writtenTo, 0);
  rig.stream.stop();

  LogCapture log;
  rig.stream.start(package("stream-index-times", 1e300, slices), 0);
  EXPECT_FALSE(rig.stream.running);
  EXPECT_TRUE(log.contains("Delivery-Stream: Index mit unbrauchbaren Zeiten"));
}

TEST(DeliveryStream, MissingPackageAndRefusedMemoryStartNothing) {
  StreamRig rig;
  {
    LogCapture log;
    rig.stream.start(freshFolder("stream-none") + "/none.tlvd", 0);
    EXPECT_TRUE(log.contains("Delivery-Stream: kein Index"));
    EXPECT_FALSE(rig.stream.running);
  }
  rig.host.services.ramGuard = [](uint64_t objects, double ringSec) { return objects == 0 || ringSec < 1; };
  LogCapture log;
  rig.stream.start(tenSlicePackage("stream-ram"), 0);
  EXPECT_TRUE(log.contains("Delivery-Stream: abgebrochen (RAM-Guard)"));
  EXPECT_FALSE(rig.stream.running);
  EXPECT_TRUE(rig.stream.rings.empty());
  EXPECT_FALSE(rig.mixer.hasObject("STR/a"));
  EXPECT_EQ(rig.host.plays, 0);
}


// The shared stream reaches the shared engine and the mixer's transport.
TEST(DeliveryStream, SharedStreamUsesTheEngineAndTheTransport) {
  const std::string archive = tenSlicePackage("stream-shared");
  TALVENDeliveryStream& stream = TALVENDeliveryStream::shared();
  // The session report reads the shared mixer's facts as the program wires them.
  wireMixer(TALVENVoiceMixer::shared());
  wireEngine(_TALVENEngine::shared().weak_from_this(), TALVENVoiceMixer::shared());
  wireDeliveryStream(stream);
  _TALVENEngine::shared().activeMovements.reset();
  stream.start(archive, 0);
  ASSERT_TRUE(stream.running);
  EXPECT_TRUE(TALVENVoiceMixer::shared().isPlaying.load());
  ASSERT_TRUE(_TALVENEngine::shared().activeMovements);
  EXPECT_EQ(_TALVENEngine::shared().activeMovements->front().trackId, "STR/a");
  EXPECT_TRUE(TALVENVoiceMixer::shared().hasObject("STR/a"));

  // The output device (the null device here) renders the stream; the session
  // report then names its block size and the voices that played.
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  EXPECT_TRUE(testenv::processEventsUntil([&] { return mixer.lastBlockFrames.load() != 0 && voicesMixed.load() != 0; }));
  stream.stop();
  // The report is written beside the stop.
  const QDir logs(testenv::scratchRoot() + "/data/talven/logs");
  QStringList reports;
  EXPECT_TRUE(testenv::processEventsUntil([&] {
    reports = logs.entryList({"talven_session_*.txt"}, QDir::Files, QDir::Name);
    return !reports.isEmpty();
  }));
  ASSERT_FALSE(reports.isEmpty());
  const std::string report = readFile(logs.filePath(reports.last()).toStdString());
  EXPECT_NE(report.find("\nbuffer      512 frames\n"), std::string::npos) << report;
  const size_t voices = report.find("\nvoices      ");
  ASSERT_NE(voices, std::string::npos);
  EXPECT_NE(report.substr(voices + 13, 2), "0 ") << report;
  EXPECT_FALSE(TALVENVoiceMixer::shared().isPlaying.load());
  // A tick after the stop feeds nothing.
  onStreamTime(1.0, 0.1);
  EXPECT_EQ(stream.feededSlice.load(), -1);
  EXPECT_FALSE(stream.feeding.load());
  onStreamTime.clear();
  EXPECT_FALSE(_TALVENEngine::shared().activeMovements);
  EXPECT_FALSE(TALVENVoiceMixer::shared().hasObject("STR/a"));
}

}  // namespace delivery_stream_test

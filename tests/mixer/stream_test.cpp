// The disk streamer: a file played from a stream ring renders exactly as the
// same file played from memory, through seeks in every direction; the ring's
// size, fill target, placement on the timeline and channel folding; the
// reader's silence until a disk pass has caught up.
#include "stream_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace stream_test {

using namespace streamtest;

namespace {

struct NullCase {
  const char* name;
  int channels;
  TALVENChannelMode mode;
  Placement place;
  int block;
  std::map<int64_t, int64_t> seeks;  // block index → new playhead
};

void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }

class StreamNull : public ::testing::TestWithParam<NullCase> {};

// Both mixers render the same schedule; before each block the streamer makes
// one disk pass, as the disk thread does when it keeps up. A seek lands before
// that pass, so the stream has caught up by the block after it.
TEST_P(StreamNull, StreamedRenderEqualsMemoryRenderExactly) {
  const NullCase& c = GetParam();
  RingSeconds ringSeconds(0.5);  // 24,000-frame rings: the content wraps many times
  const int64_t frames = 100'000;
  const Channels file = content(c.channels, frames);
  const std::string path = writeWav(std::string(c.name) + ".wav", file);
  auto memory = std::make_shared<std::vector<float>>(folded(file, c.mode));
  {
    // A source that is gone leaves its ring, filled with other audio, for the
    // next ring of its length: the one below, which must never play it.
    Channels other = file;
    for (auto& channel : other)
      for (float& v : channel) v = 0.5f - v;
    auto gone = TALVENStreamSource::create(writeWav(std::string(c.name) + "_gone.wav", other), c.mode, 48'000, 0.5);
    ASSERT_TRUE(gone);
    TALVENVoiceMixer mixer;
    TALVENStreamEngine goneEngine(mixer);
    goneEngine.setSource("gone", gone);
    goneEngine.pass();
  }

  auto source = TALVENStreamSource::create(path, c.mode, 48'000, 0.5);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->totalFrames, frames);
  source->offsetFrames = c.place.offset;
  source->trimStartFrames = c.place.trimStart;
  source->trimEndFrames = c.place.trimEnd;

  auto fromMemory = std::make_unique<TALVENVoiceMixer>();
  auto fromDisk = std::make_unique<TALVENVoiceMixer>();
  TALVENStreamEngine engine(*fromDisk);
  engine.setSource("trk", source);
  addPlaced(*fromMemory, "trk", frames, c.place, memory, nullptr);
  addPlaced(*fromDisk, "trk", frames, c.place, nullptr, source.get());
  for (auto* m : {fromMemory.get(), fromDisk.get()}) {
    m->maxFrames = int64_t{1} << 40;
    m->updateAudibility();
    mixertest::playOpen(*m);
  }

  const int blocks = 420;
  std::vector<std::vector<float>> a(16, std::vector<float>(static_cast<size_t>(c.block)));
  std::vector<std::vector<float>> b = a;
  std::vector<float*> pa, pb;
  for (int k = 0; k < 16; ++k) {
    pa.push_back(a[k].data());
    pb.push_back(b[k].data());
  }
  double energy = 0;
  for (int i = 0; i < blocks; ++i) {
    if (const auto seek = c.seeks.find(i); seek != c.seeks.end()) {
      fromMemory->masterPlayhead = seek->second;
      fromDisk->masterPlayhead = seek->second;
    }
    engine.pass();
    const int64_t P = fromDisk->masterPlayhead;
    fromMemory->renderBlock(pa.data(), 16, c.block);
    fromDisk->renderBlock(pb.data(), 16, c.block);
    for (int k = 0; k < 16; ++k)
      for (int j = 0; j < c.block; ++j) {
        ASSERT_EQ(a[k][j], b[k][j]) << "block " << i << " at frame " << P + j << ", channel " << k;
        energy += static_cast<double>(a[k][j]) * a[k][j];
      }
  }
  EXPECT_GT(energy, 1e-3);  // the comparison was not between two silences
}

const Placement plain{};
const Placement placed{30'000, 1'234, 90'000, 0, 0};
const Placement faded{7'000, 0, 0, 9'600, 4'800};
const std::map<int64_t, int64_t> seekAround{
    {40, 70'000},   // forward, out of the window
    {90, 20'000},   // backward, out of the window
    {120, 23'000},  // forward inside the window: plays on at once
    {160, 250'000}, // past the end of everything
    {200, 99'000},  // just before the end: the last partial block
    {260, 118'500}, // the last partial block of the placed and trimmed file
    {330, 0}};      // back to the start

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamNull,
    ::testing::Values(NullCase{"mono_ch0", 1, TALVENChannelMode::ch0, plain, 512, seekAround},
                      NullCase{"stereo_ch1", 2, TALVENChannelMode::ch1, placed, 512, seekAround},
                      NullCase{"stereo_fold", 2, TALVENChannelMode::foldSum, placed, 441, seekAround},
                      NullCase{"mono_fold", 1, TALVENChannelMode::foldSum, faded, 480, seekAround},
                      NullCase{"mono_ch1", 1, TALVENChannelMode::ch1, plain, 4096, {{3, 50'000}, {9, 8'000}}},
                      NullCase{"stereo_mono", 2, TALVENChannelMode::mono, faded, 1024, seekAround}),
    [](const auto& param) { return std::string(param.param.name); });

// A seek outside the ring's window leaves the voice silent until the next disk
// pass; a seek inside it plays at once.
TEST(StreamReader, SeekOutsideTheWindowIsSilentUntilTheNextPass) {
  RingSeconds ringSeconds(1.0);
  const Channels file = content(1, 200'000);
  const std::string path = writeWav("seek.wav", file);
  auto source = TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 1.0);
  ASSERT_TRUE(source);
  TALVENVoiceMixer m;
  TALVENStreamEngine engine(m);
  engine.setSource("trk", source);
  addPlaced(m, "trk", 200'000, {}, nullptr, source.get());
  m.maxFrames = 1'000'000;
  m.updateAudibility();
  mixertest::playOpen(m);
  const auto sounding = [&] {
    const RenderPlanes out = mixertest::block(m, 512);
    return std::any_of(out[0].begin(), out[0].end(), [](float v) { return v != 0.0f; });
  };
  engine.pass();
  EXPECT_TRUE(sounding());
  m.seek(150'000);  // the window holds [0, 36,000)
  EXPECT_FALSE(sounding());
  EXPECT_FALSE(sounding());
  engine.pass();
  EXPECT_TRUE(sounding());
  m.seek(160'000);  // inside [150,000, 186,000)
  EXPECT_TRUE(sounding());
}

TEST(StreamRing, LengthAndFillTarget) {
  struct Row {
    double seconds;
    int64_t ringFrames;
    int64_t lookahead;  // for a ring made with the same setting
  };
  const Row rows[] = {
      {4.0, 192'000, 144'000},                   // the default: 3 s ahead in a 4 s ring
      {4'096.0 / 48'000.0 - 1e-9, 4'096, 3'071},  // below the minimum ring
      {0.0, 4'096, 0},
      {-3.0, 4'096, 0},
      {0.25, 12'000, 9'000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.seconds);
    const int64_t ring = TALVENStreamSource::ringFramesFor(48'000, r.seconds);
    EXPECT_EQ(ring, r.ringFrames);
    EXPECT_EQ(TALVENStreamEngine::lookaheadFrames(r.seconds, ring), r.lookahead);
  }
  // A longer ring setting than the ring was made with fills no further than
  // three quarters of the ring, so the frames under the playhead survive.
  EXPECT_EQ(TALVENStreamEngine::lookaheadFrames(8.0, 192'000), 144'000);
  EXPECT_EQ(TALVENStreamSource::ringFramesFor(48'000, std::nan("")), 0);
  EXPECT_EQ(TALVENStreamSource::ringFramesFor(48'000, 1e12), 0);
}

// The ring holds zeros before the offset and after the trimmed end, file
// frames (t − offset + trim start) between, and its window after a pass starts
// at the playhead.
TEST(StreamRing, PlacementOnTheTimeline) {
  RingSeconds ringSeconds(4.0);
  const Channels file = content(2, 96'000);
  const std::string path = writeWav("placed.wav", file);
  auto source = TALVENStreamSource::create(path, TALVENChannelMode::ch1, 48'000, 4.0);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->ringFrames, 192'000);
  const int64_t offset = 500'000, trimStart = 1'000, trimEnd = 41'000;
  source->offsetFrames = offset;
  source->trimStartFrames = trimStart;
  source->trimEndFrames = trimEnd;
  EXPECT_EQ(source->endFrame(), offset + 40'000);

  TALVENVoiceMixer m;
  TALVENStreamEngine engine(m);
  engine.setSource("trk", source);
  m.masterPlayhead = offset - 20'000;
  engine.pass();
  const int64_t from = source->validFromBox()->load();
  const int64_t to = source->validToBox()->load();
  EXPECT_EQ(from, offset - 20'000);
  EXPECT_EQ(to, offset - 20'000 + 144'000);
  for (int64_t t = from; t < to; ++t) {
    const float expected = t >= offset && t < offset + 40'000
                               ? file[1][static_cast<size_t>(t - offset + trimStart)]
                               : 0.0f;
    ASSERT_EQ(source->ring()[t % source->ringFrames], expected) << t;
  }
  // A trim end of 0 or beyond the file plays to the end of the file.
  for (int64_t end : {int64_t{0}, int64_t{-5}, int64_t{96'001}}) {
    source->trimEndFrames = end;
    EXPECT_EQ(source->endFrame(), offset + 95'000) << end;
  }
}

// One fill may cover more frames than the ring holds (a file read or a run of
// zeros of up to 16,384 frames into a ring of 4,096): it wraps slot by slot
// and keeps the last ring length.
TEST(StreamRing, AFillLongerThanTheRingWrapsSlotBySlot) {
  const Channels file = content(1, 20'000);
  const std::string path = writeWav("short-ring.wav", file);
  auto source = TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 0.0);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->ringFrames, 4'096);
  const int64_t offset = 30'000;
  source->offsetFrames = offset;
  source->fill(offset - 100);  // zeros only, several ring lengths
  EXPECT_EQ(source->validToBox()->load(), offset - 100);
  EXPECT_EQ(source->validFromBox()->load(), offset - 100 - 4'096);
  source->fill(offset + 12'000);  // file frames, several ring lengths at once
  const int64_t to = source->validToBox()->load();
  EXPECT_EQ(to, offset + 12'000);
  EXPECT_EQ(source->validFromBox()->load(), to - 4'096);
  for (int64_t t = to - 4'096; t < to; ++t)
    ASSERT_EQ(source->ring()[t % 4'096], file[0][static_cast<size_t>(t - offset)]) << t;
}

// Taking a source out of the table (replaced or all removed) first stops the
// voices that play its ring and takes the ring from their objects; the source
// lives on until the render thread is done with it.
TEST(StreamEngine, TakingASourceOutOfTheTableStopsItsVoices) {
  const std::string path = writeWav("detach.wav", content(1, 10'000));
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replaced" : "all removed");
    TALVENVoiceMixer m;
    TALVENStreamEngine engine(m);
    auto first = TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 1);
    engine.setSource("k", first);
    const int32_t slot = addPlaced(m, "k", 10'000, {}, nullptr, first.get());
    const int32_t other = mixertest::addObject(m, "memory", mixertest::ramp(100));
    m.updateAudibility();
    mixertest::block(m, 64);
    const int32_t voice = m.object(slot).voice;
    ASSERT_GE(voice, 0);
    ASSERT_TRUE(m.voices()[static_cast<size_t>(voice)].active.load());
    const std::weak_ptr<TALVENStreamSource> watch = first;
    first.reset();

    if (replace)
      engine.setSource("k", TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 1));
    else
      engine.removeAllSources();
    const auto& o = m.object(slot);
    EXPECT_EQ(o.voice, -1);
    EXPECT_EQ(o.playback.streamRing, nullptr);
    EXPECT_EQ(o.playback.streamVF, nullptr);
    EXPECT_EQ(m.voiceOwner()[static_cast<size_t>(voice)], -1);
    EXPECT_GE(m.object(other).voice, 0) << "other objects keep their voices";
    EXPECT_FALSE(watch.expired()) << "the render thread has not seen the stop yet";
    mixertest::block(m, 64);
    EXPECT_FALSE(m.voices()[static_cast<size_t>(voice)].active.load());
    engine.collectRetired();
    EXPECT_TRUE(watch.expired());
  }
}

TEST(StreamSource, FilesThatCannotBeStreamedGiveNoSource) {
  const std::string folder = testenv::scratchFolder("stream");
  testenv::run("printf 'not audio at all' > '" + folder + "/text.wav'");
  EXPECT_FALSE(TALVENStreamSource::create(folder + "/missing.wav", TALVENChannelMode::ch0, 48'000, 4));
  EXPECT_FALSE(TALVENStreamSource::create(folder + "/text.wav", TALVENChannelMode::ch0, 48'000, 4));
  EXPECT_FALSE(TALVENStreamSource::create(folder, TALVENChannelMode::ch0, 48'000, 4));
  EXPECT_EQ(channelModeFromRaw(2), TALVENChannelMode::foldSum);
  EXPECT_FALSE(channelModeFromRaw(4));
  EXPECT_FALSE(channelModeFromRaw(-1));
}

// A ring the system may not lock is still resident: the render thread never
// takes the first fault on it. Either way its pages are in memory now.
TEST(StreamSource, RingIsResidentFromCreation) {
  const std::string path = writeWav("resident.wav", content(1, 1'000));
  auto source = TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 2.0);
  ASSERT_TRUE(source);
  const long page = sysconf(_SC_PAGESIZE);
  const auto start = reinterpret_cast<uintptr_t>(source->ring()) & ~static_cast<uintptr_t>(page - 1);
  const size_t bytes = static_cast<size_t>(source->ringFrames) * sizeof(float);
  const size_t pages = (bytes + static_cast<size_t>(page) - 1) / static_cast<size_t>(page);
  std::vector<unsigned char> resident(pages);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(start), pages * static_cast<size_t>(page), resident.data()), 0);
  EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
}

}  // namespace

}  // namespace stream_test

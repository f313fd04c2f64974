// The disk thread against the render thread and the main thread: the engine
// is started, stopped and restarted faster than one disk-loop period while a
// prefill races the loop for the same ring and a voice plays it. Every block
// the voice plays must be exactly the file's frames (the sanitizer build shows
// that no two writers ever touch the ring and nothing is read while written).
#include "stream_fixture.h"

#include "mixer/transport_values.h"
#include "support/voice_mixer_tables.h"

#include <dirent.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace stream_concurrency_test {

using namespace streamtest;

namespace {

int diskThreadCount() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    count += name == "talven.stream.d";
  }
  closedir(tasks);
  return count;
}

TEST(StreamEngine, StartsOneDiskThreadAndStopEmptiesTheTable) {
  const std::string path = writeWav("engine.wav", content(1, 10'000));
  TALVENVoiceMixer m;
  TALVENStreamEngine engine(m);
  engine.setSource("a", TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 1));
  engine.setSource("b", TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 1));
  EXPECT_EQ(engine.sourceCount(), 2u);
  engine.setSource("a", TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 1));
  EXPECT_EQ(engine.sourceCount(), 2u);  // replaced, not added
  EXPECT_FALSE(engine.source("c"));
  engine.start();
  engine.start();
  EXPECT_TRUE(engine.isRunning());
  EXPECT_EQ(diskThreadCount(), 1);
  engine.stop();
  EXPECT_FALSE(engine.isRunning());
  EXPECT_EQ(engine.sourceCount(), 0u);
  EXPECT_EQ(diskThreadCount(), 0);
  engine.start();
  EXPECT_EQ(diskThreadCount(), 1);
  engine.stop();
}

TEST(StreamEngine, RestartsWithinOnePeriodKeepOneWriterPerRing) {
  RingSeconds ringSeconds(0.5);
  const int64_t frames = 96'000;  // 2 s, played in a loop
  const int block = 512;
  const Channels file = content(1, frames);
  const std::string path = writeWav("restart.wav", file);
  // Ten sources: a pass fills them in parallel, so the helpers race too.
  std::vector<std::shared_ptr<TALVENStreamSource>> sources;
  for (int i = 0; i < 10; ++i) {
    sources.push_back(TALVENStreamSource::create(path, TALVENChannelMode::ch0, 48'000, 0.5));
    ASSERT_TRUE(sources.back());
  }

  TALVENVoiceMixer m;
  TALVENStreamEngine engine(m);
  // One bed voice on output 1 plays the first source at unit gain.
  const int32_t slot = addPlaced(m, "s0", frames, {}, nullptr, sources[0].get());
  VoiceMixerTables::objects(m)[slot].bedCh = 1;
  m.maxFrames = frames;
  playerLoopOn = true;
  m.updateAudibility();
  mixertest::playOpen(m);

  // Taking a source out of the table stops the voice playing its ring; the
  // voice plays it again once the source is back in the table.
  const auto registerAll = [&] {
    for (size_t i = 0; i < sources.size(); ++i) engine.setSource("s" + std::to_string(i), sources[i]);
    auto& o = VoiceMixerTables::objects(m)[slot];
    o.playback.streamRing = sources[0]->ring();
    o.playback.streamRingFrames = sources[0]->ringFrames;
    o.playback.streamVF = sources[0]->validFromBox();
    o.playback.streamVT = sources[0]->validToBox();
    m.reallocVoices();
  };
  std::atomic<bool> paused{false}, quit{false};
  std::atomic<int> pauseAsked{0}, pauseSeen{0};
  std::atomic<int64_t> played{0}, wrong{0};
  std::thread render([&] {
    std::vector<std::vector<float>> planes(16, std::vector<float>(block));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    while (!quit.load()) {
      if (paused.load()) {
        pauseSeen.store(pauseAsked.load());
        std::this_thread::yield();
        continue;
      }
      const int64_t P = m.masterPlayhead.load();
      m.renderBlock(pointers.data(), 16, block);
      bool silent = true, exact = true;
      for (int j = 0; j < block; ++j) {
        // The loop wraps at the block's end; the frames past the file are silent.
        const float expected = P + j < frames ? std::tanh(file[0][static_cast<size_t>(P + j)]) : 0.0f;
        silent = silent && planes[0][j] == 0.0f;
        exact = exact && std::abs(planes[0][j] - expected) <= mixertest::softClipTolerance;
      }
      if (!silent) (exact ? played : wrong).fetch_add(1);
      // About eight times real time: the 20 ms passes keep up, with margin.
      std::this_thread::sleep_for(std::chrono::microseconds(1'300));
    }
  });

  for (int round = 0; round < 40; ++round) {
    if (round % 2 == 0) {
      // A start of playback: the voice waits while the rings are prefilled,
      // and the fresh disk loop fills the same rings at the same moment.
      const int asked = pauseAsked.fetch_add(1) + 1;
      paused.store(true);
      while (pauseSeen.load() != asked) std::this_thread::yield();
      engine.stop();
      registerAll();
      engine.start();
      engine.prefill({"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "missing"});
      paused.store(false);
    } else {
      // Stop and start again within one period while the voice plays on.
      engine.stop();
      registerAll();
      engine.start();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 == 0 ? 3 : 45));
    engine.collectRetired();
  }
  quit.store(true);
  render.join();
  engine.stop();
  playerLoopOn = false;
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(played.load(), 20);
}

}  // namespace

}  // namespace stream_concurrency_test

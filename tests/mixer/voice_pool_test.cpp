// The voice worker pool: its size, pooled mixing against the same jobs mixed one
// by one, the mixer's hand-over from the voice threshold on, and workgroups.
#include "support/log_capture.h"
#include "core/log_stats.h"
#include "mixer/render_stats.h"
#include "mixer/voice_pool.h"
#include "mixer/voice_render.h"
#include "mixer_fixture.h"
#include "platform/audio_workgroup.h"
#include "platform/cpu_cores.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace mixertest;

namespace {

constexpr int kChannels = 16;
constexpr int kBlock = 512;

// A block's worth of varied jobs: memory voices (some starting or ending inside
// the block, with fades and Doppler) and ring voices (inside, outside and
// across the wrap of their window), over a gain table of random rows.
struct JobSet {
  std::vector<std::vector<float>> content;
  std::vector<TALVENVoiceJob> jobs;
  std::unique_ptr<std::atomic<float>[]> gains;

  JobSet(int count, int64_t P, uint32_t seed) : gains(new std::atomic<float>[size_t(count) * kChannels]) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
      std::vector<float> samples(6000);
      for (float& s : samples) s = unit(random) * 0.1f;
      content.push_back(std::move(samples));
    }
    for (int i = 0; i < count; ++i) {
      TALVENVoiceJob job;
      job.voiceIndex = 3 * i + 1;  // sparse slots, as after reallocation
      job.base = int64_t(i) * kChannels;
      const auto& samples = content[size_t(i)];
      switch (i % 5) {
        case 0:  // plain, playing through the block
          job.samples = samples.data();
          job.frameCount = int64_t(samples.size());
          job.offsetFrames = P - 1000;
          break;
        case 1:  // starts inside the block, fades in
          job.samples = samples.data();
          job.frameCount = int64_t(samples.size());
          job.offsetFrames = P + 100;
          job.fadeInFrames = 480;
          job.fadeInCurve = i % 4;
          break;
        case 2:  // Doppler with a moving fractional delay, fading out
          job.samples = samples.data();
          job.frameCount = int64_t(samples.size());
          job.offsetFrames = P - 2000;
          job.doppler = true;
          job.delayCur = 3.25;
          job.delayTgt = 7.5;
          job.fadeOutFrames = 4000;
          job.trimEndFrames = 5000;
          break;
        case 3:  // ring whose block wraps
        case 4: {  // ring whose window misses the block end on every other voice
          job.ring = samples.data();
          job.ringFrames = 4800;
          job.validFrom = P - 100;
          job.validTo = (i % 2) ? P + kBlock - 1 : P + kBlock + 10;
          break;
        }
      }
      jobs.push_back(job);
      for (int c = 0; c < kChannels; ++c)
        gains[size_t(i) * kChannels + size_t(c)].store(c % 3 == 0 ? 0.0f : std::fabs(unit(random)));
    }
  }
};

// Zeroed output planes and a zeroed meter table for one pooled block.
struct BlockOut {
  std::vector<std::vector<float>> out = std::vector<std::vector<float>>(kChannels, std::vector<float>(kBlock, 0.0f));
  float* planes[kChannels];
  std::vector<std::atomic<float>> meters = std::vector<std::atomic<float>>(65536);
  BlockOut() {
    for (int c = 0; c < kChannels; ++c) planes[c] = out[size_t(c)].data();
  }
  BlockOut(const BlockOut&) = delete;  // planes point into this object's own buffers
  BlockOut& operator=(const BlockOut&) = delete;
};

// The same jobs mixed one after another into planes by the shared kernels: what
// the pool must produce, in another order of summation.
std::vector<std::vector<float>> mixOneByOne(const JobSet& set, int64_t P, std::vector<float>& peaks) {
  std::vector<std::vector<float>> out(kChannels, std::vector<float>(kBlock, 0.0f));
  float* planes[kChannels];
  for (int c = 0; c < kChannels; ++c) planes[c] = out[size_t(c)].data();
  std::vector<float> work(kBlock);
  for (const auto& job : set.jobs) {
    const float H = voiceFadeGain(P - job.offsetFrames, job);
    const VoiceBlockRead read = readVoiceBlock(job, P, kBlock, work.data());
    float g[kChannels];
    for (int c = 0; c < kChannels; ++c) g[c] = H * set.gains[size_t(job.base + c)].load();
    accumulateVoice(planes, kChannels, g, read);
    peaks.push_back(read.peak);
  }
  return out;
}

class CountingWorkgroup final : public AudioWorkgroup {
 public:
  explicit CountingWorkgroup(int error = 0) : error_(error) {}
  int join() noexcept override {
    std::lock_guard lock(mutex_);
    ++joins_;
    if (error_ == 0) members_.insert(std::this_thread::get_id());
    return error_;
  }
  void leave() noexcept override {
    std::lock_guard lock(mutex_);
    members_.erase(std::this_thread::get_id());
  }
  int joins() {
    std::lock_guard lock(mutex_);
    return joins_;
  }
  size_t members() {
    std::lock_guard lock(mutex_);
    return members_.size();
  }

 private:
  std::mutex mutex_;
  const int error_;
  int joins_ = 0;
  std::set<std::thread::id> members_;
};

}  // namespace

TEST(VoicePool, WorkerCountFollowsProcessorsCoresAndShare) {
  struct Case {
    int64_t processors, performance, percent, expected;
  };
  const Case cases[] = {
      {10, 8, 40, 4},  {8, 4, 40, 3},   {2, 2, 40, 2},   {64, 32, 80, 16},
      {40, 40, 5, 4},  // 5 % acts as 10 %
      {10, 10, 95, 8},  // 95 % acts as 80 %
      {1, 1, 40, 2},   {128, 128, 80, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.performance) +
                 " performance, " + std::to_string(c.percent) + " %");
    EXPECT_EQ(voicePoolWorkerCount(c.processors, c.performance, c.percent), c.expected);
  }
}

TEST(VoicePool, PooledBlockEqualsTheJobsMixedOneByOne) {
  const int64_t P = 96'000 + 4'500;  // the ring blocks start 4,500 into a 4,800-frame ring: they wrap
  for (const int workers : {1, 3, 4, 7}) {
    for (const int count : {1, 64, 100, 333}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(count) + " jobs");
      TALVENVoicePool pool;
      pool.configureWorkers(4096, 0.3f, workers);
      JobSet set(count, P, uint32_t(count * 31 + workers));

      std::vector<float> peaks;
      const auto expected = mixOneByOne(set, P, peaks);

      BlockOut b;
      for (auto& m : b.meters) m = 0.5f;
      const int64_t mixesBefore = poolMixTotal.load();
      pool.mixBlock(set.jobs.data(), count, set.gains.get(), b.planes, kChannels, kBlock, P, b.meters.data());

      for (int c = 0; c < kChannels; ++c)
        for (int j = 0; j < kBlock; ++j)
          ASSERT_NEAR(b.out[size_t(c)][size_t(j)], expected[size_t(c)][size_t(j)], 2e-6f)
              << "channel " << c << " frame " << j;
      int64_t ringMixes = 0;
      for (int i = 0; i < count; ++i) {
        const auto& job = set.jobs[size_t(i)];
        EXPECT_EQ(pool.peakOut(job.voiceIndex), peaks[size_t(i)]);
        EXPECT_EQ(b.meters[size_t(job.voiceIndex)].load(), std::max(peaks[size_t(i)], 0.5f * 0.94f));
        const bool ringPlays = job.ring && job.validTo >= P + kBlock && job.validFrom <= P;
        if (ringPlays)
          for (int c = 0; c < kChannels; ++c) ringMixes += set.gains[size_t(job.base + c)].load() > 0.0001f;
      }
      EXPECT_EQ(poolMixTotal.load() - mixesBefore, ringMixes);
      EXPECT_EQ(b.meters[0].load(), 0.5f) << "slots without a job keep their meter";
    }
  }
}

TEST(VoicePool, TheGainFloorIsExclusive) {
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 0.3f, 2);
  std::vector<float> ring(1024, 0.5f);
  TALVENVoiceJob job;
  job.ring = ring.data();
  job.ringFrames = 1024;
  job.validTo = 1024;
  std::unique_ptr<std::atomic<float>[]> gains(new std::atomic<float>[kChannels]);
  for (int c = 0; c < kChannels; ++c) gains[size_t(c)] = 0.0f;
  gains[0] = 0.0001f;
  gains[1] = 0.00011f;
  BlockOut b;
  const int64_t before = poolMixTotal.load();
  pool.mixBlock(&job, 1, gains.get(), b.planes, kChannels, kBlock, 0, b.meters.data());
  EXPECT_EQ(b.out[0][0], 0.0f);
  EXPECT_FLOAT_EQ(b.out[1][0], 0.5f * 0.00011f);
  EXPECT_EQ(poolMixTotal.load() - before, 1);
}

TEST(VoicePool, TheMixerHandsBlocksToThePoolFromTheThreshold) {
  for (const int voices : {63, 64, 200}) {
    SCOPED_TRACE(std::to_string(voices) + " voices");
    auto m = std::make_unique<TALVENVoiceMixer>();
    m->maxFrames = 480'000;
    std::vector<Samples> content;
    for (int i = 0; i < voices; ++i) {
      content.push_back(ramp(48'000, 1e-5f * float(i % 7 + 1)));
      const float angle = float(i) * 0.7f;
      addObject(*m, "v" + std::to_string(i), content.back(), std::cos(angle), 0.2f, std::sin(angle));
    }
    m->updateAudibility();
    playOpen(*m);
    renderOffline(*m, 4 * kBlock, kBlock);  // drains the start commands
    const RenderPlanes pooled = renderOffline(*m, kBlock, kBlock);
    EXPECT_EQ(voicesMixed.load(), voices);
    EXPECT_EQ(poolUsed.load(), voices >= TALVENVoicePool::voiceThreshold);

    // The same block again with the pool switched off: equal within the rounding
    // of another summation order.
    m->seek(m->masterPlayhead.load() - kBlock);
    m->voicePool = nullptr;
    const RenderPlanes local = renderOffline(*m, kBlock, kBlock);
    EXPECT_FALSE(poolUsed.load());
    for (int c = 0; c < kChannels; ++c)
      for (int j = 0; j < kBlock; ++j)
        ASSERT_NEAR(pooled[size_t(c)][size_t(j)], local[size_t(c)][size_t(j)], 1e-6f) << "channel " << c;
  }
}

TEST(VoicePool, WorkersJoinEachNewWorkgroupOnceAtTheirNextBlock) {
  LogCapture log;
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 0.3f, 3);
  for (auto& cell : workerWorkgroupStates) cell = 0;
  BlockOut b;
  std::unique_ptr<std::atomic<float>[]> gains(new std::atomic<float>[kChannels]);
  const auto block = [&] { pool.mixBlock(nullptr, 0, gains.get(), b.planes, kChannels, kBlock, 0, b.meters.data()); };

  CountingWorkgroup first;
  pool.setWorkgroup(&first);
  pool.setWorkgroup(&first);
  EXPECT_EQ(pool.workgroupGeneration(), 2);
  EXPECT_EQ(first.joins(), 0) << "workers join lazily";
  block();
  EXPECT_EQ(first.joins(), 3);
  EXPECT_EQ(first.members(), 3u);
  block();
  EXPECT_EQ(first.joins(), 3);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(workerWorkgroupStates[size_t(w)].load(), 1);

  CountingWorkgroup refusing(EPERM);
  pool.setWorkgroup(&refusing);
  block();
  EXPECT_EQ(first.members(), 0u) << "the old workgroup is left";
  EXPECT_EQ(refusing.joins(), 3);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(workerWorkgroupStates[size_t(w)].load(), -EPERM);
  block();
  EXPECT_EQ(refusing.joins(), 3) << "a refused join waits for the next change";

  pool.setWorkgroup(nullptr);
  block();
  const std::vector<std::string> expected = {
      "VoicePool: Workgroup gesetzt, Generation 1", "VoicePool: Workgroup gesetzt, Generation 2",
      "VoicePool: Workgroup gesetzt, Generation 3", "VoicePool: Workgroup keine, Generation 4"};
  EXPECT_EQ(log.messages(), expected);
}

TEST(VoicePool, ConfigurationAndRealtimeReportAreLogged) {
  LogCapture log;
  TALVENVoicePool pool;
  pool.configure(4096, 0.3f);
  pool.configure(4096, 0.3f);  // once only
  const int64_t workers = pool.workerCount();
  ASSERT_GE(workers, 2);
  EXPECT_EQ(pool.maxBlock(), 4096);
  EXPECT_FLOAT_EQ(pool.gainSmooth(), 0.3f);

  // After a pooled block every worker has been through its promotion.
  BlockOut b;
  std::unique_ptr<std::atomic<float>[]> gains(new std::atomic<float>[kChannels]);
  pool.mixBlock(nullptr, 0, gains.get(), b.planes, kChannels, kBlock, 0, b.meters.data());
  pool.reportRealtime();

  const int64_t promoted = pool.promotedWorkers();
  EXPECT_EQ(voicePoolRTStatus(), std::to_string(promoted) + "/" + std::to_string(workers));
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "VoicePool: " + std::to_string(workers) + " Worker (von " +
                             std::to_string(activeProcessorCount()) + " Kernen), Block 4096");
  if (promoted == workers)
    EXPECT_EQ(messages[1], "VoicePool: alle " + std::to_string(workers) + " Worker auf Echtzeit-Prioritaet");
  else
    EXPECT_EQ(messages[1].rfind("⚠️ VoicePool: KEINE Echtzeit-Prioritaet fuer Worker [", 0), 0u);
}

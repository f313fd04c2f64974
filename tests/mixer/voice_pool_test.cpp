// The voice worker pool: its size, pooled mixing against the same jobs mixed one
// by one, the mixer's hand-over from the voice threshold on, and workgroups.
#include "support/log_capture.h"
#include "core/log_stats.h"
#include "mixer/render_stats.h"
#include "mixer/voice_pool.h"
#include "mixer/voice_render.h"
#include "mixer_fixture.h"
#include "platform/audio_workgroup.h"
#include "core/settings_mirrors.h"
#include "platform/cpu_cores.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace voice_pool_test {

using namespace mixertest;

namespace {

constexpr int kChannels = 16;
constexpr int kBlock = 512;

// A block's worth of varied jobs: memory voices (some starting or ending inside
// the block, with fades and Doppler) and ring voices (inside, outside and
// across the wrap of their window), with random gains that ramp or hold.
struct JobSet {
  std::vector<std::vector<float>> content;
  std::vector<std::atomic<int64_t>> cells;  // valid-from and valid-to of each ring voice
  std::vector<TALVENVoiceJob> jobs;

  JobSet(int count, int64_t P, uint32_t seed) : cells(size_t(2 * count)) {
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
      const auto& samples = content[size_t(i)];
      switch (i % 5) {
        case 0:  // plain, playing through the block
          job.playback.samples = samples.data();
          job.playback.frameCount = int64_t(samples.size());
          job.playback.offsetFrames = P - 1000;
          break;
        case 1:  // starts inside the block, fades in
          job.playback.samples = samples.data();
          job.playback.frameCount = int64_t(samples.size());
          job.playback.offsetFrames = P + 100;
          job.playback.fadeInFrames = 480;
          job.playback.fadeInCurve = TALVENFadeCurve(i % 4);
          break;
        case 2:  // Doppler with a moving fractional delay, fading out
          job.playback.samples = samples.data();
          job.playback.frameCount = int64_t(samples.size());
          job.playback.offsetFrames = P - 2000;
          job.doppler = true;
          job.delay.pieces[0] = {0, 3.25, (7.5 - 3.25) / kBlock, 0, 0};
          job.delay.count = 1;
          job.playback.fadeOutFrames = 4000;
          job.playback.trimEndFrames = 5000;
          break;
        case 3:  // ring whose block wraps
        case 4: {  // ring whose window misses the block end on every other voice
          job.playback.streamRing = samples.data();
          job.playback.streamRingFrames = 4800;
          job.validFrom = P - 100;
          job.validTo = (i % 2) ? P + kBlock - 1 : P + kBlock + 10;
          cells[size_t(2 * i)] = job.validFrom;
          cells[size_t(2 * i + 1)] = job.validTo;
          job.playback.streamVF = &cells[size_t(2 * i)];
          job.playback.streamVT = &cells[size_t(2 * i + 1)];
          break;
        }
      }
      for (int c = 0; c < kChannels; ++c) {
        job.gainFrom[size_t(c)] = c % 3 == 0 ? 0.0f : std::fabs(unit(random));
        job.gainTo[size_t(c)] = c % 4 == 1 ? job.gainFrom[size_t(c)] : std::fabs(unit(random));
      }
      job.gainRampFrames = i % 2 ? kBlock : kBlock / 3;  // a ramp through the block, or one that ends inside it
      jobs.push_back(job);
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
std::vector<std::vector<float>> mixOneByOne(const JobSet& set, int64_t P, std::vector<float>& peaks,
                                            int64_t& ringMixes) {
  std::vector<std::vector<float>> out(kChannels, std::vector<float>(kBlock, 0.0f));
  float* planes[kChannels];
  for (int c = 0; c < kChannels; ++c) planes[c] = out[size_t(c)].data();
  std::vector<float> work(kBlock);
  for (const auto& job : set.jobs) {
    const float H = voiceFadeGain(P - job.playback.offsetFrames, job);
    const VoiceBlockRead read = readVoiceBlock(job, P, kBlock, work.data());
    const int mixed = accumulateVoice(planes, kChannels, kBlock, H, job, read);
    if (job.playback.streamRing) ringMixes += mixed;
    peaks.push_back(read.peak);
  }
  return out;
}

// Sleeps until `done` holds, for at most ten seconds; whether it held.
template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class CountingWorkgroup : public AudioWorkgroup {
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

// A workgroup whose join holds every worker that wakes until it is opened: the
// workers of a pool that uses it are awake, but never reach a share.
class GateWorkgroup final : public AudioWorkgroup {
 public:
  int join() noexcept override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    opened_.wait(lock, [&] { return open_; });
    return 0;
  }
  void leave() noexcept override {}
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

// Holds workers inside their shares: each time the test arms it, the next
// worker to enter a share waits there until the gate opens.
class StallProbe {
 public:
  explicit StallProbe(TALVENVoicePool& pool) : pool_(pool) { pool.setWorkerProbe(&StallProbe::enter, this); }
  ~StallProbe() {
    open();
    pool_.awaitLateWorkers();
    pool_.setWorkerProbe(nullptr, nullptr);
  }
  void arm() { armed_.fetch_add(1); }
  int held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  static void enter(void* context) noexcept {
    auto* self = static_cast<StallProbe*>(context);
    int armed = self->armed_.load();
    while (armed > 0 && !self->armed_.compare_exchange_weak(armed, armed - 1)) {
    }
    if (armed <= 0) return;
    std::unique_lock lock(self->mutex_);
    ++self->held_;
    self->changed_.wait(lock, [&] { return self->open_; });
  }

  TALVENVoicePool& pool_;
  std::atomic<int> armed_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int held_ = 0;
};

void expectPlanesNear(const std::vector<std::vector<float>>& got, const std::vector<std::vector<float>>& expected,
                      float tolerance) {
  for (size_t c = 0; c < expected.size(); ++c)
    for (size_t j = 0; j < expected[c].size(); ++j)
      ASSERT_NEAR(got[c][j], expected[c][j], tolerance) << "channel " << c << " frame " << j;
}

// A worker thread's scheduling as the kernel reports it in /proc/self/task/<tid>/stat.
struct Schedule {
  int policy = -1;  // SCHED_OTHER 0, SCHED_FIFO 1, SCHED_RR 2
  int priority = -1;
  bool operator==(const Schedule&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Schedule& s) {
  return out << "policy " << s.policy << " priority " << s.priority;
}

// The schedules of this process's threads named "voice.worker.*".
std::vector<Schedule> workerSchedules() {
  std::vector<Schedule> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("voice.worker.", 0) != 0) continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Fields from the third (the state) on follow the name's closing parenthesis;
    // rt_priority is the 40th field, policy the 41st.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (words.size() < 39) continue;
    found.push_back({std::stoi(words[38]), std::stoi(words[37])});
  }
  return found;
}

bool allWorkersAre(size_t workers, const Schedule& expected) {
  const std::vector<Schedule> schedules = workerSchedules();
  return schedules.size() == workers &&
         std::all_of(schedules.begin(), schedules.end(), [&](const Schedule& s) { return s == expected; });
}

}  // namespace

TEST(VoicePool, WorkersNeverRunAtARealtimePolicyAboveOrBesideTheirRenderThread) {
  JobSet set(100, 0, 5);
  BlockOut b;
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 3);
  const Schedule normal{SCHED_OTHER, 0};
  // Started and named, the workers wait for a first block: none at a real-time policy meanwhile.
  ASSERT_TRUE(eventually([&] { return workerSchedules().size() == 3; }));
  for (int look = 0; look < 20 && allWorkersAre(3, normal); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(allWorkersAre(3, normal)) << "before any block: " << ::testing::PrintToString(workerSchedules());
  struct Render {
    const char* what;
    int fifoPriority;  // of the render thread; 0: normal scheduling
    Schedule workers;
  };
  const Render renders[] = {
      {"a render thread at normal scheduling", 0, normal},
      {"a real-time render thread: one priority below it", 20, {SCHED_FIFO, 19}},
      {"a render thread at the lowest real-time priority: nothing is below it", 1, normal},
      {"a real-time render thread again", 20, {SCHED_FIFO, 19}},
      {"another render thread, at normal scheduling", 0, normal},
  };
  for (const Render& render : renders) {
    SCOPED_TRACE(render.what);
    bool refused = false;
    bool followed = false;
    // Blocks at a device's pace on a thread of that scheduling, until every
    // worker has woken for one and follows it (at most ten seconds).
    std::thread([&] {
      if (render.fifoPriority > 0) {
        sched_param param{};
        param.sched_priority = render.fifoPriority;
        refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0;
        if (refused) return;
      }
      for (int i = 0; i < 1000 && !followed; ++i) {
        pool.mixBlock(set.jobs.data(), 100, b.planes, kChannels, kBlock, 0, b.meters.data());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        followed = allWorkersAre(3, render.workers);
      }
    }).join();
    if (refused) GTEST_SKIP() << "the system refuses real-time scheduling here";
    EXPECT_TRUE(followed) << ::testing::PrintToString(workerSchedules());
  }
}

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
      // The jobs outlive the pool, whose workers may still read them after a block (when they were late).
      JobSet set(count, P, uint32_t(count * 31 + workers));
      TALVENVoicePool pool;
      pool.configureWorkers(4096, workers);

      std::vector<float> peaks;
      int64_t ringMixes = 0;
      const auto expected = mixOneByOne(set, P, peaks, ringMixes);

      BlockOut b;
      for (auto& m : b.meters) m = 0.5f;
      const int64_t mixesBefore = poolMixTotal.load();
      pool.mixBlock(set.jobs.data(), count, b.planes, kChannels, kBlock, P, b.meters.data());

      for (int c = 0; c < kChannels; ++c)
        for (int j = 0; j < kBlock; ++j)
          ASSERT_NEAR(b.out[size_t(c)][size_t(j)], expected[size_t(c)][size_t(j)], 2e-6f)
              << "channel " << c << " frame " << j;
      for (int i = 0; i < count; ++i) {
        const auto& job = set.jobs[size_t(i)];
        EXPECT_EQ(pool.peakOut(job.voiceIndex), peaks[size_t(i)]);
        EXPECT_EQ(b.meters[size_t(job.voiceIndex)].load(), std::max(peaks[size_t(i)], 0.5f * 0.94f));
      }
      EXPECT_EQ(poolMixTotal.load() - mixesBefore, ringMixes);
      EXPECT_EQ(b.meters[0].load(), 0.5f) << "slots without a job keep their meter";
    }
  }
}

// The render thread takes every share no worker has started: with every worker
// awake but held up before its first share, the block is still mixed whole.
TEST(VoicePool, ABlockNeverWaitsForAWorkerThatHasNotStarted) {
  const int64_t P = 96'000 + 4'500;
  JobSet set(200, P, 5);
  GateWorkgroup gate;
  TALVENVoicePool pool;
  // Opens the gate before the pool joins its workers, however the test ends.
  const struct Opener {
    GateWorkgroup& gate;
    ~Opener() { gate.open(); }
  } opener{gate};
  pool.configureWorkers(4096, 3);
  pool.setWorkgroup(&gate);
  std::vector<float> peaks;
  int64_t ringMixes = 0;
  const auto expected = mixOneByOne(set, P, peaks, ringMixes);

  const int64_t workerSharesBefore = poolWorkerShares.load();
  for (int round = 0; round < 3; ++round) {
    BlockOut b;
    pool.mixBlock(set.jobs.data(), int64_t(set.jobs.size()), b.planes, kChannels, kBlock, P, b.meters.data());
    for (int c = 0; c < kChannels; ++c)
      for (int j = 0; j < kBlock; ++j)
        ASSERT_NEAR(b.out[size_t(c)][size_t(j)], expected[size_t(c)][size_t(j)], 2e-6f);
  }
  EXPECT_EQ(poolWorkerShares.load(), workerSharesBefore) << "no worker got past the gate";
  EXPECT_TRUE(eventually([&] { return gate.waiting() == 3; }));
}

// A worker held inside its share on purpose: the block is complete when
// mixBlock returns (the render thread mixed that share again), with the
// samples of the jobs mixed one by one; the held worker's jobs stay readable
// until it lets go, and blocks of other jobs go on beside it.
TEST(VoicePool, AWorkerStalledInsideItsShareNeverHoldsUpTheBlock) {
  const int64_t P = 96'000 + 4'500;
  JobSet first(200, P, 9), second(200, P, 10);
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 3);
  StallProbe probe(pool);
  std::vector<float> peaks;
  int64_t ringMixes = 0;
  const auto expectedFirst = mixOneByOne(first, P, peaks, ringMixes);
  const auto expectedSecond = mixOneByOne(second, P, peaks, ringMixes);

  const int64_t takenBefore = poolTakenOverShares.load();
  probe.arm();
  // Blocks go on until a worker has entered a share (and stays there), each complete and right.
  for (int round = 0; round < 100'000 && probe.held() == 0; ++round) {
    BlockOut b;
    pool.mixBlock(first.jobs.data(), 200, b.planes, kChannels, kBlock, P, b.meters.data());
    expectPlanesNear(b.out, expectedFirst, 2e-6f);
  }
  ASSERT_EQ(probe.held(), 1) << "no worker ever entered a share";
  EXPECT_GE(poolTakenOverShares.load() - takenBefore, 1);
  EXPECT_TRUE(pool.readsJobs(first.jobs.data()));

  for (int round = 0; round < 5; ++round) {
    BlockOut b;
    pool.mixBlock(second.jobs.data(), 200, b.planes, kChannels, kBlock, P, b.meters.data());
    expectPlanesNear(b.out, expectedSecond, 2e-6f);
    EXPECT_TRUE(pool.readsJobs(first.jobs.data())) << "the held worker's jobs stay its own";
  }

  probe.open();
  EXPECT_TRUE(eventually([&] { return !pool.readsJobs(first.jobs.data()); }));
}

// The mixer beside a twin that renders on its own thread alone: with one
// worker held in one block and another in a later one, both job buffers are
// in use, and the blocks after are the render thread's alone; every block
// equals the twin's.
TEST(VoicePool, TheMixerRendersEveryBlockRightWhileWorkersStall) {
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 3);
  // On a loaded machine a worker may take many blocks to start a share, and
  // the scene must still play then: once it ends, no block uses the pool.
  constexpr int lookRounds = 100'000;
  std::vector<Samples> content;
  const auto scene = [&] {
    auto m = std::make_unique<TALVENVoiceMixer>();
    m->maxFrames = int64_t(2 * lookRounds + 16) * kBlock;
    for (int i = 0; i < 200; ++i) {
      if (content.size() < 200) content.push_back(ramp(48'000, 1e-5f * float(i % 7 + 1)));
      const float angle = float(i) * 0.7f;
      addObject(*m, "v" + std::to_string(i), content[size_t(i)], std::cos(angle), 0.2f, std::sin(angle));
    }
    m->updateAudibility();
    playOpen(*m);
    return m;
  };
  auto pooled = scene();
  auto alone = scene();
  pooled->voicePool = &pool;
  alone->voicePool = nullptr;
  StallProbe probe(pool);
  int blocks = 0;
  const auto step = [&] {
    const RenderPlanes a = renderOffline(*pooled, kBlock, kBlock);
    const bool usedPool = poolUsed.load();
    const RenderPlanes b = renderOffline(*alone, kBlock, kBlock);
    ++blocks;
    expectPlanesNear(a, b, 1e-6f);
    return usedPool;
  };
  for (int round = 0; round < 8; ++round) step();  // the start commands drain

  for (int worker = 1; worker <= 2; ++worker) {
    probe.arm();
    for (int round = 0; round < lookRounds && probe.held() < worker; ++round) step();
    ASSERT_EQ(probe.held(), worker) << "no worker ever entered a share";
  }
  for (int round = 0; round < 3; ++round) EXPECT_FALSE(step()) << "both job buffers are read by held workers";
  probe.open();
  pool.awaitLateWorkers();
  EXPECT_TRUE(step()) << "the pool serves again";
}

TEST(VoicePool, TheGainFloorIsExclusiveAtBothEndsOfTheRamp) {
  std::vector<float> ring(1024, 0.5f);
  TALVENVoiceJob job;
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 2);
  job.playback.streamRing = ring.data();
  job.playback.streamRingFrames = 1024;
  job.validTo = 1024;
  job.gainFrom[0] = job.gainTo[0] = 0.0001f;
  job.gainFrom[1] = job.gainTo[1] = 0.00011f;
  job.gainFrom[2] = 0.0f;  // fades in from silence
  job.gainTo[2] = 0.5f;
  job.gainRampFrames = kBlock;
  BlockOut b;
  const int64_t before = poolMixTotal.load();
  pool.mixBlock(&job, 1, b.planes, kChannels, kBlock, 0, b.meters.data());
  EXPECT_EQ(b.out[0][0], 0.0f);
  EXPECT_FLOAT_EQ(b.out[1][0], 0.5f * 0.00011f);
  EXPECT_FLOAT_EQ(b.out[2][0], 0.5f * 0.5f / kBlock);
  EXPECT_FLOAT_EQ(b.out[2][kBlock - 1], 0.5f * 0.5f);
  EXPECT_EQ(poolMixTotal.load() - before, 2);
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

TEST(VoicePool, WorkersJoinEachNewWorkgroupOnceWhenTheyNextWake) {
  LogCapture log;
  JobSet set(100, 0, 1);
  BlockOut b;
  TALVENVoicePool pool;
  pool.configureWorkers(4096, 3);
  for (auto& cell : workerWorkgroupStates) cell = 0;
  const auto block = [&] { pool.mixBlock(set.jobs.data(), 100, b.planes, kChannels, kBlock, 0, b.meters.data()); };

  CountingWorkgroup first;
  pool.setWorkgroup(&first);
  pool.setWorkgroup(&first);
  EXPECT_EQ(pool.workgroupGeneration(), 2);
  EXPECT_EQ(first.joins(), 0) << "workers join lazily";
  block();
  ASSERT_TRUE(eventually([&] { return first.joins() == 3; }));
  EXPECT_EQ(first.members(), 3u);
  block();
  block();
  EXPECT_EQ(first.joins(), 3);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(workerWorkgroupStates[size_t(w)].load(), 1);

  CountingWorkgroup refusing(EPERM);
  pool.setWorkgroup(&refusing);
  block();
  ASSERT_TRUE(eventually([&] { return refusing.joins() == 3; }));
  EXPECT_EQ(first.members(), 0u) << "the old workgroup is left";
  for (int w = 0; w < 3; ++w)
    EXPECT_TRUE(eventually([&] { return workerWorkgroupStates[size_t(w)].load() == -EPERM; })) << "worker " << w;
  block();
  block();
  EXPECT_EQ(refusing.joins(), 3) << "a refused join waits for the next change";

  pool.setWorkgroup(nullptr);
  block();
  const std::vector<std::string> expected = {
      "VoicePool: Workgroup gesetzt, Generation 1", "VoicePool: Workgroup gesetzt, Generation 2",
      "VoicePool: Workgroup gesetzt, Generation 3", "VoicePool: Workgroup keine, Generation 4"};
  EXPECT_EQ(log.messages(), expected);
}

TEST(VoicePool, ThePoolCountsOnlyTheProcessorsItMayRunOn) {
  // The first three processors this thread may use, as `taskset -c` would leave
  // the program; coreutils' nproc, started from here, says how many that is.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t three;
  CPU_ZERO(&three);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 3; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &three), ++taken;
  ASSERT_EQ(sched_setaffinity(0, sizeof three, &three), 0);
  std::string counted;
  if (FILE* nproc = popen("nproc", "r")) {
    char line[32] = {};
    if (fgets(line, sizeof line, nproc)) counted = line;
    pclose(nproc);
  }
  LogCapture log;
  TALVENVoicePool pool;
  pool.configure(4096);
  sched_setaffinity(0, sizeof all, &all);
  ASSERT_FALSE(counted.empty()) << "nproc did not answer";
  const int64_t processors = std::stoll(counted);
  ASSERT_EQ(processors, std::min(CPU_COUNT(&all), 3));
  // Three processors make two workers at any share (max(2, min(3 · share, …)));
  // the machine's own count would make more where it has more than five.
  const int64_t expected = voicePoolWorkerCount(processors, processors, corePercent.load());
  EXPECT_EQ(pool.workerCount(), expected);
  EXPECT_TRUE(eventually([&] { return int64_t(workerSchedules().size()) == expected; }))
      << workerSchedules().size() << " worker threads";
  ASSERT_FALSE(log.messages().empty());
  EXPECT_EQ(log.messages()[0], "VoicePool: " + std::to_string(expected) + " Worker (von " +
                                   std::to_string(processors) + " Kernen), Block 4096");
}

TEST(VoicePool, ConfigurationAndRealtimeReportAreLogged) {
  LogCapture log;
  TALVENVoicePool pool;
  pool.configure(4096);
  pool.configure(4096);  // once only
  const int64_t workers = pool.workerCount();
  ASSERT_GE(workers, 2);
  EXPECT_EQ(pool.startedWorkers(), workers);
  EXPECT_EQ(pool.maxBlock(), 4096);

  pool.reportRealtime();
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "VoicePool: " + std::to_string(workers) + " Worker (von " +
                             std::to_string(usableProcessorCount()) + " Kernen), Block 4096");
  // The status counts the workers the report did not name.
  const std::string refused = "⚠️ VoicePool: KEINE Echtzeit-Prioritaet fuer Worker [";
  int64_t failed = 0;
  if (messages[1].rfind(refused, 0) == 0)
    failed = 1 + std::count(messages[1].begin(), messages[1].end(), ',');
  else
    EXPECT_EQ(messages[1], "VoicePool: alle " + std::to_string(workers) + " Worker auf Echtzeit-Prioritaet");
  EXPECT_EQ(voicePoolRTStatus(), std::to_string(workers - failed) + "/" + std::to_string(workers));
}

}  // namespace voice_pool_test

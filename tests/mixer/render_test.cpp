// The render block: sample-exact timing, transport end, fades, ramp, output stage.
#include "support/allocation_counter.h"
#include "mixer/physics_settings.h"
#include "mixer/render_stats.h"
#include "mixer/shared_inputs.h"
#include "mixer/transport_values.h"
#include "mixer/voice_pool.h"
#include "mixer/voice_render.h"
#include "mixer_fixture.h"
#include "support/test_env.h"
#include "support/voice_mixer_tables.h"

#include <cmath>

namespace render_test {

using namespace mixertest;

namespace {

// Each test puts objects into a fresh mixer, has updateAudibility give them voices, opens the
// transport and then compares rendered blocks with values worked out by hand. The expected samples
// go through tanh because the output stage soft-clips the mix last, so gains, dimming and EQ are
// reckoned before it. Switches such as mute, dim and player loop are globals outside the mixer;
// TearDown resets some, and tests that set others put them back themselves. Some tests skip the
// transport and call the fade or the stream reader directly on a hand-made job.
class MixerRender : public ::testing::Test {
 protected:
  // A new mixer does not reset these globals, so a mute or loop left on here would change the
  // results of the next test.
  void TearDown() override {
    binauralOn = false;
    outputMuted = false;
    outputDimmed = false;
    mutedSpeakers = 0;
    playerLoopOn = false;
    liveNoContentEnd = false;
  }
  // A bed object on output channel 1: gain 1 there and nowhere else, no delay.
  int32_t addBed(const std::string& key, const Samples& s, int64_t offset = 0) {
    // The slot fields are written straight into the mixer's table, so callers finish these edits
    // before updateAudibility and the first block.
    const int32_t slot = addObject(*m, key, s);
    VoiceMixerTables::objects(*m)[slot].playback.offsetFrames = offset;
    // Bed channels count from 1 while output planes count from 0: bedCh 1 is heard in out[0],
    // bedCh 2 in out[1].
    VoiceMixerTables::objects(*m)[slot].bedCh = 1;
    return slot;
  }
  std::unique_ptr<TALVENVoiceMixer> m = std::make_unique<TALVENVoiceMixer>();
};

// Content placed at a timeline offset sounds from exactly that frame and ends
// exactly at its last frame, whatever the block size.
TEST_F(MixerRender, ContentStartsAndEndsAtItsExactFrameAtEveryBlockSize) {
  const auto content = ramp(1500);
  const int64_t offset = 1000;
  // Except at block size 1, the start at frame 1000 falls inside a block (1000 = 15 * 64 + 40), so
  // a voice that could only start on a block boundary would fail here.
  for (int blockFrames : {1, 64, 480, 512, 4096}) {
    SCOPED_TRACE(blockFrames);
    m = std::make_unique<TALVENVoiceMixer>();
    // The transport end lies far beyond the 4096 rendered frames, so the silence after frame 2499
    // comes from the content running out and not from a stopped transport.
    m->maxFrames = 48000;
    addBed("a", content, offset);
    m->updateAudibility();
    playOpen(*m);
    const RenderPlanes out = renderOffline(*m, 4096, blockFrames);
    for (int64_t t = 0; t < 4096; ++t) {
      const int64_t pos = t - offset;
      const float expected =
          pos >= 0 && pos < 1500 ? std::tanh((*content)[static_cast<size_t>(pos)]) : 0.0f;
      ASSERT_NEAR(out[0][t], expected, softClipTolerance) << "frame " << t;
      ASSERT_EQ(out[1][t], 0.0f) << "frame " << t;
    }
  }
}

TEST_F(MixerRender, TrimWindowPicksTheContentThatPlays) {
  const auto content = ramp(3000);
  const int32_t s = addBed("a", content, 100);
  VoiceMixerTables::objects(*m)[s].playback.trimStartFrames = 500;
  VoiceMixerTables::objects(*m)[s].playback.trimEndFrames = 800;
  m->updateAudibility();
  playOpen(*m);
  const RenderPlanes out = renderOffline(*m, 1024, 256);
  for (int64_t t = 0; t < 1024; ++t) {
    const int64_t pos = t - 100 + 500;
    // Content frames 500 to 799 sound at timeline frames 100 to 399. The test on t is needed
    // because at t = 50 pos is 450, a real content frame that the trim start hides.
    const float expected = t >= 100 && pos < 800 ? std::tanh((*content)[pos]) : 0.0f;
    ASSERT_NEAR(out[0][t], expected, softClipTolerance) << t;
  }
}

TEST_F(MixerRender, TransportStopsExactlyAtTheEndOrRestartsAtTheLoopStart) {
  struct Case {
    bool loop;
    bool live;
    int64_t loopStart, loopEnd;
    int64_t playhead;
    bool playing;
  };
  // Every case starts at 44000 and renders 4096 frames, which would reach 48096, 96 past the end
  // at 48000. A loop end of 0 means none is set, so the content end counts; a loop end of 46000
  // stops the transport there even with the player loop off.
  const std::vector<Case> cases = {
      {false, false, 0, 0, 48000, false},     // content end
      {true, false, 0, 0, 0, true},           // player loop
      {true, false, 1000, 0, 1000, true},     // loop start published
      {false, false, 2000, 46000, 46000, false},  // timeline loop end comes first
      {false, true, 0, 0, 44000 + 4096, true},    // live input has no end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loop << c.live << c.loopEnd);
    m = std::make_unique<TALVENVoiceMixer>();
    m->maxFrames = 48000;
    m->setTimelineLoopFrames(c.loopStart, c.loopEnd);
    playerLoopOn = c.loop;
    liveNoContentEnd = c.live;
    m->seek(44000);
    playOpen(*m);
    block(*m, 4096);
    // After a loop the playhead is the loop start itself: the 96 frames beyond the end are not
    // carried over into the new pass.
    EXPECT_EQ(m->masterPlayhead.load(), c.playhead);
    EXPECT_EQ(m->isPlaying.load(), c.playing);
  }
}

TEST_F(MixerRender, FadeGainFollowsTheCurveOncePerBlock) {
  struct Case {
    int64_t fadeIn, fadeOut, frames, pos;
    int curve;
    float gain;
  };
  // Halfway through a 480-frame fade, curves 0 and 3 both give 0.5, curve 1 gives 0.25 and curve 2
  // gives 0.70711. Positions before the content or past its end give 0. In the last row the
  // fade-out begins at 600, so at 700 there are 300 of 400 frames left, which is 0.75, and the
  // fade-in is long over.
  const std::vector<Case> cases = {
      {480, 0, 10000, 240, 3, 0.5f},     {480, 0, 10000, 240, 1, 0.25f},
      {480, 0, 10000, 240, 2, 0.70711f}, {480, 0, 10000, 240, 0, 0.5f},
      {480, 0, 10000, -50, 0, 0.0f},     {480, 0, 10000, 480, 0, 1.0f},
      {0, 1000, 1000, 500, 0, 0.5f},     {0, 1000, 1000, 1200, 0, 0.0f},
      {0, 0, 1000, 5, 0, 1.0f},          {400, 400, 1000, 700, 0, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fadeIn << "/" << c.fadeOut << " @" << c.pos);
    // The fade depends only on the position and the job's playback fields, so no mixer or
    // transport is needed.
    TALVENVoiceJob job;
    job.playback.frameCount = c.frames;
    job.playback.fadeInFrames = c.fadeIn;
    job.playback.fadeOutFrames = c.fadeOut;
    job.playback.fadeInCurve = TALVENFadeCurve(c.curve);
    job.playback.fadeOutCurve = TALVENFadeCurve(c.curve);
    EXPECT_NEAR(voiceFadeGain(c.pos, job), c.gain, 1e-5f);
  }
}

TEST_F(MixerRender, PauseRampsDownOverNineHundredSixtyFramesOnTheSamePosition) {
  auto dc = std::make_shared<std::vector<float>>(48000, 0.1f);
  addBed("a", dc);
  m->updateAudibility();
  // Setting isPlaying directly leaves the transport ramp closed. After playOpen the first block
  // already plays at full level, which would hide the opening steps.
  m->isPlaying = true;
  // Opening: 480-frame blocks take the ramp 0 → 0.5 → 1.
  const std::vector<float> opening = {0.5f, 1.0f, 1.0f};
  for (float ramp : opening) {
    const RenderPlanes out = block(*m, 480);
    EXPECT_NEAR(out[0][0], std::tanh(ramp * 0.1f), softClipTolerance);
  }
  // The content is constant, so the closing levels show the ramp alone, while the frozen playhead
  // shows that the fade-out does not use up content.
  const int64_t paused = m->masterPlayhead.load();
  m->isPlaying = false;
  const std::vector<float> closing = {0.5f, 0.0f};
  for (float ramp : closing) {
    const RenderPlanes out = block(*m, 480);
    EXPECT_NEAR(out[0][479], std::tanh(ramp * 0.1f), softClipTolerance);
    EXPECT_EQ(m->masterPlayhead.load(), paused);
  }
  const float meter = m->channelMeters()[0].load();
  EXPECT_EQ(m->voiceScanLimit.load(), 1);
  // With the ramp at 0 a paused block mixes no voices at all, yet it must still run the meters, or
  // they would stand still at their last level.
  block(*m, 480);
  EXPECT_EQ(voicesMixed.load(), 0);
  EXPECT_LT(m->channelMeters()[0].load(), meter);
}

TEST_F(MixerRender, MuteDimAndSpeakerMutesShapeTheOutputAndItsMeters) {
  auto dc = std::make_shared<std::vector<float>>(48000, 0.2f);
  addBed("a", dc);
  const int32_t b = addObject(*m, "b", dc);
  VoiceMixerTables::objects(*m)[b].bedCh = 2;
  m->updateAudibility();
  playOpen(*m);
  // Without the soft attack a meter jumps to a higher peak within one block, which makes the
  // expected meter values exact.
  meterSoftAttackOn = false;
  // Meter decay over one 512-frame block with a time constant of 0.6 s at 48 kHz: exp(-512 /
  // 28800), about 0.982.
  const float F = std::exp(-512.0f / (0.6f * 48000.0f));

  mutedSpeakers = 0b10;  // channel 2
  RenderPlanes out = block(*m, 512);
  EXPECT_NEAR(out[0][100], std::tanh(0.2f), softClipTolerance);
  EXPECT_EQ(out[1][100], 0.0f);
  EXPECT_EQ(m->channelMeters()[1].load(), 0.0f);
  mutedSpeakers = 0;

  outputDimmed = true;
  out = block(*m, 512);
  // Dimming halves the mix before the soft clip: 0.2 becomes 0.1 and then tanh(0.1), not half of
  // tanh(0.2).
  EXPECT_NEAR(out[0][100], std::tanh(0.1f), softClipTolerance);
  outputDimmed = false;

  outputMuted = true;
  out = block(*m, 512);
  EXPECT_EQ(out[0][100], 0.0f);
  // The first pass saw the mix (0.2, above the meter, so it jumps there); the
  // silent second pass decays it once.
  EXPECT_FLOAT_EQ(m->channelMeters()[0].load(), 0.2f * F);
  meterSoftAttackOn = true;
}

// A stream voice reads from a ring that a writer fills, with cells addressed by timeline frame
// modulo the ring size. The two atomics bound the frames that are valid at the moment, the end
// exclusive.
TEST_F(MixerRender, StreamVoicePlaysOnlyBlocksInsideTheValidWindow) {
  std::vector<float> ring(2048);
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = 0.001f * static_cast<float>(i % 500 + 1);
  std::atomic<int64_t> from{0}, to{0};
  const int32_t s = addObject(*m, "STR/a", nullptr);
  auto& o = VoiceMixerTables::objects(*m)[s];
  o.playback.streamRing = ring.data();
  o.playback.streamRingFrames = 2048;
  o.playback.streamVF = &from;
  o.playback.streamVT = &to;
  o.bedCh = 1;
  m->updateAudibility();
  // The voice number is used as an index into the voice meters below, so the test must stop here
  // if no voice was given.
  ASSERT_GE(o.voice, 0);
  playOpen(*m);
  m->seek(1800);
  // A block of zero frames needs no buffers and moves nothing on, so the next block still starts
  // at frame 1800.
  m->renderBlock(nullptr, 0, 0);
  from = 1000;
  // The window ends exactly where the block ends. Frames 1800 to 2311 read cells 1800 to 2047 and
  // then 0 to 263.
  to = 1800 + 512;  // wraps at 2048
  RenderPlanes out = block(*m, 512);
  for (int j = 0; j < 512; ++j) ASSERT_NEAR(out[0][j], std::tanh(ring[(1800 + j) % 2048]), softClipTolerance) << j;
  const float meter = m->voiceMeters()[o.voice].load();
  EXPECT_EQ(meter, *std::max_element(ring.begin() + 1800, ring.end()));  // first run only
  // The next block covers 2312 to 2823 and only its last frame is missing, yet the whole block
  // stays silent: a stream block plays completely or not at all. Its voice meter falls by the
  // factor 0.94 instead of dropping to 0.
  to = 2312 + 511;  // one frame short
  out = block(*m, 512);
  EXPECT_EQ(*std::max_element(out[0].begin(), out[0].end()), 0.0f);
  EXPECT_FLOAT_EQ(m->voiceMeters()[o.voice].load(), meter * 0.94f);
}

// A block plays a ring only when its window still holds the block after the
// copy: a writer that reset or moved the ring meanwhile makes it silent.
TEST_F(MixerRender, AStreamBlockWhoseWindowMovedWhileItWasReadIsSilent) {
  struct Case {
    const char* what;
    int64_t fromNow, toNow;  // the cells after the read; at block start they were [1000, 4000)
    bool plays;
  };
  // The block covers frames 2000 to 2511. In the fifth row the window [900, 3000) still contains
  // it, but both bounds lie behind those seen at block start, which gives the reset away: the
  // cells may have been rewritten during the copy.
  const Case cases[] = {
      {"unchanged", 1000, 4000, true},
      {"moved on, still before the block", 1500, 5000, true},
      {"moved on past the block start", 2100, 6000, false},
      {"reset backward", 900, 900, false},
      {"reset backward and refilled past the block", 900, 3000, false},
      {"reset forward", 9000, 9000, false},
  };
  std::vector<float> ring(4096, 0.25f);
  std::vector<float> scratch(512);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int64_t> from{c.fromNow}, to{c.toNow};
    TALVENVoiceJob job;
    job.playback.streamRing = ring.data();
    job.playback.streamRingFrames = 4096;
    // These two fields are the window as seen at block start, while the atomics already hold the
    // later one. That plays out the race with a writer without a second thread.
    job.validFrom = 1000;
    job.validTo = 4000;
    job.playback.streamVF = &from;
    job.playback.streamVT = &to;
    const VoiceBlockRead read = readVoiceBlock(job, 2000, 512, scratch.data());
    // A rejected block still counts as mixed; its silence shows in a count and a peak of 0.
    EXPECT_TRUE(read.mixed);
    EXPECT_EQ(read.count, c.plays ? 512 : 0);
    EXPECT_EQ(read.peak, c.plays ? 0.25f : 0.0f);
  }
}

// A changing gain moves linearly from the value applied last to the new one
// over the motion update interval (1600 frames at 30 Hz), whatever the block
// size, instead of jumping at a block boundary; a new target midway ramps on
// from where the gain stands.
TEST_F(MixerRender, AGainChangeRampsOverTheUpdateIntervalAtEveryBlockSize) {
  constexpr int kRamp = 1600;
  for (const int frames : {16, 64, 512, 4096}) {
    SCOPED_TRACE(frames);
    m = std::make_unique<TALVENVoiceMixer>();
    m->maxFrames = 48000;
    ASSERT_EQ(m->motionUpdateFrames.load(), kRamp);
    addBed("a", std::make_shared<std::vector<float>>(48000, 0.1f));
    m->updateAudibility();
    playOpen(*m);
    // One block at gain 1 comes first, so that the mixer has an applied gain from which the change
    // can ramp.
    block(*m, frames);
    m->setGain("a", 0.0f);
    const RenderPlanes out = renderOffline(*m, 2 * kRamp, frames, 16, [&](int64_t first) {
      if (first == 1024 / frames * frames + (frames > 1024 ? frames : 0)) m->setGain("a", 0.5f);
    });
    // The first block start at which the new target can be set: 1024 for sizes 16, 64 and 512. For
    // 4096 it is 4096, beyond the 3200 rendered frames, so that size checks only the ramp to 0.
    const int64_t retarget = 1024 / frames * frames + (frames > 1024 ? frames : 0);
    const auto expected = [&](int64_t i) {
      const double first = 1.0 - double(std::min<int64_t>(i + 1, kRamp)) / kRamp;  // to 0
      if (i < retarget) return first;
      // Where the first ramp stands when the target changes: 1 - 1024 / 1600 = 0.36. From there
      // the gain climbs to 0.5 and takes the full 1600 frames again, however small the step.
      const double from = 1.0 - double(std::min<int64_t>(retarget, kRamp)) / kRamp;
      return from + (0.5 - from) * double(std::min<int64_t>(i - retarget + 1, kRamp)) / kRamp;
    };
    for (int64_t i = 0; i < 2 * kRamp; ++i)
      ASSERT_NEAR(out[0][size_t(i)], std::tanh(0.1 * expected(i)), 2e-6) << i;
  }
}

// A fold whose states went bad must not reach the device.
TEST_F(MixerRender, TheGuardRunsAfterTheBinauralFold) {
  // This fold puts out NaN until its states are cleared. The voices themselves are sound, so only
  // a check placed after the fold can catch it, and only a clear lets it recover.
  struct PoisonedFold : RenderBinauralFold {
    int clears = 0;
    void process(const float* const*, int, float* left, float* right, int frames) noexcept override {
      for (int j = 0; j < frames; ++j) left[j] = right[j] = clears > 0 ? 0.1f : std::nanf("");
    }
    void clearStates() noexcept override { ++clears; }
  };
  auto fold = std::make_shared<PoisonedFold>();
  m->setBinauralFold(fold);
  binauralOn = true;
  addBed("a", std::make_shared<std::vector<float>>(48000, 0.1f));
  m->updateAudibility();
  playOpen(*m);
  // The counter is global and keeps counting over tests, so only its difference means anything.
  const int64_t before = runawayCount.load();
  RenderPlanes out = block(*m, 256);
  EXPECT_EQ(runawayCount.load(), before + 1);
  EXPECT_EQ(fold->clears, 1);
  for (const auto& plane : out)
    for (float v : plane) ASSERT_EQ(v, 0.0f);
  out = block(*m, 256);
  EXPECT_NEAR(out[0][0], std::tanh(0.1f), softClipTolerance) << "the cleared fold plays on";
  binauralOn = false;
}

TEST_F(MixerRender, RunawayChannelSilencesTheBlock) {
  for (float bad : {20000.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(bad);
    m = std::make_unique<TALVENVoiceMixer>();
    auto content = std::make_shared<std::vector<float>>(4096, 0.1f);
    (*content)[3000] = bad;
    const int32_t s = addObject(*m, "a", content);
    VoiceMixerTables::objects(*m)[s].bedCh = 3;
    addBed("b", std::make_shared<std::vector<float>>(4096, 0.1f));
    m->updateAudibility();
    playOpen(*m);
    const int64_t before = runawayCount.load();
    const RenderPlanes out = block(*m, 4096);
    EXPECT_EQ(runawayCount.load(), before + 1);
    // The reported channel counts from 0, so bed channel 3 is 2 here.
    EXPECT_EQ(runawayChannel.load(), 2);
    for (const auto& plane : out) EXPECT_EQ(*std::max_element(plane.begin(), plane.end()), 0.0f);
  }
}

TEST_F(MixerRender, LongBlocksMixTheirFirst4096FramesAndMissingBuffersAreSkipped) {
  auto dc = std::make_shared<std::vector<float>>(48000, 0.1f);
  addBed("a", dc);
  m->updateAudibility();
  playOpen(*m);
  // The fill value 7 marks frames the mixer never wrote: from 4096 on it must still be there. The
  // playhead likewise moves by the 4096 mixed frames and not by the 5000 asked for.
  std::vector<float> first(5000, 7.0f);
  float* buffers[3] = {first.data(), nullptr, nullptr};
  EXPECT_EQ(m->renderBlock(buffers, 3, 5000), 0);
  EXPECT_NEAR(first[4095], std::tanh(0.1f), softClipTolerance);
  EXPECT_EQ(first[4096], 7.0f);
  EXPECT_EQ(m->masterPlayhead.load(), 4096);
}

struct CountingEQ : RenderChannelEQ {
  int blocks = 0, clears = 0;
  // Doubling the signal makes the EQ audible in the output: 0.1 leaves as tanh(0.2), so it works
  // ahead of the soft clip.
  void process(float* const* ch, int n, int frames) noexcept override {
    ++blocks;
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < frames; ++j) ch[k][j] *= 2.0f;
  }
  void clearStates() noexcept override { ++clears; }
};

TEST_F(MixerRender, ChannelEQRunsWhileSwitchedOn) {
  auto dc = std::make_shared<std::vector<float>>(48000, 0.1f);
  addBed("a", dc);
  m->updateAudibility();
  playOpen(*m);
  auto eq = std::make_shared<CountingEQ>();
  m->setChannelEQ(eq);
  EXPECT_NEAR(block(*m, 256)[0][0], std::tanh(0.1f), softClipTolerance);
  // Setting an EQ is not enough to run it: the block before this switch passes unchanged, and the
  // count of 1 below confirms that only the switched block reached it.
  channelFXOn = true;
  EXPECT_NEAR(block(*m, 256)[0][0], std::tanh(0.2f), softClipTolerance);
  channelFXOn = false;
  EXPECT_EQ(eq->blocks, 1);
}

// Every kind of voice and a burst of commands, with the allocation counter
// around each render block: on the render thread alone (fewer voices than the
// pool's threshold) and with the pool's workers, counted on every thread.
TEST_F(MixerRender, RenderPathAllocatesNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  currentTab = TALVENMainTab::create;
  physicsDopplerOn = true;
  physicsDelayOn = true;
  worldEnabled = true;
  for (const int voices : {40, 200}) {
    SCOPED_TRACE(std::to_string(voices) + " voices");
    m = std::make_unique<TALVENVoiceMixer>();
    // Long enough for every block below; shared, so it costs one buffer.
    const Samples content = sine(220, 48000 * 30, 0.01f);
    for (int i = 0; i < voices; ++i)
      addObject(*m, "o" + std::to_string(i), content, std::sin(i * 0.1f) * 3, 0, std::cos(i * 0.1f) * 3);
    std::vector<float> ring(4096, 0.01f);
    // The window is so wide that the stream voice has valid frames in every block, and it adds one
    // voice to the count: 41 and 201 in all.
    std::atomic<int64_t> from{0}, to{1 << 30};
    const int32_t s = addObject(*m, "STR/x", nullptr);
    VoiceMixerTables::objects(*m)[s].playback.streamRing = ring.data();
    VoiceMixerTables::objects(*m)[s].playback.streamRingFrames = 4096;
    VoiceMixerTables::objects(*m)[s].playback.streamVF = &from;
    VoiceMixerTables::objects(*m)[s].playback.streamVT = &to;
    m->updateAudibility();
    // The transport must not reach its end during the loop. Even 2500 blocks of 512 frames come to
    // 1,280,000, which is also less than the 1,440,000 frames of content.
    m->maxFrames = 1 << 30;
    m->isPlaying = true;
    channelFXOn = true;
    m->setChannelEQ(std::make_shared<CountingEQ>());
    std::vector<std::vector<float>> planes(16, std::vector<float>(512));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    const int64_t workerSharesBefore = poolWorkerShares.load();
    // A block never waits for a worker, and a block after one a worker was late
    // for is the render thread's alone, so on a busy machine the render thread
    // may mix everything itself for a while: render on until a worker has taken
    // a share (bounded), so that the workers' allocations are counted as well.
    const bool pooledCase = voices + 1 >= TALVENVoicePool::voiceThreshold;
    // Without the pool this holds at once and the loop ends after 40 blocks; with it, the shares
    // are compared with the count taken before, since the counter outlives the mixer.
    const auto workersTookPart = [&] { return !pooledCase || poolWorkerShares.load() > workerSharesBefore; };
    bool pooled = false;
    for (int b = 0; b < 40 || (!workersTookPart() && b < 2500); ++b) {
      for (int i = 0; i < voices; ++i)
        m->setPosition("o" + std::to_string(i), std::sin(i * 0.1f + b) * 3, 0, std::cos(i * 0.1f + b) * 3);
      if (b == 20) m->requestMeterClear(TALVENVoiceMixer::channelMeterSet | TALVENVoiceMixer::voiceMeterSet);
      // Read after the commands are posted, so allocations made while posting, such as the key
      // strings, do not count; only what happens during renderBlock does.
      const int64_t before = testalloc::allocationsOnAllThreads();
      m->renderBlock(pointers.data(), 16, 512);
      ASSERT_EQ(testalloc::allocationsOnAllThreads() - before, 0) << "block " << b;
      // A single block that used the pool is enough, since the render thread may mix others alone.
      pooled = pooled || poolUsed.load();
    }
    EXPECT_EQ(voicesMixed.load(), voices + 1);
    EXPECT_EQ(pooled, pooledCase);
    EXPECT_TRUE(workersTookPart()) << "the workers took part";
    channelFXOn = false;
  }
  // TearDown does not reset these globals, so the test puts them back itself.
  currentTab = TALVENMainTab::welcome;
  physicsDopplerOn = false;
  physicsDelayOn = false;
  worldEnabled = false;
}

TEST_F(MixerRender, OfflineWavHasSixteenFloatChannelsAt48k) {
  addBed("a", sine(440, 48000, 0.25f));
  m->updateAudibility();
  playOpen(*m);
  const RenderPlanes out = renderOffline(*m, 4800, 480);
  const std::string path = testenv::scratchRoot().toStdString() + "/mix.wav";
  // An empty string means the file was written; otherwise the text shows up in the failure
  // message.
  ASSERT_EQ(writeFloatWav(path, out), "");
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  std::string text;
  const auto soxi = [&](const std::string& line) {
    // Clearing first keeps the answer of the previous command out of the number parsed next.
    text.clear();
    return testenv::run(line, &text);
  };
  ASSERT_EQ(soxi("soxi -c '" + path + "'"), 0);
  EXPECT_EQ(std::stoi(text), 16);
  ASSERT_EQ(soxi("soxi -r '" + path + "'"), 0);
  EXPECT_EQ(std::stoi(text), 48000);
  ASSERT_EQ(soxi("soxi -s '" + path + "'"), 0);
  EXPECT_EQ(std::stoi(text), 4800);
  ASSERT_EQ(soxi("soxi -e '" + path + "'"), 0);
  EXPECT_NE(text.find("Floating Point"), std::string::npos);
  // sox's own peak of channel 1 agrees with the mix.
  ASSERT_EQ(soxi("sox '" + path + "' -n remix 1 stat 2>&1 | grep 'Maximum amplitude'"), 0);
  // The number follows the colon in sox's line. A sine of amplitude 0.25 peaks at tanh(0.25),
  // about 0.245, after the soft clip.
  EXPECT_NEAR(testenv::numberIn(text.substr(text.find(':') + 1)), std::tanh(0.25), 1e-4);
}

}  // namespace

}  // namespace render_test

// The per-voice kernels against plain maths: a Doppler voice's read through a
// moving delay (the interpolator is exact for cubics, so a cubic content must
// come back as the cubic at the delayed position, also where the voice starts
// or ends inside the block), two voices mixed as a pair against their gain
// ramps, and the output's soft clip against tanh.
#include "mixer/voice_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace voice_render_test {
namespace {

constexpr int kBlock = 512;

// A cubic in the frame index, of order 1 over the content's 6,000 frames.
double cubic(double i) {
  const double x = i / 1000.0;
  return 0.1 + 0.2 * x - 0.3 * x * x + 0.05 * x * x * x;
}

struct DopplerCase {
  const char* name;
  int64_t offsetFrames;  // timeline frame of the first played sample; the block starts at 10,000
  int64_t trimStartFrames;
  int64_t trimEndFrames;
  std::vector<TALVENDelayPiece> pieces;
};

TEST(VoiceRender, ADopplerReadReturnsTheContentAtTheDelayedPosition) {
  std::vector<float> content(6000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = float(cubic(double(i)));
  constexpr int64_t P = 10'000;
  // A second piece continues the first one's value and slope at frame 300.
  const TALVENDelayPiece rising{0, 37.25, 0.03, 0, 0};
  const TALVENDelayPiece bending{300, 37.25 + 0.03 * 300, 0.03, -2e-4, 1e-7};
  const std::vector<DopplerCase> cases = {
      {"still, whole frames", P - 2000, 0, 0, {{0, 10, 0, 0, 0}}},
      {"receding, fractional", P - 2000, 0, 0, {rising}},
      {"approaching", P - 2000, 0, 0, {{0, 90.5, -0.05, 0, 0}}},
      {"two pieces", P - 2000, 0, 0, {rising, bending}},
      {"starts inside the block", P + 150, 400, 0, {rising}},
      {"ends inside the block", P - 5300, 0, 5600, {rising}},
      {"trimmed, ends inside the block", P - 100, 2000, 2300, {{0, 12.5, 0.01, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TALVENVoiceJob job;
    job.playback.samples = content.data();
    job.playback.frameCount = int64_t(content.size());
    job.playback.offsetFrames = c.offsetFrames;
    job.playback.trimStartFrames = c.trimStartFrames;
    job.playback.trimEndFrames = c.trimEndFrames;
    job.doppler = true;
    for (const auto& piece : c.pieces) job.delay.pieces[size_t(job.delay.count++)] = piece;
    std::vector<float> scratch(kBlock, -9.0f);
    const VoiceBlockRead read = readVoiceBlock(job, P, kBlock, scratch.data());
    ASSERT_TRUE(read.mixed);
    ASSERT_EQ(read.count, kBlock);
    const double lo = double(c.trimStartFrames);
    const double hi = double(c.trimEndFrames > 0 ? c.trimEndFrames : int64_t(content.size()));
    int inside = 0, outside = 0;
    for (int j = 0; j < kBlock; ++j) {
      const double pos = double(P - c.offsetFrames + c.trimStartFrames + j) - job.delay.at(j);
      if (pos >= lo + 5 && pos < hi - 6) {  // all twelve taps' samples exist
        ASSERT_NEAR(read.frames[j], cubic(pos), 2e-6) << "frame " << j;
        ++inside;
      } else if (pos < lo - 6 || pos >= hi + 5) {  // none does
        ASSERT_EQ(read.frames[j], 0.0f) << "frame " << j;
        ++outside;
      }
    }
    EXPECT_GT(inside, 100);
    const bool cut = c.offsetFrames > P || c.trimEndFrames > 0;
    EXPECT_EQ(outside > 0, cut);
  }
}

// Two voices mixed as a pair add to each channel what each voice alone adds:
// a ramp from fade × from to fade × to over the first R frames, then the end
// gain, on the channels either voice reaches, whether the voices reach the
// same channels, different ones or some of both, with ramps shorter than the
// block, longer, or none, and reads that cover the block or start inside it.
TEST(VoiceRender, APairOfVoicesAddsEachVoiceToTheChannelsItReaches) {
  constexpr int frames = 300, channels = 14;
  struct Voice {
    int firstChannel, lastChannel;  // the channels above the gain floor
    int ramp;
    float fade;
    int destOffset;
  };
  struct PairCase {
    const char* name;
    Voice first, second;
  };
  const std::vector<PairCase> cases = {
      {"same channels, one ramp each", {0, 13, 120, 1.0f, 0}, {0, 13, 40, 0.5f, 0}},
      {"apart and shared, ramps past the block and none", {0, 9, 1000, 0.8f, 0}, {4, 13, 0, 1.0f, 0}},
      {"apart", {0, 5, 300, 1.0f, 0}, {6, 13, 77, 0.7f, 0}},
      {"a read that starts inside the block", {2, 13, 64, 1.0f, 0}, {0, 11, 64, 1.0f, 90}},
  };
  std::vector<float> noise(2 * frames);
  uint32_t state = 12345;
  for (float& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Voice voices[2] = {c.first, c.second};
    TALVENVoiceJob jobs[2];
    VoiceBlockRead reads[2];
    for (int v = 0; v < 2; ++v) {
      for (int k = 0; k < channels; ++k) {
        const bool reached = k >= voices[v].firstChannel && k <= voices[v].lastChannel;
        jobs[v].gainFrom[size_t(k)] = reached ? 0.05f * float(k + 1) : 0.00005f;
        jobs[v].gainTo[size_t(k)] = reached ? (k % 3 == 0 ? jobs[v].gainFrom[size_t(k)] : 0.9f - 0.04f * float(k)) : 0.0f;
      }
      jobs[v].gainRampFrames = voices[v].ramp;
      reads[v].frames = noise.data() + v * frames + voices[v].destOffset;
      reads[v].destOffset = voices[v].destOffset;
      reads[v].count = frames - voices[v].destOffset;
    }
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames, 0.25f));
    std::vector<float*> dst;
    for (auto& plane : planes) dst.push_back(plane.data());
    accumulateVoicePair(dst.data(), channels, frames, {c.first.fade, jobs[0], reads[0]},
                        {c.second.fade, jobs[1], reads[1]});
    for (int k = 0; k < channels; ++k) {
      for (int j = 0; j < frames; ++j) {
        double expected = 0.25;
        for (int v = 0; v < 2; ++v) {
          const double from = double(voices[v].fade) * jobs[v].gainFrom[size_t(k)];
          const double to = double(voices[v].fade) * jobs[v].gainTo[size_t(k)];
          if ((from <= 0.0001 && to <= 0.0001) || j < voices[v].destOffset) continue;
          const int ramp = std::min(voices[v].ramp, frames);
          const double gain = j < ramp ? from + (to - from) * double(j + 1) / ramp : to;
          expected += gain * double(noise[size_t(v * frames + j)]);
        }
        ASSERT_NEAR(planes[size_t(k)][size_t(j)], expected, 1e-6) << "channel " << k << " frame " << j;
      }
    }
  }
}

TEST(VoiceRender, TheSoftClipIsTanh) {
  std::vector<float> x;
  for (double v = -12.0; v <= 12.0; v += 1.0 / 4096) x.push_back(float(v));
  for (const float v : {1e-30f, -1e-30f, 1e-8f, 100.0f, -3e38f}) x.push_back(v);
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (const float gain : {1.0f, 0.5f, 3.0f}) {
    std::vector<float> y(x.size());
    softClip(x.data(), y.data(), int(x.size()), gain);
    for (size_t i = 0; i < x.size(); ++i)
      ASSERT_NEAR(y[i], std::tanh(double(gain) * double(x[i])), 4e-7) << x[i] << " gain " << gain;
  }
  std::vector<float> edges = {inf, -inf, std::nanf(""), 0.0f, 0.25f};
  softClip(edges.data(), edges.data(), int(edges.size()), 1.0f);  // in place
  EXPECT_EQ(edges[0], 1.0f);
  EXPECT_EQ(edges[1], -1.0f);
  EXPECT_TRUE(std::isnan(edges[2]));
  EXPECT_EQ(edges[3], 0.0f);
  EXPECT_NEAR(edges[4], std::tanh(0.25), 4e-7);
}

}  // namespace

}  // namespace voice_render_test

// A source moving around the listener, rendered at every block size the mixer
// takes with its position updated at the time driver's 30 Hz, against a
// double-precision reference of the same geometry computed here: per-sample
// gain ramps over the update interval, the Doppler delay as the smooth curve
// through the updates one interval and two blocks late, read from the analytic
// content (a sine, or mixed stems as sums of partials: an ideal fractional
// delay at any position), and the soft clip. The residue must not depend on
// the block size, and the pitch heard (NumPy's Hilbert transform of the
// output) must follow the Doppler formula without steps at the updates.
#include "mixer/physics_settings.h"
#include "mixer/shared_inputs.h"
#include "mixer/speaker_gains.h"
#include "mixer/voice_gains.h"
#include "mixer_fixture.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>

namespace motion_render_test {

using namespace mixertest;

namespace {

constexpr double kRate = 48'000.0;
constexpr double kToneHz = 1000.0;
constexpr float kToneAmplitude = 0.25f;
constexpr int64_t kTickFrames = 1'600;  // the time driver at 30 Hz
constexpr int64_t kSettle = 12'000;     // the delay's first knots and the voice's silent start
constexpr int64_t kCompared = 65'536;
constexpr int kSpeakers = 12;           // the mixer's default layout

enum class Physics { none, delay, doppler };

// Content as a sum of partials, so that its value between samples is known.
struct Partial {
  double hz, amplitude, phase;
};
using Content = std::vector<Partial>;

Content tone() { return {{kToneHz, kToneAmplitude, 0.0}}; }

// Three stems of a mix, each with its partials' phases at random: a bass note
// (55 Hz, harmonics to 2 kHz falling as 1/k), a chord (C, E, G above middle C,
// harmonics to 10 kHz falling as 1/k^1.5) and hi-hats (48 partials between 5 and
// 16 kHz). The mix reads −15 dBFS RMS; the hats lie 16 dB below it.
Content mixedStems() {
  testsignals::UniformSource random(0x5eed);
  const auto phase = [&] { return std::numbers::pi * random.next(); };
  Content c;
  for (int k = 1; k <= 36; ++k) c.push_back({55.0 * k, 0.12 / k, phase()});
  for (const double root : {261.63, 329.63, 392.0})
    for (int k = 1; root * k < 10'000.0; ++k) c.push_back({root * k, 0.05 / std::pow(k, 1.5), phase()});
  for (int i = 0; i < 48; ++i) c.push_back({10'500.0 + 5'500.0 * random.next(), 0.004, phase()});
  return c;
}

double valueAt(const Content& content, double frame) {
  double v = 0;
  for (const Partial& p : content) v += p.amplitude * std::sin(2 * std::numbers::pi * p.hz * frame / kRate + p.phase);
  return v;
}

Samples samplesOf(const Content& content, int64_t frames) {
  auto s = std::make_shared<std::vector<float>>(size_t(frames));
  for (int64_t i = 0; i < frames; ++i) (*s)[size_t(i)] = float(valueAt(content, double(i)));
  return s;
}

struct Geometry {
  double centreZ;  // the circle's centre, scene units in front of the listener
  double radius = 1.0;
  double turnsPerSecond = 1.0;  // 360°/s
};

struct Scene {
  Geometry geometry;
  Physics physics;
  Content content = tone();
};

TALVENPosition positionAt(const Geometry& g, double seconds) {
  const double angle = 2 * std::numbers::pi * g.turnsPerSecond * seconds;
  return {static_cast<float>(g.radius * std::sin(angle)), 0.0f,
          static_cast<float>(g.centreZ + g.radius * std::cos(angle))};
}

// The propagation delay the mixer gives a position (its distance in float, as
// the position is handed over), in frames.
double delayFramesOf(const TALVENPosition& p) {
  const float distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return worldScale.load() * distance / speedOfSoundMS * kRate;
}

std::array<float, mixerChannelCount> targetGainsOf(const TALVENPosition& p) {
  TALVENVoiceGainInputs in;
  in.x = p.x;
  in.y = p.y;
  in.z = p.z;
  in.focus = globalFocus.load();
  in.distanceRolloff = distanceRolloff.load();
  const std::vector<TALVENPosition> speakers = defaultSpeakerLayout();
  return voiceTargetGains(in, {{}, speakers, {}});
}

// One position update as the mixer got it: the block start it was set before
// (the playhead the tick read, and the motion time it belongs to) and where.
struct Update {
  int64_t frame;
  TALVENPosition position;
};

struct Rendered {
  RenderPlanes planes;
  std::vector<Update> updates;
};

// The tone circling from frame 0, positions set at the first block start on or
// after each 30 Hz tick, as the time driver reads the playhead and the motion
// driver sets what it reads.
Rendered renderScene(const Scene& scene, int blockFrames, int64_t frames) {
  currentTab = TALVENMainTab::create;
  worldEnabled = true;
  physicsDopplerOn = scene.physics == Physics::doppler;
  physicsDelayOn = scene.physics != Physics::none;
  TALVENVoiceMixer m;
  m.maxFrames = 1 << 30;
  const TALVENPosition start = positionAt(scene.geometry, 0.0);
  addObject(m, "tone", samplesOf(scene.content, frames + 8192), start.x, start.y, start.z);
  m.updateAudibility();
  playOpen(m);
  Rendered r;
  int64_t nextTick = 0;
  r.planes = renderOffline(m, frames, blockFrames, 16, [&](int64_t first) {
    if (first < nextTick) return;
    nextTick = (first / kTickFrames + 1) * kTickFrames;
    m.latchMotionStamp();
    const TALVENPosition p = positionAt(scene.geometry, static_cast<double>(first) / kRate);
    m.setPosition("tone", p.x, p.y, p.z);
    r.updates.push_back({first, p});
  });
  currentTab = TALVENMainTab::welcome;
  worldEnabled = false;
  physicsDopplerOn = false;
  physicsDelayOn = false;
  return r;
}

// The Doppler delay as the mixer is meant to play it: knots at the updates
// (the first one where the voice started), slopes from the parabola through a
// knot and the two before it, cubic Hermite pieces between them, played an
// update interval and two blocks late.
class ReferenceDelay {
 public:
  ReferenceDelay(const std::vector<Update>& updates, int64_t latency) : latency_(latency) {
    for (const Update& u : updates) {
      if (!knots_.empty() && knots_.back().stamp == u.frame) knots_.pop_back();
      Knot k{u.frame, delayFramesOf(u.position), 0.0};
      const size_t n = knots_.size();
      if (n >= 1) {
        const Knot& a = knots_[n - 1];
        const double h2 = double(k.stamp - a.stamp), m2 = (k.value - a.value) / h2;
        k.slope = m2;
        if (n >= 2) {
          const Knot& b = knots_[n - 2];
          const double h1 = double(a.stamp - b.stamp), m1 = (a.value - b.value) / h1;
          k.slope = m2 + (m2 - m1) * h2 / (h1 + h2);
        }
      }
      knots_.push_back(k);
    }
  }

  // Delay (frames) and its slope at output frame n.
  std::pair<double, double> at(int64_t n) const {
    const double t = double(n - latency_);
    if (t <= double(knots_.front().stamp)) return {knots_.front().value, 0.0};
    size_t i = 1;
    while (i + 1 < knots_.size() && double(knots_[i].stamp) < t) ++i;
    const Knot& a = knots_[i - 1];
    const Knot& b = knots_[i];
    const double h = double(b.stamp - a.stamp), u = t - double(a.stamp), m = (b.value - a.value) / h;
    const double c2 = (3 * m - 2 * a.slope - b.slope) / h, c3 = (a.slope + b.slope - 2 * m) / (h * h);
    return {((c3 * u + c2) * u + a.slope) * u + a.value, (3 * c3 * u + 2 * c2) * u + a.slope};
  }

 private:
  struct Knot {
    int64_t stamp;
    double value;
    double slope;
  };
  int64_t latency_;
  std::vector<Knot> knots_;
};

// The output the geometry should give: each speaker's gain ramping linearly to
// the target of every update over one update interval from the block it came
// in, the content read at the delayed position, the soft clip.
RenderPlanes reference(const Scene& scene, int blockFrames, const Rendered& rendered, int64_t frames) {
  const int64_t latency = kTickFrames + 2 * int64_t{blockFrames};
  const ReferenceDelay doppler(rendered.updates, latency);
  const double fixedDelay =
      scene.physics == Physics::delay ? std::trunc(delayFramesOf(positionAt(scene.geometry, 0.0))) : 0.0;
  std::array<double, mixerChannelCount> gain{}, step{};
  const auto first = targetGainsOf(positionAt(scene.geometry, 0.0));
  for (int k = 0; k < mixerChannelCount; ++k) gain[size_t(k)] = first[size_t(k)];
  int64_t rampLeft = 0;
  size_t next = 0;
  RenderPlanes out(16, std::vector<float>(size_t(frames), 0.0f));
  for (int64_t n = 0; n < frames; ++n) {
    if (next < rendered.updates.size() && rendered.updates[next].frame == n) {
      const auto target = targetGainsOf(rendered.updates[next++].position);
      for (int k = 0; k < mixerChannelCount; ++k) step[size_t(k)] = (target[size_t(k)] - gain[size_t(k)]) / kTickFrames;
      rampLeft = kTickFrames;
    }
    if (rampLeft > 0) {
      for (int k = 0; k < mixerChannelCount; ++k) gain[size_t(k)] += step[size_t(k)];
      --rampLeft;
    }
    double position = double(n);
    if (scene.physics == Physics::doppler) position -= doppler.at(n).first;
    if (scene.physics == Physics::delay) position -= fixedDelay;
    const double value = position < 0 ? 0.0 : valueAt(scene.content, position);
    for (int k = 0; k < mixerChannelCount; ++k) out[size_t(k)][size_t(n)] = float(std::tanh(gain[size_t(k)] * value));
  }
  return out;
}

// The loudest channel of a − b over the compared frames, as the RMS level of
// the difference in dBFS (a full-scale sine reads 0 dBFS), and its peak.
struct Residue {
  double rmsDBFS = -300, peakDBFS = -300;
};
Residue residueOf(const RenderPlanes& a, const RenderPlanes& b) {
  Residue r;
  for (int k = 0; k < kSpeakers; ++k) {
    double sum = 0, peak = 0;
    for (int64_t n = kSettle; n < kSettle + kCompared; ++n) {
      const double d = double(a[size_t(k)][size_t(n)]) - double(b[size_t(k)][size_t(n)]);
      sum += d * d;
      peak = std::max(peak, std::fabs(d));
    }
    r.rmsDBFS = std::max(r.rmsDBFS, 20 * std::log10(std::sqrt(2 * sum / double(kCompared)) + 1e-30));
    r.peakDBFS = std::max(r.peakDBFS, 20 * std::log10(peak + 1e-30));
  }
  return r;
}

struct Case {
  bool offset;
  Physics physics;
  int blockFrames;
  bool stems = false;
};

std::string caseName(const testing::TestParamInfo<Case>& p) {
  const char* physics[] = {"Dry", "Delay", "Doppler"};
  return std::string(p.param.offset ? "Offset" : "Centred") + physics[int(p.param.physics)] +
         (p.param.stems ? "Stems" : "") + "Block" + std::to_string(p.param.blockFrames);
}

class MotionRender : public testing::TestWithParam<Case> {};

TEST_P(MotionRender, ResidueAgainstTheReferenceStaysBelowMinus80dBFS) {
  const Case& c = GetParam();
  const Scene scene{{c.offset ? 2.5 : 0.0}, c.physics, c.stems ? mixedStems() : tone()};
  const int64_t frames = kSettle + kCompared;
  const Rendered rendered = renderScene(scene, c.blockFrames, frames);
  const Residue residue = residueOf(rendered.planes, reference(scene, c.blockFrames, rendered, frames));
  RecordProperty("residue_rms_dBFS", std::to_string(residue.rmsDBFS));
  RecordProperty("residue_peak_dBFS", std::to_string(residue.peakDBFS));
  EXPECT_LE(residue.rmsDBFS, -80.0) << "peak " << residue.peakDBFS << " dBFS";
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (bool offset : {false, true})
    for (Physics physics : {Physics::none, Physics::delay, Physics::doppler})
      for (int block : {16, 32, 64, 128, 256, 512, 1024, 2048, 4096}) cases.push_back({offset, physics, block});
  // Wide-band content through the moving delay: the fractional delay's error
  // at high frequencies shows here, where a 1 kHz tone hides it.
  for (int block : {16, 32, 64, 128, 256, 512, 1024, 2048, 4096}) cases.push_back({true, Physics::doppler, block, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BlockSizesGeometriesAndPhysics, MotionRender, testing::ValuesIn(allCases()), caseName);

// The pitch of the offset circle, from the Hilbert transform of the output (the
// channels summed and band-limited around the tone by NumPy and SciPy): it
// follows the Doppler formula f·(1 − dτ/dt) of the true circle, played as late
// as the delay is, within 0.5 %, and across an update it changes as the formula
// does, to within 0.1 % of the tone.
TEST(MotionPitch, TheOffsetCircleFollowsTheDopplerFormulaWithoutSteps) {
  const Scene scene{{2.5}, Physics::doppler};
  // Blocks up to 2048 frames: at 4096 a block outlasts the tick interval, so the
  // positions reach the mixer at 11.7 Hz, not 30 Hz (the pitch then follows
  // the formula within 1.6 %, still without steps).
  for (int block : {64, 512, 1024, 2048}) {
    SCOPED_TRACE(block);
    // Frames beyond the compared ones keep the transform's wrap-around away from them.
    const int64_t frames = kSettle + kCompared + 8192;
    const Rendered rendered = renderScene(scene, block, frames);
    const std::string folder = testenv::scratchFolder("motion_pitch");
    const std::string input = folder + "/mix.f32", output = folder + "/hz.f64";
    {
      std::vector<float> mix(size_t(frames), 0.0f);
      for (const auto& plane : rendered.planes)
        for (size_t n = 0; n < mix.size(); ++n) mix[n] += plane[n];
      std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(mix.data()),
                                                   std::streamsize(mix.size() * sizeof(float)));
    }
    const std::string script =
        "import numpy as np, scipy.signal as s\n"
        "x = np.fromfile('" + input + "', dtype=np.float32).astype(np.float64)\n"
        "X = np.fft.rfft(x); f = np.fft.rfftfreq(len(x), 1/48000.0)\n"
        "X[(f < 500) | (f > 2000)] = 0\n"
        "a = s.hilbert(np.fft.irfft(X, len(x)))\n"
        "hz = np.diff(np.unwrap(np.angle(a))) * 48000.0 / (2 * np.pi)\n"
        "hz.astype(np.float64).tofile('" + output + "')\n";
    ASSERT_EQ(testenv::runPython(script), 0);
    std::ifstream in(output, std::ios::binary);
    std::vector<double> hz(size_t(frames - 1));
    in.read(reinterpret_cast<char*>(hz.data()), std::streamsize(hz.size() * sizeof(double)));
    ASSERT_TRUE(in);

    // The formula for the true circle, at the time the delay plays.
    const int64_t latency = kTickFrames + 2 * int64_t{block};
    const auto expected = [&](int64_t n) {
      const double t = double(n - latency) / kRate, dt = 1e-4;
      const double slope = (delayFramesOf(positionAt(scene.geometry, t + dt)) -
                            delayFramesOf(positionAt(scene.geometry, t - dt))) / (2 * dt * kRate);
      return kToneHz * (1.0 - slope);
    };
    // The curve needs three knots before it follows the motion.
    const int64_t from = latency + 4 * std::max<int64_t>(kTickFrames, block);
    double worst = 0;
    for (int64_t n = from; n < kSettle + kCompared - 1; ++n)
      worst = std::max(worst, std::fabs(hz[size_t(n)] / expected(n) - 1.0));
    RecordProperty("pitch_error_percent_block" + std::to_string(block), std::to_string(100 * worst));
    EXPECT_LT(worst, 0.005);

    // Across each update as played, the pitch moves as the formula does: the
    // mean over 2 ms after against the mean over 2 ms before.
    double worstStep = 0;
    constexpr int64_t w = 96;
    for (const Update& u : rendered.updates) {
      const int64_t at = u.frame + latency;
      if (at - w < from || at + w >= kSettle + kCompared) continue;
      double before = 0, after = 0, formulaBefore = 0, formulaAfter = 0;
      for (int64_t i = 0; i < w; ++i) {
        before += hz[size_t(at - w + i)];
        after += hz[size_t(at + i)];
        formulaBefore += expected(at - w + i);
        formulaAfter += expected(at + i);
      }
      worstStep = std::max(worstStep, std::fabs((after - before) - (formulaAfter - formulaBefore)) / w / kToneHz);
    }
    // A delay that moved linearly between updates would step by up to 2 %.
    RecordProperty("pitch_step_percent_block" + std::to_string(block), std::to_string(100 * worstStep));
    EXPECT_LT(worstStep, 0.001);
  }
}

}  // namespace

}  // namespace motion_render_test

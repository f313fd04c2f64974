/*
 * Turns a stereo file into an interleaved multichannel buffer for a speaker layout and measures
 * the outcome. The render splits the source into bands, mid and side signals, weighs its
 * transients, mixes each speaker by its role, then limits the peak and folds the result back to
 * stereo to compare energies. Each stage reports progress and checks for a cancel, which leaves
 * the render as an exception caught in upmixStereo. The result is passed by reference through the
 * stages, so values measured before a failure survive, while large buffers are freed as soon as
 * later stages no longer need them.
 */
#include "lift/upmix_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <span>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "core/audio_convert.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/speaker_layout.h"
#include "engine/crossover.h"
#include "lift/upmix_channels.h"
#include "platform/memory_reuse.h"

namespace {

// About -0.09 dBFS; an output whose peak is above it is scaled down to exactly this value.
constexpr float kPeakSafety = 0.99f;
// Frames placed per block: the block of output stays in the cache while every
// channel is written into it.
constexpr size_t kPlaceBlockFrames = 4096;

// Zero and anything up to 1e-7 give the fixed -120, as the logarithm of zero is minus infinity.
float levelDB(double linear) { return linear > 1e-7 ? static_cast<float>(20.0 * std::log10(linear)) : -120.0f; }

// Relaxed order is enough, because the flag stands alone and no other data is read on the strength
// of it.
bool upmixCancelled() { return jobCancelRequested.load(std::memory_order_relaxed); }

QString stageText(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// The delay delayedCopy applies: none when it does not fit the buffer.
size_t effectiveDelay(long long k, size_t n) {
  // The sign is tested first, so the cast only sees positive values. With 500 samples a delay of
  // 768 becomes 0: the channel plays undelayed instead of silent.
  return k <= 0 || static_cast<unsigned long long>(k) >= n ? 0 : static_cast<size_t>(k);
}

// Takes the filter by value, so each signal starts with its own state and nothing carries over
// from another one.
std::vector<float> filtered(const std::vector<float>& x, TALVENLR4 filter) {
  std::vector<float> y = largeFloatBuffer(x.size());
  for (size_t j = 0; j < x.size(); ++j) y[j] = filter.process(x[j]);
  return y;
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void release(std::vector<float>& buffer) { std::vector<float>().swap(buffer); }

// The working signals of one render, each n samples.
struct Signals {
  // m is the full-band mean of both inputs. The Low and High pairs are split at the bass corner,
  // mHigh and sHigh are half the sum and half the difference of the highs, and t holds the
  // transient weights from 0 to 1.
  std::vector<float> m, lLow, rLow, lHigh, rHigh, mHigh, sHigh, lTop, rTop, t;
};

struct Channel {
  UpmixChannelRole role;
  size_t delay = 0;  // the group's delay, already fitted to the buffer
};

// The signal of a channel's side: left, right, or the mean on the centre line.
float own(int side, const std::vector<float>& left, const std::vector<float>& right, size_t j) {
  return side > 0 ? left[j] : side < 0 ? right[j] : 0.5f * (left[j] + right[j]);
}

// Silence before the delay has passed; the test also keeps the unsigned j - k from wrapping.
float delayedAt(const std::vector<float>& x, size_t k, size_t j) { return j >= k ? x[j - k] : 0.0f; }

// Writes frames [first, last) of channel i into the interleaved output.
void placeChannel(const Signals& s, const TLVUpmixModel& model, const Channel& channel, size_t i, size_t count,
                  size_t first, size_t last, float* out) {
  const float h = model.transientHold;
  // Left speakers get the side signal as it is and right ones inverted. On the centre line the
  // sign is 0, so a rear speaker there plays only its 0.2 share of the mid.
  const auto sign = static_cast<float>(channel.role.side);
  const size_t k = channel.delay;
  float* o = out + i;
  switch (channel.role.group) {
    case UpmixGroup::lfe:
    case UpmixGroup::silent:
      for (size_t j = first; j < last; ++j) o[j * count] = 0.0f;
      break;
    case UpmixGroup::center:
      for (size_t j = first; j < last; ++j) o[j * count] = model.centerAmount * s.m[j];
      break;
    case UpmixGroup::front: {
      // Thins the fronts' upper band by half of what the centre takes: a centre amount of 0.55
      // leaves 0.725. The low band stays whole.
      const float upper = 1.0f - 0.5f * model.centerAmount;
      for (size_t j = first; j < last; ++j)
        o[j * count] = own(channel.role.side, s.lLow, s.rLow, j) + upper * own(channel.role.side, s.lHigh, s.rHigh, j);
      break;
    }
    case UpmixGroup::wide:
    case UpmixGroup::side: {
      // Wides share the recipe at 0.6 of the level, so a side amount of 0.35 gives them 0.21.
      const float amount = channel.role.group == UpmixGroup::wide ? 0.6f * model.sideAmount : model.sideAmount;
      for (size_t j = first; j < last; ++j)
        o[j * count] = (1.0f - h * s.t[j]) * amount * sign * delayedAt(s.sHigh, k, j);
      break;
    }
    case UpmixGroup::rear:
      for (size_t j = first; j < last; ++j)
        o[j * count] = (1.0f - h * s.t[j]) * model.rearAmount *
                       (0.8f * sign * delayedAt(s.sHigh, k, j) + 0.2f * delayedAt(s.mHigh, k, j));
      break;
    case UpmixGroup::top:
      // Heights are held back half as much as the surrounds: at a hold of 0.6 and a weight of 1
      // they keep 0.7 of their level, where sides and rears keep 0.4. The weight is taken at the
      // output frame j, not at the delayed one.
      for (size_t j = first; j < last; ++j) {
        const float top = j >= k ? own(channel.role.side, s.lTop, s.rTop, j - k) : 0.0f;
        o[j * count] = (1.0f - 0.5f * h * s.t[j]) * model.topAmount * top;
      }
      break;
  }
}

// Each channel's delay by its group: D + (37 i mod (H + 1)) for channel i,
// halved for the wides, H more for the rears, a third for the heights.
std::vector<Channel> channelPlan(std::span<const TLVLayoutSpeaker> speakers, const TLVUpmixModel& model,
                                 double rate, size_t n) {
  // In samples: 16 ms at 48000 Hz gives d = 768 and half = 384. Channel 5 then gets 768 + 185 =
  // 953, and channel 11 wraps round (407 mod 385 = 22) to 790. The spread keeps neighbouring
  // channels from sharing one delay.
  const auto d = static_cast<long long>(model.decorrelationMs / 1000.0 * rate);
  const long long half = d / 2;
  std::vector<Channel> plan;
  for (size_t i = 0; i < speakers.size(); ++i) {
    const UpmixChannelRole role = upmixChannelRole(speakers[i].label);
    // The + 1 keeps the divisor above zero when the delay is 0.
    const long long di = d + (37 * static_cast<long long>(i)) % (half + 1);
    long long k = 0;
    switch (role.group) {
      case UpmixGroup::wide: k = di / 2; break;
      case UpmixGroup::side: k = di; break;
      case UpmixGroup::rear: k = di + half; break;
      case UpmixGroup::top: k = di / 3; break;
      // Centre, fronts, LFE and silent channels are not delayed.
      default: break;
    }
    plan.push_back({role, effectiveDelay(k, n)});
  }
  return plan;
}

// Carries a cancel out of any stage; it is no std::exception, so it cannot land in the handler for
// lack of memory.
struct Aborted {};

TLVUpmixRun render(const std::string& path, const std::string& layout, const TLVUpmixModel& model,
                   const TLVUpmixProgress& progress, TLVUpmixResult& result) {
  // Reports first and then looks for a cancel, so a cancel takes effect where the next stage
  // begins and not within one.
  const auto stage = [&progress](const char* key, double fraction) {
    if (progress) progress(stageText(key), fraction);
    if (upmixCancelled()) throw Aborted{};
  };
  // Ends a run with an error text and no samples; what earlier stages stored in the result goes
  // out with it.
  const auto failed = [&result](QString text) {
    result.err = text.toStdString();
    return TLVUpmixRun{result, {}};
  };

  stage("up_p_read", 0.05);
  // An unknown layout gives an empty span here and is refused only after reading, when the result
  // already holds the length and rate.
  const std::span<const TLVLayoutSpeaker> speakers =
      isSpeakerLayoutKey(layout) ? speakerLayout(layout) : std::span<const TLVLayoutSpeaker>{};
  const auto count = speakers.size();
  // Refuses a wrong channel count from the file's header, before the costly read. If the header
  // tells nothing the run goes on, which is why the count is tested again after reading.
  if (const std::optional<AudioFileInfo> info = audioFileInfo(path); info && info->channels != 2)
    return failed(talvenLocalizedFormat(QStringLiteral("up_err_stereo"), {info->channels}));
  // The working signals and the output, in copies of the stereo source, beside the source itself.
  if (!wholeFileFitsInMemory(path, (12.0 + static_cast<double>(count)) / 2.0, "Upmix"))
    return failed(talvenLocalized(QStringLiteral("up_err_memory")));
  std::string refusal;
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(path, 0, &refusal);
  // The reader's own reason is preferred; the general text stands in when it gave none.
  if (!pcm) return failed(refusal.empty() ? talvenLocalized(QStringLiteral("up_err_read")) : QString::fromStdString(refusal));
  if (pcm->channels != 2) return failed(talvenLocalizedFormat(QStringLiteral("up_err_stereo"), {pcm->channels}));

  const double rate = pcm->sampleRate;
  const size_t n = pcm->samples.size() / 2;
  result.seconds = static_cast<double>(n) / rate;
  result.rate = rate;
  if (count == 0)
    return failed(talvenLocalizedFormat(QStringLiteral("up_err_layout"), {QString::fromStdString(layout)}));
  result.channels = static_cast<int>(count);

  stage("up_p_split", 0.15);
  std::vector<float> left = largeFloatBuffer(n), right = largeFloatBuffer(n);
  Signals s;
  s.m = largeFloatBuffer(n);
  float peak = 0;
  for (size_t j = 0; j < n; ++j) {
    left[j] = pcm->samples[2 * j];
    right[j] = pcm->samples[2 * j + 1];
    peak = std::max({peak, std::fabs(left[j]), std::fabs(right[j])});
    s.m[j] = (left[j] + right[j]) / 2;
  }
  // Left and right now hold all samples, so the interleaved source is dropped before the bands are
  // allocated.
  release(pcm->samples);
  result.inPeak = levelDB(peak);
  // The input's energy over the frames the fold check compares (a fold of
  // fewer than three channels is the output itself).
  const size_t foldFrames = count >= 3 ? n : count * n / 2;
  // A single speaker with 1000 frames leaves 1000 samples, read as 500 stereo frames, so only the
  // first 500 input frames count. Two or more speakers compare all n.
  const size_t compared = std::min(n, foldFrames);
  double inEnergy = 0;
  for (size_t j = 0; j < compared; ++j)
    inEnergy += static_cast<double>(left[j]) * left[j] + static_cast<double>(right[j]) * right[j];

  stage("up_p_bass", 0.25);
  const auto fs = static_cast<float>(rate);
  const auto bass = static_cast<float>(model.bassKeepHz);
  // Only the fronts read the two low bands, so sides, rears and heights get no signal from below
  // the bass corner, while the centre plays the unsplit mid.
  s.lLow = filtered(left, TALVENLR4::lowpass(bass, fs));
  s.rLow = filtered(right, TALVENLR4::lowpass(bass, fs));
  s.lHigh = filtered(left, TALVENLR4::highpass(bass, fs));
  s.rHigh = filtered(right, TALVENLR4::highpass(bass, fs));
  // Everything from here on is derived from the two bands and the mid, so the full-band sides can
  // go before the next buffers come.
  release(left);
  release(right);
  s.mHigh = largeFloatBuffer(n);
  s.sHigh = largeFloatBuffer(n);
  for (size_t j = 0; j < n; ++j) {
    s.mHigh[j] = (s.lHigh[j] + s.rHigh[j]) / 2;
    s.sHigh[j] = (s.lHigh[j] - s.rHigh[j]) / 2;
  }

  stage("up_p_top", 0.35);
  const auto topCorner = static_cast<float>(model.topHighpassHz);
  // Filtered from the high bands, so the heights pass both the bass corner and their own.
  s.lTop = filtered(s.lHigh, TALVENLR4::highpass(topCorner, fs));
  s.rTop = filtered(s.rHigh, TALVENLR4::highpass(topCorner, fs));

  stage("up_p_transients", 0.45);
  // With practically no hold the envelope is skipped. The buffer in its place has to be all zeros,
  // so that 1 - h * t is 1 and the levels stay untouched.
  s.t = model.transientHold > 0.01f ? transientEnvelope(s.m, rate) : largeFloatBuffer(n);

  stage("up_p_place", 0.6);
  const std::vector<Channel> plan = channelPlan(speakers, model, rate, n);
  std::vector<float> out = largeFloatBuffer(count * n);
  // Blocks need nothing from each other: every channel reads its delayed signals by absolute frame
  // index.
  for (size_t first = 0; first < n; first += kPlaceBlockFrames) {
    const size_t last = std::min(n, first + kPlaceBlockFrames);
    for (size_t i = 0; i < count; ++i) placeChannel(s, model, plan[i], i, count, first, last, out.data());
  }
  // Frees all working signals before the checks, which need only the output.
  s = Signals{};

  stage("up_p_check", 0.8);
  std::vector<double> energy(count, 0.0);
  float outPeakLinear = 0;
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < count; ++i) {
      const float x = out[j * count + i];
      energy[i] += static_cast<double>(x) * x;
      outPeakLinear = std::max(outPeakLinear, std::fabs(x));
    }
  // LFE and silent channels are left out, so the four shares add up to 100 without them. They are
  // taken before the gains below, which act on all channels alike and would not change them.
  double front = 0, side = 0, rear = 0, top = 0;
  for (size_t i = 0; i < count; ++i) switch (plan[i].role.group) {
      case UpmixGroup::front:
      case UpmixGroup::center: front += energy[i]; break;
      case UpmixGroup::side:
      case UpmixGroup::wide: side += energy[i]; break;
      case UpmixGroup::rear: rear += energy[i]; break;
      case UpmixGroup::top: top += energy[i]; break;
      default: break;
    }
  // A silent output has no energy to divide by and keeps its shares at 0.
  if (const double total = front + side + rear + top; total > 0) {
    result.frontShare = static_cast<float>(100.0 * front / total);
    result.sideShare = static_cast<float>(100.0 * side / total);
    result.rearShare = static_cast<float>(100.0 * rear / total);
    result.topShare = static_cast<float>(100.0 * top / total);
  }
  const auto scale = [&out](float gain) {
    for (float& x : out) x *= gain;
  };
  // An output peaking at 1.98 is scaled by 0.5, noted as about -6 dB of trim. Quieter outputs are
  // never raised here.
  if (outPeakLinear > kPeakSafety) {
    const float gain = kPeakSafety / outPeakLinear;
    scale(gain);
    result.trimApplied = static_cast<float>(20.0 * std::log10(static_cast<double>(gain)));
    outPeakLinear = kPeakSafety;
  }
  // A trim of 0.05 dB or less is ignored. The known peak is scaled along instead of being searched
  // again, and the trims add because they are in dB.
  if (std::fabs(model.trimDB) > 0.05f) {
    const auto gain = static_cast<float>(std::pow(10.0, static_cast<double>(model.trimDB) / 20.0));
    scale(gain);
    outPeakLinear *= gain;
    result.trimApplied += model.trimDB;
  }
  result.outPeak = levelDB(outPeakLinear);

  stage("up_p_fold", 0.92);
  // Folded after both gains, so the fold's peak and energy describe the output as it is returned.
  const std::vector<float> fold = foldDownToStereo(out, speakers);
  double foldEnergy = 0;
  float foldPeak = 0;
  // The fold is interleaved, two samples to a frame, hence twice the compared frames.
  for (size_t j = 0; j < 2 * compared; ++j) {
    foldEnergy += static_cast<double>(fold[j]) * fold[j];
    foldPeak = std::max(foldPeak, std::fabs(fold[j]));
  }
  result.foldPeak = levelDB(foldPeak);
  // A ratio in dB, so a fold with half the input's energy gives about -3. If either side is silent
  // the logarithm has no value and the difference is set to 0.
  result.foldDelta =
      foldEnergy > 0 && inEnergy > 0 ? static_cast<float>(10.0 * (std::log10(foldEnergy) - std::log10(inEnergy))) : 0;

  talvenLog(TALVENLogLevel::info,
            formatC("Upmix %s -> %s: %zu Kanaele · Front %.0f%% Seite %.0f%% Hinten %.0f%% Oben %.0f%% · Fold %+.1f dB",
                    model.id.c_str(), layout.c_str(), count, static_cast<double>(result.frontShare),
                    static_cast<double>(result.sideShare), static_cast<double>(result.rearShare),
                    static_cast<double>(result.topShare), static_cast<double>(result.foldDelta)));
  // Reported directly and not through stage, so a cancel arriving now no longer throws away the
  // finished output.
  if (progress) progress(QString(), 1.0);
  return {result, std::move(out)};
}

}  // namespace

TLVUpmixRun upmixStereo(const std::string& path, const std::string& layout, const TLVUpmixModel& model,
                        const TLVUpmixProgress& progress) {
  // Filled stage by stage, so a cancelled or failed run keeps what was measured.
  TLVUpmixResult result = TLVUpmixResult::empty(layout);
  // When a stage throws, the render's buffers are freed on the way out, before a handler looks up
  // its text.
  try {
    return render(path, layout, model, progress, result);
  } catch (const Aborted&) {
    result.err = talvenLocalized(QStringLiteral("job_aborted")).toStdString();
  } catch (const std::exception& e) {
    // Out of memory part-way.
    talvenLog(TALVENLogLevel::error, std::string("Upmix: Abbruch — ") + e.what());
    result.err = talvenLocalized(QStringLiteral("up_err_memory")).toStdString();
  }
  return {result, {}};
}

// Keeps the length: the start is filled with zeros and the end falls off. [1, 2, 3] delayed by 1
// becomes [0, 1, 2], while a delay of 3 or more returns the input unshifted.
std::vector<float> delayedCopy(const std::vector<float>& in, long long k) {
  const size_t delay = effectiveDelay(k, in.size());
  std::vector<float> out(in.size());
  for (size_t j = delay; j < in.size(); ++j) out[j] = in[j - delay];
  return out;
}

// Compares a fast and a slow follower of the level. Where the fast one stands well above the slow
// one a transient is under way, and the weight rises towards 1.
std::vector<float> transientEnvelope(const std::vector<float>& x, double sampleRate) {
  std::vector<float> weights = largeFloatBuffer(x.size());
  // Inputs under 17 samples get the fresh buffer back without any analysis.
  if (x.size() < 17) return weights;
  // Coefficients for time constants of 2 ms and 150 ms, scaled by the sample rate so the timing is
  // the same at every rate.
  const auto fastCoef = static_cast<float>(std::exp(-1.0 / (sampleRate * 0.002)));
  const auto slowCoef = static_cast<float>(std::exp(-1.0 / (sampleRate * 0.15)));
  float fast = 0, slow = 0;
  for (size_t j = 0; j < x.size(); ++j) {
    const float r = std::fabs(x[j]);
    slow = slow * slowCoef + (1 - slowCoef) * r;
    // Jumps to a louder sample at once and only decays gradually, while the slow follower eases in
    // both directions.
    fast = fast < r ? r : fast * fastCoef + (1 - fastCoef) * r;
    const float w = slow > 1e-6f ? (fast / slow - 1.2f) * 0.5f : -0.1f;
    weights[j] = std::clamp(w, 0.0f, 1.0f);
  }
  return weights;
}

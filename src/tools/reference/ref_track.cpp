/*
 * Turns an audio file into a record of levels, and a list of files into such records in order.
 * measureReferenceSet walks the files and reports progress, measureReferenceTrack fills in the
 * identity and catches exceptions, and measureTrack does the work. There one sample buffer is
 * read, sent through the codec and scaled, in that order, and the peak, crest, width and band
 * measures are taken from what is left in it.
 */
#include "tools/reference/ref_track.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "analysis/analysis_routines.h"
#include "analysis/file_loudness.h"
#include "analysis/true_peak.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "tools/reference/third_octave.h"

namespace {

// Copies of the file's samples held at once at most (the samples, the codec's
// decoded copy, a temporary of the codec or of a channel), for the memory check.
constexpr int kTrackCopiesHeld = 3;
// The floor keeps log10 away from zero, which would give minus infinity: 1.0 gives 0 dB, 0.5 about
// -6.02, silence -120.
float trackLevelDB(double linear) { return linear > 1e-7 ? float(20.0 * std::log10(linear)) : -120.0f; }

// A track that cannot be measured: the refusal's text when a non-finite sample
// is why, else the text of the read failure.
TLVRefTrack failedTrack(TLVRefTrack track, const std::string& refusal = {}) {
  track.err = refusal.empty() ? talvenLocalized(QString::fromLatin1(kReferenceReadFailed)).toStdString() : refusal;
  return track;
}

TLVRefTrack measureTrack(TLVRefTrack track, const std::optional<TLVCodecPreset>& codec, float target) {
  if (!wholeFileFitsInMemory(track.url, kTrackCopiesHeld, "Reference")) return failedTrack(std::move(track));
  std::string refusal;
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(track.url, 0, &refusal);
  if (!pcm) return failedTrack(std::move(track), refusal);
  std::vector<float> samples = std::move(pcm->samples);
  const int channels = pcm->channels;
  track.rate = pcm->sampleRate;
  track.channels = channels;
  // Taken before the codec can change the sample count: 288000 stereo samples at 48000 Hz are
  // 144000 frames, so 3 s. The max keeps a channel count of 0 from dividing by zero.
  track.seconds = double(samples.size() / size_t(std::max(channels, 1))) / track.rate;

  if (codec) {
    CodecRoundTripResult coded = codecRoundTrip(samples, channels, *codec, track.rate);
    // The decoded samples are taken as the input's channels at its rate.
    if (coded.decoded) samples = std::move(*coded.decoded);
  }

  // Measured by path on the stored file, so neither the codec nor the gain below enters into it.
  track.lufs = measureFileLoudness(track.url).lufs;
  // With a target of -14 a file at -9 is scaled by 10^(-5/20), about 0.56. The -70 limit keeps
  // near silence from being raised enormously.
  if (target < 0 && track.lufs > -70) {
    const auto gain = float(std::pow(10.0, double(target - track.lufs) / 20.0));
    for (float& x : samples) x *= gain;
    track.lufs = target;
  }

  // Without samples the mean square below would be 0/0.
  if (samples.empty()) {
    track.peak = -120;
    track.crest = 0;
  } else {
    float peak = 0;
    // Summed in double, as a float total over millions of squares would lose the small ones.
    double squares = 0;
    for (const float x : samples) {
      peak = std::max(peak, std::fabs(x));
      squares += double(x) * x;
    }
    track.peak = trackLevelDB(peak);
    // A full-scale sine has an RMS of 0.707, about -3 dB, so its crest is about 3 dB. Above the
    // -120 floor the normalisation gain shifts peak and RMS alike and cancels out here.
    track.crest = track.peak - trackLevelDB(std::sqrt(squares / double(samples.size())));
  }
  track.truePeak = bufferTruePeakDB(samples.data(), int64_t(samples.size()), channels);
  track.width =
      channels == 2 ? normalizedCorrelation(extractChannel(samples, 2, 0), extractChannel(samples, 2, 1)) : 1.0f;
  track.bands = thirdOctaveLevels(samples, channels, track.rate);
  track.overTime = windowedRMSDB(samples, channels, double(int64_t(track.rate)));
  track.lra = levelRangeDB(track.overTime);
  talvenLog(TALVENLogLevel::info,
            formatC("Reference: %s · %.1f LUFS · LRA %.1f · Crest %.1f dB · Breite %.2f", track.name.c_str(),
                    double(track.lufs), double(track.lra), double(track.crest), double(track.width)));
  return track;
}

}  // namespace

TLVRefTrack measureReferenceTrack(const std::string& path, bool isMine, const std::optional<TLVCodecPreset>& codec,
                                  float target) {
  TLVRefTrack track;
  track.url = path;
  track.name = std::filesystem::path(path).stem().string();
  track.isMine = isMine;
  try {
    // Passes a copy, so the handler below still has the path, name and isMine for the failed
    // record.
    return measureTrack(track, codec, target);
  } catch (const std::exception& e) {
    // Out of memory part-way: the file counts as not readable.
    talvenLog(TALVENLogLevel::error, std::string("Reference: Abbruch — ") + e.what());
    return failedTrack(std::move(track));
  }
}

std::vector<TLVRefTrack> measureReferenceSet(const std::optional<std::string>& master,
                                             const std::vector<std::string>& references,
                                             const std::optional<TLVCodecPreset>& codec,
                                             const TLVRefProgress& progress, float target) {
  const size_t total = references.size() + (master ? 1 : 0);
  std::vector<TLVRefTrack> tracks;
  if (total == 0) return tracks;
  const auto report = [&progress](const std::string& path, double fraction) {
    if (progress) progress(QString::fromStdString(std::filesystem::path(path).filename().string()), fraction);
  };
  size_t done = 0;
  if (master) {
    report(*master, 0.0);
    tracks.push_back(measureReferenceTrack(*master, true, codec, target));
    done = 1;
  }
  for (const std::string& reference : references) {
    // `done` counts the files already finished: a master and three references report 0, 0.25, 0.5
    // and 0.75.
    report(reference, double(done) / double(total));
    tracks.push_back(measureReferenceTrack(reference, false, codec, target));
    ++done;
  }
  if (progress) progress(QString(), 1.0);
  return tracks;
}

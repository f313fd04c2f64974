/*
 * Reads a stereo file, measures how well it holds up when summed to mono, and turns the figures
 * into findings and a JSON report. The samples are split into left and right, and each measurement
 * is one pass of stereoSums over the pair, unfiltered or through fresh band filters. The resulting
 * sums give correlation, mono loss, energy share and crest. runClubCheck has to fill all measured
 * fields before it calls clubFindings, which reads them back from the result. The verdict and the
 * report are then derived from those findings.
 */
#include "tools/checks/club_check.h"

#include "analysis/analysis_routines.h"
#include "analysis/tool_report.h"
#include "analysis/true_peak.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

constexpr double kClubFloorLinear = 1e-7;
constexpr float kClubFloorDB = -120;
// Held against sums of squares, not means, so the energy needed to pass it does not grow with the
// length of the file.
constexpr double kClubEnergyFloor = 1e-18;
// Held against sqrt(ll * rr): two channels with an energy sum of 1e-13 each count as silent and
// correlate as 0.
constexpr double kClubSilentCorrelation = 1e-12;
constexpr double kClubCrestFloor = 1e-9;
// Shared by the band findings and the crossover recommendation; both test strictly below it, so
// exactly 0.5 still passes.
constexpr float kClubDecorrelated = 0.5f;
constexpr double kClubErrorRate = 48000;

float clubLevelDB(double linear) {
  // The test comes before the logarithm, so a zero gives the floor and not minus infinity. A
  // linear 0.5 gives about -6.02.
  return linear > kClubFloorLinear ? float(20.0 * std::log10(linear)) : kClubFloorDB;
}

std::string clubText(const QString& key) { return talvenLocalized(key).toStdString(); }

// A Linkwitz-Riley band (each edge two Butterworth sections, RBJ designs) in
// double precision: below 60 Hz at 48 kHz the poles lie within 0.005 of the
// unit circle, where single-precision coefficients move them far enough to
// shift a band's correlation and share by several thousandths. The edges follow
// bandPassLR4: no high-pass at or below 0 Hz, no low-pass at or above half the rate.
class ClubBandFilter {
 public:
  // Each edge adds two sections, so both edges fill the four slots exactly. At 32 kHz the 20000 Hz
  // edge of the top band lies above 16000, so that band runs as a high-pass with two sections.
  ClubBandFilter(double rate, double loHz, double hiHz) {
    if (loHz > 0) addPair(rate, loHz, true);
    if (hiHz > 0 && hiHz < rate / 2) addPair(rate, hiHz, false);
  }
  // The sections run in series and remember earlier samples, so one filter serves one channel, fed
  // once per sample in order. With no section added the sample comes back unchanged.
  double process(double x) noexcept {
    for (size_t i = 0; i < count_; ++i) x = sections_[i].process(x);
    return x;
  }

 private:
  struct Section {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double process(double x) noexcept {
      // The output is formed from the old history first; the shifts below must follow it, and must
      // move the older value before the newer one overwrites it.
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      return y;
    }
  };
  void addPair(double rate, double hz, bool highPass) {
    const double w = 2 * M_PI * hz / rate;
    // sin(w) / sqrt(2) is the RBJ alpha, sin(w) / 2Q, at the Butterworth Q of 1/sqrt(2). Dividing
    // every coefficient by a0 lets process leave out that term.
    const double cs = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0), a0 = 1 + alpha;
    Section s;
    s.b0 = s.b2 = (highPass ? (1 + cs) : (1 - cs)) / 2 / a0;
    s.b1 = (highPass ? -(1 + cs) : (1 - cs)) / a0;
    s.a1 = -2 * cs / a0;
    s.a2 = (1 - alpha) / a0;
    // The same section is stored twice, each copy with its own history at zero. One section is 3
    // dB down at the edge, so the pair is 6 dB down.
    sections_[count_++] = s;
    sections_[count_++] = s;
  }

  std::array<Section, 4> sections_{};
  size_t count_ = 0;
};

// Sums of squares and products of a left/right pair in double precision, for
// its correlation, mono loss, energy and (of the left side) peak.
struct StereoSums {
  double ll = 0, rr = 0, lr = 0, mono = 0;
  double peakL = 0;
  size_t count = 0;

  // The rule of normalizedCorrelation: 0 when the energy product is not above 1e-12.
  float correlation() const {
    const double denominator = std::sqrt(ll * rr);
    return denominator > kClubSilentCorrelation ? float(lr / denominator) : 0.0f;
  }
  float monoLoss() const {
    // s is the mean energy of the two sides. Equal channels give mono = s and 0 dB lost;
    // uncorrelated ones of equal level give mono = s / 2, about 3.01 dB. The negated tests below
    // also turn NaN into 0.
    const double s = (ll + rr) / 2;
    if (count == 0 || !(s > kClubEnergyFloor) || !(mono > kClubEnergyFloor)) return 0;
    return float(10 * (std::log10(s) - std::log10(mono)));
  }
};

// The sums over the common length, each sample passed through `left` and
// `right` first. One pass, and no filtered copy is kept: each band and each
// crossover candidate filters afresh, so every pass starts from rest as a
// filter over a fresh copy would.
template <class LeftFilter, class RightFilter>
StereoSums stereoSums(std::span<const float> a, std::span<const float> b, LeftFilter&& left, RightFilter&& right) {
  StereoSums s;
  // The longer side's tail is ignored, and correlation and crest divide by sums over this same
  // length.
  s.count = std::min(a.size(), b.size());
  for (size_t i = 0; i < s.count; ++i) {
    // Each filter is called exactly once per sample, in order, as a second call would advance its
    // history.
    const double x = left(double(a[i]));
    const double y = right(double(b[i]));
    s.ll += x * x;
    s.rr += y * y;
    s.lr += x * y;
    // Halving the sum keeps two equal channels at their own level, so the mono loss compares like
    // with like.
    const double mid = (x + y) / 2;
    s.mono += mid * mid;
    s.peakL = std::max(s.peakL, std::abs(x));
  }
  return s;
}

StereoSums plainSums(std::span<const float> a, std::span<const float> b) {
  const auto same = [](double x) { return x; };
  return stereoSums(a, b, same, same);
}

StereoSums bandSums(std::span<const float> a, std::span<const float> b, double rate, double loHz, double hiHz) {
  // Two filters, as each carries the history of its channel. The lambdas hold them by reference,
  // so the history advances in these locals, which outlive the pass.
  ClubBandFilter left(rate, loHz, hiHz), right(rate, loHz, hiHz);
  return stereoSums(a, b, [&left](double x) { return left.process(x); }, [&right](double x) { return right.process(x); });
}

TLVClubResult clubFailedResult(const char* key, int64_t channels, double rate) {
  // Fields not set here keep their defaults: no bands, no findings, peaks at -144. The filled err
  // alone makes the verdict "fail".
  TLVClubResult r;
  r.err = clubText(QLatin1String(key));
  r.channels = channels;
  r.rate = rate;
  return r;
}

// Peak over RMS of the band, dB; 0 for an empty or silent band.
float crestDB(const StereoSums& band) {
  if (band.count == 0) return 0;
  // Peak and RMS both come from the filtered left side. A steady sine has a peak of sqrt(2) times
  // its RMS, so its crest is about 3.01 dB.
  const double rms = std::sqrt(band.ll / double(band.count));
  if (!(rms > kClubCrestFloor) || !(band.peakL > kClubCrestFloor)) return 0;
  return clubLevelDB(band.peakL) - clubLevelDB(rms);
}

TLVDocFinding clubFinding(const char* severity, const char* code, const std::string& fileName, QString text) {
  TLVDocFinding finding;
  finding.severity = severity;
  finding.code = code;
  finding.file = fileName;
  finding.text = text.toStdString();
  return finding;
}

}  // namespace

std::string TLVClubResult::verdict() const {
  const auto any = [this](const char* severity) {
    return std::ranges::any_of(findings, [severity](const TLVDocFinding& f) { return f.severity == severity; });
  };
  // An error outranks the findings, so a failed result with an empty list does not end up as "ok".
  if (!err.empty() || any("fail")) return "fail";
  return any("warn") ? "warn" : "ok";
}

float monoLossDB(std::span<const float> a, std::span<const float> b) { return plainSums(a, b).monoLoss(); }

double recommendMonoCrossover(std::span<const float> left, std::span<const float> right, double rate) {
  // There is no early exit: a later match overwrites an earlier one, which gives the highest only
  // because the candidates ascend. Matches at 40 and 80 but not at 60 give 80. Each candidate
  // costs a full pass over both channels.
  double recommended = 0;
  for (const double f : clubCrossoverCandidates)
    if (bandSums(left, right, rate, 0, f).correlation() < kClubDecorrelated) recommended = f;
  return recommended;
}

std::vector<TLVDocFinding> clubFindings(const TLVClubResult& r, const std::string& fileName) {
  std::vector<TLVDocFinding> findings;
  const auto add = [&](const char* severity, const char* code, const char* key, const QVariantList& arguments) {
    findings.push_back(clubFinding(severity, code, fileName, talvenLocalizedFormat(QLatin1String(key), arguments)));
  };
  if (r.corrOverall < 0) add("fail", "phase_flip", "club_f_phase", {double(r.corrOverall)});
  // A band correlating at 0.4 fails when it is 60-120 Hz, warns when it is 120-300 Hz and is
  // passed over when it starts at 300 Hz. Bands with at most 0.5 percent of the energy are
  // skipped, so an almost empty band with a correlation of 0 raises nothing.
  for (const TLVClubBand& band : r.bands)
    if (band.hiHz <= 300 && band.corr < kClubDecorrelated && band.energyPct > 0.5f)
      add(band.hiHz <= 120 ? "fail" : "warn", "band_corr", "club_f_bandcorr",
          {talvenLocalized(QString::fromStdString(band.nameKey)), qlonglong(band.loHz), qlonglong(band.hiHz),
           double(band.corr)});
  if (r.monoLossDB > 3) add("warn", "mono_loss", "club_f_monoloss", {double(r.monoLossDB)});
  if (r.subsonicPct > 1) add("warn", "subsonic", "club_f_subsonic", {double(r.subsonicPct), 25});
  if (r.subPct > 40) add("warn", "sub_heavy", "club_f_subheavy", {double(r.subPct), 60});
  // The lower bound keeps out the 0 that crestDB returns for an empty or silent band.
  if (r.bassCrestDB > 0 && r.bassCrestDB < 6) add("warn", "bass_flat", "club_f_bassflat", {double(r.bassCrestDB)});
  if (r.recommendMonoHz > 0)
    add("warn", "mono_below", "club_f_monobelow", {qlonglong(r.recommendMonoHz)});
  // The "ok" entry is added only to an empty list, so it leaves the verdict at "ok", and the
  // report drops it from its issues.
  if (findings.empty())
    findings.push_back(clubFinding("ok", "clean", fileName, talvenLocalized(QStringLiteral("club_f_clean"))));
  return findings;
}

TLVClubResult runClubCheck(const std::string& path, double maxSeconds, const ToolProgress& progress) {
  const auto report = [&progress](const QString& text, double fraction) {
    if (progress) progress(text, fraction);
  };
  // Refused before the read: the listening versions hold five stereo copies.
  std::optional<InterleavedPCM> pcm;
  // Stays empty when the memory check declines the file, and the general read error is then shown.
  // A text left here by the reader replaces it.
  std::string refusal;
  if (wholeFileFitsInMemory(path, kClubCheckCopies, "Club Check", maxSeconds))
    pcm = readInterleavedPCM(path, maxSeconds, &refusal);
  if (!pcm) {
    TLVClubResult failed = clubFailedResult("club_err_read", 2, kClubErrorRate);
    if (!refusal.empty()) failed.err = refusal;
    return failed;
  }
  if (pcm->channels != 2) return clubFailedResult("club_err_stereo", pcm->channels, pcm->sampleRate);

  TLVClubResult r;
  r.channels = 2;
  r.rate = pcm->sampleRate;
  {
    // The two channel copies live only inside this block and are released before the findings are
    // built.
    const std::vector<float> left = extractChannel(pcm->samples, 2, 0);
    const std::vector<float> right = extractChannel(pcm->samples, 2, 1);
    report(talvenLocalized(QStringLiteral("club_p_overall")), 0.1);
    const StereoSums whole = plainSums(left, right);
    r.corrOverall = whole.correlation();
    r.monoLossDB = whole.monoLoss();
    float peak = 0;
    // Runs over the interleaved samples and so covers both channels, unlike peakL.
    for (const float x : pcm->samples) peak = std::max(peak, std::abs(x));
    r.peakDB = clubLevelDB(peak);
    r.truePeakDB = bufferTruePeakDB(pcm->samples.data(), int64_t(pcm->samples.size()), 2);
    // The unfiltered energy of both channels is the base for each band's share. Filter slopes
    // overlap, so the shares need not add up to 100.
    const double energy = whole.ll + whole.rr;

    r.bands.reserve(clubBandTable.size());
    for (size_t i = 0; i < clubBandTable.size(); ++i) {
      const TLVClubBandEdges& edges = clubBandTable[i];
      // Reported before the band is measured: the fourth band (i = 3) shows 0.1 + 0.7 * 3 / 7 =
      // 0.4.
      report(talvenLocalized(QLatin1String(edges.nameKey)), 0.1 + 0.7 * double(i) / double(clubBandTable.size()));
      const StereoSums sums = bandSums(left, right, r.rate, edges.loHz, edges.hiHz);
      TLVClubBand band;
      band.nameKey = edges.nameKey;
      band.loHz = edges.loHz;
      band.hiHz = edges.hiHz;
      band.corr = sums.correlation();
      band.monoLossDB = sums.monoLoss();
      band.energyPct = energy > kClubEnergyFloor ? float((sums.ll + sums.rr) / energy * 100) : 0.0f;
      // A string_view makes the comparisons below look at the characters; on the bare pointers
      // they would compare addresses.
      const std::string_view key = edges.nameKey;
      if (key == "club_b_subsonic") r.subsonicPct = band.energyPct;
      // Two bands add to this share: 25 percent in the sub and 18 in the bass give 43, enough for
      // the "sub_heavy" warning.
      if (key == "club_b_sub" || key == "club_b_bass") r.subPct += band.energyPct;
      if (key == "club_b_bass") r.bassCrestDB = crestDB(sums);
      r.bands.push_back(std::move(band));
    }
    report(talvenLocalized(QStringLiteral("club_p_mono")), 0.85);
    r.recommendMonoHz = recommendMonoCrossover(left, right, r.rate);
  }
  const std::string fileName = std::filesystem::path(path).filename().string();
  r.findings = clubFindings(r, fileName);
  talvenLog(TALVENLogLevel::info,
            formatC("Club Check: %s · Korrelation %.2f · Mono-Verlust %.1f dB · Sub-Anteil %.0f%% · "
                    "Mono-Empfehlung %lld Hz",
                    fileName.c_str(), double(r.corrOverall), double(r.monoLossDB), double(r.subPct),
                    static_cast<long long>(r.recommendMonoHz)));
  report(QString(), 1.0);
  return r;
}

nlohmann::json clubCheckReport(const TLVClubResult& r, const std::string& fileName) {
  // The report carries the rounded number, not the raw float: 0.4567 under "%.3f" becomes 0.457.
  const auto shown = [](float value, const char* format) { return numberAsShown(double(value), format); };
  nlohmann::json bands = nlohmann::json::array();
  for (const TLVClubBand& band : r.bands)
    bands.push_back({{"band", band.nameKey},
                     {"low_hz", static_cast<int64_t>(band.loHz)},
                     {"high_hz", static_cast<int64_t>(band.hiHz)},
                     {"correlation", shown(band.corr, "%.3f")},
                     {"mono_loss_db", shown(band.monoLossDB, "%.2f")},
                     {"energy_pct", shown(band.energyPct, "%.2f")}});
  nlohmann::json issues = nlohmann::json::array();
  for (const TLVDocFinding& f : r.findings)
    if (f.severity != "ok") issues.push_back({{"severity", f.severity}, {"code", f.code}, {"text", f.text}});
  return {
      {"tool", toolReportTitle("Club Check")},
      {"created", toolReportCreated()},
      {"file", fileName},
      {"verdict", r.verdict()},
      {"correlation", shown(r.corrOverall, "%.3f")},
      {"mono_loss_db", shown(r.monoLossDB, "%.2f")},
      {"subsonic_pct", shown(r.subsonicPct, "%.2f")},
      {"sub_pct", shown(r.subPct, "%.2f")},
      {"bass_crest_db", shown(r.bassCrestDB, "%.2f")},
      {"recommend_mono_hz", static_cast<int64_t>(r.recommendMonoHz)},
      {"peak_db", shown(r.peakDB, "%.2f")},
      {"true_peak_db", shown(r.truePeakDB, "%.2f")},
      {"bands", std::move(bands)},
      {"issues", std::move(issues)},
  };
}

#include "tools/filetools/null_test_correlation.h"

#include "platform/fftw_planner.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

namespace {

// The transform's sums differ from the direct ones by far less than this share
// of ‖s‖·‖w‖, a bound no sum exceeds (in double precision both err by about
// 1e-12 of it at most); every lag within twice this of the largest magnitude
// is summed again directly.
constexpr double kTransformError = 1e-9;

// Σ s[j]·w[j] in double over n products, in eight running sums so the
// products of one lag can be taken side by side.
double dotProduct(const float* s, const float* w, int64_t n) noexcept {
  double sums[8] = {};
  int64_t j = 0;
  for (; j + 8 <= n; j += 8)
    for (int k = 0; k < 8; ++k) sums[k] += double(s[j + k]) * double(w[j + k]);
  double total = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
  for (; j < n; ++j) total += double(s[j]) * double(w[j]);
  return total;
}

double spanEnergy(std::span<const float> samples) {
  double sum = 0;
  for (const float x : samples) sum += double(x) * x;
  return sum;
}

// The smallest length of the form 2^a·3^b·5^c not below atLeast.
int64_t transformLength(int64_t atLeast) {
  int64_t best = 1;
  while (best < atLeast) best *= 2;
  for (int64_t p3 = 1; p3 < best; p3 *= 3)
    for (int64_t p35 = p3; p35 < best; p35 *= 5) {
      int64_t n = p35;
      while (n < atLeast) n *= 2;
      best = std::min(best, n);
    }
  return best;
}

// The sums of every lag in [firstLag, lastLag] through one circular
// correlation, long enough that no wrapped product reaches those lags.
std::vector<double> transformedSums(std::span<const float> s, std::span<const float> w, int64_t firstLag,
                                    int64_t lastLag) {
  const auto ls = int64_t(s.size());
  const auto lw = int64_t(w.size());
  const int64_t n = transformLength(std::max(ls + std::max<int64_t>(lastLag, 0), lw + std::max<int64_t>(-firstLag, 0)));
  // In place: each buffer holds its samples, then their n / 2 + 1 complex bins.
  const auto bins = size_t(n / 2 + 1);
  std::vector<double> x(2 * bins, 0.0), y(2 * bins, 0.0);
  auto* fx = reinterpret_cast<fftw_complex*>(x.data());
  auto* fy = reinterpret_cast<fftw_complex*>(y.data());
  fftw_plan forwardX, forwardY, inverse;
  {
    const std::lock_guard lock(fftwPlannerMutex());
    forwardX = fftw_plan_dft_r2c_1d(int(n), x.data(), fx, FFTW_ESTIMATE);
    forwardY = fftw_plan_dft_r2c_1d(int(n), y.data(), fy, FFTW_ESTIMATE);
    inverse = fftw_plan_dft_c2r_1d(int(n), fy, y.data(), FFTW_ESTIMATE);
  }
  std::copy(s.begin(), s.end(), x.begin());
  std::copy(w.begin(), w.end(), y.begin());
  fftw_execute(forwardX);
  fftw_execute(forwardY);
  // conj(X)·Y is the transform of the correlation: index d holds Σ s[j]·w[j + d].
  auto* spectrumX = reinterpret_cast<std::complex<double>*>(fx);
  auto* spectrumY = reinterpret_cast<std::complex<double>*>(fy);
  for (size_t k = 0; k < bins; ++k) spectrumY[k] *= std::conj(spectrumX[k]);
  fftw_execute(inverse);
  {
    const std::lock_guard lock(fftwPlannerMutex());
    fftw_destroy_plan(forwardX);
    fftw_destroy_plan(forwardY);
    fftw_destroy_plan(inverse);
  }
  std::vector<double> sums(size_t(lastLag - firstLag + 1));
  for (int64_t d = firstLag; d <= lastLag; ++d) sums[size_t(d - firstLag)] = y[size_t((d % n + n) % n)] / double(n);
  return sums;
}

}  // namespace

StrongestLag strongestSlidingLag(std::span<const float> s, std::span<const float> w, int64_t firstLag,
                                 int64_t lastLag, int64_t fewestProducts) {
  const auto ls = int64_t(s.size());
  const auto lw = int64_t(w.size());
  // The j for which both s[j] and w[j + d] exist.
  const auto firstJ = [](int64_t d) { return std::max<int64_t>(0, -d); };
  const auto lastJ = [&](int64_t d) { return std::min(ls, lw - d); };
  const auto counts = [&](int64_t d) { return lastJ(d) - firstJ(d) > fewestProducts; };
  StrongestLag strongest;
  if (s.empty() || w.empty() || lastLag < firstLag) return strongest;

  const double bound = std::sqrt(spanEnergy(s) * spanEnergy(w));
  if (!(bound > 0)) {
    // One side silent: every sum is 0, and the first lag that counts stays.
    for (int64_t d = firstLag; d <= lastLag; ++d)
      if (counts(d)) return {true, d, 0.0};
    return strongest;
  }
  const std::vector<double> approximate = transformedSums(s, w, firstLag, lastLag);
  double largest = -1;
  for (int64_t d = firstLag; d <= lastLag; ++d)
    if (counts(d)) largest = std::max(largest, std::abs(approximate[size_t(d - firstLag)]));
  const double margin = 2 * kTransformError * bound;
  for (int64_t d = firstLag; d <= lastLag; ++d) {
    if (!counts(d) || std::abs(approximate[size_t(d - firstLag)]) < largest - margin) continue;
    const int64_t j = firstJ(d);
    const double sum = dotProduct(s.data() + j, w.data() + (j + d), lastJ(d) - j);
    // Strictly larger only: among equal magnitudes the lowest lag stays.
    if (!strongest.found || std::abs(sum) > std::abs(strongest.sum)) strongest = {true, d, sum};
  }
  return strongest;
}

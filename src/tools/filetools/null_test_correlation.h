#pragma once
// The products of a stretch s slid along a window w: for a lag d, the sum of
// s[j]·w[j + d] over every j for which both samples exist. Pure; any thread.
#include <cstdint>
#include <span>

struct StrongestLag {
  bool found = false;  // false: no lag had enough products
  int64_t lag = 0;
  double sum = 0;
};

// The lag in [firstLag, lastLag] whose sum has the largest magnitude, the
// lowest lag on equal magnitudes, among the lags with more than
// `fewestProducts` products. Every sum is the one a direct summation in double
// precision gives (eight running sums over j, then the rest), however it is
// found: a transform gives all sums at once, and each lag that may be the
// strongest is summed again directly.
StrongestLag strongestSlidingLag(std::span<const float> s, std::span<const float> w, int64_t firstLag,
                                 int64_t lastLag, int64_t fewestProducts);

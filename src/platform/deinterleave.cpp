#include "platform/deinterleave.h"

#include <cstring>

namespace {

typedef float v8 __attribute__((vector_size(32)));
typedef int i8 __attribute__((vector_size(32)));

// Vectors pass by pointer only: a vector argument's ABI differs between the
// clones below, into which these are inlined to take their instructions.
[[gnu::always_inline]] inline void load(v8* v, const float* p) noexcept { std::memcpy(v, p, sizeof *v); }
[[gnu::always_inline]] inline void store(float* p, const v8* v) noexcept { std::memcpy(p, v, sizeof *v); }

// Rows r[k] (frame k, eight channels) become columns (channel k, eight frames):
// the unpack, shuffle and lane-swap steps of the classic 8 × 8 transpose.
[[gnu::always_inline]] inline void transpose(v8* r) noexcept {
  v8 t[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = __builtin_shuffle(r[k], r[k + 1], i8{0, 8, 1, 9, 4, 12, 5, 13});
    t[k + 1] = __builtin_shuffle(r[k], r[k + 1], i8{2, 10, 3, 11, 6, 14, 7, 15});
  }
  v8 s[8];
  for (int k = 0; k < 8; k += 4)
    for (int j = 0; j < 2; ++j) {
      s[k + 2 * j] = __builtin_shuffle(t[k + j], t[k + j + 2], i8{0, 1, 8, 9, 4, 5, 12, 13});
      s[k + 2 * j + 1] = __builtin_shuffle(t[k + j], t[k + j + 2], i8{2, 3, 10, 11, 6, 7, 14, 15});
    }
  for (int k = 0; k < 4; ++k) {
    r[k] = __builtin_shuffle(s[k], s[k + 4], i8{0, 1, 2, 3, 8, 9, 10, 11});
    r[k + 4] = __builtin_shuffle(s[k], s[k + 4], i8{4, 5, 6, 7, 12, 13, 14, 15});
  }
}

}  // namespace

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void deinterleaveFrames(const float* in, int count, int64_t frames, float* const* planes, int64_t at) noexcept {
  const int64_t stride = count;
  int c0 = 0;
  for (; c0 + 8 <= count; c0 += 8) {
    float* out[8];
    for (int k = 0; k < 8; ++k) out[k] = planes[c0 + k] + at;
    int64_t f = 0;
    for (; f + 8 <= frames; f += 8) {
      v8 r[8];
      for (int k = 0; k < 8; ++k) load(&r[k], in + (f + k) * stride + c0);
      transpose(r);
      for (int k = 0; k < 8; ++k) store(out[k] + f, &r[k]);
    }
    for (; f < frames; ++f)
      for (int k = 0; k < 8; ++k) planes[c0 + k][at + f] = in[f * stride + c0 + k];
  }
  if (count == 2) {
    float* left = planes[0] + at;
    float* right = planes[1] + at;
    int64_t f = 0;
    for (; f + 8 <= frames; f += 8) {
      v8 a, b;
      load(&a, in + 2 * f);
      load(&b, in + 2 * f + 8);
      const v8 even = __builtin_shuffle(a, b, i8{0, 2, 4, 6, 8, 10, 12, 14});
      const v8 odd = __builtin_shuffle(a, b, i8{1, 3, 5, 7, 9, 11, 13, 15});
      store(left + f, &even);
      store(right + f, &odd);
    }
    for (; f < frames; ++f) {
      left[f] = in[2 * f];
      right[f] = in[2 * f + 1];
    }
    return;
  }
  // The channels left over past the groups of eight, one at a time.
  for (int c = c0; c < count; ++c) {
    float* out = planes[c] + at;
    for (int64_t f = 0; f < frames; ++f) out[f] = in[f * stride + c];
  }
}

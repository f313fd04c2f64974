#include "platform/pcm_pack.h"

#include "platform/audio_file_backends.h"

#include <cstring>

namespace {

typedef float v8 __attribute__((vector_size(32)));
typedef int32_t i8 __attribute__((vector_size(32)));
typedef unsigned char b16 __attribute__((vector_size(16)));

// Vectors pass by pointer only: a vector argument's ABI differs between the
// clones below, into which these are inlined to take their instructions.
// quantizeUpTo24Bits of eight samples, right-justified: the same steps, so
// the same integers to the last bit.
[[gnu::always_inline]] inline void quantizeEight(i8* q, const float* x, float scale) noexcept {
  v8 v;
  std::memcpy(&v, x, sizeof v);
  v *= scale;
  const v8 zero = {};
  v = v == v ? v : zero;  // NaN: 0
  const v8 low = zero - scale, high = zero + (scale - 1.0f);
  v = v < low ? low : v;
  v = high < v ? high : v;
  constexpr float kRoundingShift = 0x1p23f;
  i8 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const i8 sign = bits & static_cast<int32_t>(0x8000'0000u);
  v8 magnitude;
  const i8 absolute = bits & 0x7fff'ffff;
  std::memcpy(&magnitude, &absolute, sizeof magnitude);
  magnitude = (magnitude + kRoundingShift) - kRoundingShift;
  i8 rounded;
  std::memcpy(&rounded, &magnitude, sizeof rounded);
  rounded |= sign;
  std::memcpy(&v, &rounded, sizeof v);
  *q = __builtin_convertvector(v, i8);
}

// Four samples of q (from the one at `first`) as their low `Bytes` bytes,
// stored at out: 16 bytes, of which the last 16 − 4 × Bytes are the next
// store's to overwrite.
template <int Bytes>
[[gnu::always_inline]] inline void storeFour(unsigned char* out, const i8* q, int first) noexcept {
  b16 four;
  std::memcpy(&four, reinterpret_cast<const unsigned char*>(q) + 4 * first, sizeof four);
  if constexpr (Bytes == 3)
    four = __builtin_shuffle(four, b16{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15});
  else
    four = __builtin_shuffle(four, b16{0, 1, 4, 5, 8, 9, 12, 13, 15, 15, 15, 15, 15, 15, 15, 15});
  std::memcpy(out, &four, sizeof four);
}

template <int Bytes>
[[gnu::always_inline]] inline void storeEight(unsigned char* out, const i8* q) noexcept {
  storeFour<Bytes>(out, q, 0);
  storeFour<Bytes>(out + 4 * Bytes, q, 4);
}

template <int Bytes>
[[gnu::always_inline]] inline void storeSample(unsigned char* out, int32_t value) noexcept {
  const auto v = static_cast<uint32_t>(value);
  for (int b = 0; b < Bytes; ++b) out[b] = static_cast<unsigned char>(v >> (8 * b));
}

template <int Bytes>
[[gnu::always_inline]] inline void pack(const float* const* planes, int count, int64_t at, int64_t frames,
                                        unsigned char* out) noexcept {
  constexpr int bits = 8 * Bytes;
  constexpr float scale = 1 << (bits - 1);
  const int64_t frameBytes = int64_t{Bytes} * count;
  int64_t f = 0;
  if (count == 1) {
    const float* x = planes[0] + at;
    for (; f + 8 <= frames; f += 8) {
      i8 q;
      quantizeEight(&q, x + f, scale);
      storeEight<Bytes>(out + f * Bytes, &q);
    }
  } else if (count == 2) {
    const float* left = planes[0] + at;
    const float* right = planes[1] + at;
    for (; f + 8 <= frames; f += 8) {
      i8 l, r;
      quantizeEight(&l, left + f, scale);
      quantizeEight(&r, right + f, scale);
      const i8 first = __builtin_shuffle(l, r, i8{0, 8, 1, 9, 2, 10, 3, 11});
      const i8 second = __builtin_shuffle(l, r, i8{4, 12, 5, 13, 6, 14, 7, 15});
      storeEight<Bytes>(out + f * frameBytes, &first);
      storeEight<Bytes>(out + f * frameBytes + 8 * Bytes, &second);
    }
  } else {
    // Each channel's eight samples land a frame apart, so each sample is
    // stored by its own bytes only.
    for (; f + 8 <= frames; f += 8)
      for (int c = 0; c < count; ++c) {
        i8 q;
        quantizeEight(&q, planes[c] + at + f, scale);
        for (int k = 0; k < 8; ++k) storeSample<Bytes>(out + (f + k) * frameBytes + c * Bytes, q[k]);
      }
  }
  for (; f < frames; ++f)
    for (int c = 0; c < count; ++c)
      storeSample<Bytes>(out + f * frameBytes + c * Bytes,
                         audiofile::quantizeUpTo24Bits(planes[c][at + f], bits, scale) >> (32 - bits));
}

}  // namespace

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void packPCMFrames(const float* const* planes, int count, int64_t at, int64_t frames, int bytes,
                   unsigned char* out) noexcept {
  if (bytes == 3)
    pack<3>(planes, count, at, frames, out);
  else
    pack<2>(planes, count, at, frames, out);
}

/*
 * Passes interleaved stereo to the bridge's C function and copies the planar block it returns into
 * named stems. The caller's progress function crosses the C boundary as a pointer to a Box and a
 * plain function that unpacks it. After a success the block belongs to this code, which frees it
 * once the stems are copied.
 */
#include "lift/demucs.h"

#include <array>
#include <new>
#include <string_view>

namespace {

// Holds the caller's progress function for one separation; its address is the
// user pointer the bridge hands back.
struct Box {
  // A reference, so a Box is good only while the separate call that made it runs.
  const TALVENDemucs::Progress& cb;
};

void talven_demucs_progress_thunk(const char* message, void* user, float fraction) {
  if (!user) return;
  const Box& box = *static_cast<const Box*>(user);
  if (box.cb) box.cb(fraction, message ? std::string(message) : std::string());
}

}  // namespace

std::string demucsSourceName(int index) {
  static constexpr std::array<std::string_view, 6> names{"drums", "bass", "other", "vocals", "guitar", "piano"};
  if (index >= 0 && index < static_cast<int>(names.size())) return std::string(names[static_cast<size_t>(index)]);
  return "stem" + std::to_string(index);
}

std::optional<std::vector<TALVENDemucsStem>> TALVENDemucs::separate(std::span<const float> mixLR,
                                                                    const Progress& onProgress) const {
  if (!handle_ || mixLR.empty()) return std::nullopt;
  Box box{onProgress};
  float* planes = nullptr;
  int32_t sources = 0;
  int64_t frames = 0;
  // The halving drops an odd last sample; a single sample becomes 0 frames, which the bridge
  // refuses.
  if (talven_demucs_separate(handle_, mixLR.data(), static_cast<int64_t>(mixLR.size() / 2), &planes, &sources,
                             &frames, talven_demucs_progress_thunk, &box) != 1 ||
      !planes)
    return std::nullopt;
  std::optional<std::vector<TALVENDemucsStem>> stems;
  const auto length = static_cast<size_t>(frames);
  try {
    stems.emplace();
    for (int i = 0; i < sources; ++i) {
      // Source i owns planes 2i and 2i + 1: with 1000 frames, source 1 has its left channel at
      // 2000 and its right at 3000.
      const float* left = planes + static_cast<size_t>(2 * i) * length;
      const float* right = left + length;
      stems->push_back({demucsSourceName(i), std::vector<float>(left, left + length),
                        std::vector<float>(right, right + length)});
    }
  } catch (const std::bad_alloc&) {
    // Drops the stems copied so far; catching the exception here also lets the block below be
    // freed.
    stems.reset();
  }
  talven_demucs_free_output(planes);
  return stems;
}

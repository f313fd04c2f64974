/*
 * Works out a frame count from chunk sizes alone, without decoding audio.
 */
#include "formats/render/stated_frames.h"

#include "core/wav_chunks.h"
#include "platform/posix_io.h"

#include <algorithm>
#include <array>
#include <fcntl.h>

std::optional<int64_t> statedWaveFrames(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  const auto layout = readWavLayout(fd.get());
  if (!layout) return std::nullopt;
  uint64_t align = 0, data = 0;
  bool hasData = false;
  for (const TALVENWavChunk& chunk : layout->chunks) {
    std::array<uint8_t, 2> field{};
    // Block align lies 12 bytes into the fmt body; a failed read leaves align as it was.
    if (chunk.id == "fmt " && chunk.size >= 16 && readAt(fd.get(), field.data(), 2, chunk.body + 12) == 2)
      align = static_cast<uint64_t>(field[0] | field[1] << 8);
    // Only the first data chunk counts.
    if (chunk.id == "data" && !hasData) {
      data = chunk.size;
      hasData = true;
    }
  }
  if (align == 0 || !hasData) return std::nullopt;
  // Division drops a partial last frame: 1000 bytes at align 6 give 166.
  return static_cast<int64_t>(std::min<uint64_t>(data / align, INT64_MAX));
}

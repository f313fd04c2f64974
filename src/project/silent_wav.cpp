#include "project/silent_wav.h"

#include "core/log.h"
#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kBlockFrames = 32768;

// WAVE_FORMAT_EXTENSIBLE speaker bits of the layouts a silent file states.
uint32_t channelMaskFor(int channels) {
  switch (channels) {
    case 1: return 0x4;   // centre
    case 2: return 0x3;   // left, right
    case 6: return 0x3F;  // L R C LFE Ls Rs
    case 8: return 0xFF;  // L R C LFE Ls Rs Lc Rc
    default: return 0;    // discrete channels in order
  }
}

bool fail(const std::string& reason) {
  talvenLog(TALVENLogLevel::error, "Stille-WAV: " + reason);
  return false;
}

}  // namespace

std::vector<int64_t> silentWAVBlocks(int64_t frames) {
  std::vector<int64_t> blocks;
  for (int64_t left = frames; left > 0; left -= kBlockFrames) blocks.push_back(std::min(left, kBlockFrames));
  return blocks;
}

bool writeSilentWAV(const std::string& file, int channels, double seconds, double sampleRate_hz) {
  if (channels <= 0 || !(seconds > 0)) return false;
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = sampleRate_hz;
  settings.channelCount = channels;
  settings.bitsPerChannel = 24;
  settings.byteOrder = AudioByteOrder::little;
  settings.channelMask = channelMaskFor(channels);

  std::string error;
  const auto writer = AudioFileWriter::create(file, settings, &error);
  if (!writer) return fail(error);
  // Checked before the conversion to a frame count, which a huge length would overflow.
  const double wanted = std::trunc(seconds * sampleRate_hz);
  if (!(wanted <= static_cast<double>(audioFrameLimit(settings)))) return fail("too long for a WAV file");
  const std::vector<float> zeros(static_cast<size_t>(kBlockFrames), 0.0f);
  const std::vector<const float*> planes(static_cast<size_t>(channels), zeros.data());
  for (const int64_t block : silentWAVBlocks(static_cast<int64_t>(wanted))) {
    if (!writer->write(planes.data(), block)) {
      writer->close(&error);
      return fail(error.empty() ? "write failed" : error);
    }
  }
  if (!writer->close(&error)) return fail(error);
  return true;
}

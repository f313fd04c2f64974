#include "mixer/offline_render.h"

#include "mixer/mixer_constants.h"
#include "mixer/voice_mixer.h"

#include <sndfile.h>

#include <algorithm>

RenderPlanes renderOffline(TALVENVoiceMixer& mixer, int64_t frames, int blockFrames,
                           int channelCount,
                           const std::function<void(int64_t firstFrame)>& beforeBlock) {
  RenderPlanes planes(static_cast<size_t>(std::max(channelCount, 0)),
                      std::vector<float>(static_cast<size_t>(std::max<int64_t>(frames, 0))));
  std::vector<float*> pointers(planes.size());
  const int block = std::max(blockFrames, 1);
  for (int64_t first = 0; first < frames; first += block) {
    if (beforeBlock) beforeBlock(first);
    const int n = static_cast<int>(std::min<int64_t>(block, frames - first));
    for (size_t k = 0; k < planes.size(); ++k) pointers[k] = planes[k].data() + first;
    mixer.renderBlock(pointers.data(), static_cast<int>(pointers.size()), n);
  }
  return planes;
}

std::string writeFloatWav(const std::string& path, const RenderPlanes& planes) {
  if (planes.empty()) return "no channels";
  const size_t frames = planes.front().size();
  SF_INFO info{};
  info.samplerate = static_cast<int>(mixerSampleRate);
  info.channels = static_cast<int>(planes.size());
  info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return sf_strerror(nullptr);
  std::vector<float> interleaved(frames * planes.size());
  for (size_t j = 0; j < frames; ++j)
    for (size_t k = 0; k < planes.size(); ++k) interleaved[j * planes.size() + k] = planes[k][j];
  const sf_count_t written =
      sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
  std::string error = written == static_cast<sf_count_t>(frames) ? "" : sf_strerror(file);
  if (sf_close(file) != 0 && error.empty()) error = "closing the file failed";
  return error;
}

#include "player/media_duration.h"

#include "player/player_media_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

double mediaDurationSeconds(const std::string& path) {
  AVFormatContext* format = nullptr;
  if (openPlayerMediaInput(&format, path) < 0) return 0.0;
  double seconds = 0.0;
  // Containers without a stated length (raw AAC, some MP3) get an estimate from
  // the stream information, as a media framework's asset loading gives one.
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE)
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  avformat_close_input(&format);
  return seconds;
}

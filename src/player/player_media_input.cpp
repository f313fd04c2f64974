/*
 * Opens a local file through FFmpeg with both whitelists passed as options, so they already apply
 * while the format is probed.
 */
#include "player/player_media_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr const char* kPlayerDemuxers = "wav,aiff,caf,mov,mp4,m4a,3gp,3g2,mj2,aac,mp3,flac";

}  // namespace

int openPlayerMediaInput(AVFormatContext** format, const std::string& path) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kPlayerDemuxers, 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(format, url.c_str(), nullptr, &options);
  // FFmpeg leaves unused entries in the dictionary, so it is freed whatever the result.
  av_dict_free(&options);
  return opened;
}

#include "analysis/vorbis_bridge.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int64_t kChunkFrames = 1024;

// Appends pages to the caller's buffer; a page that does not fit fails the whole stream.
struct PageSink {
  uint8_t* output;
  int64_t capacity;
  int64_t written = 0;

  bool append(const ogg_page& page) {
    const int64_t size = int64_t(page.header_len) + page.body_len;
    if (size > capacity - written) return false;
    std::memcpy(output + written, page.header, size_t(page.header_len));
    std::memcpy(output + written + page.header_len, page.body, size_t(page.body_len));
    written += size;
    return true;
  }
};

// The encoder's library state, released on every path.
struct VorbisEncoderState {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool analysing = false;
  bool streaming = false;

  VorbisEncoderState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisEncoderState() {
    if (streaming) ogg_stream_clear(&stream);
    if (analysing) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  VorbisEncoderState(const VorbisEncoderState&) = delete;
  VorbisEncoderState& operator=(const VorbisEncoderState&) = delete;
};

// An Ogg stream read from memory; it only borrows the caller's bytes.
struct MemorySource {
  const uint8_t* data;
  int64_t length;
  int64_t position = 0;
};

size_t memoryRead(void* destination, size_t size, size_t count, void* source) {
  auto* memory = static_cast<MemorySource*>(source);
  if (size == 0) return 0;
  const int64_t wanted = int64_t(std::min<size_t>(size * count, size_t(INT64_MAX)));
  const int64_t available = std::min(wanted, memory->length - memory->position);
  if (available <= 0) return 0;
  std::memcpy(destination, memory->data + memory->position, size_t(available));
  memory->position += available;
  return size_t(available) / size;
}

int memorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* memory = static_cast<MemorySource*>(source);
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = memory->position; break;
    case SEEK_END: base = memory->length; break;
    default: return -1;
  }
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  const int64_t target = base + offset;
  if (target < 0 || target > memory->length) return -1;
  memory->position = target;
  return 0;
}

int memoryClose(void*) { return 0; }

long memoryTell(void* source) { return long(static_cast<MemorySource*>(source)->position); }

}  // namespace

int64_t talven_vorbis_encode_ogg(const float* samples, int64_t frames, int32_t channels, int32_t sampleRate,
                                 int32_t kbps, uint8_t* output, int64_t capacity) {
  if (kbps < 8 || kbps > 500 || sampleRate < 8000 || sampleRate > 192000 || (channels != 1 && channels != 2) ||
      capacity <= 0 || frames <= 0 || !samples || !output)
    return -1;

  VorbisEncoderState state;
  if (vorbis_encode_init(&state.info, channels, sampleRate, -1, long(kbps) * 1000, -1) != 0) return -1;
  vorbis_comment_add_tag(&state.comment, "ENCODER", kVorbisEncoderTag);
  if (vorbis_analysis_init(&state.dsp, &state.info) != 0) return -1;
  vorbis_block_init(&state.dsp, &state.block);
  state.analysing = true;
  if (ogg_stream_init(&state.stream, kVorbisStreamSerial) != 0) return -1;
  state.streaming = true;

  PageSink sink{output, capacity};
  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&state.dsp, &state.comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&state.stream, &identification);
  ogg_stream_packetin(&state.stream, &comments);
  ogg_stream_packetin(&state.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&state.stream, &page) != 0)
    if (!sink.append(page)) return -1;

  bool endOfStream = false;
  int64_t done = 0;
  while (!endOfStream) {
    // A report of 0 frames after the last chunk marks the end of the stream.
    const int64_t chunk = std::min(kChunkFrames, frames - done);
    if (chunk > 0) {
      float** buffers = vorbis_analysis_buffer(&state.dsp, int(chunk));
      const float* source = samples + done * channels;
      for (int64_t i = 0; i < chunk; ++i)
        for (int c = 0; c < channels; ++c) buffers[c][i] = source[i * channels + c];
      done += chunk;
    }
    vorbis_analysis_wrote(&state.dsp, int(chunk));

    while (!endOfStream && vorbis_analysis_blockout(&state.dsp, &state.block) == 1) {
      vorbis_analysis(&state.block, nullptr);
      vorbis_bitrate_addblock(&state.block);
      ogg_packet packet;
      while (!endOfStream && vorbis_bitrate_flushpacket(&state.dsp, &packet) == 1) {
        ogg_stream_packetin(&state.stream, &packet);
        while (ogg_stream_pageout(&state.stream, &page) != 0) {
          if (!sink.append(page)) return -1;
          if (ogg_page_eos(&page)) {
            endOfStream = true;
            break;
          }
        }
      }
    }
    if (chunk == 0) break;
  }
  while (ogg_stream_flush(&state.stream, &page) != 0)
    if (!sink.append(page)) return -1;
  return sink.written;
}

int64_t talven_vorbis_decode_ogg(const uint8_t* ogg, int64_t length, float* output, int64_t maxFrames,
                                 int64_t outputCapacity, int32_t* channels, int32_t* sampleRate) {
  if (maxFrames <= 0 || length <= 0 || !ogg || !output) return -1;

  MemorySource source{ogg, length};
  const ov_callbacks callbacks{memoryRead, memorySeek, memoryClose, memoryTell};
  OggVorbis_File file;
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) < 0) return -1;
  const vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels < 1) {
    ov_clear(&file);
    return -1;
  }
  const int streamChannels = info->channels;
  if (channels) *channels = streamChannels;
  if (sampleRate) *sampleRate = int32_t(info->rate);

  // Never write past the caller's buffer, whatever channel count the stream declares.
  const int64_t limit = std::min(maxFrames, std::max<int64_t>(outputCapacity, 0) / streamChannels);
  int64_t total = 0;
  while (total < limit) {
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(&file, &pcm, int(std::min<int64_t>(limit - total, INT_MAX)), &link);
    if (got == 0) break;
    const vorbis_info* linkInfo = got > 0 ? ov_info(&file, link) : nullptr;
    if (got < 0 || !linkInfo || linkInfo->channels != streamChannels) {
      ov_clear(&file);
      return -1;
    }
    float* destination = output + total * streamChannels;
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < streamChannels; ++c) destination[i * streamChannels + c] = pcm[c][i];
    total += got;
  }
  ov_clear(&file);
  return total;
}

// The libsndfile side of the audio file layer.
#include "platform/audio_file_backends.h"
#include "platform/deinterleave.h"
#include "platform/pcm_pack.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace audiofile {
namespace {

// Frames moved through the interleaved scratch buffer per library call.
int64_t chunkFramesFor(int channels) { return std::max<int64_t>(64, 32768 / channels); }

// WAVE_FORMAT_EXTENSIBLE speaker bits and libsndfile's names for them. The
// table follows the bit order; FRONT_* and MONO are accepted as synonyms on reading.
struct SpeakerBit {
  uint32_t bit;
  int channel;
};
constexpr SpeakerBit kSpeakerBits[] = {
    {0x1, SF_CHANNEL_MAP_LEFT},
    {0x2, SF_CHANNEL_MAP_RIGHT},
    {0x4, SF_CHANNEL_MAP_CENTER},
    {0x8, SF_CHANNEL_MAP_LFE},
    {0x10, SF_CHANNEL_MAP_REAR_LEFT},
    {0x20, SF_CHANNEL_MAP_REAR_RIGHT},
    {0x40, SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER},
    {0x80, SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER},
    {0x100, SF_CHANNEL_MAP_REAR_CENTER},
    {0x200, SF_CHANNEL_MAP_SIDE_LEFT},
    {0x400, SF_CHANNEL_MAP_SIDE_RIGHT},
    {0x800, SF_CHANNEL_MAP_TOP_CENTER},
    {0x1000, SF_CHANNEL_MAP_TOP_FRONT_LEFT},
    {0x2000, SF_CHANNEL_MAP_TOP_FRONT_CENTER},
    {0x4000, SF_CHANNEL_MAP_TOP_FRONT_RIGHT},
    {0x8000, SF_CHANNEL_MAP_TOP_REAR_LEFT},
    {0x10000, SF_CHANNEL_MAP_TOP_REAR_CENTER},
    {0x20000, SF_CHANNEL_MAP_TOP_REAR_RIGHT},
};

uint32_t speakerBitOf(int channel) {
  switch (channel) {
    case SF_CHANNEL_MAP_FRONT_LEFT: return 0x1;
    case SF_CHANNEL_MAP_FRONT_RIGHT: return 0x2;
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_MONO: return 0x4;
    default: break;
  }
  for (const auto& entry : kSpeakerBits)
    if (entry.channel == channel) return entry.bit;
  return 0;
}

// The mask of a channel map, or 0 unless every channel names a distinct
// speaker in rising bit order (the only order a WAVE mask can state).
uint32_t maskOfChannelMap(const std::vector<int>& map) {
  uint32_t mask = 0;
  uint32_t previous = 0;
  for (int channel : map) {
    const uint32_t bit = speakerBitOf(channel);
    if (bit == 0 || bit <= previous) return 0;
    mask |= bit;
    previous = bit;
  }
  return mask;
}

// Reads through a file descriptor. A BW64 file (ITU-R BS.2088) is an RF64
// file under another id; libsndfile is shown the RF64 id so that it reads
// the ds64 chunk and the audio the same way.
struct DescriptorIo {
  int fd = -1;
  bool patchBw64 = false;

  static sf_count_t length(void* user) {
    struct stat st {};
    return fstat(static_cast<DescriptorIo*>(user)->fd, &st) == 0 ? st.st_size : -1;
  }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    return lseek(static_cast<DescriptorIo*>(user)->fd, offset, whence);
  }
  static sf_count_t tell(void* user) { return lseek(static_cast<DescriptorIo*>(user)->fd, 0, SEEK_CUR); }
  static sf_count_t read(void* ptr, sf_count_t count, void* user) {
    auto* self = static_cast<DescriptorIo*>(user);
    // Only a BW64 file needs to know where the read starts: a system call per
    // read is a cost every other file is spared.
    const off_t start = self->patchBw64 ? lseek(self->fd, 0, SEEK_CUR) : -1;
    auto* bytes = static_cast<char*>(ptr);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(self->fd, bytes + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    if (self->patchBw64 && start >= 0 && start < 4)
      for (sf_count_t i = 0; start + i < 4 && i < done; ++i) bytes[i] = "RF64"[start + i];
    return done;
  }
  static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
};

// Bytes per sample of the files whose samples are read and written as they
// lie, converted here between the planes and the file's bytes: 16- and 24-bit
// little-endian PCM WAVE. libsndfile would go through an interleaved chunk of
// floats or integers first, which cost a third of a decode and most of a
// write. 0 for every other format.
int rawSampleBytes(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int sub = format & SF_FORMAT_SUBMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) return 0;
  if ((format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG) return 0;  // RIFX
  return sub == SF_FORMAT_PCM_16 ? 2 : sub == SF_FORMAT_PCM_24 ? 3 : 0;
}

class SndfileReader final : public AudioFileReader {
 public:
  ~SndfileReader() override {
    if (file_) sf_close(file_);
    if (io_.fd >= 0) ::close(io_.fd);
  }

  bool open(const std::string& path, std::string* error) {
    io_.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (io_.fd < 0) {
      if (error) *error = std::strerror(errno);
      return false;
    }
    char id[4] = {};
    io_.patchBw64 = pread(io_.fd, id, 4, 0) == 4 && std::memcmp(id, "BW64", 4) == 0;

    SF_VIRTUAL_IO vio{&DescriptorIo::length, &DescriptorIo::seek, &DescriptorIo::read, &DescriptorIo::write,
                      &DescriptorIo::tell};
    SF_INFO info{};
    file_ = sf_open_virtual(&vio, SFM_READ, &info, &io_);
    if (!file_) {
      if (error) *error = sf_strerror(nullptr);
      return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate <= 0 || info.frames < 0 ||
        info.frames == SF_COUNT_MAX) {
      if (error) *error = "unsupported stream parameters";
      return false;
    }
    describe(info);
    // libsndfile reads a file cut short as if it ended where its bytes end.
    // The header's length is what the file claims: reads fail where the data
    // ends before it.
    length_ = std::max<int64_t>(info.frames, statedFrames(info));
    // Integer samples read as value / 2^(bits-1) and cannot be non-finite.
    checkFinite_ = format_.isFloat || (format_.bitsPerChannel == 0 && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC);
    readForwardToSeek_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
    rawBytes_ = rawSampleBytes(info.format);
    // Left uninitialised: every read writes the frames it then takes, and a
    // zeroed chunk per open cost more than reading a short file (tens of
    // thousands of tracks open one after another).
    const auto samples = static_cast<size_t>(chunkFramesFor(info.channels) * info.channels);
    scratch_ = std::make_unique_for_overwrite<float[]>(samples);
    return true;
  }

 protected:
  bool seekTo(int64_t frame) override {
    if (!readForwardToSeek_) return sf_seek(file_, frame, SEEK_SET) == frame;
    // libsndfile's Vorbis seeks land up to thousands of frames off; rewinding
    // and decoding forward is exact.
    int64_t at = position();
    if (frame < at) {
      if (sf_seek(file_, 0, SEEK_SET) != 0) return false;
      at = 0;
    }
    const int count = format_.channelCount;
    const int64_t chunk = chunkFramesFor(count);
    while (at < frame) {
      const sf_count_t got = sf_readf_float(file_, scratch_.get(), std::min(chunk, frame - at));
      if (got <= 0) return false;
      at += got;
    }
    return true;
  }

  void describeReadError(char* text, size_t size) const override {
    std::snprintf(text, size, "%s", sf_strerror(file_));
  }

  int64_t readFrames(float* const* channels, int64_t maxFrames) override {
    const int count = format_.channelCount;
    if (count == 1) {
      // One channel needs no de-interleaving: straight into the caller's buffer.
      const sf_count_t got = sf_readf_float(file_, channels[0], maxFrames);
      if (got < maxFrames && sf_error(file_) != SF_ERR_NO_ERROR) return -1;
      if (checkFinite_ && got > 0 && largestMagnitudeBits(channels[0], static_cast<size_t>(got)) >= kNonFiniteBits)
        return refuseNonFinite(position() +
                               static_cast<int64_t>(firstNonFinite(channels[0], static_cast<size_t>(got))));
      return got;
    }
    if (rawBytes_ > 0) return readRawFrames(channels, maxFrames);
    const int64_t chunk = chunkFramesFor(count);
    int64_t done = 0;
    while (done < maxFrames) {
      const int64_t want = std::min(chunk, maxFrames - done);
      const sf_count_t got = sf_readf_float(file_, scratch_.get(), want);
      if (got < want && sf_error(file_) != SF_ERR_NO_ERROR) return -1;
      if (got <= 0) break;
      // The chunk libsndfile just converted is still in the cache: one integer
      // maximum over it finds a non-finite sample before it reaches a plane.
      if (checkFinite_ && largestMagnitudeBits(scratch_.get(), static_cast<size_t>(got * count)) >= kNonFiniteBits)
        return refuseNonFinite(position() + done +
                               static_cast<int64_t>(firstNonFinite(scratch_.get(), static_cast<size_t>(got * count))) /
                                   count);
      deinterleaveFrames(scratch_.get(), count, got, channels, done);
      done += got;
      if (got < want) break;
    }
    return done;
  }

 private:
  // The chunk's bytes (up to the float scratch's size) as the file holds them,
  // each channel's samples scaled to float as libsndfile scales them: the
  // integer over 2^15 or 2^23, exactly.
  int64_t readRawFrames(float* const* channels, int64_t maxFrames) {
    const int count = format_.channelCount;
    const int64_t frameBytes = int64_t{rawBytes_} * count;
    const int64_t chunk = chunkFramesFor(count) * 4 / rawBytes_;
    auto* bytes = reinterpret_cast<const unsigned char*>(scratch_.get());
    int64_t done = 0;
    while (done < maxFrames) {
      const int64_t want = std::min(chunk, maxFrames - done);
      const sf_count_t read = sf_read_raw(file_, scratch_.get(), want * frameBytes);
      const int64_t got = read > 0 ? read / frameBytes : 0;
      if (got < want && sf_error(file_) != SF_ERR_NO_ERROR) return -1;
      if (got <= 0) break;
      for (int c = 0; c < count; ++c) {
        float* out = channels[c] + done;
        const unsigned char* in = bytes + int64_t{rawBytes_} * c;
        if (rawBytes_ == 3) {
          for (int64_t f = 0; f < got; ++f, in += frameBytes) {
            const int32_t v = static_cast<int32_t>(uint32_t{in[0]} << 8 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 24);
            out[f] = static_cast<float>(v >> 8) * (1.0f / 8388608.0f);
          }
        } else {
          for (int64_t f = 0; f < got; ++f, in += frameBytes) {
            const auto v = static_cast<int16_t>(uint16_t{in[0]} | uint16_t{in[1]} << 8);
            out[f] = static_cast<float>(v) * (1.0f / 32768.0f);
          }
        }
      }
      done += got;
      if (got < want) break;
    }
    return done;
  }

  void describe(const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    AudioFileFormat& f = format_;
    f.sampleRate = info.samplerate;
    f.channelCount = info.channels;
    switch (major) {
      case SF_FORMAT_WAV:
      case SF_FORMAT_WAVEX: f.container = AudioContainer::wav; break;
      case SF_FORMAT_RF64: f.container = io_.patchBw64 ? AudioContainer::bw64 : AudioContainer::rf64; break;
      case SF_FORMAT_AIFF: f.container = AudioContainer::aiff; break;
      case SF_FORMAT_CAF: f.container = AudioContainer::caf; break;
      case SF_FORMAT_FLAC: f.container = AudioContainer::flac; break;
      case SF_FORMAT_OGG: f.container = AudioContainer::ogg; break;
      case SF_FORMAT_MPEG: f.container = AudioContainer::mp3; break;
      default: f.container = AudioContainer::other; break;
    }
    // FLAC stores its PCM subtypes compressed: no bits per channel, as for
    // every other compressed format, but the depth it gives back.
    if (major == SF_FORMAT_FLAC) {
      switch (sub) {
        case SF_FORMAT_PCM_S8: f.losslessBits = 8; break;
        case SF_FORMAT_PCM_16: f.losslessBits = 16; break;
        case SF_FORMAT_PCM_24: f.losslessBits = 24; break;
        default: break;
      }
    } else {
      switch (sub) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: f.bitsPerChannel = 8; break;
        case SF_FORMAT_PCM_16: f.bitsPerChannel = 16; break;
        case SF_FORMAT_PCM_24: f.bitsPerChannel = 24; break;
        case SF_FORMAT_PCM_32: f.bitsPerChannel = 32; break;
        case SF_FORMAT_FLOAT: f.bitsPerChannel = 32; f.isFloat = true; break;
        case SF_FORMAT_DOUBLE: f.bitsPerChannel = 64; f.isFloat = true; break;
        default: break;
      }
    }
    std::vector<int> map(static_cast<size_t>(info.channels));
    if (sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) ==
        SF_TRUE)
      f.channelMask = maskOfChannelMap(map);
    f.ambisonic = sf_command(file_, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
  }

  // The frames the header of a WAVE, RF64, BW64 or AIFF file of PCM states;
  // 0 where it states none (compressed data, a streamed WAVE's placeholder size).
  int64_t statedFrames(const SF_INFO& info) const {
    const int64_t frameBytes = int64_t{(format_.bitsPerChannel + 7) / 8} * info.channels;
    if (frameBytes <= 0) return 0;
    switch (info.format & SF_FORMAT_TYPEMASK) {
      case SF_FORMAT_WAV:
      case SF_FORMAT_WAVEX: {
        const auto body = chunkBody("data", 0);
        return body && body->size != 0xFFFFFFFFu ? int64_t{body->size} / frameBytes : 0;
      }
      case SF_FORMAT_RF64: {
        // ds64 (EBU Tech 3306): RIFF size, then the data size, both 64-bit little-endian.
        const auto body = chunkBody("ds64", 16);
        if (!body || body->bytes.size() < 16) return 0;
        uint64_t size = 0;
        for (int i = 15; i >= 8; --i) size = size << 8 | body->bytes[static_cast<size_t>(i)];
        return size <= uint64_t{INT64_MAX} ? static_cast<int64_t>(size) / frameBytes : 0;
      }
      case SF_FORMAT_AIFF: {
        // COMM: channels (16 bits), then the sample frames (32 bits), big-endian.
        const auto body = chunkBody("COMM", 6);
        if (!body || body->bytes.size() < 6) return 0;
        return int64_t{body->bytes[2]} << 24 | int64_t{body->bytes[3]} << 16 | int64_t{body->bytes[4]} << 8 |
               body->bytes[5];
      }
      default: return 0;
    }
  }

  struct ChunkBody {
    uint32_t size = 0;            // as the chunk header states it
    std::vector<uint8_t> bytes;  // its first bytes, as many as were asked for
  };
  // The chunk of that id as libsndfile found it while reading the header.
  std::optional<ChunkBody> chunkBody(const char* id, size_t firstBytes) const {
    SF_CHUNK_INFO wanted{};
    std::snprintf(wanted.id, sizeof wanted.id, "%s", id);
    wanted.id_size = static_cast<unsigned>(std::strlen(id));
    SF_CHUNK_ITERATOR* at = sf_get_chunk_iterator(file_, &wanted);
    SF_CHUNK_INFO found{};
    if (!at || sf_get_chunk_size(at, &found) != SF_ERR_NO_ERROR) return std::nullopt;
    ChunkBody body{found.datalen, {}};
    if (firstBytes == 0 || found.datalen < firstBytes || found.datalen > 4096) return body;
    body.bytes.resize(found.datalen);
    found.data = body.bytes.data();
    if (sf_get_chunk_data(at, &found) != SF_ERR_NO_ERROR) return std::nullopt;
    return body;
  }

  DescriptorIo io_;
  SNDFILE* file_ = nullptr;
  std::unique_ptr<float[]> scratch_;
  bool readForwardToSeek_ = false;
  int rawBytes_ = 0;
  bool checkFinite_ = false;
};

class SndfileWriter final : public AudioFileWriter {
 public:
  explicit SndfileWriter(const AudioFileWriteSettings& settings) : AudioFileWriter(settings) {}
  ~SndfileWriter() override {
    if (file_) sf_close(file_);
    if (fd_ >= 0) ::close(fd_);
  }

  bool create(const std::string& path, std::string* error) {
    const AudioFileWriteSettings& s = settings();
    const int format = formatFor(s);
    const double rate = std::nearbyint(s.sampleRate);
    if (format == 0 || s.channelCount < 1 || s.channelCount > kMaxChannels || !(rate >= 1 && rate <= 2.0e6) ||
        std::abs(rate - s.sampleRate) > 1e-6 ||
        (s.channelMask != 0 && __builtin_popcount(s.channelMask) != s.channelCount)) {
      if (error) *error = "unsupported output format";
      return false;
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = s.channelCount;
    info.format = format;
    if (!sf_format_check(&info)) {
      if (error) *error = "unsupported output format";
      return false;
    }
    // Truncated only when it holds something: ext4 writes a file that was
    // truncated to nothing back to disk the moment it is closed (its guard for
    // files replaced that way), a flush that costs a new file, such as one
    // created under a reserved name, a sixth of its write.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || (st.st_size > 0 && ftruncate(fd_, 0) != 0)) {
      if (error) *error = std::strerror(errno);
      return false;
    }
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
      if (error) *error = sf_strerror(nullptr);
      return false;
    }
    rawBytes_ = rawSampleBytes(format);
    frameLimit_ = audioFrameLimit(s);
    if (s.container == AudioContainer::rf64 && s.rf64Downgrade)
      sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (s.channelMask != 0) {
      std::vector<int> map;
      for (const auto& entry : kSpeakerBits)
        if (s.channelMask & entry.bit) map.push_back(entry.channel);
      sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int)));
    }
    const size_t samples = static_cast<size_t>(chunkFramesFor(s.channelCount) * s.channelCount);
    if (s.isFloat)
      floatScratch_.resize(samples);
    else if (rawBytes_ > 0)
      byteScratch_.resize(samples * static_cast<size_t>(rawBytes_) + kPCMPackSlack);
    else
      intScratch_.resize(samples);
    return true;
  }

 protected:
  bool writeFrames(const float* const* channels, int64_t frames) override {
    if (frameLimit_ > 0 && framesWritten() + frames > frameLimit_) return false;
    if (writeAll(channels, frames)) return true;
    // A write cut short (a full disk, a size limit) leaves part of a frame
    // run in the file: the file goes back to what it held before this call.
    sf_count_t before = framesWritten();
    sf_command(file_, SFC_FILE_TRUNCATE, &before, sizeof before);
    return false;
  }

  bool flushFile() override { return sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0) == 0 && sf_error(file_) == 0; }

  bool closeFile(std::string* error) override {
    // sf_close reports what the final header write met, as well as earlier errors.
    const int status = sf_error(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    const bool released = ::close(std::exchange(fd_, -1)) == 0;
    if (status == SF_ERR_NO_ERROR && closed == 0 && released) return true;
    if (error)
      *error = status != SF_ERR_NO_ERROR || closed != 0 ? sf_error_number(status != SF_ERR_NO_ERROR ? status : closed)
                                                        : std::strerror(errno);
    return false;
  }

 private:
  bool writeAll(const float* const* channels, int64_t frames) {
    const AudioFileWriteSettings& s = settings();
    const int count = s.channelCount;
    const int64_t chunk = chunkFramesFor(count);
    const double scale = std::ldexp(1.0, s.bitsPerChannel - 1);
    for (int64_t done = 0; done < frames;) {
      const int64_t n = std::min(chunk, frames - done);
      sf_count_t written = 0;
      // Interleaved channel by channel, for the reason readFrames gives.
      if (s.isFloat && count == 1) {
        written = sf_writef_float(file_, channels[0] + done, n);  // already in file order
      } else if (s.isFloat) {
        for (int c = 0; c < count; ++c) {
          const float* in = channels[c] + done;
          float* out = floatScratch_.data() + c;
          for (int64_t f = 0; f < n; ++f) out[f * count] = in[f];
        }
        written = sf_writef_float(file_, floatScratch_.data(), n);
      } else if (rawBytes_ > 0) {
        written = writeRawFrames(channels, done, n);
      } else {
        for (int c = 0; c < count; ++c) {
          const float* in = channels[c] + done;
          int32_t* out = intScratch_.data() + c;
          for (int64_t f = 0; f < n; ++f) out[f * count] = quantize(in[f], s.bitsPerChannel, scale, -scale, scale - 1);
        }
        written = sf_writef_int(file_, intScratch_.data(), n);
      }
      if (written != n) return false;
      done += n;
    }
    return true;
  }

  // The frames as the file stores them: the bytes libsndfile's integer path
  // writes (the top ones of each left-justified sample, least significant
  // first), quantised and packed in one pass. Frames written.
  sf_count_t writeRawFrames(const float* const* channels, int64_t at, int64_t n) {
    const int count = settings().channelCount;
    packPCMFrames(channels, count, at, n, rawBytes_, byteScratch_.data());
    const int64_t frameBytes = int64_t{rawBytes_} * count;
    return sf_write_raw(file_, byteScratch_.data(), n * frameBytes) / frameBytes;
  }

  static int formatFor(const AudioFileWriteSettings& s) {
    int major = 0;
    switch (s.container) {
      // The plain format tags (PCM, IEEE float) where they say everything;
      // WAVE_FORMAT_EXTENSIBLE for more channels or a stated layout.
      case AudioContainer::wav:
        major = (s.channelCount > 2 || s.channelMask != 0) ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
        break;
      case AudioContainer::rf64: major = SF_FORMAT_RF64; break;
      case AudioContainer::aiff: major = SF_FORMAT_AIFF; break;
      case AudioContainer::caf: major = SF_FORMAT_CAF; break;
      case AudioContainer::flac: major = SF_FORMAT_FLAC; break;
      default: return 0;
    }
    int sub = 0;
    if (s.isFloat) {
      if (major == SF_FORMAT_FLAC) return 0;
      if (s.bitsPerChannel == 32)
        sub = SF_FORMAT_FLOAT;
      else if (s.bitsPerChannel == 64)
        sub = SF_FORMAT_DOUBLE;
      else
        return 0;
    } else {
      switch (s.bitsPerChannel) {
        case 8: sub = (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64)
                                  ? SF_FORMAT_PCM_U8  // WAVE stores 8-bit samples unsigned
                                  : SF_FORMAT_PCM_S8;
          break;
        case 16: sub = SF_FORMAT_PCM_16; break;
        case 24: sub = SF_FORMAT_PCM_24; break;
        case 32: sub = SF_FORMAT_PCM_32; break;
        default: return 0;
      }
    }
    // Byte order is a property of the PCM containers; FLAC has its own.
    int endian = SF_ENDIAN_FILE;
    if (major != SF_FORMAT_FLAC && s.byteOrder == AudioByteOrder::little) endian = SF_ENDIAN_LITTLE;
    if (major != SF_FORMAT_FLAC && s.byteOrder == AudioByteOrder::big) endian = SF_ENDIAN_BIG;
    return major | sub | endian;
  }

  int fd_ = -1;
  SNDFILE* file_ = nullptr;
  int64_t frameLimit_ = 0;  // 0: none
  int rawBytes_ = 0;        // see rawSampleBytes
  std::vector<float> floatScratch_;
  std::vector<int32_t> intScratch_;
  std::vector<unsigned char> byteScratch_;  // a raw chunk as the file holds it
};

}  // namespace

std::unique_ptr<AudioFileReader> openSndfileReader(const std::string& path, std::string* error) {
  auto reader = std::make_unique<SndfileReader>();
  if (!reader->open(path, error)) return nullptr;
  return reader;
}

std::unique_ptr<AudioFileWriter> createSndfileWriter(const std::string& path, const AudioFileWriteSettings& settings,
                                                     std::string* error) {
  auto writer = std::make_unique<SndfileWriter>(settings);
  if (!writer->create(path, error)) return nullptr;
  return writer;
}

}  // namespace audiofile

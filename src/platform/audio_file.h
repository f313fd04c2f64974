#pragma once
// Reading and writing audio files. One reader serves every format the system
// is given: WAV, RF64, BW64, AIFF, CAF, FLAC, Ogg and MP3 through libsndfile;
// M4A/AAC, ALAC and the audio of MP4/MOV/M4V through FFmpeg. Samples come out
// as 32-bit float, one buffer per channel, at the file's own rate (the
// processing format); integer samples read as value / 2^(bits-1).
//
// A file is what its header claims or a read error: a non-finite sample (NaN,
// ±Inf) and data that ends before the length the header states fail the read,
// so that no caller measures, renders or copies garbage or a shorter file as
// if it were whole.
//
// One reader or writer belongs to one thread at a time. After open, reading
// PCM files (WAV, RF64, BW64, AIFF, CAF) does not allocate; compressed
// formats may allocate inside their decoders.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class AudioContainer { wav, rf64, bw64, aiff, caf, flac, ogg, mp3, mp4, adts, other };

// The stored format of a file, as the file describes it.
struct AudioFileFormat {
  AudioContainer container = AudioContainer::other;
  double sampleRate = 0;  // Hz
  int channelCount = 0;
  // Bits per sample of uncompressed PCM; 0 for compressed data (FLAC, ALAC,
  // AAC, MP3, Vorbis, Opus), whatever depth the encoder was given.
  int bitsPerChannel = 0;
  bool isFloat = false;
  // Speaker positions of the channels as WAVE_FORMAT_EXTENSIBLE bits
  // (0x1 front left, 0x2 front right, 0x4 centre, 0x8 LFE, …); 0 when the
  // file names none.
  uint32_t channelMask = 0;
  // Bits per sample a lossless codec (FLAC, ALAC) stores and gives
  // back exactly; 0 for PCM (see bitsPerChannel) and for lossy codecs.
  int losslessBits = 0;
  // The channels are Ambisonics (B-format), not speakers: a WAVE_FORMAT_EXTENSIBLE
  // file whose sub-format is one of the Ambisonic B-format GUIDs.
  bool ambisonic = false;
};

// Files whose sample rate is below this (Hz) are not read as audio.
inline constexpr double kMinReadableSampleRate = 1000.0;

class AudioFileReader {
 public:
  // Opens a file for reading; nothing when it is no audio file this layer can
  // decode, its first frame cannot be read, or its rate is below
  // kMinReadableSampleRate (then *error, when given, says why). A file that
  // opens therefore never fails every read.
  static std::unique_ptr<AudioFileReader> open(const std::string& path, std::string* error = nullptr);

  virtual ~AudioFileReader() = default;
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  const AudioFileFormat& fileFormat() const { return format_; }
  double sampleRate() const { return format_.sampleRate; }
  int channelCount() const { return format_.channelCount; }
  // Length in sample frames.
  int64_t length() const { return length_; }
  // The frame the next read starts at.
  int64_t position() const { return position_; }

  // Moves the read position to a frame in [0, length]; false (position
  // unchanged) outside that range or when the file cannot be positioned.
  bool seek(int64_t frame);
  // Reads up to maxFrames frames from the position into channelCount()
  // buffers; returns the frames read (0 at the end of the file) or -1 on a
  // read or decode error, including data that ends before length() and a
  // non-finite sample (the frames before it are not delivered by that call).
  int64_t read(float* const* channels, int64_t maxFrames);
  // Why the last read that returned -1 failed, in the decoder's own words.
  std::string readError() const { return readError_; }
  // The file frame holding the first non-finite sample when that failed the
  // last read; -1 when the last read did not fail for it.
  int64_t nonFiniteFrame() const { return nonFiniteFrame_; }

 protected:
  AudioFileReader() = default;
  virtual bool seekTo(int64_t frame) = 0;
  // Reads 1 to maxFrames frames (never asked past length); 0 when the data
  // ended early, -1 on an error. A backend whose samples may be non-finite
  // checks them as it stores them and answers refuseNonFinite(frame).
  virtual int64_t readFrames(float* const* channels, int64_t maxFrames) = 0;
  int64_t refuseNonFinite(int64_t frame) {
    nonFiniteFrame_ = frame;
    return -1;
  }
  // The decoder's message for the error readFrames met, written into text (a
  // read never allocates, so the message goes into the reader's own buffer).
  virtual void describeReadError(char* text, size_t size) const = 0;

  AudioFileFormat format_;
  int64_t length_ = 0;

 private:
  int64_t position_ = 0;
  int64_t nonFiniteFrame_ = -1;
  char readError_[160] = {};
};

enum class AudioByteOrder { containerDefault, little, big };

struct AudioFileWriteSettings {
  // wav, rf64, aiff, caf, flac, or mp4 (an ".m4a" file of ALAC)
  AudioContainer container = AudioContainer::wav;
  double sampleRate = 48000;  // Hz, a whole number
  int channelCount = 2;
  // integer: 8, 16, 24 or 32 (FLAC: 8, 16, 24; ALAC: 16, 24); float (PCM only): 32 or 64
  int bitsPerChannel = 24;
  bool isFloat = false;
  AudioByteOrder byteOrder = AudioByteOrder::containerDefault;  // PCM containers only
  uint32_t channelMask = 0;  // WAVE speaker bits; 0 leaves the layout unstated
  // rf64 only: a file whose audio stays below 4 GiB is written as plain WAV.
  bool rf64Downgrade = false;
};

// The writable container a file name extension stands for ("wav", "WAV",
// "aif", "flac", …); nothing for others.
std::optional<AudioContainer> audioContainerForExtension(std::string_view extension);

// The most frames a file of these settings can hold (wav and aiff state sizes
// in 32 bits); 0 when there is no such limit.
int64_t audioFrameLimit(const AudioFileWriteSettings& settings);

class AudioFileWriter {
 public:
  // Creates (or truncates) the file. A wav file carries the plain PCM or float
  // format tag for one or two channels without a layout, WAVE_FORMAT_EXTENSIBLE
  // otherwise. Wav and AIFF files hold at most the 4 GiB of audio their
  // 32-bit sizes can state (writes beyond fail); rf64 and caf have no limit.
  static std::unique_ptr<AudioFileWriter> create(const std::string& path, const AudioFileWriteSettings& settings,
                                                 std::string* error = nullptr);

  virtual ~AudioFileWriter() = default;
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  const AudioFileWriteSettings& settings() const { return settings_; }
  int64_t framesWritten() const { return framesWritten_; }

  // Appends frames from channelCount() float buffers. Integer formats take
  // round(x · 2^(bits-1)) clipped to the depth's range, so full scale is ±1
  // as the reader sees it. False when not every frame reached the file; the
  // file then keeps what it held before the call (wav, rf64, aiff, caf).
  bool write(const float* const* channels, int64_t frames);
  // Rewrites the header for the frames written so far, so that the file reads
  // whole up to here if the program ends without close(); false when that
  // failed or the format cannot (wav, rf64, aiff, caf can).
  bool flush();
  // Completes the header and closes the file; false when that failed. A writer
  // destroyed without close() closes too, without a report.
  bool close(std::string* error = nullptr);

 protected:
  explicit AudioFileWriter(const AudioFileWriteSettings& settings) : settings_(settings) {}
  virtual bool writeFrames(const float* const* channels, int64_t frames) = 0;
  virtual bool closeFile(std::string* error) = 0;
  virtual bool flushFile() { return false; }

 private:
  AudioFileWriteSettings settings_;
  int64_t framesWritten_ = 0;
  bool closed_ = false;
};

#include "platform/audio_file.h"

#include "platform/audio_file_backends.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// Whether the reader delivers its first frame and goes back to the start: a
// library may open a file whose audio it then fails to find (FFmpeg opens an
// RF64 file of many channels and fails every read), and such a file is refused
// here rather than on each read. A file without frames passes.
bool readsItsStart(AudioFileReader& reader, std::string* why) {
  if (reader.length() == 0) return true;
  std::vector<float> frame(static_cast<size_t>(std::max(reader.channelCount(), 1)));
  std::vector<float*> channels;
  for (float& sample : frame) channels.push_back(&sample);
  if (reader.read(channels.data(), 1) != 1) {
    *why = reader.readError();
    return false;
  }
  if (!reader.seek(0)) {
    *why = "cannot return to the start of the audio";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path, std::string* error) {
  std::string sndfileError;
  std::string ffmpegError;
  std::string readError;  // of a library that opened the file but could not read it
  std::unique_ptr<AudioFileReader> reader = audiofile::openSndfileReader(path, &sndfileError);
  if (reader && !readsItsStart(*reader, &readError)) reader.reset();
  if (!reader) {
    reader = audiofile::openFfmpegReader(path, &ffmpegError);
    if (reader && !readsItsStart(*reader, &readError)) reader.reset();
  }
  if (!reader) {
    if (error) *error = !readError.empty() ? readError : !sndfileError.empty() ? sndfileError : ffmpegError;
    return nullptr;
  }
  // Converting a few hertz to 48 kHz multiplies every frame thousands of times:
  // a header claiming such a rate is no audio this system can take.
  if (!(reader->sampleRate() >= kMinReadableSampleRate)) {
    if (error) *error = "sample rate below " + std::to_string(int(kMinReadableSampleRate)) + " Hz";
    return nullptr;
  }
  return reader;
}

bool AudioFileReader::seek(int64_t frame) {
  if (frame < 0 || frame > length_) return false;
  if (frame != position_ && !seekTo(frame)) return false;
  position_ = frame;
  return true;
}

int64_t AudioFileReader::read(float* const* channels, int64_t maxFrames) {
  const int64_t wanted = std::min(maxFrames, length_ - position_);
  if (wanted <= 0) return 0;
  nonFiniteFrame_ = -1;
  const int64_t got = readFrames(channels, wanted);
  // The length is known, so a file that ends before it is damaged.
  if (got == 0) std::snprintf(readError_, sizeof readError_, "the audio data ends before its stated length");
  if (got < 0 && nonFiniteFrame_ >= 0)
    std::snprintf(readError_, sizeof readError_, "non-finite sample at frame %lld", static_cast<long long>(nonFiniteFrame_));
  else if (got < 0)
    describeReadError(readError_, sizeof readError_);
  if (got <= 0) return -1;
  position_ += got;
  return got;
}

std::optional<AudioContainer> audioContainerForExtension(std::string_view extension) {
  std::string ext(extension);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "wav" || ext == "wave" || ext == "bwf") return AudioContainer::wav;
  if (ext == "rf64") return AudioContainer::rf64;
  if (ext == "aif" || ext == "aiff" || ext == "aifc") return AudioContainer::aiff;
  if (ext == "caf") return AudioContainer::caf;
  if (ext == "flac") return AudioContainer::flac;
  return std::nullopt;
}

int64_t audioFrameLimit(const AudioFileWriteSettings& settings) {
  if (settings.container != AudioContainer::wav && settings.container != AudioContainer::aiff) return 0;
  // Room for the header chunks below the largest 32-bit size.
  constexpr int64_t kAudioBytes = 0xFFFFFFFFll - 65536;
  const int64_t bytesPerFrame = int64_t{settings.channelCount} * ((settings.bitsPerChannel + 7) / 8);
  return bytesPerFrame > 0 ? kAudioBytes / bytesPerFrame : 0;
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const std::string& path,
                                                         const AudioFileWriteSettings& settings, std::string* error) {
  if (settings.container == AudioContainer::mp4) return audiofile::createFfmpegAlacWriter(path, settings, error);
  return audiofile::createSndfileWriter(path, settings, error);
}

bool AudioFileWriter::write(const float* const* channels, int64_t frames) {
  if (closed_) return false;
  if (frames <= 0) return frames == 0;
  if (!writeFrames(channels, frames)) return false;
  framesWritten_ += frames;
  return true;
}

bool AudioFileWriter::flush() { return !closed_ && flushFile(); }

bool AudioFileWriter::close(std::string* error) {
  if (closed_) return true;
  closed_ = true;
  return closeFile(error);
}

// Reading a package track's audio: its file found and looked at in list order,
// its whole audio read into memory unless the disk streamer plays it, the files
// of a package read side by side on the shared pool when they fit in memory
// together. A file is open only while it is looked at or read, so however many
// tracks a package has, loading holds at most one file per reading thread; a
// file that many tracks name is looked at and read once, and its buffer shared.
#include "core/jobs.h"
#include "core/package_file.h"
#include "core/settings_mirrors.h"
#include "engine/engine.h"
#include "mixer/mixer_constants.h"
#include "platform/audio_file.h"
#include "platform/dispatch.h"
#include "platform/memory_reuse.h"
#include "platform/sample_rate_converter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <span>
#include <stdexcept>


namespace {

constexpr int64_t kReadBlockFrames = 65'536;
// Frames per byte of the file that are reserved before reading: generous for
// compressed formats, yet bounded by the bytes that are really there, so a
// header that claims more audio than the file holds cannot force a huge
// allocation up front.
constexpr int64_t kReserveFramesPerByte = 16;

// The file a track names in its package folder; anything but a regular file
// inside the folder is a missing track file.
std::string packageTrackPath(const std::string& baseFolder, const std::string& filename) {
  if (auto path = packageFilePath(baseFolder, filename)) return *path;
  throw TALVENError::audioLoadFailed("Track file not found: " + filename);
}

// The bytes a file's audio takes in memory while it is read: both copies when it
// is converted to the mixer's rate (they live side by side while converting);
// none when either copy would pass 2^32 − 1 frames.
std::optional<double> bufferBytes(double frameCount, double sampleRate, int channels) {
  constexpr double kMaxFrames = std::numeric_limits<uint32_t>::max();
  const double converted = sampleRate == mixerSampleRate ? 0.0 : std::ceil(frameCount * mixerSampleRate / sampleRate);
  if (frameCount > kMaxFrames || converted > kMaxFrames) return std::nullopt;
  return (frameCount + converted) * channels * static_cast<double>(sizeof(float));
}

std::optional<double> bufferBytes(const TALVENEngineAudioFile& file) {
  return bufferBytes(static_cast<double>(file.frames), file.sampleRate, file.channels);
}

// Whether bytes more fit in the memory that is available (unknown: they do).
bool fitsInMemory(double bytes) {
  const std::optional<uint64_t> available = availableMemoryBytes();
  return !available || bytes <= static_cast<double>(*available);
}

bool bufferFits(const AudioFileReader& reader) {
  const std::optional<double> bytes =
      bufferBytes(static_cast<double>(reader.length()), reader.sampleRate(), reader.channelCount());
  return bytes && fitsInMemory(*bytes);
}

// A file that does not open as audio: its path and the decoder's reason.
TALVENError openFailure(const std::string& path, const std::string& why) {
  return TALVENError::audioLoadFailed("Could not open " + path + (why.empty() ? "" : ": " + why));
}

}  // namespace

std::shared_ptr<TALVENFloatBuffer> readWholeAudioFile(AudioFileReader& reader, const std::string& path) {
  if (!bufferFits(reader)) throw std::length_error("Audio too long for a buffer: " + path);
  const int channels = reader.channelCount();
  auto buffer = std::make_shared<TALVENFloatBuffer>();
  buffer->sampleRate = reader.sampleRate();
  buffer->channels.resize(static_cast<size_t>(std::max(channels, 0)));
  std::error_code error;
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path, error));
  const int64_t reserve = std::min(reader.length(), error ? 0 : bytes / std::max(channels, 1) * kReserveFramesPerByte);
  for (auto& channel : buffer->channels) {
    channel.reserve(static_cast<size_t>(std::max<int64_t>(reserve, 0)));
    adviseHugePages(channel.data(), channel.capacity() * sizeof(float));
  }

  if (!reader.seek(0)) throw std::runtime_error("Could not rewind " + path);
  std::vector<float*> pointers(buffer->channels.size());
  // The reader never reads past its length, so a buffer grown only up to the
  // length stays in the room reserved above: no block moves the audio read so far.
  const int64_t length = std::max<int64_t>(reader.length(), 0);
  int64_t frames = 0;
  while (frames < length) {
    const int64_t block = std::min(kReadBlockFrames, length - frames);
    for (auto& channel : buffer->channels) channel.resize(static_cast<size_t>(frames + block));
    for (size_t c = 0; c < pointers.size(); ++c) pointers[c] = buffer->channels[c].data() + frames;
    const int64_t got = reader.read(pointers.data(), block);
    if (got < 0) throw std::runtime_error("Could not read " + path + ": " + reader.readError());
    frames += got;
    if (got == 0) break;
  }
  for (auto& channel : buffer->channels) {
    channel.resize(static_cast<size_t>(frames));
    channel.shrink_to_fit();
  }
  buffer->frameLength = frames;
  if (buffer->sampleRate != mixerSampleRate && frames > 0 && !buffer->channels.empty()) {
    std::string why;
    auto converted = resampleChannels(buffer->channels, buffer->sampleRate, mixerSampleRate, &why);
    if (!converted) throw std::runtime_error("Could not convert " + path + " to 48 kHz: " + why);
    buffer->channels = std::move(*converted);
    buffer->sampleRate = mixerSampleRate;
    buffer->frameLength = static_cast<int64_t>(buffer->channels.front().size());
  }
  return buffer;
}

TALVENTrackAudio openTrackAudio(const TALVENTrack& track, const std::string& baseFolder) {
  TALVENTrackAudio audio;
  audio.trackId = track.id;
  try {
    audio.file.path = packageTrackPath(baseFolder, track.filename);
    std::string openError;
    const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(audio.file.path, &openError);
    if (!reader) throw openFailure(audio.file.path, openError);
    audio.file.channels = reader->channelCount();
    audio.file.frames = reader->length();
    audio.file.sampleRate = reader->sampleRate();
    // The disk streamer plays files at the mixer's rate only; a file at another
    // rate is converted into memory instead, so that it keeps its speed and pitch.
    audio.streaming = streamingOn.load(std::memory_order_relaxed) && audio.file.sampleRate == mixerSampleRate;
  } catch (...) {
    audio.error = std::current_exception();
  }
  return audio;
}

std::vector<TALVENTrackAudio> openTracksAudio(std::span<const TALVENTrack> tracks, const std::string& baseFolder) {
  std::vector<TALVENTrackAudio> audio;
  audio.reserve(tracks.size());
  std::map<std::string, size_t> firstNaming;  // a file's path → the first track that names it
  for (const TALVENTrack& track : tracks) {
    const std::optional<std::string> path = packageFilePath(baseFolder, track.filename);
    const auto first = path ? firstNaming.find(*path) : firstNaming.end();
    if (first == firstNaming.end()) {
      audio.push_back(openTrackAudio(track, baseFolder));
      if (path) firstNaming.emplace(*path, audio.size() - 1);
      continue;
    }
    TALVENTrackAudio same = audio[first->second];
    same.trackId = track.id;
    same.sameFileAs = first->second;
    audio.push_back(std::move(same));
  }
  return audio;
}

void completeTrackAudio(std::vector<TALVENTrackAudio>& tracks, size_t i) {
  TALVENTrackAudio& audio = tracks[i];
  if (!audio.sameFileAs) {
    readTrackAudio(audio);
    return;
  }
  const TALVENTrackAudio& first = tracks[*audio.sameFileAs];
  if (!audio.buffer) audio.buffer = first.buffer;
  if (!audio.error) audio.error = first.error;
}

void readTrackAudio(TALVENTrackAudio& audio) {
  if (audio.error || audio.streaming || audio.buffer) return;
  const auto started = std::chrono::steady_clock::now();
  try {
    std::string openError;
    const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(audio.file.path, &openError);
    if (!reader) throw openFailure(audio.file.path, openError);
    audio.buffer = readWholeAudioFile(*reader, audio.file.path);
  } catch (const std::bad_alloc&) {
    audio.error = std::make_exception_ptr(TALVENError::audioLoadFailed("Could not create buffer for " + audio.trackId));
  } catch (const std::length_error&) {
    audio.error = std::make_exception_ptr(TALVENError::audioLoadFailed("Could not create buffer for " + audio.trackId));
  } catch (const TALVENError&) {
    audio.error = std::current_exception();
  } catch (const std::exception& e) {
    audio.error = std::make_exception_ptr(TALVENError::audioLoadFailed(e.what()));
  }
  audio.readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void readTracksAudio(std::vector<TALVENTrackAudio>& tracks) {
  // Each reader checks its own file against the memory that is available; read
  // side by side, the files would all pass that check at once. So they are read
  // together only when all of them fit together, else one after the other.
  // Loading stops at the first track that failed: the ones after it are not read.
  const auto failed = std::ranges::find_if(tracks, [](const TALVENTrackAudio& audio) { return bool(audio.error); });
  const auto count = static_cast<size_t>(failed - tracks.begin());
  double bytes = 0;
  for (const TALVENTrackAudio& audio : std::span(tracks).first(count)) {
    if (audio.streaming || audio.buffer || audio.sameFileAs) continue;
    const std::optional<double> need = bufferBytes(audio.file);
    if (!need) return;
    bytes += *need;
  }
  if (!fitsInMemory(bytes)) return;
  concurrentPerform(count, [&tracks](size_t i) {
    if (!tracks[i].sameFileAs) readTrackAudio(tracks[i]);
  });
  for (size_t i = 0; i < count; ++i) completeTrackAudio(tracks, i);
}

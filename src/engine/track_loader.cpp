// Loading a package track: its file, its audio in memory, its keys and node
// chains, and its starting state in the per-track tables.
#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/package_file.h"
#include "core/partner_key.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "engine/engine.h"
#include "engine/player_status.h"
#include "mixer/mixer_constants.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

constexpr int64_t kReadBlockFrames = 65'536;
// Frames per byte of the file that are reserved before reading: generous for
// compressed formats, yet bounded by the bytes that are really there, so a
// header that claims more audio than the file holds cannot force a huge
// allocation up front.
constexpr int64_t kReserveFramesPerByte = 16;

// The rendering algorithm a track names; the platform's default for any other text.
TALVENRenderingAlgorithm renderingAlgorithmNamed(const std::optional<std::string>& name) {
  if (name == "HRTF") return TALVENRenderingAlgorithm::hrtf;
  if (name == "sphericalHead") return TALVENRenderingAlgorithm::sphericalHead;
  if (name == "equalPowerPanning") return TALVENRenderingAlgorithm::equalPowerPanning;
  return TALVENRenderingAlgorithm::platformDefault;
}

// The file a track names in its package folder; anything but a regular file
// inside the folder is a missing track file.
std::string packageTrackPath(const std::string& baseFolder, const std::string& filename) {
  if (auto path = packageFilePath(baseFolder, filename)) return *path;
  throw TALVENError::audioLoadFailed("Track file not found: " + filename);
}

// Whether a file's audio fits a buffer in memory: at most 2^32 − 1 frames both
// as read and once converted to the mixer's rate, and both copies (which live
// side by side while converting) within the memory that is available.
bool bufferFits(const AudioFileReader& reader) {
  constexpr double kMaxFrames = std::numeric_limits<uint32_t>::max();
  const auto frames = static_cast<double>(reader.length());
  const double converted =
      reader.sampleRate() == mixerSampleRate ? 0.0 : std::ceil(frames * mixerSampleRate / reader.sampleRate());
  if (frames > kMaxFrames || converted > kMaxFrames) return false;
  const double bytes = (frames + converted) * reader.channelCount() * static_cast<double>(sizeof(float));
  const std::optional<uint64_t> available = availableMemoryBytes();
  return !available || bytes <= static_cast<double>(*available);
}

TALVENGraphFormat formatOf(const TALVENFloatBuffer& buffer) {
  return {buffer.sampleRate, static_cast<uint32_t>(buffer.channels.size()), 0};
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
  for (auto& channel : buffer->channels) channel.reserve(static_cast<size_t>(std::max<int64_t>(reserve, 0)));

  if (!reader.seek(0)) throw std::runtime_error("Could not rewind " + path);
  std::vector<float*> pointers(buffer->channels.size());
  int64_t frames = 0;
  for (;;) {
    for (auto& channel : buffer->channels) channel.resize(static_cast<size_t>(frames + kReadBlockFrames));
    for (size_t c = 0; c < pointers.size(); ++c) pointers[c] = buffer->channels[c].data() + frames;
    const int64_t got = reader.read(pointers.data(), kReadBlockFrames);
    if (got < 0) throw std::runtime_error("Could not read " + path);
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

float foldGainOf(float foldLaw_db) { return std::pow(10.0f, foldLaw_db / 20.0f); }

std::shared_ptr<const TALVENFloatBuffer> _TALVENEngine::foldToMono(const TALVENFloatBuffer& buffer, float gain_db) {
  if (buffer.channels.size() < 2) return nullptr;
  const auto frames = static_cast<size_t>(std::max<int64_t>(buffer.frameLength, 0));
  const std::vector<float>& left = buffer.channels[0];
  const std::vector<float>& right = buffer.channels[1];
  if (left.size() < frames || right.size() < frames || buffer.sampleRate <= 0) return nullptr;
  const float gain = foldGainOf(gain_db);
  auto mono = std::make_shared<TALVENFloatBuffer>();
  mono->sampleRate = buffer.sampleRate;
  mono->frameLength = buffer.frameLength;
  mono->channels.assign(1, std::vector<float>(frames));
  std::vector<float>& out = mono->channels[0];
  for (size_t i = 0; i < frames; ++i) out[i] = gain * (left[i] + right[i]);
  return mono;
}

void _TALVENEngine::loadTrack(const TALVENTrack& track, const std::string& baseFolder) {
  const auto started = std::chrono::steady_clock::now();
  const std::string path = packageTrackPath(baseFolder, track.filename);
  if (!engine || !environment) throw TALVENError::engineFailed("Engine not initialized");

  std::string openError;
  std::shared_ptr<AudioFileReader> reader = AudioFileReader::open(path, &openError);
  if (!reader) throw std::runtime_error(openError.empty() ? "Could not open " + path : openError);
  auto file = std::make_shared<TALVENEngineAudioFile>(TALVENEngineAudioFile{path, reader});
  audioFiles[track.id] = file;

  // The disk streamer plays files at the mixer's rate only; a file at another
  // rate is converted into memory instead, so that it keeps its speed and pitch.
  const bool streaming = streamingOn.load(std::memory_order_relaxed) && reader->sampleRate() == mixerSampleRate;
  if (!streaming) {
    std::shared_ptr<const TALVENFloatBuffer> buffer;
    try {
      buffer = readWholeAudioFile(*reader, path);
    } catch (const std::bad_alloc&) {
      throw TALVENError::audioLoadFailed("Could not create buffer for " + track.id);
    } catch (const std::length_error&) {
      throw TALVENError::audioLoadFailed("Could not create buffer for " + track.id);
    }

    const bool spatialTrack = track.spatialEnabled.value_or(true) && track.type == TALVENTrackType::spatialObject;
    const size_t channels = buffer->channels.size();
    if (spatialTrack && channels > 1 && track.foldMono.value_or(false)) {
      std::shared_ptr<const TALVENFloatBuffer> mono = foldToMono(*buffer, foldLawDB);
      if (!mono) mono = buffer;
      audioBuffers[track.id] = mono;
      createTrackChain(track.id, formatOf(*mono), true, track.renderingAlgorithm);
    } else if (spatialTrack && channels > 1) {
      auto left = monoBufferOfChannel(*buffer, 0);
      auto right = monoBufferOfChannel(*buffer, 1);
      if (!left || !right) throw TALVENError::audioLoadFailed("Could not split stereo object " + track.id);
      const std::string rightKey = partnerKey(track.id);
      audioBuffers[track.id] = std::make_shared<const TALVENFloatBuffer>(std::move(*left));
      audioBuffers[rightKey] = std::make_shared<const TALVENFloatBuffer>(std::move(*right));
      audioFiles[rightKey] = file;
      createTrackChain(track.id, formatOf(*audioBuffers[track.id]), true, track.renderingAlgorithm);
      createTrackChain(rightKey, formatOf(*audioBuffers[rightKey]), true, track.renderingAlgorithm);
    } else {
      audioBuffers[track.id] = buffer;
      createTrackChain(track.id, formatOf(*buffer), spatialTrack, spatialTrack ? track.renderingAlgorithm : std::nullopt);
    }
  }

  playerActiveTracks.push_back(track.id);
  trackNames[track.id] = track.name;
  trackTypes[track.id] = track.type;
  trackVolumes[track.id] = track.initialVolume;
  mutedTracks[track.id] = false;
  soloTracks[track.id] = false;
  trackPitches[track.id] = 0;
  trackReverbs[track.id] = 0;
  trackSpreads[track.id] = track.spread.value_or(0.0f);
  trackPositions[track.id] = track.initialPosition.value_or(TALVENPosition{0, 0, 1});

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  talvenLog(TALVENLogLevel::info, "⏱ loadTrack " + track.name + " = " + formatC("%.2f", elapsed) +
                                      "s  streaming=" + (streaming ? "true" : "false"));
}

void _TALVENEngine::createTrackChain(const std::string& key, const TALVENGraphFormat& format, bool spatialTrack,
                                     const std::optional<std::string>& renderingAlgorithm) {
  if (!engine || !environment) throw TALVENError::engineFailed("Engine not initialized");
  auto player = std::make_shared<TALVENPlayerNode>();
  auto timePitch = std::make_shared<TALVENTimePitchNode>();
  auto mixer = std::make_shared<TALVENMixerNode>();
  engine->attach(player);
  engine->attach(timePitch);
  engine->attach(mixer);
  playerNodes[key] = player;
  timePitchNodes[key] = timePitch;
  mixerNodes[key] = mixer;
  engine->connect(*player, *timePitch, format);
  engine->connect(*timePitch, *mixer, format);

  if (rigLive && matrixUnit) {
    routeChainToMatrix(key, *mixer, format, spatialTrack);
  } else if (spatialTrack) {
    engine->connect(*mixer, *environment, TALVENGraphFormat{format.sampleRate, 1, 0});
    mixer->renderingAlgorithm = renderingAlgorithmNamed(renderingAlgorithm);
  } else {
    engine->connect(*mixer, engine->mainMixerNode(), format);
  }
}

void _TALVENEngine::routeChainToMatrix(const std::string& key, const TALVENMixerNode& mixer,
                                       const TALVENGraphFormat& format, bool spatialTrack) {
  const uint32_t channels = spatialTrack ? 1 : std::min<uint32_t>(format.channelCount, 2);
  // The matrix has 64 input buses; a key beyond them stays out of the matrix.
  // Sound is rendered by the voice mixer, so the track still plays.
  if (matrixNextBus >= static_cast<int>(TALVENMatrixMixerUnit::inputBusCount)) {
    talvenLog(TALVENLogLevel::warning, "Speaker matrix full (64 inputs): " + key + " not routed");
    return;
  }
  engine->connect(mixer, *matrixUnit, TALVENGraphFormat{format.sampleRate, channels, 0}, 0,
                  static_cast<uint32_t>(matrixNextBus));
  matrixChannelOffset[key] = matrixNextChannel;
  matrixNextBus += 1;
  matrixNextChannel += static_cast<int>(channels);
}

void _TALVENEngine::reapplyTrackStates() {
  // Copies: the setters write these tables while they run.
  const auto positions = trackPositions;
  for (const auto& [id, p] : positions) setPosition(id, p.x, p.y, p.z);
  const auto volumes = trackVolumes;
  for (const auto& [id, volume] : volumes) setVolume(id, volume);
}

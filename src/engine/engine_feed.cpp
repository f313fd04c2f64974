// Handing the loaded tracks to the voice mixer, which renders every sound of a
// package: one keyed object per track key, from the whole-file buffers or, with
// disk streaming, from stream rings.
#include "core/log.h"
#include "core/partner_key.h"
#include "core/player_state.h"
#include "core/rig_gains.h"
#include "core/settings_mirrors.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"
#include "mixer/mixer_constants.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "platform/audio_file.h"
#include "platform/dispatch.h"

#include <algorithm>

void _TALVENEngine::addMixerObject(const std::string& key, const std::shared_ptr<const TALVENFloatBuffer>& buffer,
                                   size_t channel, const TALVENPosition& position, float gain) {
  if (!buffer || buffer->channels.size() <= channel) return;
  TALVENVoiceMixer::ObjectDescription sound;
  sound.playback.samples = buffer->channels[channel].data();
  sound.playback.frameCount = buffer->frameLength;
  sound.playback.loop = true;
  sound.x = position.x;
  sound.y = position.y;
  sound.z = position.z;
  sound.gain = gain;
  sound.keepAlive = buffer;
  mixer_.addObject(key, std::move(sound));  // a full mixer: no object
}

void _TALVENEngine::buildBufferObject(const std::string& key, const std::shared_ptr<const TALVENFloatBuffer>& buffer) {
  const std::string base = baseTrackKey(key);
  TALVENPosition position = valueOr(trackPositions, base, TALVENPosition{});
  const float spread = valueOr(trackSpreads, base, 0.0f);
  if (audioBuffers.contains(partnerKey(base))) {
    const TALVENSpreadPair pair = spreadPositions(position.x, position.y, position.z, spread);
    position = key == base ? pair.left : pair.right;
  }
  const float volume = valueOr(trackVolumes, base, 0.5f);
  // A stereo stage or bed track keeps both channels in its buffer and plays
  // both, as it does streamed: a stage track as two objects (its halves go to
  // the rig's L and R), a bed track folded to one.
  const auto type = trackTypes.find(base);
  const bool stereo = buffer && buffer->channels.size() >= 2;
  if (stereo && type != trackTypes.end() && type->second == TALVENTrackType::stage) {
    addMixerObject(key, buffer, 0, position, volume);
    addMixerObject(partnerKey(key), buffer, 1, position, volume);
  } else if (stereo && type != trackTypes.end() && type->second == TALVENTrackType::bed) {
    const std::shared_ptr<const TALVENFloatBuffer> mono = foldToMono(*buffer, foldLawDB);
    addMixerObject(key, mono ? mono : buffer, 0, position, volume);
  } else {
    addMixerObject(key, buffer, 0, position, volume);
  }

  const double offset = valueOr(trackClipStarts, base, 0.0);
  const TALVENClipTrim trim = valueOr(trackClipTrims, base, TALVENClipTrim{});
  const TALVENTrackFade fade = valueOr(trackFades, base, defaultFades);
  mixer_.setOffset(key, offset);
  mixer_.setFocus(key, valueOr(trackFocus, base, 0.0f));
  mixer_.setTrim(key, trim.trimStart_s, trim.trimEnd_s);
  mixer_.setFades(key, fade.fadeIn_s, fade.fadeOut_s, fade.fadeInCurve, fade.fadeOutCurve);

  // Buffers while streaming (streaming switched on after the package was
  // prepared): the buffer object plays from memory. A streamed object for the
  // same key would play the track a second time, so buildVoices leaves keys
  // that already have an object alone.
}

void _TALVENEngine::feedVoiceMixer() {
  const bool streaming = streamingOn.load(std::memory_order_relaxed);
  talvenLog(TALVENLogLevel::info, std::string("FEED: streaming=") + (streaming ? "true" : "false") +
                                      " audioFiles=" + std::to_string(audioFiles.size()) +
                                      " audioBuffers=" + std::to_string(audioBuffers.size()));
  onBeforeVoiceFeed();
  if (audioFiles.empty()) {
    try {
      prepare();
    } catch (const std::exception&) {
      // The feed goes on with whatever the engine holds.
    }
  }
  stop();
  mixer_.resetObjects();
  mixer_.loadRig();
  TALVENStreamEngine& streams = TALVENStreamEngine::shared();
  if (streaming) streams.removeAllSources();
  streamFailureReported_ = false;

  // Track by track, so that memory and streamed playback give the objects the
  // same slots and the voices sum in the same order.
  if (spatial) {
    for (const TALVENTrack& track : spatial->tracks) {
      for (const std::string& key : {track.id, partnerKey(track.id)})
        if (const auto buffer = audioBuffers.find(key); buffer != audioBuffers.end() && !mixer_.hasObject(key))
          buildBufferObject(key, buffer->second);
      if (streaming) buildTrackVoices(track);
    }
  }
  for (const auto& [key, buffer] : audioBuffers)
    if (!mixer_.hasObject(key)) buildBufferObject(key, buffer);
  if (spatial)
    for (const TALVENTrack& track : spatial->tracks) routeTrackObjects(mixer_, track);
  mixer_.reallocVoices();

  if (streaming)
    streams.start();
  else
    streams.stop();
  const std::string startError = services.startMixerOutput ? services.startMixerOutput() : std::string{};
  if (startError.empty())
    talvenLog(TALVENLogLevel::info, "VoiceMixer Engine OK");
  else
    talvenLog(TALVENLogLevel::error, "VoiceMixer start FEHLER: " + startError);
  onTrackLoaded();
  if (services.routeBeds) services.routeBeds();
  mixer_.refreshAllGains();
  talvenLog(TALVENLogLevel::info, "VoiceMixer gefuettert: " + std::to_string(audioBuffers.size()) +
                                      " Buffer - Transport bereit");
}

void _TALVENEngine::reloadTrackAudio(const std::string& trackId, bool foldToMonoOn) {
  const auto file = audioFiles.find(trackId);
  if (file == audioFiles.end()) return;
  // Playback pauses while the track's objects are replaced.
  const bool wasPlaying = mixer_.isPlaying.exchange(false);
  const std::string path = file->second->path;
  const uint64_t generation = loadGeneration_;
  const std::weak_ptr<_TALVENEngine> weak = weak_from_this();
  // The file is read on a background queue with a reader of its own; the
  // engine's tables and the mixer's objects change on the main thread only.
  dispatchGlobal([weak, trackId, foldToMonoOn, path, generation, wasPlaying] {
    std::shared_ptr<const TALVENFloatBuffer> buffer;
    std::string error;
    if (auto reader = AudioFileReader::open(path, &error)) {
      try {
        buffer = readWholeAudioFile(*reader, path);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    dispatchMain([weak, trackId, foldToMonoOn, buffer, error, generation, wasPlaying] {
      auto self = weak.lock();
      if (!self) return;
      if (self->loadGeneration_ != generation || !buffer) {
        if (!buffer) talvenLog(TALVENLogLevel::error, "Reload failed: " + trackId + " - " + error);
        if (wasPlaying) self->mixer_.isPlaying.store(true);
        return;
      }
      self->applyReloadedAudio(trackId, foldToMonoOn, buffer, wasPlaying);
    });
  });
}

void _TALVENEngine::applyReloadedAudio(const std::string& trackId, bool foldToMonoOn,
                                       std::shared_ptr<const TALVENFloatBuffer> buffer, bool wasPlaying) {
  const std::string rightKey = partnerKey(trackId);
  audioBuffers.erase(trackId);
  audioBuffers.erase(rightKey);
  if (buffer->channels.size() == 1) {
    audioBuffers[trackId] = buffer;
  } else if (foldToMonoOn) {
    auto mono = foldToMono(*buffer, foldLawDB);
    audioBuffers[trackId] = mono ? mono : buffer;
  } else {
    if (auto left = monoBufferOfChannel(*buffer, 0))
      audioBuffers[trackId] = std::make_shared<const TALVENFloatBuffer>(std::move(*left));
    if (auto right = monoBufferOfChannel(*buffer, 1))
      audioBuffers[rightKey] = std::make_shared<const TALVENFloatBuffer>(std::move(*right));
  }
  mixer_.removeObject(trackId);
  mixer_.removeObject(rightKey);

  const TALVENPosition position = valueOr(trackPositions, trackId, TALVENPosition{});
  const float spread = valueOr(trackSpreads, trackId, 0.0f);
  const float volume = valueOr(trackVolumes, trackId, 1.0f);
  const auto left = audioBuffers.find(trackId);
  const auto right = audioBuffers.find(rightKey);
  if (left != audioBuffers.end() && right != audioBuffers.end()) {
    const TALVENSpreadPair pair = spreadPositions(position.x, position.y, position.z, spread);
    addMixerObject(trackId, left->second, 0, pair.left, volume);
    addMixerObject(rightKey, right->second, 0, pair.right, volume);
  } else if (left != audioBuffers.end()) {
    addMixerObject(trackId, left->second, 0, position, volume);
  }
  onTrackLoaded();
  mixer_.reallocVoices();
  if (wasPlaying) mixer_.isPlaying.store(true);
}

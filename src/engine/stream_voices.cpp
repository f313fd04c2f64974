// Streamed voices: with disk streaming every track keeps only its file (open
// while the playhead is near its audio), and each track becomes one or two
// mixer objects that play from rings the disk streamer fills ahead of the playhead.
#include "core/log.h"
#include "core/player_state.h"
#include "core/partner_key.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "core/speaker_labels.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"
#include "mixer/mixer_constants.h"
#include "mixer/monitor_speakers.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"

TALVENChannelMode _TALVENEngine::streamChannelMode(const std::string& key, const std::string& baseKey) const {
  if (isPartnerKey(key)) return TALVENChannelMode::ch1;
  if (audioBuffers.contains(partnerKey(baseKey))) return TALVENChannelMode::ch0;
  const auto file = audioFiles.find(baseKey);
  const int channels = file == audioFiles.end() ? 1 : file->second->channelCount();
  if (const auto buffer = audioBuffers.find(baseKey); buffer != audioBuffers.end())
    return channels > 1 && buffer->second->channels.size() == 1 ? TALVENChannelMode::foldSum : TALVENChannelMode::ch0;
  return channels > 1 ? TALVENChannelMode::foldSum : TALVENChannelMode::ch0;
}

void _TALVENEngine::addStreamVoice(const TALVENEngineAudioFile& file, const std::string& key, TALVENChannelMode mode,
                                   const TALVENPosition& position, float volume) {
  // A key that already plays from a buffer (streaming switched on after the
  // package was prepared) keeps its buffer object; a second, streamed object
  // would play the track twice.
  if (mixer_.hasObject(key)) return;
  const std::string base = baseTrackKey(key);
  const double offset = valueOr(trackClipStarts, base, 0.0);
  const TALVENClipTrim trim = valueOr(trackClipTrims, base, TALVENClipTrim{});
  TALVENStreamEngine& streams = TALVENStreamEngine::shared();
  std::string why;
  if (auto created = TALVENStreamSource::create(file.path, mode, static_cast<double>(mixerSampleRate),
                                                streamRingSeconds.load(std::memory_order_relaxed), &why)) {
    created->offsetFrames.store(mixerFramesOf(offset), std::memory_order_relaxed);
    created->trimStartFrames.store(mixerFramesOf(trim.trimStart_s), std::memory_order_relaxed);
    created->trimEndFrames.store(trim.trimEnd_s > 0 ? mixerFramesOf(trim.trimEnd_s) : 0, std::memory_order_relaxed);
    created->foldGain.store(foldGainOf(foldLawDB), std::memory_order_relaxed);
    streams.setSource(key, std::move(created));
  } else if (!streams.source(key)) {
    // The track stays silent; the first such track of a feed is reported.
    talvenLog(TALVENLogLevel::error, "Stream: " + key + ": " + why);
    if (!streamFailureReported_) onError(TALVENError::audioLoadFailed(why));
    streamFailureReported_ = true;
  }
  const std::shared_ptr<TALVENStreamSource> source = streams.source(key);
  if (!source) return;

  TALVENVoiceMixer::ObjectDescription sound;
  sound.playback.frameCount = file.length();
  sound.playback.loop = true;
  sound.playback.streamRing = source->ring();
  sound.playback.streamRingFrames = source->ringFrames;
  sound.playback.streamVF = source->validFromBox();
  sound.playback.streamVT = source->validToBox();
  sound.x = position.x;
  sound.y = position.y;
  sound.z = position.z;
  sound.gain = volume;
  // No share of the source: the stream engine keeps it and detaches its ring
  // from the object before it lets it go.
  mixer_.addObject(key, std::move(sound));
  const TALVENTrackFade fade = valueOr(trackFades, base, defaultFades);
  mixer_.setOffset(key, offset);
  mixer_.setTrim(key, trim.trimStart_s, trim.trimEnd_s);
  mixer_.setFocus(key, valueOr(trackFocus, base, 0.0f));
  mixer_.setFades(key, fade.fadeIn_s, fade.fadeOut_s, fade.fadeInCurve, fade.fadeOutCurve);
}

namespace {

void routeToLabel(TALVENVoiceMixer& mixer, const std::string& key, const std::string& label) {
  if (const auto channel = rigChannelForLabel(label, renderedSpeakers()))
    mixer.setBedChannel(key, static_cast<int>(*channel));
}

}  // namespace

void routeStageHalves(TALVENVoiceMixer& mixer, const std::string& trackId) {
  if (!mixer.hasObject(partnerKey(trackId))) return;
  // The left half first: the mixer gives a key's channel to its "#R" partner too.
  routeToLabel(mixer, trackId, "L");
  routeToLabel(mixer, partnerKey(trackId), "R");
}

void routeTrackObjects(TALVENVoiceMixer& mixer, const TALVENTrack& track) {
  if (track.type == TALVENTrackType::stage) {
    routeStageHalves(mixer, track.id);
  } else if (track.type == TALVENTrackType::bed) {
    routeToLabel(mixer, track.id,
                 track.channel && !track.channel->empty() ? *track.channel : canonicalSpeakerLabel(track.name));
  }
}

void _TALVENEngine::buildVoices() {
  if (!spatial) return;
  for (const TALVENTrack& track : spatial->tracks) buildTrackVoices(track);
}

void _TALVENEngine::buildTrackVoices(const TALVENTrack& track) {
  const auto entry = audioFiles.find(track.id);
  if (entry == audioFiles.end()) return;
  const TALVENEngineAudioFile& file = *entry->second;
  const int channels = file.channelCount();
  const bool nonSpatial = !track.spatialEnabled.value_or(true) || track.type != TALVENTrackType::spatialObject;
  const TALVENPosition position = valueOr(trackPositions, track.id, TALVENPosition{});
  const float spread = valueOr(trackSpreads, track.id, 0.0f);
  const float volume = valueOr(trackVolumes, track.id, 1.0f);
  const std::string rightKey = partnerKey(track.id);

  // Routing to rig channels follows once every object exists (routeTrackObjects).
  if (channels < 2 || nonSpatial) {
    if (channels >= 2 && track.type == TALVENTrackType::stage) {
      addStreamVoice(file, track.id, TALVENChannelMode::ch0, position, volume);
      addStreamVoice(file, rightKey, TALVENChannelMode::ch1, position, volume);
    } else if (channels >= 2 && track.type == TALVENTrackType::bed) {
      // Both channels, folded as a buffer of the same track is.
      addStreamVoice(file, track.id, TALVENChannelMode::foldSum, position, volume);
    } else {
      addStreamVoice(file, track.id, TALVENChannelMode::ch0, position, volume);
    }
  } else if (track.foldMono.value_or(false)) {
    addStreamVoice(file, track.id, TALVENChannelMode::foldSum, position, volume);
  } else {
    const TALVENSpreadPair pair = spreadPositions(position.x, position.y, position.z, spread);
    addStreamVoice(file, track.id, TALVENChannelMode::ch0, pair.left, volume);
    addStreamVoice(file, rightKey, TALVENChannelMode::ch1, pair.right, volume);
  }
}

/*
 * Turns a package folder into a deck in two stages. Opening reads the folder's JSON, probes each
 * track's audio file and returns plain data, without touching the mixer or the streamer. Loading
 * takes that data, registers a stream source per stem and gives the mixer objects that read from
 * those sources' rings; after that it starts and prefills the streamer and has voices assigned.
 * The stem key ties the stages together: the same string names the source, the mixer object and
 * the entry in the deck's key list.
 */
#include "player/deck.h"

#include "core/log.h"
#include "core/manifest.h"
#include "core/package_file.h"
#include "core/settings_mirrors.h"
#include "core/spatial.h"
#include "mixer/mixer_constants.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "platform/audio_file.h"
#include "tlvd/posix_file.h"

#include <charconv>
#include <cmath>
#include <exception>

namespace {

std::optional<TALVENSpatial> readSpatial(const std::string& folder) {
  const std::optional<std::string> bytes = readWholeFile(folder + "/spatial.json");
  if (!bytes) return std::nullopt;
  try {
    return decodeSpatial(*bytes);
  } catch (const std::exception&) {
    // A file that does not decode gives the same empty result as a missing one, so open() has a
    // single failure to check.
    return std::nullopt;
  }
}

double manifestDuration(const std::string& folder) {
  const std::optional<std::string> bytes = readWholeFile(folder + "/manifest.json");
  if (!bytes) return 0;
  try {
    return decodeManifest(*bytes).package.duration;
  } catch (const std::exception&) {
    // Unlike the spatial data, the duration is optional: open() goes on with 0.
    return 0;
  }
}

// Seconds with one decimal, whatever the process locale.
std::string oneDecimal(double seconds) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

}  // namespace

std::optional<TALVENDeckOpening> TALVENDeck::open(const std::string& folder, const std::string& prefix) {
  const std::optional<TALVENSpatial> spatial = readSpatial(folder);
  if (!spatial) return std::nullopt;
  TALVENDeckOpening opened;
  opened.prefix = prefix;
  opened.duration = manifestDuration(folder);
  for (const TALVENTrack& track : spatial->tracks) {
    const std::optional<std::string> path = packageFilePath(folder, track.filename);
    if (!path) continue;
    const std::unique_ptr<AudioFileReader> file = AudioFileReader::open(*path);
    // An unreadable or empty track is left out, and the others still form the deck.
    if (!file || file->length() < 1) continue;
    const TALVENPosition at = track.initialPosition.value_or(TALVENPosition{});
    const std::string key = prefix + track.id;
    const TALVENDeckStem stem{key, *path, TALVENChannelMode::ch0, file->length(), at.x, at.y, at.z, track.initialVolume};
    opened.stems.push_back(stem);
    opened.balls.push_back({key, at.x, at.y, at.z});
    // Both stems share the position and gain, and the track keeps its single ball. A file of six
    // channels also gives just these two stems, from channels 0 and 1.
    if (file->channelCount() >= 2) {
      TALVENDeckStem right = stem;
      right.key = key + "#R";
      right.mode = TALVENChannelMode::ch1;
      opened.stems.push_back(std::move(right));
    }
  }
  if (opened.stems.empty()) return std::nullopt;
  return opened;
}

std::optional<TALVENDeck> TALVENDeck::loadIntoMixer(const TALVENDeckOpening& opened, double startSec,
                                                    double fadeInSec, float gain) {
  return loadIntoMixer(opened, startSec, fadeInSec, gain, TALVENVoiceMixer::shared(), TALVENStreamEngine::shared());
}

std::optional<TALVENDeck> TALVENDeck::loadIntoMixer(const TALVENDeckOpening& opened, double startSec,
                                                    double fadeInSec, float gain, TALVENVoiceMixer& mixer,
                                                    TALVENStreamEngine& streams) {
  // NaN and infinity have no frame number, so they are turned away before the conversion and
  // before anything is registered.
  if (!std::isfinite(startSec)) return std::nullopt;
  const int64_t startFrames = mixerFramesOf(startSec);
  // Read once, so that the new sources of one deck share the same ring length even if the setting
  // changes meanwhile.
  const double ringSeconds = streamRingSeconds.load(std::memory_order_relaxed);
  for (const TALVENDeckStem& stem : opened.stems) {
    if (auto made = TALVENStreamSource::create(stem.url, stem.mode, static_cast<double>(mixerSampleRate), ringSeconds)) {
      made->offsetFrames.store(startFrames, std::memory_order_relaxed);
      streams.setSource(stem.key, std::move(made));
    }
    // A source registered under the key earlier still plays when no new one could be made.
    const std::shared_ptr<TALVENStreamSource> source = streams.source(stem.key);
    if (!source) continue;
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.frameCount = stem.frames;
    sound.playback.streamRing = source->ring();
    sound.playback.streamRingFrames = source->ringFrames;
    sound.playback.streamVF = source->validFromBox();
    sound.playback.streamVT = source->validToBox();
    sound.x = stem.x;
    sound.y = stem.y;
    sound.z = stem.z;
    sound.gain = stem.gain * gain;
    // No share of the source: the streamer keeps it and detaches its ring first.
    if (!mixer.addObject(stem.key, std::move(sound))) continue;
    mixer.setOffset(stem.key, startSec);
    mixer.setFades(stem.key, fadeInSec, 0, "linear", "linear");
    // The mixer's length is only ever raised here: a start at frame 96000 with 480000 frames of
    // file ends at 576000, and a longer deck already loaded keeps its larger value.
    const int64_t end = startFrames + stem.frames;
    if (end > mixer.maxFrames.load(std::memory_order_relaxed)) mixer.maxFrames.store(end, std::memory_order_relaxed);
  }

  streams.start();
  std::vector<std::string> keys;
  keys.reserve(opened.stems.size());
  for (const TALVENDeckStem& stem : opened.stems) keys.push_back(stem.key);
  // Prefilling needs the sources registered above, and it comes before voices are assigned so that
  // the rings hold sound by then.
  streams.prefill(keys);
  mixer.reallocVoices();
  talvenLog(TALVENLogLevel::info, "Deck " + opened.prefix + ": " + std::to_string(opened.stems.size()) +
                                      " Streams @ " + oneDecimal(startSec) + "s");
  return TALVENDeck{opened.prefix, startSec, opened.duration, std::move(keys), opened.balls};
}

/*
 * Takes a package from file to sounding objects and keeps their gains. load checks a request on
 * the main thread, prepareDeck does the slow work on a pool thread, and finishLoad or installDeck
 * ends it back on the main thread. Play, stop, deck gain and crossfader all pass through setMix,
 * and applyMix writes one product of deck, base and lane gain per object. Work that returns late
 * meets two guards: the weak alive_ token for a destroyed engine and loadGeneration_ for cleared
 * decks. The mixer and streams services must be set, as they are used without a null test.
 */
#include "dj/dj_engine.h"

#include "core/loudness_cache.h"
#include "core/log.h"
#include "core/package_cache.h"
#include "core/settings_mirrors.h"
#include "core/spatial.h"
#include "dj/deck_viz.h"
#include "mixer/mixer_constants.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "platform/dispatch.h"
#include "platform/thread_checks.h"
#include "project/role_catalogue.h"
#include "tlvd/posix_file.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <iterator>
#include <utility>

namespace {

struct GroupWords {
  const char* group;
  std::vector<const char*> words;
};

// Rows are tried in this order and words match anywhere in the text: "sub drum" is drums, and so
// is "bottom", through "tom". What matches no row falls to djDefaultGroup.
const std::array<GroupWords, 3> kGroupWords = {{
    {"drums", {"kick", "snare", "drum", "perc", "hihat", "hat", "tom", "clap", "ride", "crash", "cymbal", "beat", "rim"}},
    {"bass", {"bass", "sub", "808", "low", "bassline"}},
    {"vocal", {"vocal", "vox", "voc", "sing", "choir", "harm", "lead", "acapella"}},
}};

std::string upper(std::string text) {
  // toupper is undefined for negative values, so each byte is taken as unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The entry of `key` in a map keyed by object keys, tried first right after the
// entry found for the key before it: a stereo track's "#R" key follows its key
// in the deck's keys and, sorted, in the map.
template <typename Map>
typename Map::const_iterator findAfter(const Map& map, typename Map::const_iterator previous,
                                       const std::string& key) {
  // `previous` must belong to `map`. end() means no earlier hit and cannot be advanced, so it goes
  // straight to the search.
  if (previous != map.end())
    if (const auto next = std::next(previous); next != map.end() && next->first == key) return next;
  return map.find(key);
}

// Whether `key` is `of` followed by "#R".
bool isPartnerKeyOf(const std::string& key, const std::string& of) {
  // "DJA0/kick#R" is the partner of "DJA0/kick"; the length test keeps out "DJA0/kick2#R".
  return key.size() == of.size() + 2 && key.ends_with("#R") && key.starts_with(of);
}

// Compares bits, so 0 and -0 count as different and a NaN equals itself: only an identical value
// is ever held back.
bool sameGain(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

std::string classifyStemName(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const GroupWords& entry : kGroupWords)
    for (const char* word : entry.words)
      if (lower.find(word) != std::string::npos) return entry.group;
  return djDefaultGroup;
}

TLVDeckGrouping groupDeckObjects(const QString& folder, const std::string& prefix) {
  TLVDeckGrouping grouping;
  // A file that cannot be read or decoded gives an empty grouping, not an error; applyMix then
  // takes djDefaultGroup and a base of 1 for each key.
  const std::optional<std::string> bytes = readWholeFile((folder + "/spatial.json").toStdString());
  if (!bytes) return grouping;
  std::optional<TALVENSpatial> spatial;
  try {
    spatial = decodeSpatial(*bytes);
  } catch (const std::exception&) {
    return grouping;
  }
  for (const TALVENTrack& track : spatial->tracks) {
    const std::string role = track.genreRole.value_or(std::string{});
    // A known role gives its group and an empty one is judged by name and id. A role that is set
    // but unknown stays in djDefaultGroup; its name is not consulted.
    const std::optional<TALVENRole> found = TALVENRole::byID(role);
    std::string group = found ? found->group : djDefaultGroup;
    if (role.empty()) group = classifyStemName(track.name + " " + track.id);
    const std::string key = prefix + track.id;
    // Entered for each track, with or without a partner: the mix looks up only keys the deck
    // holds, so a surplus entry has no effect there.
    for (const std::string& k : {key, key + "#R"}) {
      grouping.groups[k] = group;
      grouping.gains[k] = track.initialVolume;
    }
  }
  return grouping;
}

float deckNormalizationGain(std::optional<float> lufs, float target_lufs, float outputGain) {
  if (!lufs) return 1.0f;
  // loudnessNormGain: 10^((target - L) / 20) within 0.05 … 8, unity at or below -70 LUFS.
  return loudnessNormGain(*lufs, target_lufs) / std::max(outputGain, 0.001f);
}

TALVENDJEngine::TALVENDJEngine(TALVENDJServices services) : services_(std::move(services)) {
  if (!services_.clock) services_.clock = steadySeconds;
}

TALVENDJEngine::~TALVENDJEngine() = default;

void TALVENDJEngine::load(const QString& packageURL, DJSlot slot, Completion completion) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (QFileInfo(packageURL).suffix().toLower() != "tlv") {
    if (completion) completion(djErrNotTLV);
    return;
  }
  if (loading.contains(slot)) {
    if (completion) completion(djErrBusy);
    return;
  }
  // Marked before the work leaves this thread. finishLoad and installDeck take the mark away; for
  // an outdated load clearDJDecks has already done so.
  loading.insert(slot);
  // Loads of a, b and a again get "DJA0/", "DJB1/" and "DJA2/", so a new deck never shares keys
  // with the one it replaces.
  const std::string prefix = "DJ" + upper(djSlotText(slot)) + std::to_string(serial) + "/";
  ++serial;
  // The generation is captured here, on the main thread; read on the pool it could race with
  // clearDJDecks or already be the newer number.
  dispatchGlobal([this, alive = std::weak_ptr<bool>(alive_), packageURL, slot, prefix,
                  done = std::move(completion), generation = loadGeneration_]() mutable {
    if (alive.expired()) return;
    prepareDeck(packageURL, slot, prefix, std::move(done), generation);
  });
}

void TALVENDJEngine::prepareDeck(const QString& packageURL, DJSlot slot, const std::string& prefix,
                                 Completion completion, uint64_t generation) {
  const auto back = [this, alive = std::weak_ptr<bool>(alive_), generation,
                     completion](std::function<void(TALVENDJEngine&)> step) {
    dispatchMain([this, alive, generation, completion, run = std::move(step)] {
      // With the engine gone the completion is not called either.
      if (alive.expired()) return;
      // The decks were cleared since this load began (the DJ tab was left):
      // it must not put a deck into the mixer of another tab.
      if (generation != loadGeneration_) {
        // `loading` is left alone: the slot's mark may by now belong to a newer load.
        if (completion) completion(djErrLeft);
        return;
      }
      run(*this);
    });
  };
  const std::optional<QString> folder = unpackToPlayerCache(packageURL);
  if (!folder) {
    back([slot, completion](TALVENDJEngine& engine) { engine.finishLoad(slot, djErrUnpack, completion); });
    return;
  }
  std::optional<TALVENDeckOpening> opened = TALVENDeck::open(folder->toStdString(), prefix);
  if (!opened) {
    back([slot, completion](TALVENDJEngine& engine) { engine.finishLoad(slot, djErrLoad, completion); });
    return;
  }
  float g = 1.0f;
  // Worked out once per load, from the settings as they stand at this moment.
  if (lufsNormalizeOn.load(std::memory_order_relaxed))
    g = deckNormalizationGain(readLoudnessText(*folder), lufsTargetLUFS.load(std::memory_order_relaxed),
                              playerLoudnessGain.load(std::memory_order_relaxed));
  back([slot, deck = std::move(*opened), packageURL, dir = *folder, completion, g](TALVENDJEngine& engine) {
    engine.installDeck(slot, deck, packageURL, dir, completion, g);
  });
}

void TALVENDJEngine::finishLoad(DJSlot slot, const std::string& errorKey, const Completion& completion) {
  TALVEN_ASSERT_MAIN_THREAD();
  // Freed before the completion runs, so that the callback can start another load into the same
  // slot.
  loading.erase(slot);
  if (completion) completion(errorKey);
}

void TALVENDJEngine::installDeck(DJSlot slot, const TALVENDeckOpening& opened, const QString& packageURL,
                                 const QString& folder, const Completion& completion, float normalization) {
  TALVEN_ASSERT_MAIN_THREAD();
  TALVENVoiceMixer& mixer = *services_.mixer;
  // The stems begin at the mixer's present place: a playhead of 96000 at 48000 samples a second
  // gives 2.
  const double startSec =
      static_cast<double>(mixer.masterPlayhead.load(std::memory_order_relaxed)) / static_cast<double>(mixerSampleRate);
  // The objects enter silent, under keys of their own beside the deck they
  // replace; the mix below gives them their gains before any block can play
  // them at the stems' own level.
  std::optional<TALVENDeck> loaded = TALVENDeck::loadIntoMixer(opened, startSec, 0, 0.0f, mixer, *services_.streams);
  const auto inMixer = [&mixer](const std::string& key) { return mixer.hasObject(key); };
  // One stem in the mixer is enough to go on. With none, what was registered is taken out again
  // and the slot's old deck plays on.
  if (!loaded || std::none_of(loaded->keys.begin(), loaded->keys.end(), inMixer)) {
    if (loaded) removeDeckObjects(loaded->keys);
    finishLoad(slot, djErrLoad, completion);
    return;
  }
  // Must come before the new record is stored: eject removes whatever deck it finds under the
  // slot, which would then be the new one.
  eject(slot);
  const TLVDeckGrouping grouping = groupDeckObjects(folder, loaded->prefix);
  TLVDJDeck record;
  record.slot = slot;
  record.url = packageURL;
  record.dir = folder;
  record.groups = grouping.groups;
  // A track gain of 0.5 with a normalisation of 1.6 is stored as 0.8, so applyMix needs no
  // separate factor for loudness.
  for (const auto& [key, gain] : grouping.gains) record.base[key] = gain * normalization;
  const QFileInfo file(packageURL);
  record.title = file.completeBaseName().toStdString();
  record.duration = loaded->duration;
  record.startSec = startSec;
  record.muted = true;
  record.userGain = 0.8f;
  record.gain = 0;
  // Counted before the move below takes the keys away.
  const size_t keyCount = loaded->keys.size();
  record.deck = std::move(loaded);
  decks[slot] = std::move(record);
  // Past the throttle: a stopped deck must never sound for a block.
  applyMix();
  publishDeckObjects(*this);
  loading.erase(slot);
  talvenLog(TALVENLogLevel::info, "DJ " + djSlotText(slot) + ": " + std::to_string(keyCount) + " Objekte aus " +
                                      file.fileName().toStdString());
  if (completion) completion("");
}

void TALVENDJEngine::eject(DJSlot slot) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = decks.find(slot);
  if (it == decks.end() || !it->second.deck) return;
  // The key list lives in the record, so it is used before erase destroys it.
  removeDeckObjects(it->second.deck->keys);
  decks.erase(it);
  djDeckObjects[djSlotText(slot)] = {};
  rebuildDeckKeyMaps();
  pushDeckObjectsToSpace();
  publishDeckObjects(*this);
}

void TALVENDJEngine::removeDeckObjects(const std::vector<std::string>& keys) {
  services_.mixer->removeObjects(keys);
  // The disk thread stops reading the deck's files (every load has new keys,
  // so nothing else would ever take these sources away).
  for (const std::string& key : keys) services_.streams->setSource(key, nullptr);
}

void TALVENDJEngine::clearDJDecks() {
  TALVEN_ASSERT_MAIN_THREAD();
  // Drops the engine's own records; no call to the mixer or the streamer is made here. Loads under
  // way still carry the old generation and end with djErrLeft.
  decks.clear();
  loading.clear();
  ++loadGeneration_;
}

void TALVENDJEngine::setPlaying(DJSlot slot, bool playing) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = decks.find(slot);
  if (it == decks.end()) return;
  // Stopping is muting: the objects stay in the mixer at gain 0, and userGain is kept for the next
  // start.
  it->second.muted = !playing;
  it->second.gain = playing ? it->second.userGain : 0.0f;
  // Starts the transport if it stands still. Stopping a deck leaves it running, since the other
  // deck may be playing on it.
  if (playing && !services_.mixer->isPlaying.load(std::memory_order_relaxed) && services_.play) services_.play();
  remix();
}

void TALVENDJEngine::setGain(DJSlot slot, float gain) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = decks.find(slot);
  if (it == decks.end()) return;
  it->second.userGain = std::clamp(gain, 0.0f, 1.0f);
  // On a stopped deck only userGain changes; setPlaying takes it over at the next start.
  if (!it->second.muted) it->second.gain = it->second.userGain;
  remix();
}

bool TALVENDJEngine::isLoaded(DJSlot slot) const {
  const auto it = decks.find(slot);
  return it != decks.end() && it->second.deck.has_value();
}

bool TALVENDJEngine::isPlaying(DJSlot slot) const {
  // isLoaded comes first, so at() cannot miss.
  return isLoaded(slot) && !decks.at(slot).muted;
}

DJSlot TALVENDJEngine::suggestSlot() const {
  const auto freeOrStopped = [this](DJSlot slot) {
    const auto it = decks.find(slot);
    return it == decks.end() || it->second.muted;
  };
  if (freeOrStopped(DJSlot::a)) return DJSlot::a;
  if (freeOrStopped(DJSlot::b)) return DJSlot::b;
  // With both decks playing the answer is still a, so a caller that loads there replaces a
  // sounding deck.
  return DJSlot::a;
}

int64_t TALVENDJEngine::groupObjectCount(const std::string& group, DJSlot slot) const {
  const auto it = decks.find(slot);
  if (it == decks.end()) return 0;
  // Counts keys, not tracks: each track has two entries, so three bass tracks give 6.
  return std::count_if(it->second.groups.begin(), it->second.groups.end(),
                       [&group](const auto& entry) { return entry.second == group; });
}

// ---- The mix.

void TALVENDJEngine::setMix(const std::string& curve, const std::vector<DJGroupLane>& lanes, float crossfader) {
  TALVEN_ASSERT_MAIN_THREAD();
  lastXfade = crossfader;
  lastCurve = curve;
  lastLanes = lanes;
  const double now = services_.clock();
  // A mix applied at 10.000 s holds back a call at 10.010; if no timer runs yet, one starts then
  // and applies the latest inputs about 33 ms later.
  if (now - lastMixAt >= 1.0 / 30.0) {
    lastMixAt = now;
    applyMix();
    return;
  }
  mixPending = true;
  // A running timer needs no restart: its next tick reads the inputs just stored.
  if (mixTimer_) return;
  mixTimer_ = std::make_unique<QTimer>();
  mixTimer_->setTimerType(Qt::PreciseTimer);
  mixTimer_->setInterval(std::chrono::milliseconds(1000 / 30));
  QObject::connect(mixTimer_.get(), &QTimer::timeout, [this] { mixTick(); });
  mixTimer_->start();
}

void TALVENDJEngine::mixTick() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (mixPending) {
    applyMix();
    return;
  }
  // Deleted later: this may run inside the timer's own signal.
  if (!mixTimer_) return;
  mixTimer_->stop();
  // release empties mixTimer_ at once, so setMix can build a new timer while the old one still
  // waits for its deletion.
  mixTimer_.release()->deleteLater();
}

void TALVENDJEngine::applyMix() {
  TALVEN_ASSERT_MAIN_THREAD();
  lastMixAt = services_.clock();
  // The stored inputs are the latest: a request held back before this one is
  // served by it, and the timer's next tick finds nothing to do.
  mixPending = false;
  const DJLaneGainPair lanes = djLaneGains(lastCurve, lastLanes, lastXfade);
  TALVENVoiceMixer& mixer = *services_.mixer;
  for (const auto& [slot, deck] : decks) {
    if (!deck.deck) continue;
    const DJLaneGains& laneGains = slot == DJSlot::a ? lanes.a : lanes.b;
    const std::vector<std::string>& keys = deck.deck->keys;
    // These iterators carry over from key to key, which lets findAfter try the neighbouring entry
    // first; end() means no hit yet.
    auto group = deck.groups.end();
    auto base = deck.base.end();
    auto lane = laneGains.end();
    const std::string* lastGroup = nullptr;
    // The key before sent its gain to this key, its "#R" partner.
    bool partnerSent = false;
    float partnerGain = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string& key = keys[i];
      group = findAfter(deck.groups, group, key);
      base = findAfter(deck.base, base, key);
      const std::string& groupId = group == deck.groups.end() ? djDefaultGroup : group->second;
      // The lane is searched again only when the group changes, so a run of keys in one group
      // costs one search.
      if (!lastGroup || *lastGroup != groupId) lane = laneGains.find(groupId);
      lastGroup = &groupId;
      // A key without a base entry, or a group without a lane, counts as factor 1 and not as
      // silence.
      const float b = base == deck.base.end() ? 1.0f : base->second;
      const float l = lane == laneGains.end() ? 1.0f : lane->second;
      // A playing deck at 0.8 with base 0.5 and lane 0.5 gives 0.2; a stopped deck has gain 0,
      // which silences each of its keys.
      const float v = deck.gain * b * l;
      // The mixer gives a key's gain to its "#R" partner too, which follows it
      // in the deck's keys: the same gain sent again changes nothing.
      if (!partnerSent || !sameGain(v, partnerGain)) mixer.setGain(key, v);
      // Holds for the next key only. A partner whose own product differs is still sent, after its
      // key, and so keeps its own gain.
      partnerSent = i + 1 < keys.size() && isPartnerKeyOf(keys[i + 1], key);
      partnerGain = v;
    }
  }
}


// The play tab's tick: playing and progress from the engine of the current
// item, the overlap of the next package into the current deck and the end of
// an item on the object mixer. Main thread; only the opening of the next deck
// runs on the pool.
#include "app/tool_jobs.h"
#include "core/loudness_cache.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/player_av_engine.h"
#include "player/player_cache_key.h"
#include "player/player_tab_model.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// A mixer that stops this close to the deck's end has played the item out.
constexpr double kEndWindow_s = 0.35;
// The next deck starts this long after the playhead, so its rings are filled.
constexpr double kNextDeckLead_s = 0.2;
// The objects of an ended deck stay, silent, this long before they are freed.
constexpr int kReleaseDelayMs = 1000;
// A plain file that crosses in is handed to the media player this long before
// its crossing starts.
constexpr double kCrossLead_s = 0.5;

constexpr auto tickRelaxed = std::memory_order_relaxed;

}  // namespace

void PlayerTabModel::tick() {
  // Elsewhere the mixer plays other tabs' content: its playhead tells nothing
  // of this tab's decks, and no item of this tab may start or cross in.
  if (currentTab.load(tickRelaxed) != TALVENMainTab::play) return;
  if (engine_ == QLatin1String("av"))
    tickMedia();
  else
    tickMixer();
}

// The media player reports the end of an item itself (onEnded).
void PlayerTabModel::tickMedia() {
  PlayerAVEngine* av = services_.av;
  if (!av) return;
  setPlaying(av->rate() != 0);
  const double duration = av->duration();
  if (!isScrubbing_) {
    const double now = av->hasItem() ? av->currentTime() : 0.0;
    setScrubProgress(duration > 0 ? std::min(now / duration, 1.0) : 0.0);
  }
  if (duration > 0)
    if (const std::optional<QString> url = currentItemURL()) {
      itemPlays(*url);
      if (durMap_.value(*url, -1.0) != duration) {
        durMap_.insert(*url, duration);
        bumpRev();
      }
      // The next plain file crosses in over the crossfade's last seconds; it is
      // queued a little ahead, so its first sound is decoded by then.
      if (playing_ && !overlapTried_ && crossfadeSec_ >= 1 &&
          av->currentTime() >= std::max(duration - crossfadeSec_, duration / 2) - kCrossLead_s)
        armMediaCrossing(duration);
    }
  if (services_.showMediaPeaks) services_.showMediaPeaks(avPeakLevels[0].load(tickRelaxed), avPeakLevels[1].load(tickRelaxed));
}

void PlayerTabModel::tickMixer() {
  TALVENVoiceMixer* mixer = services_.mixer;
  if (!mixer) return;
  setPlaying(mixer->isPlaying.load(tickRelaxed));
  const double now_s = static_cast<double>(mixer->masterPlayhead.load(tickRelaxed)) / SR;
  const double elapsed = now_s - deckStart_;
  if (!isScrubbing_) setScrubProgress(deckDuration_ > 0 ? std::clamp(elapsed / deckDuration_, 0.0, 1.0) : 0.0);

  if (nextDeck_) {
    if (now_s >= deckStart_ + deckDuration_) commitNextDeck(*nextDeck_);
  } else if (playing_ && !overlapTried_ && deckDuration_ > 0 && crossfadeSec_ >= 1 &&
             elapsed >= deckDuration_ - crossfadeSec_) {
    armNextDeck();
  }

  // A stop earlier than the end window (the stop control) is no end.
  const bool mixerPlaying = mixer->isPlaying.load(tickRelaxed);
  if (wasPlaying_ && !mixerPlaying && !nextDeck_ && deckDuration_ > 0 && elapsed >= deckDuration_ - kEndWindow_s)
    endOfItem();
  wasPlaying_ = mixer->isPlaying.load(tickRelaxed);
}

void PlayerTabModel::armNextDeck() {
  if (engine_ != QLatin1String("tlv") || crossfadeSec_ < 1 || repeatMode_ == QLatin1String("one") ||
      deckDuration_ <= 0 || playQueue.isEmpty())
    return;
  int64_t next = activeIndex_ + 1;
  if (next >= playQueue.size()) {
    if (repeatMode_ != QLatin1String("all")) return;
    next = 0;
  }
  if (next < 0 || next == activeIndex_) return;
  const QString path = playQueue[static_cast<qsizetype>(next)];
  // Not prepared yet: a later tick asks again, once its warm-up has made it.
  const std::optional<QString> folder = playerCacheKey(path, kindOf(path));
  if (!folder) return;

  overlapTried_ = true;
  NextDeckRequest request;
  request.token = startToken_;
  request.folder = *folder;
  request.path = path;
  request.prefix = "D" + std::to_string(deckSerial_++) + "/";
  request.index = next;
  request.crossfade_s = crossfadeSec_;
  // The mixer multiplies its whole output by the current item's factor.
  const float factor =
      loudnessFactor(lufsNormalizeOn.load(tickRelaxed) ? readLoudnessText(*folder) : std::optional<float>{});
  request.gain = factor / std::max(playerLoudnessGain.load(tickRelaxed), 0.001f);
  ToolJobs::runBeside<std::optional<TALVENDeckOpening>>(
      this,
      [request] { return TALVENDeck::open(request.folder.toStdString(), request.prefix); },
      [this, request](std::optional<TALVENDeckOpening> opened) {
        // A folder that does not open leaves overlapTried set: the item is not
        // tried again; a later start owns the tab and its next deck.
        if (!opened || startToken_ != request.token) return;
        installNextDeck(*opened, request.index, request.path, request.crossfade_s, request.gain);
      });
}

void PlayerTabModel::installNextDeck(const TALVENDeckOpening& opened, int64_t index, const QString& path,
                                     double crossfade_s, float gain) {
  TALVENVoiceMixer* mixer = services_.mixer;
  if (!mixer || !services_.streams) return;
  const double start_s = static_cast<double>(mixer->masterPlayhead.load(tickRelaxed)) / SR + kNextDeckLead_s;
  std::optional<TALVENDeck> deck = TALVENDeck::loadIntoMixer(opened, start_s, crossfade_s, gain, *mixer, *services_.streams);
  if (!deck) return;
  // The current deck fades out over the crossfade; its playing voices take the
  // new fade at once.
  for (const std::string& key : deckKeys_) {
    mixer->setFades(key, 0, crossfade_s, "linear", "linear");
    for (const std::string& each : {key, key + "#R"}) mixer->pushFades(each);
  }
  nextDeck_ = std::move(deck);
  nextIdx_ = index;
  durMap_.insert(path, nextDeck_->duration);
  bumpRev();
  std::vector<TALVENDeckBall> both = deckBalls_;
  both.insert(both.end(), nextDeck_->balls.begin(), nextDeck_->balls.end());
  showDeckBalls(both);
}

void PlayerTabModel::commitNextDeck(const TALVENDeck& deck) {
  const TALVENDeck arrived = deck;  // deck may be nextDeck_ itself
  if (TALVENVoiceMixer* mixer = services_.mixer) {
    std::vector<std::string> leaving;
    for (const std::string& key : deckKeys_)
      for (const std::string& each : {key, key + "#R"})
        if (mixer->hasObject(each)) leaving.push_back(each);
    mixer->setEnabled(leaving, false);
    pendingRelease_.insert(pendingRelease_.end(), leaving.begin(), leaving.end());
    // Freed a second later; a start meanwhile frees them itself, before its
    // own objects (which may carry the same keys again) arrive.
    QTimer::singleShot(kReleaseDelayMs, this, [this, token = startToken_] {
      if (startToken_ == token) releaseKeys(std::exchange(pendingRelease_, {}));
    });
  }
  overlapDeck_ = true;
  deckStart_ = arrived.startSec;
  deckDuration_ = arrived.duration;
  deckKeys_ = arrived.keys;
  deckBalls_ = arrived.balls;
  setActiveIndex(nextIdx_);
  nextDeck_.reset();
  nextIdx_ = -1;
  overlapTried_ = false;
  showDeckBalls(deckBalls_);
  setNowInfo({});
  nowEnvelope_.reset();
  Q_EMIT nowEnvelopeChanged();
  warmAhead(activeIndex_);
}

void PlayerTabModel::releaseKeys(const std::vector<std::string>& keys) {
  // Their voices went with the disabling: nothing is cut off here.
  if (services_.mixer) services_.mixer->dropObjects(keys);
  if (services_.streams)
    for (const std::string& key : keys)
      if (services_.streams->source(key)) services_.streams->setSource(key, nullptr);
}

void PlayerTabModel::showDeckBalls(const std::vector<TALVENDeckBall>& balls) {
  if (services_.showDeckBalls) services_.showDeckBalls(balls);
  playerSceneObjects.clear();
  for (const TALVENDeckBall& ball : balls) playerSceneObjects.push_back(ball.id);
}

void PlayerTabModel::rewindDeck() {
  if (services_.mixer) services_.mixer->seek(static_cast<int64_t>(deckStart_ * SR));
}

// The play tab's transport and play order: which queue entry starts next, and
// what the transport controls do on the engine of the current item. Main thread.
#include "core/claim_playback.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "mixer/voice_mixer.h"
#include "player/player_av_engine.h"
#include "player/player_tab_model.h"

#include <QTimer>

#include <cmath>

namespace {

// Played longer than this, "previous" restarts the item instead.
constexpr double kRestartAfter_s = 3.0;
// The rewind after a stop waits this long for the pause to reach the mixer.
constexpr int kRewindDelayMs = 50;
// Unmuting a volume at or below the audible floor gives this one.
constexpr double kTransportAudibleFloor = 0.01;
constexpr double kUnmuteVolume = 0.7;

constexpr auto transportRelaxed = std::memory_order_relaxed;

}  // namespace

void PlayerTabModel::startItem(int64_t index) {
  if (index < 0 || index >= playQueue.size()) return;
  setHint({});
  if (playing_ && crossfadeSec_ > 0) {
    startFade(
        [this, index] {
          if (index < playQueue.size()) playItem(index);
        },
        0.0f, crossfadeSec_ * 0.5);
    return;
  }
  playItem(index);
}

void PlayerTabModel::advanceAfterEnd() {
  if (playQueue.isEmpty()) return;
  int64_t next = activeIndex_ + 1;
  if (next >= playQueue.size()) {
    if (repeatMode_ != QLatin1String("all")) return;
    next = 0;
  }
  startItem(next);
}

std::optional<QString> PlayerTabModel::currentItemURL() const {
  if (activeIndex_ < 0 || activeIndex_ >= playQueue.size()) return std::nullopt;
  return playQueue[static_cast<qsizetype>(activeIndex_)];
}

double PlayerTabModel::playedSeconds() const {
  if (engine_ == QLatin1String("av")) return services_.av ? services_.av->currentTime() : 0.0;
  if (!services_.mixer) return 0.0;
  return static_cast<double>(services_.mixer->masterPlayhead.load(transportRelaxed)) / SR - deckStart_;
}

double PlayerTabModel::itemDuration() const {
  if (engine_ == QLatin1String("av")) return services_.av ? services_.av->duration() : 0.0;
  return deckDuration_;
}

void PlayerTabModel::scrubEditingChanged(bool editing) {
  setIsScrubbing(editing);
  if (editing) return;
  if (engine_ == QLatin1String("av")) {
    // A seek drops a queued crossing; the tick queues it again when its time comes.
    if (services_.av) services_.av->seek(scrubProgress_);
    overlapTried_ = false;
    return;
  }
  if (services_.mixer) services_.mixer->seek(std::llround((deckStart_ + scrubProgress_ * deckDuration_) * SR));
}

void PlayerTabModel::goToStart() {
  if (engine_ == QLatin1String("av")) {
    if (services_.av) services_.av->seek(0.0);
    overlapTried_ = false;
    return;
  }
  rewindDeck();
}

void PlayerTabModel::previous() {
  if (playedSeconds() > kRestartAfter_s) {
    goToStart();
    return;
  }
  int64_t candidate = activeIndex_ - 1;
  if (candidate < 0) {
    if (repeatMode_ != QLatin1String("all")) return;
    candidate = playQueue.size() - 1;
  }
  startItem(candidate);
}

// "next" follows the same rule as the end of an item without repeat "one".
void PlayerTabModel::next() { advanceAfterEnd(); }

void PlayerTabModel::togglePlay() {
  if (activeIndex_ < 0) {
    if (!playQueue.isEmpty()) startItem(0);
    return;
  }
  if (engine_ == QLatin1String("av")) {
    PlayerAVEngine* av = services_.av;
    if (!av) return;
    if (av->rate() != 0) {
      av->pause();
      return;
    }
    claimPlayback("av", &PlayerAVEngine::pauseShared);
    av->play();
    return;
  }
  TALVENVoiceMixer* mixer = services_.mixer;
  if (!mixer) return;
  if (mixer->isPlaying.load(transportRelaxed)) {
    if (services_.pauseMixer) services_.pauseMixer();
    return;
  }
  // A mixer emptied meanwhile (another tab) gets the package's tracks again.
  if (mixer->objectsCreated() <= 0 && services_.feedVoiceMixer) services_.feedVoiceMixer();
  if (services_.playMixer) services_.playMixer();
}

void PlayerTabModel::stop() {
  if (engine_ == QLatin1String("av")) {
    if (services_.av) {
      services_.av->pause();
      services_.av->seek(0.0);
    }
    overlapTried_ = false;
    setPlaying(false);
    return;
  }
  // A pause keeps the deck loaded; the rewind follows once the pause has landed.
  if (services_.pauseMixer) services_.pauseMixer();
  QTimer::singleShot(kRewindDelayMs, Qt::PreciseTimer, this, &PlayerTabModel::rewindDeck);
}

void PlayerTabModel::cycleRepeat() {
  const TALVENRepeatMode mode = ::repeatMode == TALVENRepeatMode::off   ? TALVENRepeatMode::all
                                : ::repeatMode == TALVENRepeatMode::all ? TALVENRepeatMode::one
                                                                        : TALVENRepeatMode::off;
  ::setRepeatMode(mode);
  const std::string_view name = rawValue(mode);
  setRepeatMode(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void PlayerTabModel::toggleShuffle() {
  const bool on = !shuffleOn_;
  setShuffleOn(on);
  const std::optional<QString> current = currentItemURL();
  ::setShuffleOn(on);
  if (current) setActiveIndex(playQueue.indexOf(*current));
  bumpRev();
}

void PlayerTabModel::setCrossfade(int seconds) { setCrossfadeSec(seconds); }

void PlayerTabModel::toggleMute() {
  const bool muting = !muted_;
  setMuted(muting);
  if (muting) {
    preMuteVol_ = volume_;
    setVolume(0.0);
  } else {
    setVolume(preMuteVol_ > kTransportAudibleFloor ? preMuteVol_ : kUnmuteVolume);
  }
}

void PlayerTabModel::volumeChanged(double value) {
  if (value > kTransportAudibleFloor && muted_) setMuted(false);
  talvenSetOutputVolume(static_cast<float>(value));
  applyFadeGain();
}

void PlayerTabModel::openSpaceMonitor() {
  spaceMonitorFromPlayer = true;
  if (services_.openWindow) services_.openWindow(QStringLiteral("spaceMonitor"));
}

#include "transport/video_sync.h"

#include "core/player_state.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the picture may drift before it is moved: while the transport runs the
// movie plays at its own pace and is only corrected beyond 100 ms, so small
// differences never cause a storm of seeks; while it stands the picture is held
// within a millisecond.
constexpr double kPlayingDrift_s = 0.1;
constexpr double kStandingDrift_s = 0.001;
constexpr int kFollowInterval_ms = 1000 / 30;

double positive(double t) { return t > 0.0 ? t : 0.0; }  // NaN and below 0 give 0

}  // namespace

TALVENVideoSync::TALVENVideoSync(std::unique_ptr<MoviePlayer> player, QObject* parent)
    : QObject(parent), player_(std::move(player)), timer_(this) {
  timeSource = [] { return transportTime.load(std::memory_order_relaxed); };
  playingSource = [] { return engineState.load(std::memory_order_relaxed) == TALVENState::playing; };
  timer_.setInterval(kFollowInterval_ms);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TALVENVideoSync::tick);
}

TALVENVideoSync& TALVENVideoSync::shared() {
  static auto* instance = new TALVENVideoSync();
  return *instance;
}

double TALVENVideoSync::followedTime() const { return positive(timeSource()) + offsetSec_; }

void TALVENVideoSync::seekTo(double target_s) { player_->seek(positive(target_s)); }

void TALVENVideoSync::open(const QUrl& url) {
  url_ = url;
  fileName_ = url.fileName();
  player_->replaceItem(url.toLocalFile());
  seekTo(followedTime());
  timer_.start();  // a running timer restarts: still one
  Q_EMIT urlChanged();
  Q_EMIT fileNameChanged();
}

void TALVENVideoSync::close() {
  timer_.stop();
  player_->pause();
  player_->replaceItem({});
  url_ = QUrl();
  fileName_.clear();
  Q_EMIT urlChanged();
  Q_EMIT fileNameChanged();
}

void TALVENVideoSync::setOffset(double seconds) {
  offsetSec_ = seconds;
  seekTo(followedTime());
  Q_EMIT offsetSecChanged();
}

void TALVENVideoSync::tick() {
  if (url_.isEmpty()) return;
  const double current = player_->currentTime();
  const double target = followedTime();
  const bool playing = playingSource();
  const double rate = player_->rate();
  const double drift = std::fabs(current - target);
  const bool finite = std::isfinite(current);
  if (playing) {
    if (rate == 0.0) player_->play();
    if (finite && drift > kPlayingDrift_s) seekTo(target);
  } else {
    if (rate != 0.0) player_->pause();
    if (!finite || drift > kStandingDrift_s) seekTo(target);
  }
}

// The play tab's fade: one gain moved towards a target in beats of 1/30 s on
// the main thread, acting on the media player's volume or the object mixer.
#include "core/log.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "player/player_tab_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

void PlayerTabModel::startFade(std::function<void()> completion, float target, double seconds) {
  // Dropping the running timer drops its completion with it.
  fadeTimer_.reset();
  const double beats = std::floor(seconds * 30.0);
  fade_ = Fade{fadeGain_, target, beats < 2 || !std::isfinite(beats) ? 1 : static_cast<int>(std::min(beats, 1e6)), 0,
               std::move(completion)};
  fadeTimer_ = std::make_unique<QTimer>();
  fadeTimer_->setTimerType(Qt::PreciseTimer);
  fadeTimer_->setInterval(1000 / 30);
  connect(fadeTimer_.get(), &QTimer::timeout, this, &PlayerTabModel::fadeStep);
  fadeTimer_->start();
}

void PlayerTabModel::fadeStep() {
  ++fade_.counter;
  fadeGain_ = fade_.start + (fade_.target - fade_.start) * static_cast<float>(fade_.counter) /
                                static_cast<float>(fade_.steps);
  applyFadeGain();
  if (fade_.counter < fade_.steps) return;
  // The timer is the sender of this call: it goes once the call has returned.
  fadeTimer_->stop();
  fadeTimer_.release()->deleteLater();
  fadeGain_ = fade_.target;
  applyFadeGain();
  if (auto completion = std::exchange(fade_.completion, {})) completion();
}

void PlayerTabModel::applyFadeGain() {
  if (engine_ == QLatin1String("av")) {
    if (services_.setMediaVolume)
      // The item's own loudness match is the media player's gain of that item.
      services_.setMediaVolume(static_cast<float>(muted_ ? 0.0 : volume_) * fadeGain_);
    return;
  }
  TALVEN_FADE_GAIN.store(fadeGain_, std::memory_order_relaxed);
}

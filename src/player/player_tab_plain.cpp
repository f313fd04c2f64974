// The play tab's media player path: plain audio files and movies whose sound
// has at most two channels, their info lines and their two balls.
#include "core/claim_playback.h"
#include "core/loudness_cache.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "player/file_info_lines.h"
#include "player/player_av_engine.h"
#include "player/player_tab_model.h"
#include "platform/dispatch.h"

#include <QTimer>

namespace {

// The media player's two balls, left and right in front of the listener.
const std::pair<std::string, TALVENPosition> kStereoBalls[] = {{"avL", {-0.6f, 0.0f, 0.8f}},
                                                               {"avR", {0.6f, 0.0f, 0.8f}}};
// How long after the start of an unmeasured item its loudness is measured.
constexpr int kMeasureDelayMs = 2000;

}  // namespace

void PlayerTabModel::playPlain(const QString& path, int64_t index) {
  setEngine(QStringLiteral("av"));
  playerLoudnessGain.store(1.0f, std::memory_order_relaxed);
  const bool normalize = lufsNormalizeOn.load(std::memory_order_relaxed);
  const std::optional<float> cached = normalize ? cachedLoudness(path) : std::nullopt;
  avLoudGain_ = cached ? loudnessNormGain(*cached, lufsTargetLUFS.load(std::memory_order_relaxed)) : 1.0f;
  const Tab tab(this);
  PlayerAVEngine* av = services_.av;
  if (av)
    av->onChannels = [tab, path](int channels) {
      if (tab) tab->applyChannelInfo(channels, path);
    };
  if (services_.showSpaceBalls) services_.showSpaceBalls({});
  if (av) {
    av->onEnded = [tab] {
      if (tab) tab->endOfItem();
    };
    av->load(path);
  }
  applyFadeGain();  // fadeGain is 0: the item starts silent
  if (av) {
    claimPlayback("av", &PlayerAVEngine::pauseShared);
    av->play();
  }
  setActiveIndex(index);
  startFade({}, 1.0f, crossfadeSec_ * 0.5);
  warmAhead(index);
  if (normalize && !cached)
    QTimer::singleShot(kMeasureDelayMs, this, [jobs = jobs_, path] {
      if (jobs->measureLoudness) dispatchGlobal([jobs, path] { jobs->measureLoudness(path); });
    });
}

void PlayerTabModel::applyChannelInfo(int channels, const QString& path) {
  QStringList lines = {talvenLocalizedFormat(QStringLiteral("player_info_channels"), {channels})};
  lines << fileInfoLines(path, services_.av ? services_.av->duration() : 0.0);
  setNowInfo(lines);
  std::vector<std::string> keys;
  if (channels <= 2)
    for (const auto& [key, at] : kStereoBalls) {
      trackPositions[key] = at;
      keys.push_back(key);
    }
  if (services_.showSpaceBalls) services_.showSpaceBalls(keys);
}

void PlayerTabModel::endOfItem() {
  if (repeatMode_ == QLatin1String("one"))
    startItem(activeIndex_);
  else
    advanceAfterEnd();
}

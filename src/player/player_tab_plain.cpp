// The play tab's media player path: plain audio files and movies whose sound
// has at most two channels, their info lines and their two balls.
#include "app/tool_jobs.h"
#include "core/claim_playback.h"
#include "core/loudness_cache.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "player/file_info_lines.h"
#include "player/player_av_engine.h"
#include "player/player_tab_model.h"

#include <QTimer>

namespace {

// The media player's two balls, left and right in front of the listener.
const std::pair<std::string, TALVENPosition> kStereoBalls[] = {{"avL", {-0.6f, 0.0f, 0.8f}},
                                                               {"avR", {0.6f, 0.0f, 0.8f}}};
// How long after the start of an unmeasured item its loudness is measured.
constexpr int kMeasureDelayMs = 2000;

}  // namespace

float PlayerTabModel::mediaItemGain(const QString& path) const {
  if (!lufsNormalizeOn.load(std::memory_order_relaxed)) return 1.0f;
  const std::optional<float> cached = cachedLoudness(path);
  return cached ? loudnessNormGain(*cached, lufsTargetLUFS.load(std::memory_order_relaxed)) : 1.0f;
}

void PlayerTabModel::measureLaterIfNeeded(const QString& path) {
  if (!lufsNormalizeOn.load(std::memory_order_relaxed) || cachedLoudness(path)) return;
  QTimer::singleShot(kMeasureDelayMs, this, [jobs = jobs_, path] {
    if (jobs->measureLoudness) ToolJobs::runBeside([jobs, path] { jobs->measureLoudness(path); });
  });
}

void PlayerTabModel::followMediaPlayer(int64_t index) {
  PlayerAVEngine* av = services_.av;
  const Tab tab(this);
  // The item's path as the media player has it: after a crossing, the new one.
  av->onChannels = [tab, av](int channels) {
    if (tab) tab->applyChannelInfo(channels, av->path());
  };
  av->onEnded = [tab] {
    if (!tab) return;
    // The item is silent already: the next one starts without a fade-out.
    tab->setPlaying(false);
    tab->endOfItem();
  };
  av->onFailed = [tab, av, index] {
    if (tab) tab->itemFailed(index, av->path());
  };
  av->onCrossed = [tab] {
    if (tab) tab->mediaCrossed();
  };
}

void PlayerTabModel::playPlain(const QString& path, int64_t index) {
  setEngine(QStringLiteral("av"));
  playerLoudnessGain.store(1.0f, std::memory_order_relaxed);
  avLoudGain_ = mediaItemGain(path);
  PlayerAVEngine* av = services_.av;
  if (av) followMediaPlayer(index);
  if (services_.showSpaceBalls) services_.showSpaceBalls({});
  if (av) av->load(path, avLoudGain_);
  applyFadeGain();  // fadeGain is 0: the item starts silent
  if (av) {
    claimPlayback("av", &PlayerAVEngine::pauseShared);
    av->play();
  }
  setActiveIndex(index);
  startFade({}, 1.0f, crossfadeSec_ * 0.5);
  warmAhead(index);
  measureLaterIfNeeded(path);
}

void PlayerTabModel::armMediaCrossing(double duration_s) {
  PlayerAVEngine* av = services_.av;
  if (!av || repeatMode_ == QLatin1String("one") || playQueue.isEmpty()) return;
  const std::optional<QString> current = currentItemURL();
  if (!current || kindOf(*current) != PlayerItemKind::av) return;
  int64_t next = activeIndex_ + 1;
  if (next >= playQueue.size()) {
    if (repeatMode_ != QLatin1String("all")) return;
    next = 0;
  }
  if (next == activeIndex_) return;
  const QString path = playQueue[static_cast<qsizetype>(next)];
  // Only a plain audio file crosses in: every other kind starts on its own path
  // once this one has ended.
  overlapTried_ = true;
  if (kindOf(path) != PlayerItemKind::av) return;
  nextIdx_ = next;
  crossLoudGain_ = mediaItemGain(path);
  // An item shorter than twice the crossfade is heard alone for its first half.
  const double at_s = std::max(duration_s - crossfadeSec_, duration_s / 2);
  av->crossInto(path, crossLoudGain_, at_s, duration_s - at_s);
}

void PlayerTabModel::mediaCrossed() {
  const int64_t index = nextIdx_;
  const QString path = services_.av ? services_.av->path() : QString();
  // As a start: what an earlier start still prepares is dropped.
  ++startToken_;
  setLoading(false);
  resetItemState();
  setHint({});
  fadeGain_ = 1.0f;  // the crossing has faded the item in already
  avLoudGain_ = crossLoudGain_;
  itemErrors_.remove(path);
  setActiveIndex(index);
  applyFadeGain();
  warmAhead(index);
  measureLaterIfNeeded(path);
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



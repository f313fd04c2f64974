#include "player/player_tab_model.h"

#include "app/tool_jobs.h"
#include "core/localized_text.h"
#include "core/package_cache.h"
#include "core/player_state.h"
#include "core/play_queue.h"
#include "core/user_defaults.h"
#include "player/audio_peek.h"
#include "player/player_import_cache.h"
#include "player/player_work.h"
#include "platform/dispatch.h"

#include <cassert>
#include <utility>

namespace {

template <typename T, typename Signal>
void assign(PlayerTabModel& model, T& field, const T& value, Signal changed) {
  if (field == value) return;
  field = value;
  Q_EMIT(model.*changed)();
}

// A width stored above 0, else the fallback.
double storedWidth(const char* key, double fallback) {
  const auto width = userDefaultDouble(QString::fromLatin1(key));
  return width && *width > 0 ? *width : fallback;
}

QSet<QString> storedFlatSet() {
  const QStringList paths = userDefaultTextList(QStringLiteral("talven_player_flat")).value_or(QStringList{});
  return QSet<QString>(paths.begin(), paths.end());
}

}  // namespace

PlayerTabModel::PlayerTabModel(PlayerTabServices services, PlayerItemJobs jobs, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      jobs_(std::make_shared<const PlayerItemJobs>(std::move(jobs))),
      scanWork_(std::make_shared<PlayerWorkList>(kScanWorkers)),
      // One warm-up at a time, as the warm queue runs them.
      warmWork_(std::make_shared<PlayerWorkList>(1)),
      flatSet_(storedFlatSet()),
      sideW_(storedWidth("talven_player_sideW", 180)),
      infoW_(storedWidth("talven_player_infoW", 260)),
      // A value stored as anything but a Bool counts as missing: the pane shows.
      showSide_(userDefaultBool(QStringLiteral("talven_player_showSide")).value_or(true)),
      showInfo_(userDefaultBool(QStringLiteral("talven_player_showInfo")).value_or(true)) {
  ticker_.setInterval(kTickMs);
  ticker_.setTimerType(Qt::PreciseTimer);
  connect(&ticker_, &QTimer::timeout, this, &PlayerTabModel::tick);
  ticker_.start();
}

PlayerTabModel::~PlayerTabModel() {
  scanWork_->cancel();
  warmWork_->cancel();
}

void PlayerTabModel::setActiveIndex(qint64 index) { assign(*this, activeIndex_, index, &PlayerTabModel::activeIndexChanged); }
void PlayerTabModel::setPlaying(bool playing) { assign(*this, playing_, playing, &PlayerTabModel::playingChanged); }
void PlayerTabModel::setScrubProgress(double progress) {
  assign(*this, scrubProgress_, progress, &PlayerTabModel::scrubProgressChanged);
}
void PlayerTabModel::setIsScrubbing(bool scrubbing) {
  assign(*this, isScrubbing_, scrubbing, &PlayerTabModel::isScrubbingChanged);
}
void PlayerTabModel::setRepeatMode(const QString& mode) { assign(*this, repeatMode_, mode, &PlayerTabModel::repeatModeChanged); }
void PlayerTabModel::setShuffleOn(bool on) { assign(*this, shuffleOn_, on, &PlayerTabModel::shuffleOnChanged); }
void PlayerTabModel::setCrossfadeSec(int seconds) {
  assign(*this, crossfadeSec_, seconds, &PlayerTabModel::crossfadeSecChanged);
}
void PlayerTabModel::setHint(const QString& hint) { assign(*this, hint_, hint, &PlayerTabModel::hintChanged); }
void PlayerTabModel::setVolume(double volume) {
  if (volume_ == volume) return;
  volume_ = volume;
  Q_EMIT volumeUpdated();
  volumeChanged(volume);
}
// On the media player the mute is part of its gain.
void PlayerTabModel::setMuted(bool muted) {
  assign(*this, muted_, muted, &PlayerTabModel::mutedChanged);
  if (engine_ == QLatin1String("av")) applyFadeGain();
}
void PlayerTabModel::setLoading(bool loading) { assign(*this, loading_, loading, &PlayerTabModel::loadingChanged); }
void PlayerTabModel::setEngine(const QString& engine) { assign(*this, engine_, engine, &PlayerTabModel::engineChanged); }
void PlayerTabModel::setNowInfo(const QStringList& lines) { assign(*this, nowInfo_, lines, &PlayerTabModel::nowInfoChanged); }
void PlayerTabModel::setSideW(double width) { assign(*this, sideW_, width, &PlayerTabModel::sideWChanged); }
void PlayerTabModel::setInfoW(double width) { assign(*this, infoW_, width, &PlayerTabModel::infoWChanged); }
void PlayerTabModel::setShowSide(bool shown) { assign(*this, showSide_, shown, &PlayerTabModel::showSideChanged); }
void PlayerTabModel::setShowInfo(bool shown) { assign(*this, showInfo_, shown, &PlayerTabModel::showInfoChanged); }

void PlayerTabModel::bumpRev() {
  ++rev_;
  Q_EMIT revChanged();
}

void PlayerTabModel::onMain(const Tab& tab, std::function<void(PlayerTabModel&)> fn) {
  dispatchMain([tab, fn = std::move(fn)] {
    if (tab) fn(*tab);
  });
}

void PlayerTabModel::resetItemState() {
  // What this tab loaded into the mixer goes with the item: the deck crossing
  // in, a current deck that came by an overlap, and ended decks not freed yet.
  // The engine's own objects are its feed's business.
  releaseKeys(std::exchange(pendingRelease_, {}));
  if (nextDeck_) releaseKeys(nextDeck_->keys);
  if (overlapDeck_) releaseKeys(deckKeys_);
  overlapDeck_ = false;
  playerSceneObjects.clear();
  setNowInfo({});
  if (nowEnvelope_) {
    nowEnvelope_.reset();
    Q_EMIT nowEnvelopeChanged();  // the bar shows the plain slider again
  }
  overlapTried_ = false;
  nextDeck_.reset();
  nextIdx_ = -1;
  deckKeys_.clear();
  deckBalls_.clear();
  deckStart_ = 0;
  deckDuration_ = 0;
  fadeGain_ = 0.0f;  // every path fades in from silence
}

void PlayerTabModel::playItem(int64_t index) {
  assert(index >= 0 && index < playQueue.size());
  if (index < 0 || index >= playQueue.size()) return;
  const QString path = playQueue[static_cast<qsizetype>(index)];
  if (services_.stopMixer) services_.stopMixer();
  if (services_.stopMediaPlayer) services_.stopMediaPlayer();
  if (services_.closeVideoSync) services_.closeVideoSync();
  // A new start: what an earlier start still prepares is dropped when it
  // finishes, and its loading overlay goes with it.
  ++startToken_;
  setLoading(false);
  resetItemState();

  const auto openFolder = [this](const std::optional<QString>& folder, const QString& item, int64_t at) {
    openPlayerFolder(folder, item, at);
  };
  const QString videoWindow = QStringLiteral("playerVideo");
  switch (kindOf(path)) {
    case PlayerItemKind::tlvd:
      playStreamable(path, index);
      break;
    case PlayerItemKind::av:
      if (services_.closeWindow) services_.closeWindow(videoWindow);
      playPlain(path, index);
      break;
    case PlayerItemKind::video:
      playPlain(path, index);
      if (services_.openWindow) services_.openWindow(videoWindow);
      break;
    case PlayerItemKind::tlv:
      startCachedItem(path, index, isInPlayerCache, jobs_->unpack, openFolder);
      break;
    case PlayerItemKind::adm:
      startCachedItem(path, index, isADMInPlayerCache, jobs_->importADM, openFolder);
      break;
    case PlayerItemKind::mc:
      startCachedItem(path, index, isMCInPlayerCache, jobs_->importMC, openFolder);
      break;
    case PlayerItemKind::lift:
      startCachedItem(path, index, isLiftInPlayerCache, jobs_->liftStereo, openFolder);
      break;
    case PlayerItemKind::mcvideo:
      startCachedItem(path, index, isVideoInPlayerCache, jobs_->importVideo,
                      [this](const std::optional<QString>& folder, const QString& item, int64_t at) {
                        finishVideoItem(folder, item, at);
                      });
      break;
    case PlayerItemKind::unknown:
      setHint(talvenLocalized(QStringLiteral("player_only_tlv")));
      break;
  }
}

void PlayerTabModel::startCachedItem(const QString& path, int64_t index,
                                     const std::function<bool(const QString&)>& isReady, PlayerItemJobs::Build build,
                                     Complete complete) {
  setEngine(QStringLiteral("tlv"));
  if (!isReady(path)) setLoading(true);
  const uint64_t token = startToken_;
  ToolJobs::runBeside<std::optional<QString>>(
      this,
      [path, build = std::move(build)] { return build ? build(path) : std::nullopt; },
      [this, token, path, index, complete = std::move(complete)](std::optional<QString> folder) {
        // A later start owns the tab now; the folder stays in the cache for it.
        if (startToken_ != token) return;
        complete(folder, path, index);
      });
}

void PlayerTabModel::finishVideoItem(const std::optional<QString>& folder, const QString& path, int64_t index) {
  openPlayerFolder(folder, path, index);
  if (!services_.studioPrepared || !services_.studioPrepared()) return;
  if (services_.openVideoSync) services_.openVideoSync(path);
  if (services_.openWindow) services_.openWindow(QStringLiteral("playerVideo"));
}

void PlayerTabModel::warmAhead(int64_t index) {
  const int64_t n = playQueue.size();
  if (n == 0) return;
  // Every entry of the walk, in its order: the waiting ones take their places
  // in it, and a new one that is not ready joins them.
  std::vector<PlayerWorkList::Entry> order;
  order.reserve(static_cast<size_t>(n));
  for (int64_t i = 1; i <= n; ++i) {
    const int64_t j = ((index + i) % n + n) % n;
    const QString& path = playQueue[static_cast<qsizetype>(j)];
    const bool fresh = insertWarmingPath(path);
    order.push_back({path, fresh && !isItemReady(path, playerItemExtension(path)) ? 1u : 0u});
  }
  std::vector<PlayerWorkList::Entry> dropped;
  if (warmWork_->reorder(order, &dropped) > 0)
    playerWarmQueue().async([tab = Tab(this), jobs = jobs_, work = warmWork_] { warmItems(tab, jobs, *work); });
  // Items that left the queue before their turn are warmed when they come back.
  for (const PlayerWorkList::Entry& entry : dropped) removeWarmingPath(entry.path);
}

void PlayerTabModel::scanQueue() {
  const int64_t n = playQueue.size();
  if (n == 0) return;
  // Each item once, from the current one on: what it still needs joins what
  // it waits for already.
  std::vector<PlayerWorkList::Entry> order;
  order.reserve(static_cast<size_t>(n));
  const int64_t from = std::max<int64_t>(activeIndex_, 0) % n;
  for (int64_t i = 0; i < n; ++i) {
    const QString& path = playQueue[static_cast<qsizetype>((from + i) % n)];
    const QString extension = playerItemExtension(path);
    const bool package = extension == QLatin1String("tlv");
    uint32_t work = 0;
    if (!package && !lifted_.contains(path)) work |= kScanLift;
    if (isPlayerPeekExtension(extension) && !cachedAudioPeek(path.toStdString())) work |= kScanPeek;
    if (!durMap_.contains(path)) {
      // A package's length is read whenever it is asked for: it has one once unpacked.
      if (package) {
        work |= kScanPackageLength;
      } else if (!durPending_.contains(path)) {
        durPending_.insert(path);
        work |= extension == QLatin1String("tlvd") ? kScanDeliveryLength : kScanMediaLength;
      }
    }
    order.push_back({path, work});
  }
  std::vector<PlayerWorkList::Entry> dropped;
  const int workers = scanWork_->reorder(order, &dropped);
  for (int i = 0; i < workers; ++i)
    ToolJobs::reportBeside<Change>(
        this, [jobs = jobs_, work = scanWork_](const ScanReport& report) { scanItems(report, jobs, *work); },
        [this](const Change& change) { change(*this); });
  for (const PlayerWorkList::Entry& entry : dropped) durPending_.remove(entry.path);
}

void PlayerTabModel::cancelScan() {
  for (const PlayerWorkList::Entry& entry : scanWork_->cancel()) durPending_.remove(entry.path);
}

// The play tab's background jobs: warming upcoming items, lifting, restoring
// lifts, noticing multichannel files, reading lengths and covers. Each runs off
// the main thread with the model held weakly: those on the pool through the
// job runner, those on the warm and lift queues through onMain.
#include "player/player_tab_model.h"

#include "app/tool_jobs.h"
#include "core/package_cache.h"
#include "player/audio_peek.h"
#include "player/player_import_cache.h"
#include "player/player_work.h"
#include "core/user_defaults.h"
#include "platform/dispatch.h"

#include <cmath>

void PlayerTabModel::warmItems(const Tab& tab, const Jobs& jobs, PlayerWorkList& work) {
  while (const std::optional<PlayerWorkList::Entry> entry = work.take())
    warmItem(tab, jobs, entry->path, playerItemExtension(entry->path));
}

void PlayerTabModel::warmItem(const Tab& tab, const Jobs& jobs, const QString& path, const QString& extension) {
  // The builder the item's entry needs, if it is still missing.
  PlayerItemJobs::Build builder;
  if (extension == QLatin1String("tlv")) {
    if (!isInPlayerCache(path)) builder = jobs->unpack;
  } else {
    const TALVENAudioPeek peek = peekAudio(path.toStdString());
    if (peek.isADM) {
      if (!isADMInPlayerCache(path)) builder = jobs->importADM;
    } else if (isPlayerVideoExtension(extension)) {
      if (peek.channels >= 3 && !isVideoInPlayerCache(path)) builder = jobs->importVideo;
    } else if (peek.channels >= 3 && !isMCInPlayerCache(path)) {
      builder = jobs->importMC;
    }
  }
  // Nothing to build: the row has nothing to show, but a package's length.
  if (!builder) {
    if (extension != QLatin1String("tlv")) return;
    if (const std::optional<double> duration = cachedPackageDuration(path))
      onMain(tab, [path, duration](PlayerTabModel& model) { model.warmFinished(path, duration); });
    return;
  }
  onMain(tab, [path](PlayerTabModel& model) {
    model.prefetching_.insert(path);
    model.bumpRev();  // the row shows its spinner
  });
  // A failed build may be tried again by the next warm-up.
  if (!builder(path)) removeWarmingPath(path);
  const std::optional<double> duration =
      extension == QLatin1String("tlv") ? cachedPackageDuration(path) : std::nullopt;
  onMain(tab, [path, duration](PlayerTabModel& model) { model.warmFinished(path, duration); });
}

void PlayerTabModel::warmFinished(const QString& path, std::optional<double> duration) {
  prefetching_.remove(path);
  if (duration) durMap_.insert(path, *duration);
  bumpRev();
}

void PlayerTabModel::startLift(const QString& path) {
  if (prefetching_.contains(path)) return;
  prefetching_.insert(path);
  bumpRev();
  playerLiftQueue().async([tab = Tab(this), jobs = jobs_, path] { liftItem(tab, jobs, path); });
}

void PlayerTabModel::liftItem(const Tab& tab, const Jobs& jobs, const QString& path) {
  insertLiftingPath(path);
  // An ADM file or one of more than two channels is a scene already: no lift.
  const TALVENAudioPeek peek = peekAudio(path.toStdString());
  const bool success = !peek.isADM && peek.channels <= 2 && jobs->liftStereo && jobs->liftStereo(path).has_value();
  removeLiftingPath(path);
  onMain(tab, [path, success](PlayerTabModel& model) { model.liftFinished(path, success); });
}

void PlayerTabModel::liftFinished(const QString& path, bool success) {
  prefetching_.remove(path);
  if (success) lifted_.insert(path);
  bumpRev();
}

void PlayerTabModel::toggleFlat(const QString& path, bool isFlat) {
  setPlayerItemFlat(path, !isFlat);
  const QStringList paths = userDefaultTextList(QStringLiteral("talven_player_flat")).value_or(QStringList{});
  flatSet_ = QSet<QString>(paths.begin(), paths.end());
  bumpRev();
}

void PlayerTabModel::deleteLift(const QString& path) {
  removeLiftFromPlayerCache(path);
  lifted_.remove(path);
  bumpRev();
}

void PlayerTabModel::scanItems(const ScanReport& report, const Jobs& jobs, PlayerWorkList& work) {
  while (const std::optional<PlayerWorkList::Entry> entry = work.take()) {
    const QString& path = entry->path;
    if (entry->work & kScanLift) restoreLift(report, path);
    if (entry->work & kScanPeek) checkChannels(report, path);
    if (entry->work & kScanPackageLength)
      if (const std::optional<double> seconds = cachedPackageDuration(path))
        report([path, seconds = *seconds](PlayerTabModel& model) {
          if (model.durMap_.contains(path)) return;
          model.durMap_.insert(path, seconds);
          model.bumpRev();
        });
    if (entry->work & kScanDeliveryLength) probeDeliveryDuration(report, jobs, path);
    if (entry->work & kScanMediaLength) probeMediaDuration(report, jobs, path);
  }
}

void PlayerTabModel::restoreLift(const ScanReport& report, const QString& path) {
  if (!isLiftInPlayerCache(path)) return;
  report([path](PlayerTabModel& model) {
    model.lifted_.insert(path);
    model.bumpRev();
  });
}

void PlayerTabModel::checkChannels(const ScanReport& report, const QString& path) {
  const TALVENAudioPeek peek = peekAudio(path.toStdString());
  // Only these change the item's kind; a stereo peek leaves the row as it is.
  if (peek.isADM || peek.channels > 2) report([](PlayerTabModel& model) { model.bumpRev(); });
}

void PlayerTabModel::probeDeliveryDuration(const ScanReport& report, const Jobs& jobs, const QString& path) {
  const double seconds = jobs->deliveryDuration ? jobs->deliveryDuration(path) : 0.0;
  report([path, seconds](PlayerTabModel& model) { model.storeProbedDuration(path, seconds); });
}

void PlayerTabModel::probeMediaDuration(const ScanReport& report, const Jobs& jobs, const QString& path) {
  const double seconds = jobs->mediaDuration ? jobs->mediaDuration(path) : 0.0;
  report([path, seconds](PlayerTabModel& model) { model.storeProbedDuration(path, seconds); });
}

void PlayerTabModel::storeProbedDuration(const QString& path, double seconds) {
  durPending_.remove(path);
  if (!std::isfinite(seconds) || seconds <= 0) return;
  durMap_.insert(path, seconds);
  bumpRev();
}

void PlayerTabModel::loadCoverTask(const QString& path, std::function<void(std::optional<QImage>)> done) {
  ToolJobs::runBeside<std::optional<QImage>>(
      this,
      [jobs = jobs_, path] { return jobs->loadCover ? jobs->loadCover(path) : std::nullopt; }, std::move(done));
}

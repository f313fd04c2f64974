/*
 * Binds the player tab's job slots to the functions that do the work, and works out a streamable
 * package's length itself.
 */
#include "player/player_item_jobs.h"

#include "core/loudness_cache.h"
#include "core/package_cache.h"
#include "player/media_duration.h"
#include "player/player_import_cache.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/side_entries.h"

// Slices starting at 0, 2 and 4 s with a slice length of 2 s give 4 + 2 = 6 s. Only the last entry
// is read, so the index must be in time order.
double deliveryDurationSeconds(const QString& path) {
  const auto delivery = openDelivery(path.toStdString());
  if (!delivery) return 0.0;
  const double lastStart = delivery->entries.empty() ? 0.0 : delivery->entries.back().tStart;
  return lastStart + delivery->duration;
}

// The imports also take a progress callback and a wait, whose default arguments a plain function
// pointer would lose; the lambdas fill them in.
PlayerItemJobs playerItemJobs() {
  PlayerItemJobs jobs;
  jobs.unpack = [](const QString& path) { return unpackToPlayerCache(path); };
  jobs.importADM = [](const QString& path) { return importADMToPlayerCache(path); };
  jobs.importMC = [](const QString& path) { return importMultichannelToPlayerCache(path); };
  jobs.importVideo = [](const QString& path) { return importVideoToPlayerCache(path); };
  jobs.liftStereo = [](const QString& path) { return liftStereoToPlayerCache(path); };
  jobs.deliveryDuration = deliveryDurationSeconds;
  jobs.mediaDuration = [](const QString& path) { return mediaDurationSeconds(path.toStdString()); };
  jobs.loadCover = [](const QString& path) { return loadDeliveryCover(path.toStdString()); };
  jobs.measureLoudness = [](const QString& path) { measurePlayerItemLoudness(path, nullptr); };
  return jobs;
}

#pragma once
// The file work behind the player tab's background jobs: unpacking packages,
// building the scene entries of the import cache, reading lengths and covers.
// Each call blocks and runs on a background thread. The tab takes them as
// values so that a test can count or hold them; playerItemJobs() gives the
// program's own.
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

struct PlayerItemJobs {
  // Each gives the item's cache folder, or none when it cannot be made.
  using Build = std::function<std::optional<QString>(const QString& path)>;
  Build unpack;          // a project package into the player cache
  Build importADM;       // an ADM file's scene
  Build importMC;        // a multichannel file's bed
  Build importVideo;     // the sound of a multichannel movie
  Build liftStereo;      // a stereo file lifted to 3D
  // Seconds of a streamable package or a media file; 0 when unknown.
  std::function<double(const QString& path)> deliveryDuration;
  std::function<double(const QString& path)> mediaDuration;
  // The cover stored in a package, or none.
  std::function<std::optional<QImage>(const QString& path)> loadCover;
  // Measures a file's loudness into the loudness cache.
  std::function<void(const QString& path)> measureLoudness;
};

PlayerItemJobs playerItemJobs();

// The length of a streamable package: the start of its last slice plus the
// slice length (the slice length alone for an empty index); 0 when it does
// not open.
double deliveryDurationSeconds(const QString& path);

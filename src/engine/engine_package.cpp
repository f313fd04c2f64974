// Opening a package into the engine and closing it again.
#include "core/folders.h"
#include "core/log.h"
#include "core/packed_folder.h"
#include "core/player_state.h"
#include "core/tlv_container.h"
#include "core/unzip.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"
#include "engine/player_status.h"
#include "engine/track_read_ahead.h"
#include "mixer/voice_mixer.h"

#include <QString>
#include <QUuid>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

void publishOpenedPackage(const std::string& path, const TALVENManifest& manifest) {
  playerPackageURL = path;
  playerTitle = manifest.package.title;
  transportDuration.store(manifest.package.duration, std::memory_order_relaxed);
  playerTrackCount = manifest.audio.totalTracks;
}

}  // namespace

void _TALVENEngine::adoptPackage(const std::string& folder, bool isTemp, TALVENPackageDocuments documents) {
  extractedPath = folder;
  extractedIsTemp = isTemp;
  manifest = std::move(documents.manifest);
  spatial = std::move(documents.spatial);
}

void _TALVENEngine::open(const std::string& packagePath) {
  talvenLog(TALVENLogLevel::info, "Opening: " + lastPathComponent(packagePath));
  talvenSetEngineState(TALVENState::loading);
  // A package this process packed from a folder that has not changed since
  // holds exactly that folder's files: they are read where they lie, as a
  // folder opened in place is, and the engine never deletes them. Their audio
  // may already have been read while the package was written; for any other
  // package that audio is of no use and is freed here.
  const std::optional<fs::path> packedFrom = unchangedPackedFolder(packagePath);
  TALVENReadAheadAudio readAhead = takeTrackReadAhead(packedFrom.value_or(fs::path()));
  if (!fs::exists(packagePath)) throw TALVENError::fileNotFound(packagePath);

  if (packedFrom) {
    adoptPackage(packedFrom->string(), false, readPackageFolderDocuments(*packedFrom));
  } else {
    unpackAndAdopt(packagePath);
  }
  readAheadAudio_ = std::move(readAhead);

  publishOpenedPackage(packagePath, *manifest);
  talvenLog(TALVENLogLevel::info, "Opened: " + manifest->package.title + " (" +
                                      std::to_string(manifest->audio.totalTracks) + " tracks)");
  talvenSetEngineState(TALVENState::stopped);
}

void _TALVENEngine::unpackAndAdopt(const std::string& packagePath) {
  std::error_code ignored;
  const fs::path base = talvenTempFolder().toStdString();
  fs::create_directories(base, ignored);
  const fs::path folder = base / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  fs::create_directories(folder);
  // Both documents decode before either replaces the open package's: a failed
  // open leaves the previous manifest, scene and folder as they were.
  try {
    talvenUnzip(QString::fromStdString(packagePath), QString::fromStdString(folder.string()));
    adoptPackage(folder.string(), true, readPackageFolderDocuments(folder));
  } catch (...) {
    // The unpack folder is of no use to anyone once opening failed.
    fs::remove_all(folder, ignored);
    throw;
  }
}

void _TALVENEngine::openDirectory(const std::string& folderPath) {
  talvenLog(TALVENLogLevel::info, "Opening (streaming, kein Unzip): " + lastPathComponent(folderPath));
  talvenSetEngineState(TALVENState::loading);
  if (!fs::exists(folderPath)) throw TALVENError::fileNotFound(folderPath);
  adoptPackage(folderPath, false, readPackageFolderDocuments(folderPath));

  publishOpenedPackage(folderPath, *manifest);
  talvenLog(TALVENLogLevel::info, "Opened (dir): " + manifest->package.title + " (" +
                                      std::to_string(manifest->audio.totalTracks) + " tracks)");
  talvenSetEngineState(TALVENState::stopped);
}

void _TALVENEngine::close() {
  talvenLog(TALVENLogLevel::info, "Closing...");
  stop();
  ++loadGeneration_;
  engine.reset();
  environment.reset();

  trackMotionHeld.clear();
  onSpeakerLevels(std::vector<float>{});

  matrixUnit.reset();
  matrixChannelOffset.clear();
  matrixNextBus = 0;
  matrixNextChannel = 0;
  rigLive = false;

  playerNodes.clear();
  mixerNodes.clear();
  timePitchNodes.clear();
  audioBuffers.clear();
  audioFiles.clear();
  readAheadAudio_.clear();
  reverbNode.reset();

  if (extractedIsTemp && extractedPath) {
    std::error_code ignored;
    fs::remove_all(*extractedPath, ignored);
  }
  extractedPath.reset();
  extractedIsTemp = false;
  manifest.reset();
  spatial.reset();

  playerPackageURL.reset();
  playerTitle.reset();
  transportDuration.store(0.0, std::memory_order_relaxed);
  transportTime.store(0.0, std::memory_order_relaxed);
  playerTrackCount = 0;
  playerActiveTracks.clear();
  playerPrepared = false;

  trackPositions.clear();
  trackVolumes.clear();
  trackPitches.clear();
  mutedTracks.clear();
  soloTracks.clear();
  trackReverbs.clear();
  trackSpreads.clear();
  trackNames.clear();
  trackTypes.clear();

  talvenSetEngineState(TALVENState::stopped);
}

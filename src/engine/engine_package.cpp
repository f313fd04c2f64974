// Opening a package into the engine and closing it again.
#include "core/folders.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/unzip.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"
#include "engine/player_status.h"
#include "mixer/voice_mixer.h"

#include <QString>
#include <QUuid>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The whole file; a file that cannot be read whole is an error.
std::string readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Could not open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Could not read " + path.string());
  return bytes;
}

void publishOpenedPackage(const std::string& path, const TALVENManifest& manifest) {
  playerPackageURL = path;
  playerTitle = manifest.package.title;
  transportDuration.store(manifest.package.duration, std::memory_order_relaxed);
  playerTrackCount = manifest.audio.totalTracks;
}

}  // namespace

void _TALVENEngine::readPackageFolder(const std::string& folder) {
  const fs::path manifestPath = fs::path(folder) / "manifest.json";
  if (!fs::exists(manifestPath)) throw TALVENError::invalidFormat("manifest.json not found");
  manifest = decodeManifest(readWholeFile(manifestPath));
  const fs::path spatialPath = fs::path(folder) / "spatial.json";
  if (!fs::exists(spatialPath)) throw TALVENError::invalidFormat("spatial.json not found");
  spatial = decodeSpatial(readWholeFile(spatialPath));
}

void _TALVENEngine::open(const std::string& packagePath) {
  talvenLog(TALVENLogLevel::info, "Opening: " + lastPathComponent(packagePath));
  talvenSetEngineState(TALVENState::loading);
  if (!fs::exists(packagePath)) throw TALVENError::fileNotFound(packagePath);

  std::error_code ignored;
  const fs::path base = talvenTempFolder().toStdString();
  fs::create_directories(base, ignored);
  const fs::path folder = base / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  fs::create_directories(folder);
  try {
    talvenUnzip(QString::fromStdString(packagePath), QString::fromStdString(folder.string()));
    extractedPath = folder.string();
    extractedIsTemp = true;
    readPackageFolder(folder.string());
  } catch (...) {
    // The unpack folder is of no use to anyone once opening failed.
    fs::remove_all(folder, ignored);
    if (extractedPath == folder.string()) {
      extractedPath.reset();
      extractedIsTemp = false;
    }
    throw;
  }

  publishOpenedPackage(packagePath, *manifest);
  talvenLog(TALVENLogLevel::info, "Opened: " + manifest->package.title + " (" +
                                      std::to_string(manifest->audio.totalTracks) + " tracks)");
  talvenSetEngineState(TALVENState::stopped);
}

void _TALVENEngine::openDirectory(const std::string& folderPath) {
  talvenLog(TALVENLogLevel::info, "Opening (streaming, kein Unzip): " + lastPathComponent(folderPath));
  talvenSetEngineState(TALVENState::loading);
  if (!fs::exists(folderPath)) throw TALVENError::fileNotFound(folderPath);
  extractedPath = folderPath;
  extractedIsTemp = false;
  readPackageFolder(folderPath);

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

#pragma once
// The studio model: what the shared playback engine holds for the main window.
// It loads a package into the engine through the player interface, publishes
// the result (prepared, file name, duration, one row per track), keeps the main
// window's 3D scene and the space monitor's balls in step with the engine's
// reports, and hands the editing project's tracks to the motion driver on every
// transport tick. One per process, made before the main window shows; bound to
// the main thread (engine reports reach it there).
#include "app/shell_scene.h"
#include "app/studio_track.h"
#include "core/package_types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct EditTrack;

// What the model calls outside itself; the composition root gives the engine's
// player interface and the project's motion driver, tests give recording fakes.
struct StudioModelServices {
  std::function<bool(const std::string& path)> open;           // a .tlv file
  std::function<bool(const std::string& path)> openDirectory;  // an unpacked package folder
  std::function<bool()> prepare;
  std::function<std::string()> debugDump;
  std::function<void()> stopAndClose;  // stops the engine, then closes its package
  std::function<void(std::span<const EditTrack> tracks, MotionScene& scene, double time_s, double stageBPM,
                     double sampleRate)>
      driveMotion;
  std::function<void()> resetMotionState;  // the same motion driver's
  ShellSpaceMonitor* spaceMonitor = nullptr;  // the shared one; outlives the model
  std::unique_ptr<ShellScene> scene;          // becomes the model's talven
};

class StudioModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isPrepared READ isPrepared WRITE setIsPrepared NOTIFY isPreparedChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
  Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime NOTIFY currentTimeChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
  Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY loopChanged)
  Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
  Q_PROPERTY(QList<StudioTrack> tracks READ tracks WRITE setTracks NOTIFY tracksChanged)
  Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

 public:
  using StudioTrack = ::StudioTrack;

  // Switches the program's log on at its most detailed level. The composition
  // root points the engine's five report slots at the model.
  explicit StudioModel(StudioModelServices services, QObject* parent = nullptr);
  ~StudioModel() override;

  bool isPrepared() const { return isPrepared_; }
  // Whether the studio plays: the mixer transport's last report (the program's
  // one home of that state; every view and command reads it here).
  bool isPlaying() const { return isPlaying_; }
  double currentTime() const { return currentTime_; }
  double duration() const { return duration_; }
  double progress() const { return progress_; }
  bool loop() const { return loop_; }
  QString fileName() const { return fileName_; }
  QList<StudioTrack> tracks() const { return tracks_; }
  // A null text when no load has failed.
  QString lastError() const { return lastError_; }
  void setIsPrepared(bool value);
  void setIsPlaying(bool value);
  void setCurrentTime(double value);
  void setDuration(double value);
  void setProgress(double value);
  void setLoop(bool value);
  void setFileName(const QString& value);
  void setTracks(const QList<StudioTrack>& value);
  void setLastError(const QString& value);

  // The URL of the last successful load; empty when none.
  QUrl lastURL;
  // Set by the main window while the create workspace is in mode "edit".
  bool editMode = false;
  // Filled by the main window: the editing project's tracks and stage tempo.
  std::function<std::span<const EditTrack>()> editTracksProvider;
  std::function<double()> editStageBPMProvider;
  // Transport time of the last publish of currentTime.
  double lastPubTime = -1.0;

  // The main window's 3D scene, made with the model and never replaced.
  ShellScene& talven() { return *talven_; }

  void loadPackage(const QUrl& url);
  void loadDirectory(const QUrl& url);
  void load(const QUrl& url, const std::function<bool(const std::string& path)>& loader);
  void reset();
  void rebuildTracks();
  // One transport tick: publishes the time while a lane recording holds in
  // edit mode, and runs the motion driver.
  void publishPosition(double time_s, double progress);
  // Forgets the motion driver's pattern states, moved tracks and ball sets.
  void resetMotionState();
  // An engine report of a track's position and level: the main scene's node
  // and the row's level follow.
  void handleObjectUpdate(const std::string& trackId, float x, float y, float z, float level);

 Q_SIGNALS:
  void isPreparedChanged();
  void isPlayingChanged();
  void currentTimeChanged();
  void durationChanged();
  void progressChanged();
  void loopChanged();
  void fileNameChanged();
  void tracksChanged();
  void lastErrorChanged();

 private:
  void placeLoadedObjects();

  StudioModelServices services_;
  std::unique_ptr<ShellScene> talven_;
  bool isPrepared_ = false;
  bool isPlaying_ = false;
  double currentTime_ = 0.0;
  double duration_ = 0.0;
  double progress_ = 0.0;
  bool loop_ = true;
  QString fileName_;
  QList<StudioTrack> tracks_;
  QString lastError_;
};

// An error in its plain form: the case name, and for a case with a detail the
// detail in parentheses and double quotes, e.g. fileNotFound("/a/b.tlv").
QString talvenErrorPlainText(const TALVENError& error);

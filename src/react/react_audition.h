#pragma once
// Rehearsal of one object's reaction without playing the project: the
// object's own audio file plays alone in the stem preview player, and a
// 1/30 s timer runs the reactive runtime for that one object with the
// player's position as the 48 kHz clock. Its ball moves in the space monitor
// and the player's 3D source follows it; gain and spread results are not
// applied. The controller's published fields drive the reaction editor's
// rehearsal row and timelines; mute and level outlive rehearsals. The
// composition root builds one for the life of the process. Main thread only.
#include "core/slots.h"
#include "project/motion_react.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class EditProject;
struct EditTrack;
class TALVENActionRemote;
class TALVENSceneState;
class TALVENStemPreview;
class TALVENTriggerBus;

class TALVENReactAudition : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::string activeID READ activeID NOTIFY activeIDChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
  Q_PROPERTY(double clipTick READ clipTick NOTIFY clipTickChanged)
  Q_PROPERTY(qint64 padClear READ padClear NOTIFY padClearChanged)
  Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
  Q_PROPERTY(float level READ level NOTIFY levelChanged)

 public:
  static constexpr double framePeriod_s = 1.0 / 30;
  static constexpr double clockRate = 48000;   // samples per second of the sequence clock
  static constexpr double impulse_s = 0.35;    // how long a fired value stays on the bus
  static constexpr float highlight[3] = {0.3f, 0.62f, 1.0f};  // the rehearsed ball's colour
  static constexpr float sourceScale = 3;      // project metres to the player's environment

  // A rehearsal over the bus its pads write, the scene state whose fades its
  // frames advance and the remote whose positions move its ball.
  TALVENReactAudition(TALVENTriggerBus& bus, TALVENSceneState& scene, const TALVENActionRemote& remote);

  // A rehearsal of this object runs.
  bool isActive(std::string_view id) const;
  // Mutes the rehearsal audio, or gives back the level from before the mute.
  void toggleMute();
  // The level clamped to 0 … 1; unmutes.
  void setLevel(float level);

  // Ends any rehearsal, then plays "tracks/" + the last part of the track's
  // file name under the project folder and starts the frames. A file that is
  // missing (or a link leading out of "tracks") is logged and nothing starts.
  void start(const EditTrack& track, const QString& projectDir, EditProject& edit);
  // Ends the rehearsal: frames, audio, highlight, the whole reactive runtime,
  // the bus and scene state. Nothing when none runs.
  void stop();
  // One frame (the timer calls it every 1/30 s; tests call it directly).
  void tick();
  // An impulse: the key's value (clamped to 0 … 1) until 0.35 s later, when
  // the key leaves the bus whether or not the rehearsal still runs. An empty
  // key writes nothing but still schedules its removal.
  void fireTrigger(const std::string& key, float amount);
  // A value that stays until the caller removes it; only while rehearsing.
  void holdTrigger(const std::string& key, float amount);
  // Empties the trigger bus and the scene state; padClear advances.
  void clearPads();
  // An audio start that a step sends to the object: for the rehearsed one the
  // player goes back to its start and, for dur_ms > 0, pauses that much later
  // — unless by then the rehearsal ended or the player loaded another file.
  // False for any other object.
  bool audioStart(const std::string& id, double dur_ms);

  const std::string& activeID() const { return activeID_; }
  bool running() const { return running_; }
  double clipTick() const { return clipTick_; }  // the player's position, seconds
  qint64 padClear() const { return padClear_; }
  bool muted() const { return muted_; }
  float level() const { return level_; }
  float levelBeforeMute() const { return levelBeforeMute_; }
  bool wasRunningSeq() const { return wasRunningSeq_; }
  bool ticking() const { return tick_ != nullptr && tick_->isActive(); }

  // What the composition root fills. The stem preview player (none: a start
  // plays nothing and its first frame ends the rehearsal), and the space
  // monitor's scene: the highlight of the rehearsed ball, its end, a move.
  TALVENStemPreview* player = nullptr;
  TALVENSlot<void(const std::string& id, float r, float g, float b)> highlightAudition;
  TALVENCommandSlot clearAudition;
  TALVENSlot<void(const std::string& id, float x, float y, float z)> moveObject;
  // Runs work on the main thread delay_ms from now; a timer by default, tests step it.
  std::function<void(double delay_ms, std::function<void()> work)> runLater;

 Q_SIGNALS:
  void activeIDChanged();
  void runningChanged();
  void clipTickChanged();
  void padClearChanged();
  void mutedChanged();
  void levelChanged();

 private:
  void startFrames();
  void endFrames();
  void setClipTick(double seconds);

  TALVENTriggerBus& bus_;
  TALVENSceneState& scene_;
  const TALVENActionRemote& remote_;
  std::string activeID_;
  bool running_ = false;
  double clipTick_ = 0;
  qint64 padClear_ = 0;
  bool wasRunningSeq_ = false;  // the object's sequence ran at the previous frame
  QPointer<QTimer> tick_;       // the frame timer while rehearsing
  QPointer<EditProject> edit_;  // the project of the rehearsed object
  bool muted_ = false;
  float level_ = 0.8f;
  float levelBeforeMute_ = 0.8f;
  // Counts starts and stops: a delayed pause made in one rehearsal does
  // nothing in a later one.
  uint64_t generation_ = 0;
  TALVENReactSnapshot snapshot_;  // reused frame to frame
};

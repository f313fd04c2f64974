/*
 * Supplies the Qt clock for projects and builds the context of a detached one, whose player values
 * live in a private heap object instead of the process-wide tables. The context holds plain
 * pointers into that object plus a shared owner, so every copy of the context keeps the pointed-to
 * values alive. Timers from the clock run their callbacks through the Qt event loop and stop when
 * the returned handle is destroyed.
 */
#include "project/edit_context.h"

#include "core/folders.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

class QtEditTimer : public EditTimer {
 public:
  QtEditTimer(double interval_s, bool repeating, std::function<void()> tick) : timer_(new QTimer) {
    timer_->setSingleShot(!repeating);
    timer_->setTimerType(Qt::PreciseTimer);
    // Rounded to whole milliseconds: 5.0 s becomes 5000 ms, and 1/30 s becomes 33 ms.
    timer_->setInterval(static_cast<int>(std::lround(interval_s * 1000)));
    // The timer is also the connection's context object, so the callback runs in the timer's
    // thread and is released together with it. That thread needs a running event loop for ticks to
    // arrive.
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
    timer_->start();
  }
  // A timer may be stopped from inside its own tick: it goes once control is back
  // in the event loop.
  ~QtEditTimer() override {
    // Stopping comes first because the deferred deletion leaves the QTimer alive for a while, and
    // it could otherwise tick after its owner is gone.
    timer_->stop();
    timer_->deleteLater();
  }

 private:
  // Has no parent; the destructor above is what disposes of it.
  QTimer* timer_;
};

class QtEditClock : public EditClock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  std::unique_ptr<EditTimer> start(double interval_s, bool repeating, std::function<void()> tick) override {
    return std::make_unique<QtEditTimer>(interval_s, repeating, std::move(tick));
  }
};

// The start values of the process-wide ones (core/player_state.h,
// mixer/physics_settings.h, engine/player_status.h, project/timecode.h).
struct PrivatePlayerState {
  std::map<std::string, TALVENPosition> trackPositions;
  std::map<std::string, float> trackVolumes;
  std::map<std::string, float> trackSpreads;
  std::map<std::string, float> trackFocus;
  std::map<std::string, std::string> trackColors;
  std::map<std::string, TALVENTrackFade> trackFades;
  std::map<std::string, double> trackClipStarts;
  std::map<std::string, TALVENClipTrim> trackClipTrims;
  std::map<std::string, std::string> trackDopplerModes;
  std::map<std::string, float> trackDopplerIntensities;
  std::map<std::string, TALVENTrackType> trackTypes;
  std::map<std::string, std::string> bedMap;
  std::map<std::string, bool> trackMotionHeld;
  std::set<std::string> ballMutedTracks;
  std::set<std::string> ballSoloTracks;
  std::atomic<double> worldScale{5.0};
  std::atomic<float> globalFocus{2.0f};
  float foldLawDB = -3.0f;
  std::string bedLabelConflict;
  bool dragRecording = false;
  bool projectWorkStarted = false;
  double snapMarkerTime = 0;
  double timecodeFPS = 25.0;
  // In seconds, so the timecode starts at one hour.
  double timecodeStartOffset = 3600.0;
  std::atomic<float> mixerVolume{1.0f};
  bool playerPrepared = false;
  std::atomic<TALVENState> playerState{TALVENState::stopped};
  std::atomic<bool> streamingOn{false};
  bool motionEnabled = true;
  std::vector<std::string> playerSceneObjects;
  bool editModeActive = true;
  int64_t sceneObjectCount = 0;
  std::atomic<double> visualisationRateHz{30.0};
  std::atomic<bool> mainFreezeOn{false};

  // Hands out the addresses of this object's own members, so the object must stay where it is and
  // outlive every user of the result. Designated initialisers have to follow the declaration order
  // of EditPlayerState, and a field left out would stay null.
  EditPlayerState refs() {
    return {
        .trackPositions = &trackPositions,
        .trackVolumes = &trackVolumes,
        .trackSpreads = &trackSpreads,
        .trackFocus = &trackFocus,
        .trackColors = &trackColors,
        .trackFades = &trackFades,
        .trackClipStarts = &trackClipStarts,
        .trackClipTrims = &trackClipTrims,
        .trackDopplerModes = &trackDopplerModes,
        .trackDopplerIntensities = &trackDopplerIntensities,
        .trackTypes = &trackTypes,
        .bedMap = &bedMap,
        .trackMotionHeld = &trackMotionHeld,
        .ballMutedTracks = &ballMutedTracks,
        .ballSoloTracks = &ballSoloTracks,
        .worldScale = &worldScale,
        .globalFocus = &globalFocus,
        .foldLawDB = &foldLawDB,
        .bedLabelConflict = &bedLabelConflict,
        .dragRecording = &dragRecording,
        .projectWorkStarted = &projectWorkStarted,
        .snapMarkerTime = &snapMarkerTime,
        .timecodeFPS = &timecodeFPS,
        .timecodeStartOffset = &timecodeStartOffset,
        .mixerVolume = &mixerVolume,
        .playerPrepared = &playerPrepared,
        .playerState = &playerState,
        .streamingOn = &streamingOn,
        .motionEnabled = &motionEnabled,
        .playerSceneObjects = &playerSceneObjects,
        .editModeActive = &editModeActive,
        .sceneObjectCount = &sceneObjectCount,
        .visualisationRateHz = &visualisationRateHz,
        .mainFreezeOn = &mainFreezeOn,
    };
  }
};

}  // namespace

std::shared_ptr<EditClock> makeQtEditClock() { return std::make_shared<QtEditClock>(); }

QString editSessionFolder() { return talvenStudioFolder() + QStringLiteral("/session"); }

EditProjectContext makeDetachedEditContext() {
  // Allocated on the heap so that the addresses taken below stay valid when the context is
  // returned or copied.
  auto state = std::make_shared<PrivatePlayerState>();
  EditProjectContext context;
  context.sessionFolder = editSessionFolder();
  context.clock = makeQtEditClock();
  context.player = state->refs();
  context.patterns = std::make_shared<TALVENPatternStore>();
  context.livePaths = std::make_shared<TALVENLivePaths>();
  // The master gain read from a package stays with the detached project, so
  // that writing the project again keeps it; the limits are the mixer's.
  context.engine.setMixerVolume.fill([mixer = &state->mixerVolume](float volume) {
    mixer->store(std::clamp(volume, 0.0f, 2.0f), std::memory_order_relaxed);
  });
  // Comes last because the move empties state, which the pointers and the slot above are taken
  // from. The void pointer still destroys the real type, as a shared_ptr remembers its deleter.
  context.privateState = std::move(state);
  return context;
}

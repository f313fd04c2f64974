#pragma once
// The reaction receiver: applies the step notifications to the editing
// project and to the addressed object's audio — a pattern change, pattern
// motion on or off, the Doppler setting, and a restart of the object's audio
// with its fades. Before a reaction first changes an object's pattern or
// Doppler settings it keeps their previous values, and writes them back when
// the object's sequence ends or is snapped off and at the reset. The
// composition root builds one, binds it to the editing project at start-up and
// after every project open or create, and hands the runtime its restores.
// Main thread only.
#include "core/notification_hub.h"
#include "core/slots.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class EditProject;

class TALVENReactReceiver : public QObject {
  Q_OBJECT
 public:
  // An object's settings from before the first reaction that changed them.
  struct PreState {
    std::string patternID;
    bool patternOn = false;
    std::string dopplerMode;
    float dopplerIntensity = 1;
    friend bool operator==(const PreState&, const PreState&) = default;
  };

  TALVENReactReceiver();

  // Binds to the project (held weakly) and observes the four notifications,
  // replacing an earlier binding, so each notification arrives once.
  void wire(EditProject& project);
  // Stops observing and forgets the project.
  void unwire();

  // Keeps the object's pattern and Doppler settings, unless kept already or
  // the project or the track is gone.
  void savePreState(const std::string& id);
  // Writes the kept settings back into the track (in place, one change of the
  // track list, none of the setters' side effects) and forgets them.
  void restorePreState(const std::string& id);
  // restorePreState for every object with kept settings.
  void restoreAllPreStates();
  const std::map<std::string, PreState, std::less<>>& preStates() const { return preState_; }

  // The four observers.
  void onPatternChange(const TALVENNotificationInfo& info);
  void onToggle(const TALVENNotificationInfo& info);
  void onDoppler(const TALVENNotificationInfo& info);
  void onAudioStart(const TALVENNotificationInfo& info);

  // What the composition root fills. A rehearsed object's audio start: true
  // when the object is the one rehearsed (its player went back to its start
  // and, for dur_ms > 0, pauses that much later). Empty: no object is rehearsed.
  TALVENSlot<bool(const std::string& id, double dur_ms)> rehearsalAudioStart;
  // The object's audio (both channels) from its start at the playhead, fading
  // in over at least 10 ms: the mixer's restart.
  TALVENSlot<void(const std::string& key, double fadeIn_ms)> restartObject;
  // Runs work on the main thread delay_ms from now; a timer by default, tests step it.
  std::function<void(double delay_ms, std::function<void()> work)> runLater;

 private:
  QPointer<EditProject> edit_;
  std::vector<QMetaObject::Connection> bag_;
  std::map<std::string, PreState, std::less<>> preState_;
  // Objects a start's fade-out muted, with the reactive runtime's generation
  // then: the next start of the object unmutes it, unless a reset came between.
  std::map<std::string, uint64_t, std::less<>> fadedOut_;
};

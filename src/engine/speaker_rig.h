#pragma once
// SpeakerRig: the observable model of the active speaker rig. It keeps one JSON
// file per rig in <studio folder>/rigs, remembers the chosen rig and output mode
// in "active_rig.txt", installs the shipped rigs, and publishes the rig to the
// renderers (apply): the program-wide rig values, the binaural decision, the
// binaural renderer and channel EQ of the object mixer, and the bed routing.
//
// Properties only change the model; nothing reaches the renderers before apply()
// and nothing reaches disk before save() or saveRig(). Main thread only.
#include "core/slots.h"
#include "engine/binaural.h"
#include "engine/rig_files.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

// What the binaural monitor renders through: the speaker layout and the head of
// the binaural export, so that the headphones hear what that export writes.
struct TALVENBinauralMonitor {
  std::string layout;  // a speaker layout key
  float itdScale = 1.0f;
  float shadowScale = 1.0f;
  float headRadius_m = binauralHeadRadius;
};
// Answered by the composition root from the binaural export's settings; while
// it is empty the fold takes the rig's own speakers and the built-in head. Main thread.
inline TALVENSlot<TALVENBinauralMonitor()> binauralMonitorHook;

class SpeakerRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(TALVENRigSpeakerList speakers READ speakers WRITE setSpeakers NOTIFY speakersChanged)
  Q_PROPERTY(QString outputMode READ outputMode WRITE setOutputMode NOTIFY outputModeChanged)
  Q_PROPERTY(float focus READ focus WRITE setFocus NOTIFY focusChanged)
  Q_PROPERTY(float dimDB READ dimDB WRITE setDimDB NOTIFY dimDBChanged)
  Q_PROPERTY(float cutX READ cutX WRITE setCutX NOTIFY cutXChanged)
  Q_PROPERTY(float cutY READ cutY WRITE setCutY NOTIFY cutYChanged)
  Q_PROPERTY(float cutZ READ cutZ WRITE setCutZ NOTIFY cutZChanged)
  Q_PROPERTY(TALVENRigFilters filters READ filters WRITE setFilters NOTIFY filtersChanged)
  Q_PROPERTY(QString activeRig READ activeRig WRITE setActiveRig NOTIFY activeRigChanged)
  Q_PROPERTY(QStringList availableRigs READ availableRigs WRITE setAvailableRigs NOTIFY availableRigsChanged)

 public:
  // An empty rig: touches no file and publishes nothing until load().
  explicit SpeakerRig(QObject* parent = nullptr);

  // Creates the rigs folder, moves a legacy "rig.json" to "Default.json",
  // installs missing shipped rigs, lists the rigs, loads the chosen (or first)
  // rig and applies it. Main thread; the program does it once at start-up.
  void load();

  // The model the views share, created (empty) on first use.
  static SpeakerRig& shared();

  // <studio folder>/rigs.
  static QString rigsFolder();

  // The shipped rigs.
  static const TALVENRigSpeakerList& builtinRig916() { return ::builtinRig916(); }
  static const TALVENRigSpeakerList& builtinRig714() { return ::builtinRig714(); }

  // ---- Properties ----
  const TALVENRigSpeakerList& speakers() const { return speakers_; }
  void setSpeakers(const TALVENRigSpeakerList& speakers);
  QString outputMode() const { return outputMode_; }
  void setOutputMode(const QString& mode);
  float focus() const { return focus_; }
  void setFocus(float focus);
  float dimDB() const { return dimDB_; }
  void setDimDB(float level_db);
  float cutX() const { return cutX_; }
  void setCutX(float metres);
  float cutY() const { return cutY_; }
  void setCutY(float metres);
  float cutZ() const { return cutZ_; }
  void setCutZ(float metres);
  const TALVENRigFilters& filters() const { return filters_; }
  void setFilters(const TALVENRigFilters& filters);
  QString activeRig() const { return activeRig_; }
  void setActiveRig(const QString& name);
  QStringList availableRigs() const { return availableRigs_; }
  void setAvailableRigs(const QStringList& names);

  // ---- Files ----
  // Loads the named rig, makes it the active one, stores the choice and applies
  // it. A name that is not a valid rig name, a file that cannot be read or is not
  // a JSON object changes nothing (false).
  bool loadRig(const QString& name);
  // Writes the active rig and the choice; nothing when no rig is active.
  void save();
  // Writes the current state as the rig file of that name (replacing one);
  // changes no property. False when the name is refused or the write fails.
  bool saveRig(const QString& name);
  // Removes the rig file and lists again; deleting the active rig loads the first
  // remaining one, if any. False when the name is refused.
  bool deleteRig(const QString& name);
  // Lists the rig files (names ending in ".json", case-sensitive), sorted.
  void refreshAvailableRigs();
  // Reads "active_rig.txt", sets the output mode and loads the named rig, else
  // the first listed one.
  void loadActiveRig();
  // Writes the active rig name and output mode to "active_rig.txt".
  void storeActiveRig();

  // ---- Publishing ----
  // Copies the model into the program-wide rig values, rebuilds the binaural
  // renderer and channel EQ of the object mixer, decides binaural output, routes
  // the bed tracks and re-pans every object; then announces applied().
  void apply();
  // Rebuilds the binaural renderer of the object mixer for the binaural
  // monitor (binauralMonitorHook) and, while the output is folded, routes and
  // re-pans to its speakers. apply() runs it; so does a change of the
  // binaural export's layout or head.
  void applyBinauralMonitor();
  // Folds to two ears or plays the rig directly, from the output mode and the
  // channel count of the mixer's output device; logs a change, and routes and
  // re-pans every object to the speakers the mixer now renders to.
  void updateBinaural();
  // The same decision for a device of that many channels (0: unknown).
  void updateBinaural(int64_t deviceChannels);
  // Gives every bed track's mixer objects the channel of the rig speaker that
  // matches its bed label.
  void routeBeds();

 Q_SIGNALS:
  void speakersChanged();
  void outputModeChanged();
  void focusChanged();
  void dimDBChanged();
  void cutXChanged();
  void cutYChanged();
  void cutZChanged();
  void filtersChanged();
  void activeRigChanged();
  void availableRigsChanged();
  // The program-wide rig values now hold the model: views of the rig that is
  // playing (the desks) rebuild from them.
  void applied();

 private:
  void migrateLegacyRig();
  void installBuiltinRigs();
  // The binaural renderer and its speakers, without routing.
  void publishBinauralFold();
  // The binaural decision alone; true when it changed.
  bool decideBinaural(int64_t deviceChannels);
  // Beds, stage halves and the mixer's panning onto renderedSpeakers().
  void routeToRenderedSpeakers();
  TALVENRigFile currentRigFile() const;
  static QString rigPath(const QString& name);

  TALVENRigSpeakerList speakers_;
  QString outputMode_ = QStringLiteral("auto");
  float focus_ = 2.0f;
  float dimDB_ = -10.0f;
  float cutX_ = 0, cutY_ = 0, cutZ_ = 0;
  TALVENRigFilters filters_;
  QString activeRig_;
  QStringList availableRigs_;
};

// A new EQ instance for the object mixer: each speaker's output channel gets the
// stages stored under its channel, at 48 kHz (channels outside 1 … 16 keep none).
std::shared_ptr<TALVENChannelFX> rigChannelEQ(const TALVENRigSpeakerList& speakers, const TALVENRigFilters& filters);
// Hands the instance whole to the object mixer's render thread, which takes it at
// its next block start (the mixer retires the one it replaces), and switches the
// EQ pass on exactly when a stage is on.
void publishChannelEQ(const std::shared_ptr<TALVENChannelFX>& eq);

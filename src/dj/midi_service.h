#pragma once
// The MIDI controller service: joins every MIDI source to one input, turns
// received notes, control changes and pitch bends into DJ action values
// through the rows of the MIDI maps, and sends feedback for action values to
// the controllers the maps name. Published fields change on the main thread;
// receive() and route() run on the backend's receive thread and reach the
// main thread only through queued calls.
#include "dj/midi_map.h"
#include "dj/midi_messages.h"
#include "platform/midi.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using MidiMaps = std::vector<TLVMidiMap>;
using MidiBindings = QMap<QString, QString>;  // source display name → map id

class TALVENMIDI final : public QObject {
  Q_OBJECT
  Q_PROPERTY(MidiMaps maps READ maps NOTIFY mapsChanged)
  Q_PROPERTY(QStringList sources READ sources NOTIFY sourcesChanged)
  Q_PROPERTY(MidiBindings bound READ bound NOTIFY boundChanged)
  Q_PROPERTY(QString monitor READ monitor NOTIFY monitorChanged)
  Q_PROPERTY(bool learning READ learning WRITE setLearning NOTIFY learningChanged)
  Q_PROPERTY(QString learned READ learned NOTIFY learnedChanged)
  Q_PROPERTY(bool choosing READ choosing NOTIFY learnChanged)
  Q_PROPERTY(QString learnedAction READ learnedAction NOTIFY learnChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)

 public:
  using BackendFactory = std::function<std::unique_ptr<MidiBackend>()>;
  using Handler = std::function<void(float value)>;

  // A service that opens MIDI through a backend of makeBackend's at each start.
  explicit TALVENMIDI(BackendFactory makeBackend, QObject* parent = nullptr);
  ~TALVENMIDI() override;

  // The program's service on the system's MIDI, made on first use and never released.
  static TALVENMIDI& shared();
  // Action name → handler, filled by the DJ model. Main thread only.
  static std::map<std::string, Handler>& handlers();
  // Feedback through the shared service; an empty action does nothing.
  static void feedback(const std::string& action, float value);

  // <Application Support>/TALVEN/midi, made when missing (a failure is left to the listing).
  static QString mapsFolder();
  // One map file's contents; none when they are not JSON or the top level is
  // not an object. "id" and "device" fall back to baseName.
  static std::optional<TLVMidiMap> loadMap(std::string_view bytes, const std::string& baseName);

  // Opens MIDI and joins the sources; nothing while running. A start that
  // failed leaves running false, and the next one tries again with a new client.
  void start();
  // Closes the client and its ports as the end of the process does; the next
  // start opens a new one. The program has no stop and never calls it; a test
  // process does before it moves to another JACK server, since libjack ties
  // every client a process opens later to the server of one still open.
  void close();
  // Copies the ready-made maps that are missing from the maps folder, then
  // reads every ".json" file there (any case, in the folder's order) into maps.
  void loadMaps();
  // Joins every source again and rebuilds sources, bound and the destinations.
  void rescan();
  // The first map whose non-empty match the device name contains (any case).
  std::optional<TLVMidiMap> mapForDevice(const QString& deviceName) const;
  // Sends every "out" row of action, to the destination its map's match names.
  void sendFeedback(const std::string& action, float value);

  // Receive thread: decodes a packet of universal MIDI packet words; each note,
  // control change and pitch bend queues its monitor update, then is routed.
  void receive(const uint32_t* words, size_t count);
  // Receive thread: dispatches the value of every "in" row that applies.
  void route(const MidiMessage& message);
  // Main thread: the monitor text and learn mode for one received message.
  void monitorMessage(const QString& key, int raw);
  // Main thread: calls the action's handler, when there is one.
  static void dispatch(const std::string& action, float value);

  // MIDI Learn's binding: the message learned and the DJ action moved on
  // screen while learning, in either order, become a row of the learned map
  // (mode: "trig", "toggle" or "abs"), which acts at once. Outside learning and
  // choosing a touch does nothing. Main thread.
  void learnAction(const std::string& action, const std::string& mode);

  const MidiMaps& maps() const { return *maps_; }
  QStringList sources() const { return sources_; }
  MidiBindings bound() const { return bound_; }
  QString monitor() const { return monitor_; }
  bool learning() const { return learning_; }
  void setLearning(bool on);
  QString learned() const { return learned_; }
  // A message was learned and waits for the on-screen control it is to drive.
  bool choosing() const { return choosing_; }
  // The action the learned message was bound to; empty again at the next
  // message or learn.
  QString learnedAction() const { return learnedAction_; }
  bool running() const { return running_; }

 Q_SIGNALS:
  void mapsChanged();
  void sourcesChanged();
  void boundChanged();
  void monitorChanged();
  void learningChanged();
  void learnedChanged();
  void learnChanged();
  void runningChanged();

 private:
  void setMaps(MidiMaps maps);
  void bindLearned(const std::string& action, const std::string& mode);
  void receiveBytes(const uint8_t* bytes, size_t size);

  BackendFactory makeBackend_;
  std::unique_ptr<MidiBackend> backend_;  // main thread; its receive thread ends with it
  QPointer<TALVENMIDI> self_;             // copied by the receive thread for its queued calls

  // The maps as a whole: writer main thread (loadMaps), readers main and
  // receive threads. A reload publishes a new list and never edits one in use.
  std::shared_ptr<const MidiMaps> maps_;
  std::atomic<std::shared_ptr<const MidiMaps>> routedMaps_;
  MidiRowStates states_;  // receive thread only

  QStringList sources_;
  MidiBindings bound_;
  QStringList dests_;  // destination display names of the last rescan, in the system's order
  QString monitor_;
  bool learning_ = false;
  QString learned_;
  // Learn's target touched on screen before the message came: action and mode.
  std::optional<std::pair<std::string, std::string>> touched_;
  bool choosing_ = false;
  QString learnedAction_;
  bool running_ = false;
};

/*
 * Carries controller input to action handlers and action values back to controllers. On the
 * receive thread bytes become a word, the word a message, and the message is matched against the
 * rows of the published maps; each resulting value is queued to the main thread, where dispatch()
 * looks up the handler. Feedback stays on the main thread, from sendFeedback() to the backend. The
 * threads share the maps by swapping a whole immutable list, while the row states belong to the
 * receive thread. Until start() succeeds, rescan() and sendFeedback() do nothing.
 */
#include "dj/midi_service.h"

#include "core/log.h"
#include "dj/midi_learn.h"
#include "platform/dispatch.h"
#include "platform/thread_checks.h"

#include <algorithm>
#include <array>

TALVENMIDI::TALVENMIDI(BackendFactory makeBackend, QObject* parent)
    : QObject(parent), makeBackend_(std::move(makeBackend)), self_(this), maps_(std::make_shared<const MidiMaps>()) {
  // The list is empty rather than null, so maps() and route() can dereference it before the first
  // load.
  routedMaps_.store(maps_, std::memory_order_release);
}

TALVENMIDI::~TALVENMIDI() {
  // Ends the receive thread before the state it routes with goes.
  backend_.reset();
}

TALVENMIDI& TALVENMIDI::shared() {
  static TALVENMIDI* service = new TALVENMIDI(&makeSystemMidiBackend);
  return *service;
}

std::map<std::string, TALVENMIDI::Handler>& TALVENMIDI::handlers() {
  static std::map<std::string, Handler> table;
  return table;
}

void TALVENMIDI::feedback(const std::string& action, float value) {
  if (action.empty()) return;
  shared().sendFeedback(action, value);
}

void TALVENMIDI::start() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (running_) return;
  // Loaded before MIDI opens, so the first message already meets the rows and the rescan below can
  // bind sources to maps.
  loadMaps();
  // A client left from a failed start goes; every start makes its own.
  backend_.reset();
  backend_ = makeBackend_();
  if (!backend_ || !backend_->open([this](const uint8_t* bytes, size_t size) { receiveBytes(bytes, size); })) {
    backend_.reset();
    return;
  }
  // The callback only queues work, because rescan() must run on the main thread. The copied
  // QPointer makes the queued call do nothing if the service is gone by then.
  backend_->setPortsChanged([self = self_] {
    dispatchMain([self] {
      if (self) self->rescan();
    });
  });
  // Set before rescan(), which returns at once while this is false.
  running_ = true;
  Q_EMIT runningChanged();
  rescan();
}

void TALVENMIDI::close() {
  TALVEN_ASSERT_MAIN_THREAD();
  backend_.reset();
  if (!running_) return;
  running_ = false;
  Q_EMIT runningChanged();
}

void TALVENMIDI::rescan() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!running_) return;
  QStringList names;
  MidiBindings binding;
  for (const std::string& source : backend_->sources()) {
    const QString name = QString::fromStdString(source);
    names.append(name);
    backend_->connectSource(source);
    if (const std::optional<TLVMidiMap> map = mapForDevice(name)) binding.insert(name, QString::fromStdString(map->id));
  }
  dests_.clear();
  for (const std::string& destination : backend_->destinations()) dests_.append(QString::fromStdString(destination));
  // Compared first, so a rescan that finds the same sources emits nothing.
  if (names != sources_) {
    sources_ = names;
    Q_EMIT sourcesChanged();
  }
  if (binding != bound_) {
    bound_ = binding;
    Q_EMIT boundChanged();
  }
}

std::optional<TLVMidiMap> TALVENMIDI::mapForDevice(const QString& deviceName) const {
  const QString name = deviceName.toLower();
  for (const TLVMidiMap& map : *maps_)
    if (!map.match.empty() && name.contains(QString::fromStdString(map.match).toLower())) return map;
  return std::nullopt;
}

void TALVENMIDI::sendFeedback(const std::string& action, float value) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (action.empty() || !running_) return;
  for (const TLVMidiMap& map : *maps_) {
    // Every name contains an empty text, so without this test a map with no match would send to
    // the first destination.
    if (map.match.empty()) continue;
    const QString match = QString::fromStdString(map.match).toLower();
    for (const TLVMidiRow& row : map.rows) {
      if (row.dir != "out" || row.action != action) continue;
      // Several destinations may contain the text: the first in the system's order takes it.
      const auto destination =
          std::find_if(dests_.begin(), dests_.end(), [&](const QString& d) { return d.toLower().contains(match); });
      if (destination == dests_.end()) continue;
      const uint32_t word = midiFeedbackWord(row, value);
      // The word's top byte, message type and group, is left out: 0x20903C7F goes out as 90 3C 7F.
      const std::array<uint8_t, 3> bytes{static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                                         static_cast<uint8_t>(word)};
      backend_->send(destination->toStdString(), bytes.data(), bytes.size());
    }
  }
}

void TALVENMIDI::receiveBytes(const uint8_t* bytes, size_t size) {
  if (const std::optional<uint32_t> word = umpWordFromMidiBytes(bytes, size)) receive(&*word, 1);
}

void TALVENMIDI::receive(const uint32_t* words, size_t count) {
  decodeMidiWords(words, count, [this](const MidiMessage& message) {
    // Queued before route() queues the handler calls, so the main thread shows
    // a message before it acts on it.
    dispatchMain([self = self_, key = QString::fromStdString(message.key()), raw = message.raw] {
      if (self) self->monitorMessage(key, raw);
    });
    route(message);
  });
}

// A message does not carry its source, so the rows of every map are tried, whatever device a map
// names. One message may drive several actions.
void TALVENMIDI::route(const MidiMessage& message) {
  // Holding the pointer through the loop keeps this list alive when a reload publishes another
  // meanwhile.
  const std::shared_ptr<const MidiMaps> maps = routedMaps_.load(std::memory_order_acquire);
  for (const TLVMidiMap& map : *maps) {
    for (const TLVMidiRow& row : map.rows) {
      if (row.dir != "in" || row.type != message.type || row.num != message.number) continue;
      if (row.ch != 0 && row.ch != message.channel) continue;
      const std::optional<float> v = row.normalizedValue(message.raw, map.id + "/" + row.action, states_);
      // A row without an action still moves its state.
      if (!v || row.action.empty()) continue;
      // With scale 2 and offset -1, an "abs" row turns raw 0 into -1 and raw 127 into 1.
      const float value = row.scale * *v + row.offset;
      // The action is copied, since the list holding the row may be released before the queued
      // call runs.
      dispatchMain([action = row.action, value] { dispatch(action, value); });
    }
  }
}

void TALVENMIDI::monitorMessage(const QString& key, int raw) {
  TALVEN_ASSERT_MAIN_THREAD();
  monitor_ = key + QStringLiteral(" = ") + QString::number(raw);
  Q_EMIT monitorChanged();
  if (learning_) {
    learned_ = key;
    Q_EMIT learnedChanged();
    // Copied first, since setLearning(false) clears touched_. It clears choosing_ too, so that
    // flag is set only afterwards.
    const auto target = touched_;
    setLearning(false);
    if (target) {
      bindLearned(target->first, target->second);
    } else {
      choosing_ = true;
      Q_EMIT learnChanged();
    }
  } else if (!learnedAction_.isEmpty()) {
    learnedAction_.clear();
    Q_EMIT learnChanged();
  }
}

void TALVENMIDI::learnAction(const std::string& action, const std::string& mode) {
  TALVEN_ASSERT_MAIN_THREAD();
  // While learning, a later touch replaces an earlier one and waits for the message. Once the
  // message has come, the first touch binds.
  if (learning_)
    touched_ = std::pair{action, mode};
  else if (choosing_)
    bindLearned(action, mode);
}

void TALVENMIDI::bindLearned(const std::string& action, const std::string& mode) {
  // Choosing ends whether or not the row gets written; after a failure learnedAction_ stays empty
  // and the loaded maps stay in use.
  choosing_ = false;
  if (const std::optional<MidiLearnedRow> row = learnedRowOf(learned_.toStdString(), action, mode)) {
    QString error;
    if (writeLearnedRow(mapsFolder(), *row, &error)) {
      // Reading the folder again publishes the new row to the receive thread, so it acts without a
      // restart.
      loadMaps();
      learnedAction_ = QString::fromStdString(action);
    } else {
      talvenLog(TALVENLogLevel::warning, "MIDI Learn: " + std::string(kLearnedMapFile) +
                                             " nicht geschrieben — " + error.toStdString());
    }
  }
  Q_EMIT learnChanged();
}

void TALVENMIDI::dispatch(const std::string& action, float value) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto found = handlers().find(action);
  // An empty handler is skipped as well, since calling an empty std::function throws.
  if (found != handlers().end() && found->second) found->second(value);
}

void TALVENMIDI::setLearning(bool on) {
  // Setting the same state again keeps a target already touched.
  if (learning_ == on) return;
  learning_ = on;
  Q_EMIT learningChanged();
  // Each learn starts afresh; one ended by the button binds nothing.
  touched_.reset();
  if (choosing_ || !learnedAction_.isEmpty()) {
    choosing_ = false;
    learnedAction_.clear();
    Q_EMIT learnChanged();
  }
}

void TALVENMIDI::setMaps(MidiMaps maps) {
  TALVEN_ASSERT_MAIN_THREAD();
  maps_ = std::make_shared<const MidiMaps>(std::move(maps));
  // The list is complete before this store, and a route() already under way finishes on the old
  // one.
  routedMaps_.store(maps_, std::memory_order_release);
  Q_EMIT mapsChanged();
}

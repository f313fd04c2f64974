#pragma once
// A MIDI service on the scripted backend over a maps folder the test fills,
// with handlers that record what reaches the main thread.
#include "dj/midi_service.h"
#include "support/scripted_midi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace miditest {

// Empties the maps folder, then writes the files (name → contents).
inline void writeMaps(const std::map<QString, QByteArray>& files) {
  QDir folder(TALVENMIDI::mapsFolder());
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) folder.remove(name);
  for (const auto& [name, bytes] : files) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(bytes);
  }
}

// Runs what the receive thread queued for the main thread.
inline void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

class MidiTest : public ::testing::Test {
 protected:
  MidiTest()
      : service([this] {
          auto made = std::make_unique<ScriptedMidiBackend>();
          backend = made.get();
          made->listedSources = sources;
          made->listedDestinations = destinations;
          if (++backendsMade <= refusedOpens) made->refuseOpen();
          return made;
        }) {}
  ~MidiTest() override { TALVENMIDI::handlers().clear(); }

  // Records the values dispatched to action, in order.
  std::vector<float>& record(const std::string& action) {
    std::vector<float>& values = dispatched[action];
    TALVENMIDI::handlers()[action] = [&values](float v) { values.push_back(v); };
    return values;
  }

  // Starts the service, or reloads its maps, on maps made of these files
  // (beside the ready-made map, whose actions no test records).
  void startWith(const std::map<QString, QByteArray>& files) {
    writeMaps(files);
    if (service.running())
      service.loadMaps();
    else
      service.start();
    ASSERT_TRUE(service.running());
  }

  void deliver(const std::vector<std::vector<uint8_t>>& messages) {
    for (const auto& bytes : messages) backend->deliver(bytes);
    settle();
  }

  // What each backend the service makes lists, and how many refuse to open.
  std::vector<std::string> sources, destinations;
  int refusedOpens = 0;
  int backendsMade = 0;
  ScriptedMidiBackend* backend = nullptr;
  std::map<std::string, std::vector<float>> dispatched;
  TALVENMIDI service;
};

}  // namespace miditest

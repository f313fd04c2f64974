/*
 * Mirrors the output engine's device list and default device, signalling when either differs from
 * the stored copy. A timer compares the list and calls refresh on a difference; the default is
 * read only inside refresh.
 */
#include "live/audio_output_manager.h"

#include "mixer/output_engine.h"

AudioOutputManager::AudioOutputManager(TALVENOutputEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine) {
  // Signals emitted by this first refresh precede any outside connection, so an observer has to
  // read the getters once after construction.
  refresh();
  observeDevices();
}

QList<AudioOutputManager::Device> AudioOutputManager::listDevices() const {
  QList<Device> devices;
  for (const auto& device : engine_.outputDevices()) devices.append({device.id, device.name, false});
  return devices;
}

void AudioOutputManager::refresh() {
  const QList<Device> devices = listDevices();
  // Each value is stored before its signal, so a slot that reads the getter sees the new state.
  if (devices != devices_) {
    devices_ = devices;
    Q_EMIT devicesChanged();
  }
  const uint32_t current = engine_.output().defaultOutputDevice();
  if (current != currentID_) {
    currentID_ = current;
    Q_EMIT currentIDChanged();
  }
}

void AudioOutputManager::observeDevices() {
  watch_.setInterval(kWatchMs);
  connect(&watch_, &QTimer::timeout, this, [this] {
    if (listDevices() != devices_) refresh();
  });
  watch_.start();
}

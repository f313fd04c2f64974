/*
 * Turns the JACK capture sources into a device list for display, taking its ids from the shared
 * registry, and holds the list its owner last assigned. Each query reads the sources afresh.
 */
#include "live/audio_input_manager.h"

#include "live/capture_devices.h"
#include "platform/jack_capture.h"

QList<AudioInputDevice> AudioInputManager::listDevices(TALVENCaptureDevices& ids) {
  const CaptureSourceList list = captureSources();
  QList<AudioInputDevice> devices;
  // Two passes over one snapshot keep the server's order within each group: program A, hardware B,
  // program C come out as B, A, C.
  for (const bool physical : {true, false})
    for (const auto& source : list.sources)
      if (source.physical == physical)
        devices.append({ids.idForClient(source.client), source.client, int64_t(source.ports.size()),
                        double(list.sampleRate)});
  return devices;
}

int64_t AudioInputManager::inputChannelCount(const TALVENCaptureDevices& ids, uint32_t id) {
  return int64_t(ids.portsOf(id, captureSources()).size());
}

void AudioInputManager::setDevices(const QList<AudioInputDevice>& devices) {
  if (devices == devices_) return;
  devices_ = devices;
  Q_EMIT devicesChanged();
}

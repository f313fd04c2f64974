#pragma once
// The devices sound can play on, as the output engine lists them, and the
// system's default among them, kept up to date while the model lives: the
// list is read again twice a second and published when the server's clients
// changed it (a change of the default alone does not refresh). Main thread.
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

class TALVENOutputEngine;

class AudioOutputManager : public QObject {
  Q_OBJECT
 public:
  struct Device {
    uint32_t id = 0;
    std::string name;
    bool isAirPlay = false;  // no JACK or ALSA device is an AirPlay receiver
    bool operator==(const Device&) const = default;
  };

 private:
  Q_PROPERTY(QList<AudioOutputManager::Device> devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(uint32_t currentID READ currentID NOTIFY currentIDChanged)

 public:
  // Refreshes at once and starts watching the device list.
  explicit AudioOutputManager(TALVENOutputEngine& engine, QObject* parent = nullptr);

  QList<Device> listDevices() const;
  // devices from listDevices, then currentID from the system's default.
  void refresh();
  void observeDevices();

  const QList<Device>& devices() const { return devices_; }
  uint32_t currentID() const { return currentID_; }

 Q_SIGNALS:
  void devicesChanged();
  void currentIDChanged();

 private:
  static constexpr int kWatchMs = 500;
  TALVENOutputEngine& engine_;
  QList<Device> devices_;
  uint32_t currentID_ = 0;
  QTimer watch_;
};

#pragma once
// The devices sound can be recorded or captured from: every JACK client with
// audio outputs (the hardware's capture client first, then other programs in
// the server's order), each at the server's rate. The model does not fill
// itself: its owner assigns listDevices() when it shows or refreshes. Main thread.
#include <QList>
#include <QObject>
#include <cstdint>
#include <string>

class TALVENCaptureDevices;

struct AudioInputDevice {
  uint32_t id = 0;  // stable per client name for the life of the process
  std::string name;
  int64_t channels = 0;      // the client's audio output ports
  double nominalRate = 0.0;  // Hz; 0 when unreadable
  bool operator==(const AudioInputDevice&) const = default;
};

class AudioInputManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<AudioInputDevice> devices READ devices WRITE setDevices NOTIFY devicesChanged)

 public:
  using QObject::QObject;

  // Physical clients first, each group in the server's order, under their ids
  // in `ids`; empty without a server.
  static QList<AudioInputDevice> listDevices(TALVENCaptureDevices& ids);
  // The channels of a device of `ids` (a client's or one the tap or duo rig
  // built); 0 when it or one of its clients is gone.
  static int64_t inputChannelCount(const TALVENCaptureDevices& ids, uint32_t id);

  const QList<AudioInputDevice>& devices() const { return devices_; }
  void setDevices(const QList<AudioInputDevice>& devices);

 Q_SIGNALS:
  void devicesChanged();

 private:
  QList<AudioInputDevice> devices_;
};

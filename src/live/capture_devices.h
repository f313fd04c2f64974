#pragma once
// The ids of the devices sound can be captured from: one per source client
// name, stable for the life of the process, and the devices the tap and the duo
// rig build from the outputs of one or more clients in order. A built device
// that ends (a tap stopped or replaced, a duo rig destroyed) is announced before
// it goes, so that whoever captures it stops first. Main thread.
#include "platform/jack_capture.h"

#include <QObject>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TALVENCaptureDevices : public QObject {
  Q_OBJECT
 public:
  static TALVENCaptureDevices& shared();

  // The id of a source client's own device; never 0.
  uint32_t idForClient(const std::string& client);
  // The client of an id of idForClient; empty for a built device or an unknown id.
  std::string clientOf(uint32_t id) const;
  // A device of the clients' outputs in this order, under a fresh id.
  uint32_t addBuilt(std::vector<std::string> clients);
  // Announces deviceEnding, then forgets the device.
  void removeBuilt(uint32_t id);
  // The source ports of a device in channel order, read from `list`; empty
  // when the id is unknown or one of its clients is gone.
  std::vector<std::string> portsOf(uint32_t id, const CaptureSourceList& list) const;

 Q_SIGNALS:
  void deviceEnding(uint32_t id);

 private:
  uint32_t nextId_ = 1;
  std::map<std::string, uint32_t> ids_;                 // client name -> its device
  std::map<uint32_t, std::vector<std::string>> clients_;  // every device -> its clients in order
};

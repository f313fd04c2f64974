#pragma once
// Takes a program's sound away from everything its outputs play into (our own
// captures aside) while it is tapped, remembering each link, and gives it back
// when the tap ends (links whose other end has gone since are left out). Main thread.
#include "platform/jack_capture.h"

#include <string>
#include <vector>

class TALVENTapMute {
 public:
  // Removes every link of the outputs. 0 on success; else the server's status
  // of the refused change, with the links removed so far given back.
  int apply(const std::vector<std::string>& outputs);
  // Gives back every link removed; the mute is empty again.
  void restore();

 private:
  std::vector<JackLink> removed_;
};

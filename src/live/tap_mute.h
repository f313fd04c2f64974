#pragma once
// Takes a program's sound away from everything its outputs play into (our own
// captures aside) while it is tapped, remembering each link, and gives it back
// when the tap ends or the mute goes away (links whose other end has gone
// since are left out). Every link taken by any mute of the process is also
// kept in a small record in the support folder while it is taken, so that
// whatever ends the program, its next start can give the sound back. Main thread.
#include "platform/jack_capture.h"

#include <string>
#include <vector>

class TALVENTapMute {
 public:
  TALVENTapMute() = default;
  ~TALVENTapMute();  // gives back what it took
  TALVENTapMute(const TALVENTapMute&) = delete;
  TALVENTapMute& operator=(const TALVENTapMute&) = delete;

  // Removes every link of the outputs. 0 on success; else the server's status
  // of the refused change, with the links removed so far given back.
  int apply(const std::vector<std::string>& outputs);
  // Gives back every link removed; the mute is empty again.
  void restore();

  // At the start of the tap service: the links a program that ended without
  // giving them back left in the record are made again where both ports still
  // exist, and the record is removed. A record is kept while no server answers.
  static void restoreRecorded();

 private:
  std::vector<JackLink> removed_;
};

#pragma once
// A process-wide preview slot of the array windows: at most one plain file
// player. A call stops and empties the slot first; no file stops there, the
// file that was in the slot too (a second press on a playing file stops it),
// any other file plays instead. A player that reached the end of its file stays
// in the slot until the next call. The general array import and the ZM-1 import
// each have their own slot, so one never stops the other. Main thread only.
#include "analysis/ab_player.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

class TALVENFilePlayer;

class TALVENPreviewSlot {
 public:
  // failureLog: the log line's text before the file name when a file cannot be played.
  TALVENPreviewSlot(std::string failureLog, TLVABOutput output);
  ~TALVENPreviewSlot();

  void preview(const std::optional<QString>& file);
  // The file of the player in the slot, also once it has ended; none when empty.
  std::optional<QString> file() const;
  // A player is in the slot and has not reached the end of its file.
  bool isPlaying() const;
  // The player in the slot, or null.
  TALVENFilePlayer* player() const { return player_.get(); }
  // Where the players started from now on play (tests: a scripted device).
  void setOutput(TLVABOutput output) { output_ = std::move(output); }

 private:
  std::string failureLog_;
  TLVABOutput output_;
  std::unique_ptr<TALVENFilePlayer> player_;
};

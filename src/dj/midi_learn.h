#pragma once
// MIDI Learn's map: the user's bindings made by learning, kept as one map file
// "learned.json" (id "learned", no match, so its rows act on every source) in
// the maps folder beside the hand-written maps. Main thread (it writes a file).
#include <QString>

#include <optional>
#include <string>

inline constexpr const char* kLearnedMapFile = "learned.json";

// One learned input row: the message (type, channel, number) and the action
// with the value rule ("trig", "toggle" or "abs") it is read by.
struct MidiLearnedRow {
  std::string type;
  int64_t ch = 1;
  int64_t num = 0;
  std::string action;
  std::string mode;
};

// The row of a message key ("cc/1/7") bound to an action; none when the key
// names no note, control change or pitch bend.
std::optional<MidiLearnedRow> learnedRowOf(const std::string& messageKey, const std::string& action,
                                           const std::string& mode);

// Adds the row to the learned map in the folder, replacing a row of the same
// message, and writes the file whole (a file that is no map is started afresh).
// False with the error text when it cannot be written; the old file then stays.
bool writeLearnedRow(const QString& folder, const MidiLearnedRow& row, QString* error = nullptr);

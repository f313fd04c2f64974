#pragma once
// What the array recorder leaves behind for the array import window: the
// folder and the microphone array of its last take. The import window reads it
// each time it opens and never clears it; the next take replaces it. Main thread.
#include <QString>
#include <memory>
#include <optional>

struct TALVENMicArray;  // defined by the microphone-array folder

struct TALVENPendingArrayImport {
  std::optional<QString> folder;                 // the recording folder, when there is one
  std::shared_ptr<const TALVENMicArray> array;   // empty when the take named no array
};

inline std::optional<TALVENPendingArrayImport> pendingArrayImport;

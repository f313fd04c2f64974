#pragma once
// The delivery note beside an exported master: a JSON document that tells a
// receiving engineer what the file is, its audio, the loudness target it was
// made for and how its loudness was measured and corrected. Written as the
// master's file name + ".json", pretty-printed with sorted keys, replacing an
// older note safely. Any thread: what it needs of the project and the mixer
// comes in as values taken on the main thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "analysis/loudness_target.h"

class EditProject;

// The project and mixer as the export found them when it started.
struct TLVDeliveryFacts {
  int objects = 0;              // tracks of type "spatial_object", enabled or not
  double durationSeconds = 0;   // the project's length; one that is not finite counts as 0
  float mixerGainDB = 0;        // 20·log10(mixer volume), -120 at or below 0.0001
};

// Main thread: the project's facts now, with the mixer gain given.
TLVDeliveryFacts deliveryFacts(const EditProject& project, float mixerGainDB);

// An ADM master's channels as its file holds them.
struct TLVDeliveryChannels {
  int channels = 0;     // of the file
  int bedChannels = 0;  // of its beds
  int objects = 0;
};

// The channels of the ADM BWF file at `path` read back; none when it cannot be read.
std::optional<TLVDeliveryChannels> admDeliveryChannels(const std::string& path);

// What one master was made of.
struct TLVDeliveryMaster {
  std::string fileName;   // the master's file name
  bool adm = false;       // ADM BWF, else a package
  TALVENLoudnessTarget target;
  float sourceLUFS = 0;   // the mix as measured
  float sourceTruePeakDB = 0;
  float appliedGainDB = 0;
  float peakSafeExtraDB = 0;  // 0 for packages
  TLVDeliveryChannels written;  // ADM only
};

// The note's document; `generated` is its creation time (ISO 8601, UTC, "Z").
nlohmann::json deliveryNote(const TLVDeliveryMaster& master, const TLVDeliveryFacts& facts,
                            const std::string& generated);

// Writes the note of the master at masterPath beside it, dated now; false when
// it cannot be serialised or written (nothing is left then).
bool writeDeliveryNote(const std::string& masterPath, const TLVDeliveryMaster& master, const TLVDeliveryFacts& facts);

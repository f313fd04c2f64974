#pragma once
// A speaker-layout bed wrapped as ADM BWF for the IAMF encoder: the bed's
// channels described as DirectSpeakers of the ITU-R BS.2094 common definitions
// (one object, one pack of the layout, one track UID per channel) in chna and
// axml chunks in front of the bed's unchanged audio. Plain functions; any
// thread but the render thread (the wrap logs).
#include "formats/render/riff.h"

#include <string>
#include <string_view>
#include <vector>

struct TALVENADMBedChannel {
  std::string name;  // audioChannelFormatName, "FrontLeft" …
  std::string id;    // audioChannelFormatID, "AC_00010001" …
  friend bool operator==(const TALVENADMBedChannel&, const TALVENADMBedChannel&) = default;
};

// The channels of a bed in "2.0", "5.1", "5.1.2", "5.1.4", "7.1" or "7.1.4", in
// the file's channel order; empty for any other key.
std::vector<TALVENADMBedChannel> admBedChannels(std::string_view layoutKey);

// The chna payload: track and UID counts, then per channel its index, UID
// "ATU_0000000i", channel format ID and the layout's pack ID (4 + 40·n bytes);
// empty for a layout without channels.
TALVENBytes admBedChna(std::string_view layoutKey);

// The axml document of the bed, line by line; empty for a layout without channels.
std::string admBedXML(std::string_view layoutKey, const std::string& title, double duration_s);

// Writes the 24-bit source bed as ADM BWF at the destination (RF64 past 4 GiB;
// under a temporary name until complete). True when written; false after an
// "IAMF: …" line, or silently when cancelled.
bool wrapBedAsADM(const std::string& source, std::string_view layoutKey, const std::string& destination,
                  const std::string& title);

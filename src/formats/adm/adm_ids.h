#pragma once
// The IDs that the axml and chna chunks of an ADM BWF file share: every element
// numbered 0x1001 upward in scene order, every output channel 0x1001 upward in
// channel-map order, beds with the DirectSpeakers type code "0001" and every
// other element with the Objects code "0003". Plain functions; any thread.
#include "core/neutral_scene.h"

#include <string>

// "0001" for a bed, "0003" for any other kind.
std::string admTypeCode(const TALVENNeutralElement& element);

// The number of element index or output channel i: 4097 + i.
inline int admNumber(int index) { return 4097 + index; }

// "AP_" + type code + 4 upper-case hex digits of the element's number.
std::string admPackID(const std::string& typeCode, int elementIndex);
// "AT_" + type code + the channel's number + "_01".
std::string admTrackFormatID(const std::string& typeCode, int outCh);
// "ATU_" + (outCh + 1) as 8 upper-case hex digits.
std::string admTrackUID(int outCh);
// The 4 (or, past 0xFFFF, more) upper-case hex digits of a number.
std::string admHex4(int number);

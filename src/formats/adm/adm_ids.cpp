/*
 * Builds the ID strings from a type code and a zero-based index: pack and track format IDs run it
 * through admNumber and admHex4, so index 0 reads 1001, while track UIDs count from 1.
 */
#include "formats/adm/adm_ids.h"

#include <cstdio>

std::string admTypeCode(const TALVENNeutralElement& element) { return element.kind == "bed" ? "0001" : "0003"; }

std::string admHex4(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(number));
  return text;
}

std::string admPackID(const std::string& typeCode, int elementIndex) {
  return "AP_" + typeCode + admHex4(admNumber(elementIndex));
}

std::string admTrackFormatID(const std::string& typeCode, int outCh) {
  return "AT_" + typeCode + admHex4(admNumber(outCh)) + "_01";
}

std::string admTrackUID(int outCh) {
  char text[24];
  std::snprintf(text, sizeof text, "ATU_%08X", static_cast<unsigned>(outCh + 1));
  return text;
}

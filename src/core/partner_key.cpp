#include "core/partner_key.h"

namespace {
constexpr std::string_view kPartnerSuffix = "#R";
}

std::string partnerKey(std::string_view key) {
  std::string partner(key);
  partner += kPartnerSuffix;
  return partner;
}

bool isPartnerKey(std::string_view key) { return key.ends_with(kPartnerSuffix); }

std::string baseTrackKey(std::string_view key) {
  if (isPartnerKey(key)) key.remove_suffix(kPartnerSuffix.size());
  return std::string(key);
}

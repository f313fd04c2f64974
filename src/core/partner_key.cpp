#include "core/partner_key.h"

namespace {
constexpr std::string_view kPartnerSuffix = "#R";
}

std::string partnerKey(std::string_view key) {
  std::string partner;
  assignPartnerKey(partner, key);
  return partner;
}

void assignPartnerKey(std::string& partner, std::string_view key) { partner.assign(key).append(kPartnerSuffix); }

bool isPartnerKey(std::string_view key) { return key.ends_with(kPartnerSuffix); }

std::string baseTrackKey(std::string_view key) {
  if (isPartnerKey(key)) key.remove_suffix(kPartnerSuffix.size());
  return std::string(key);
}

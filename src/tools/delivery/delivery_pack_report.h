#pragma once
// The delivery pack's JSON report: the base name, the stems with their roles
// and vocal flags, and one entry per rendered version with its length, peak,
// protective gain (two decimals, read back as numbers), outcome and error.
// Written by the tools' report writer as "talven_delivery.json". Any thread.
#include "tools/delivery/delivery_pack_engine.h"

#include <nlohmann/json.hpp>

inline constexpr char kDeliveryReportName[] = "talven_delivery.json";

nlohmann::json deliveryPackReport(const std::vector<TLVDeliveryPackResult>& results,
                                  const std::vector<TLVDeliveryPackStem>& stems, const std::string& baseName);

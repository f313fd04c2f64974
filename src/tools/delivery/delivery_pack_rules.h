#pragma once
// What the delivery pack's versions table says of a version: its range
// ("full length", "0 – 30 s", "30 – ∞ s") and its content (no stem, all
// stems, how many of them sound, the gain of the gained ones), and whether a
// result was lowered to hold the ceiling. Texts follow the language. Main
// thread.
#include "tools/delivery/delivery_pack_engine.h"

#include <QString>

// A result lowered by more than this (dB) shows the protection note instead of its error.
inline constexpr float kDeliveryProtectedBelowDB = -0.01f;

// The stem sounds in the version: not muted, at a gain above -998 dB whose
// linear factor (in 32-bit floating point) is above 0. Unlike the render, a
// stem whose file failed to read counts.
bool deliveryStemSounds(const TLVDeliveryPackStem& stem, const TLVDeliveryPackVersion& version);

QString deliveryRangeText(const TLVDeliveryPackVersion& version);
QString deliveryContentText(const TLVDeliveryPackVersion& version, const std::vector<TLVDeliveryPackStem>& stems);

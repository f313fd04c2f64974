/*
 * Moves the export settings between the struct and the user defaults, one key for each field.
 * Reading starts from the struct's own defaults and replaces a field only when a usable value is
 * stored; writing compares with what is stored and touches only the fields that differ. A new
 * field needs a key, a read in stored() and a write in store().
 */
#include "export/hub/export_settings.h"

#include "core/user_defaults.h"

#include <limits>

namespace {

const QString kAmbiOrder = QStringLiteral("ambiOrder");
const QString kBinVia = QStringLiteral("binVia");
const QString kBinMode = QStringLiteral("binMode");
const QString kVidAudio = QStringLiteral("vidAudio");
const QString kVidBlack = QStringLiteral("vidBlack");
const QString kVidOffset = QStringLiteral("vidOffset");
const QString kIabFPS = QStringLiteral("iabFPS");
const QString kDolbyProfile = QStringLiteral("admDolbyProfile");
const QString kMchLayout = QStringLiteral("mchLayout");
const QString kPeakSafe = QStringLiteral("exportPeakSafe");
const QString kBinProfile = QStringLiteral("binProfile");

void readInt(const QString& key, int& value) {
  const std::optional<int64_t> stored = userDefaultInt(key);
  // A number outside int's range leaves the default in place, because the cast would change it:
  // 4294967299 (2^32 + 3) would come out as 3.
  if (stored && *stored >= std::numeric_limits<int>::min() && *stored <= std::numeric_limits<int>::max())
    value = static_cast<int>(*stored);
}

void readText(const QString& key, QString& value) {
  // Empty text counts as not stored, so a setting saved as empty reads back as its default.
  const QString stored = userDefaultText(key);
  if (!stored.isEmpty()) value = stored;
}

void readBool(const QString& key, bool& value) { value = userDefaultBool(key).value_or(value); }

}  // namespace

TALVENExportSettings TALVENExportSettings::stored() {
  TALVENExportSettings s;
  readInt(kAmbiOrder, s.ambiOrder);
  readText(kBinVia, s.binVia);
  readText(kBinMode, s.binMode);
  readText(kVidAudio, s.vidAudio);
  readBool(kVidBlack, s.vidBlack);
  readText(kVidOffset, s.vidOffset);
  readInt(kIabFPS, s.iabFPS);
  readBool(kDolbyProfile, s.dolbyProfile);
  readText(kMchLayout, s.mchLayout);
  readBool(kPeakSafe, s.peakSafe);
  readText(kBinProfile, s.binProfile);
  return s;
}

bool TALVENExportSettings::store() const {
  // A missing key reads as its default here, so a field left at its default is not written: iabFPS
  // 24 without a stored key stays without one.
  const TALVENExportSettings old = stored();
  bool ok = true;
  const auto text = [&ok](const QString& key, const QString& value, const QString& was) {
    // The write stands before "&& ok", so it still runs after an earlier failure, and ok stays
    // false once any write has failed.
    if (value != was) ok = setUserDefaultText(key, value) && ok;
  };
  const auto whole = [&ok](const QString& key, int value, int was) {
    if (value != was) ok = setUserDefaultInt(key, value) && ok;
  };
  const auto flag = [&ok](const QString& key, bool value, bool was) {
    if (value != was) ok = setUserDefaultBool(key, value) && ok;
  };
  whole(kAmbiOrder, ambiOrder, old.ambiOrder);
  text(kBinVia, binVia, old.binVia);
  text(kBinMode, binMode, old.binMode);
  text(kVidAudio, vidAudio, old.vidAudio);
  flag(kVidBlack, vidBlack, old.vidBlack);
  text(kVidOffset, vidOffset, old.vidOffset);
  whole(kIabFPS, iabFPS, old.iabFPS);
  flag(kDolbyProfile, dolbyProfile, old.dolbyProfile);
  text(kMchLayout, mchLayout, old.mchLayout);
  flag(kPeakSafe, peakSafe, old.peakSafe);
  text(kBinProfile, binProfile, old.binProfile);
  return ok;
}

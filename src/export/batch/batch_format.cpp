/*
 * Builds the table of batch formats on the first call and hands out the same one by const
 * reference from then on, and hashes a format for Qt's hashed containers.
 */
#include "export/batch/batch_format.h"

const std::vector<TALVENBatchFormat>& TALVENBatchFormat::all() {
  static const std::vector<TALVENBatchFormat> table = {
      {QStringLiteral("adm"), QStringLiteral("wav"), QStringLiteral("7.1.4"), {}},
      {QStringLiteral("iamf"), QStringLiteral("iamf"), QStringLiteral("7.1.4"), QStringLiteral("youtube")},
      {QStringLiteral("mch"), QStringLiteral("wav"), QStringLiteral("7.1.4"), {}},
      {QStringLiteral("stereo"), QStringLiteral("wav"), QStringLiteral("2.0"), {}},
      {QStringLiteral("bin"), QStringLiteral("wav"), QStringLiteral("7.1.4"), {}},
      {QStringLiteral("ambi"), QStringLiteral("wav"), QStringLiteral("7.1.4"), {}},
      {QStringLiteral("iab"), QStringLiteral("iab"), QStringLiteral("7.1.4"), {}},
      {QStringLiteral("tlvd"), QStringLiteral("tlvd"), QStringLiteral("7.1.4"), {}},
  };
  return table;
}

// Mixes the four fields that the defaulted equality compares, so equal formats hash alike under
// the same seed.
size_t qHash(const TALVENBatchFormat& format, size_t seed) noexcept {
  return qHashMulti(seed, format.key, format.ext, format.layout, format.loudness);
}


#include "core/audio_read_failure.h"

#include "core/localized_text.h"
#include "core/utf8_text.h"
#include "platform/audio_file.h"

#include <filesystem>

std::string nonFiniteSampleText(const std::string& path, int64_t frame) {
  const std::string name = escapedUTF8(std::filesystem::path(path).filename().native());
  return talvenLocalizedFormat(QString::fromLatin1(kNonFiniteSampleKey),
                               {QString::fromStdString(name), QString::number(frame)})
      .toStdString();
}

std::string audioReadFailureText(const AudioFileReader& reader, const std::string& path, const char* key) {
  if (reader.nonFiniteFrame() >= 0) return nonFiniteSampleText(path, reader.nonFiniteFrame());
  return talvenLocalized(QString::fromLatin1(key)).toStdString();
}

/*
 * Maps the container, depth and float options to writer settings and a file extension, or to a
 * refusal text for what the lossless containers don't take.
 */
#include "export/transform_output_format.h"

#include "core/localized_text.h"

#include <algorithm>

TALVENTransformOutputFormat transformOutputFormat(std::string_view container, int channels, int bits, bool isFloat,
                                                  double sampleRate) {
  TALVENTransformOutputFormat out;
  AudioFileWriteSettings& s = out.settings;
  s.sampleRate = sampleRate;
  s.channelCount = channels;
  if (container == "flac" || container == "alac") {
    // The channel count is tested first, so nine float channels get the channel text; eight pass.
    const char* refusal = channels >= 9 ? kTransformErrChannels : isFloat ? kTransformErrFloat : nullptr;
    if (refusal) {
      // Clears the rate and channel count already set above.
      out.settings = {};
      out.refusal = talvenLocalized(QString::fromLatin1(refusal)).toStdString();
      return out;
    }
    s.container = container == "flac" ? AudioContainer::flac : AudioContainer::mp4;
    // 32 becomes 24, while 16 stays 16.
    s.bitsPerChannel = std::min(bits, 24);
    s.isFloat = false;
    out.extension = container == "flac" ? "flac" : "m4a";
  } else {
    s.bitsPerChannel = bits;
    s.isFloat = isFloat;
    if (container == "aiff") {
      s.container = AudioContainer::aiff;
      s.byteOrder = AudioByteOrder::big;
      out.extension = "aif";
    } else {
      // An unknown container name ends up as WAV.
      s.container = container == "caf" ? AudioContainer::caf : AudioContainer::wav;
      s.byteOrder = AudioByteOrder::little;
      out.extension = container == "caf" ? "caf" : "wav";
    }
  }
  out.accepted = true;
  return out;
}

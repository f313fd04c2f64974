#pragma once
// The output side of the batch transform's format choice: the writer settings
// and file extension of a container, bit depth and float choice, and the
// refusals of combinations the lossless codecs cannot take. Any thread.
#include "platform/audio_file.h"

#include <string>
#include <string_view>

struct TALVENTransformOutputFormat {
  AudioFileWriteSettings settings;  // meaningful only when accepted
  std::string extension;            // "wav", "aif", "caf", "flac" or "m4a"; empty when refused
  bool accepted = false;
  std::string refusal;  // the resolved text of "tf_err_ch8" or "tf_err_nofloat"; empty when accepted
};

// Refusal keys.
inline constexpr const char* kTransformErrChannels = "tf_err_ch8";
inline constexpr const char* kTransformErrFloat = "tf_err_nofloat";

// "flac" and "alac" take at most 8 channels per file (tested first) and integer
// samples, at min(bits, 24) bits; "alac" goes into ".m4a". "aiff" is big-endian
// PCM in ".aif"; "caf" and every other text ("wav") little-endian PCM. The PCM
// containers take the depth and float choice as given: a pair the writer
// cannot write fails when the file is created.
TALVENTransformOutputFormat transformOutputFormat(std::string_view container, int channels, int bits, bool isFloat,
                                                  double sampleRate);

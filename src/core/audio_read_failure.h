#pragma once
// The texts of audio that is not what it claims, as every reader of files for
// analysis, render or export reports them: a file holding a non-finite sample
// is refused with one text naming the file and the frame; every other read
// failure keeps the caller's own text. Any thread but the render thread.
#include <cstdint>
#include <string>

class AudioFileReader;

// Localisation key of the refusal of a non-finite sample ("%1": file name, "%2": frame).
inline constexpr const char* kNonFiniteSampleKey = "audio_err_non_finite";

// The refusal's text for the file at that path (its name, bytes that are no
// UTF-8 escaped) and the frame of its first non-finite sample.
std::string nonFiniteSampleText(const std::string& path, int64_t frame);

// Why a read of the file failed: the refusal's text when a non-finite sample
// failed the reader's last read, else the text of `key`.
std::string audioReadFailureText(const AudioFileReader& reader, const std::string& path, const char* key);

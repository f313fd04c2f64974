#pragma once
// Carries a source's broadcast-wave description (its "bext" chunk) into the
// WAV files the batch transform wrote from it, once they are closed. Plain
// file code; any thread except the render thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr const char* kTransformMetaFailed = "tf_meta_failed";
inline constexpr const char* kTransformNoteNoMeta = "tf_note_nometa";

// Appends a "bext" chunk with the payload to the end of a RIFF WAVE file
// (after a zero byte when the file's length is odd) and sets the RIFF size
// to the new length minus 8. The empty text on success, else the text of
// "tf_meta_failed": the file cannot be opened, is no RIFF file (an RF64 or
// BW64 file states its size elsewhere), would grow past what a 32-bit RIFF
// size states, or a write failed; the file is then as it was.
std::string appendBextChunk(const std::string& path, std::span<const uint8_t> payload);

// The pass-through step after all outputs of one source are closed. Outputs
// with the extension "wav": when the source's extension (any case) is "wav",
// "bwf" or "bw64" and the source holds a bext chunk, that chunk is appended
// to every output in order; a failed append sets the note to its text when
// none is set, and is logged. Other outputs: the note becomes the text of
// "tf_note_nometa" unless one is set. Returns the note.
std::string passBextThrough(const std::string& source, const std::string& outputExtension,
                            const std::vector<std::string>& outputs, std::string note);

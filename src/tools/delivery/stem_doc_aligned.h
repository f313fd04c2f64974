#pragma once
// The stem doctor's aligned copy of a stem: "<name>_aligned.<extension>" in a
// chosen folder, in the source's container, sample format, depth, rate and
// channels and of its length, shifted by the stem's offset (a late stem loses
// its first samples and ends in silence) and negated when its polarity is
// flipped. Integer samples come back exactly as read. Written through a
// temporary file, so a failed copy leaves nothing behind and an older copy
// that cannot be moved away stays untouched. Synchronous; any background thread.
#include <optional>
#include <string>

#include "analysis/doc_file.h"
#include "tools/common/tool_output_file.h"

// The path of the written copy: output frame k is source frame k + shiftSamples
// (silence outside the source). Nothing (and a log line) when the source
// cannot be read or written back in its own format, or the copy fails.
std::optional<std::string> stemDocWriteAligned(const TLVDocFile& file, const std::string& folder, int64_t shiftSamples,
                                               bool invert, const ToolOutputFile::Remover& remove = {});

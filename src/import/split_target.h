#pragma once
// The multichannel splitter: copies chosen channels of one audio file into new
// 32-bit float WAV files, one per target, reading the source once. Importers
// cut beds, speaker layouts and object groups into project tracks with it, the
// stem lift splits stereo into two mono files, the player cache uses it too.
//
// Runs on the calling thread (a background queue) and holds no lock; the
// progress closure is called on that thread after every block.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One output file of the splitter.
struct TALVENSplitTarget {
  std::string url;            // path of the output file (".wav")
  std::vector<int> channels;  // zero-based source channel of each output channel, in order;
                              // an index outside the source's channels is a silent channel
};

// Frames read per block and handed to every target before the next read.
inline constexpr int64_t kSplitBlockFrames = 65536;

// Writes one WAV per target (32-bit IEEE float, little-endian; RF64 when a file
// would pass the 4 GiB a RIFF header can state), creating missing folders, and
// returns true once every target holds the whole source. outputRate 0 keeps the
// source's rate; another rate (the import sheets pass kImportSampleRate_hz)
// converts in the same pass, giving round(frames × outputRate / sourceRate)
// frames per output.
//
// False, with one "Split: " line in the log, when the source cannot be opened or
// is empty (nothing is created), when a target cannot be created (one without
// channels included), or when a read, an append or the rate conversion fails
// part-way; false without a line when jobCancelRequested is found set after a
// block. Every failure after the targets were created deletes all of them; the
// folders made for them stay. An empty target list reads the source through
// and gives true.
bool splitToMonoFiles(const std::string& source, const std::vector<TALVENSplitTarget>& targets,
                      const std::function<void(double fraction)>& progress = {}, double outputRate = 0);

#pragma once
// IAMF files as speaker-layout beds through the application's own tools: the
// decoder "iamfdec" turns an .iamf file into a 24-bit WAV of a layout, the
// encoder "encoder_main" turns an ADM BWF bed into an .iamf file. Where the
// application carries no such tool, the in-process codec does the same work.
// Each call runs on the caller's job thread until it has ended, logs "IAMF: …"
// lines and honours the job's cancel (a tool is ended; nothing is logged).
#include <optional>
#include <string>
#include <string_view>

// The decoder's "-s" code of a layout: its sound system, "2.0" 0, "5.1" 1,
// "5.1.2" 2, "5.1.4" 3, "7.1" 8, "7.1.4" 9; none for any other key.
std::optional<std::string> iamfDecoderLayoutCode(std::string_view layoutKey);

// The longest source path the decoder takes.
inline constexpr size_t kIAMFDecoderMaxPath = 109;

// Decodes the source into the destination WAV in the layout. True when the
// decoder ended with status 0 and the destination exists. The decoder reads a
// copy of the source in a private folder that is removed on every path (its
// path length limit applies to the tool only).
bool decodeIAMF(const std::string& source, std::string_view layoutKey, const std::string& destination);

// Encodes the ADM BWF file into the output folder (made when missing) with the
// ADM profile text ("base"); the first .iamf file in the folder by name, or none.
// In process the file is "<ADM file's stem>.iamf".
std::optional<std::string> encodeIAMF(const std::string& admFile, const std::string& outputFolder,
                                      const std::string& profile);

#pragma once
// The last steps of a streamable package export: the manifest and spatial.json
// rewritten for delivery, and the written slices packed with both into the
// stored ".tlvd" archive. Plain C++; the export job's thread.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// The loudness object of the package being exported: emptied when an export
// starts, filled after its loudness measurement, kept until the next export.
// Writer and reader: the export job's thread (one export at a time).
inline nlohmann::json deliveryLoudness = nlohmann::json::object();

// The manifest with "audio" (its "codec", and "bitrate_kbps" for "opus"),
// "delivery" (packed, the slice length), "envelope" and, when the loudness
// object is not empty, "loudness"; pretty-printed with sorted keys. Bytes that
// are no JSON object come back unchanged. The loudness is handed in, so that
// exports running side by side never read one another's measurement.
std::string updateDeliveryManifest(const std::string& manifest, const std::string& codec, int64_t opusKbps,
                                   double sliceSec, const nlohmann::json& loudness);

// spatial.json without the tracks' audio file names ("filename",
// "original_name"), compact with sorted keys; unchanged when it holds no array
// of track objects.
std::string rewriteSpatialForDelivery(const std::string& spatial);

// Packs manifest, index, spatial.json (rewritten), envelope, cover and data of
// the slices folder and its parent into the archive at destination, streaming
// the files; false (with the log lines of each failure) when a file is missing
// or the archive cannot be written.
bool packDelivery(const std::string& slicesFolder, const std::string& manifest, const std::string& destination);

#pragma once
// The side entries of a streamable package that a player shows without
// streaming: any named entry, the cover image, the info lines built from the
// manifest, and the spatial description. Free functions without shared state;
// any thread (each call opens and closes its own handle).
#include "core/spatial.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bytes of a named entry: a file of that name inside a package folder (a
// path ending in "/" or naming a directory), else the entry of the archive.
// Nothing when it is missing, unreadable, or longer than maxBytes (then unread).
std::optional<std::vector<uint8_t>> readDeliveryEntry(const std::string& url, const std::string& name,
                                                      uint64_t maxBytes = UINT64_MAX);

// The first of "cover.jpg", "cover.jpeg", "cover.png", "cover.webp",
// "assets/cover.jpg", "assets/cover.jpeg", "assets/cover.png" whose bytes decode
// as an image.
std::optional<QImage> loadDeliveryCover(const std::string& url);

// Up to five lines for the player's info panel: author; album · year · genre;
// the object count; length · codec and bit rate · TLV version; loudness.
// Empty without a manifest that is a JSON object.
std::vector<std::string> deliveryPlayerInfo(const std::string& url, double length_s);

// The integrated loudness the manifest carries ("loudness" → "lufs"), when it
// is a finite number; none otherwise.
std::optional<double> deliveryLoudnessLUFS(const std::string& url);

// The archive's spatial.json, decoded (a track without a file name, as a
// streamable package writes it, with an empty one); nothing on any failure
// (also for a folder).
std::optional<TALVENSpatial> talvenLoadSpatialFromTlvd(const std::string& archive);

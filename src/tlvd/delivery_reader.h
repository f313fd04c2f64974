#pragma once
// Reading streamable packages: opening the archive or folder form, reading one
// slice record (large ranges in parallel positioned reads), parsing its header
// and turning PCM blobs into float samples. Free functions without shared
// state; any thread but the render thread. Every offset and length taken from
// an index is checked against the bytes really there before memory is taken.
#include "tlvd/delivery_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The byte size at which ranges are split into parallel lanes.
inline constexpr int64_t deliveryLaneBytes = 4'194'304;

// Opens a ".tlvd" archive (the extension compared lower-cased) or a package
// folder holding "slices/index.json"; nothing when it cannot be opened, or when
// its index does not fit the data (a record beyond the data file, a negative
// offset or length, a count above the number of entries).
std::optional<TLVDelivery> openDelivery(const std::string& url);
std::optional<TLVDelivery> openDeliveryZip(const std::string& archive);

// The first n bytes of a slice record, n = limit when 0 ≤ limit < length, else
// length; nothing for a length ≤ 0, a failed read, or n bytes the file does not
// hold (a truncated record is never returned shorter).
std::optional<TLVBytes> readSliceBytes(const TLVDelivery& delivery, int64_t sliceIndex, int64_t offset,
                                       int64_t length, int64_t limit);

// Lanes of a parallel read of `length` bytes: one per started 4 MiB, at most
// the "read_lanes" setting, 1 when that is below 2.
int64_t deliveryReadLanes(int64_t length);

// `length` bytes at `offset` of a file, read by up to the "read_lanes" setting
// lanes of at least 4 MiB each at once; nothing when any lane fails or the
// range passes the end of the file.
std::optional<TLVBytes> readFileRangeParallel(const std::string& file, int64_t offset, int64_t length);

// The parsed header of a slice record and where its payload starts (12 + N).
struct TLVParsedSlice {
  TLVSliceMeta meta;
  size_t payloadStart = 0;
};

// Nothing for fewer than 12 bytes, another magic, fewer than 12 + N bytes or a
// header that is not a JSON object; keys of another JSON type take defaults.
std::optional<TLVParsedSlice> parseSliceHeader(std::span<const uint8_t> bytes);

// Converts n blob samples starting at byte `offset` of `bytes` (three or two
// bytes each, little-endian, signed) into floats (×1/8388607, ×1/32767). Writes
// only the samples that lie wholly inside the bytes; returns how many it wrote.
size_t decodePCM24Blob(float* destination, size_t n, std::span<const uint8_t> bytes, size_t offset);
size_t decodePCM16Blob(float* destination, size_t n, std::span<const uint8_t> bytes, size_t offset);

#pragma once
// The ADM XML (ITU-R BS.2076 in the EBU Core wrapper) of a neutral scene, as the
// axml chunk of an ADM BWF file carries it: every element one content, object
// and pack; every output channel one channel, stream and track format and one
// track UID, numbered as the chna chunk numbers them; beds as DirectSpeakers
// with one block per channel, other elements as Objects whose blocks move
// from key to key as BS.2076 interpolates them, so that a renderer places the
// object where the trajectory does at every time. Composed line by line;
// plain functions; any thread.
#include "core/keyframe.h"
#include "core/neutral_scene.h"
#include "formats/render/channel_map.h"

#include <cstdint>
#include <string>
#include <vector>

// The document text (UTF-8, no trailing line feed), of the scene's channels
// as channelMap lays them out (the writer passes the map it writes by).
std::string admXMLDocument(const TALVENNeutralScene& scene, const std::vector<TALVENADMChannelMap>& map);
std::string admXMLDocument(const TALVENNeutralScene& scene);

// "hh:mm:ss.sssss" of a time (negative times as 0), rounded to whole 10 µs
// first, so 59.999996 s reads "00:01:00.00000".
std::string admTimecode(double seconds);
// A time as whole 10 µs units (negative times as 0), and the text of such a count.
int64_t admTimeUnits(double seconds);
std::string admTimecodeOfUnits(int64_t units);

// An object position of the project (x right, y up, z front) in the cube of
// BS.2076's Cartesian coordinates, still on the project's axes: the project's
// room (kInterchangeRoomExtent each way) spans −1 … 1, and what lies beyond
// is held at the walls. The writer puts x, z, y out as X, Y, Z.
TALVENPosition admCubePosition(TALVENPosition project);
// The inverse for a position read from a file.
TALVENPosition admRoomPosition(TALVENPosition cube);

// A whole value below 1000 in magnitude as an integer ("1", "0" for −0), any
// other value with six decimals ("0.500000"); a value that is not a number as 0.
std::string admNumberText(float value);

// 4097, 4098, … : one number per channel-map entry.
std::vector<int> admChannelNumbers(const TALVENNeutralScene& scene);

// The text with &, <, >, " and ' escaped and the control characters XML 1.0
// forbids dropped.
std::string admEscaped(const std::string& text);

#pragma once
// ADM BWF files read back into a neutral scene: one element per ADM audio
// object with a usable pack (a DirectSpeakers pack gives a bed with speaker
// labels and directions, any other an object with a trajectory), each pointing
// at the file's own tracks. Reads the metadata chunks only, never the audio.
// The XML comes from outside: it is parsed without document type processing
// (no entity is ever expanded), and a document nested deeper than 256 levels
// counts as unparsable. Plain functions; any thread.
#include "core/keyframe.h"
#include "core/neutral_scene.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The scene of an ADM BWF (RIFF, RF64 or BW64) file, lasting the later of its
// last key and the end of its audio; objects placed in the project's room
// (admRoomPosition), bed channels at their speakers' directions. None, after a
// log line, when it is no WAVE file, has no axml chunk (or one that is not
// UTF-8) or no data chunk behind it, its XML is unparsable or lacks
// audioFormatExtended, or its objects would hold more keys than admKeyLimit.
std::optional<TALVENNeutralScene> readADMBWF(const std::string& path);

// The scene of an ADM document for the file at `path`, lasting to its last key.
std::optional<TALVENNeutralScene> parseADMXML(std::string_view text, const std::optional<std::vector<uint8_t>>& chna,
                                              const std::string& path, int sampleRate, int bitDepth);

// UID text → zero-based track index, as far as the payload holds whole
// entries; −1 for an entry of track index 0, which names no track.
std::map<std::string, int> parseChnaTable(const std::optional<std::vector<uint8_t>>& chna);

// The element itself when its local name (the name without a namespace
// prefix) matches, else the first match in document order below it; an empty
// node when none does.
pugi::xml_node findADMElement(pugi::xml_node element, std::string_view localName);
// The direct child elements of that local name, in order.
std::vector<pugi::xml_node> childElements(pugi::xml_node element, std::string_view localName);
// Their texts trimmed of white space; children without text are left out.
std::vector<std::string> childElementTexts(pugi::xml_node element, std::string_view localName);
// The position of an audioBlockFormat: cartesian X, Y, Z (each held in
// −1 … 1) as x, z, y, or polar azimuth (growing to the left), elevation and
// distance. A number may carry a leading "+"; one that does not read as a
// finite number counts as unreadable (0, or the polar default).
TALVENPosition readADMPosition(pugi::xml_node block);
// The parsed document; none when the text is not well formed or nested deeper
// than kMaxXMLDepth.
std::unique_ptr<pugi::xml_document> parseXMLDocument(std::string_view text);

inline constexpr int kMaxXMLDepth = 256;
// How ADM documents are parsed: pugixml's defaults (which expand no entity and
// process no document type), with an element's leading text kept as the
// element's value rather than a node of its own, which saves a node for each of
// the many short texts of the block formats.
inline constexpr unsigned kADMParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;

// The most trajectory keys a scene read from a document of `documentBytes`
// bytes may hold. Every block takes over a hundred bytes of text, so objects
// with blocks of their own stay far below one key per twelve bytes; only
// blocks shared by many objects reach it, and a scene beyond it is refused
// rather than copying them for each (their keys would take more than twice
// the document's size).
inline uint64_t admKeyLimit(size_t documentBytes) { return documentBytes / 12; }

// The time of an ADM "rtime" text: "hh:mm:ss.fffff", or with the fraction
// counting samples at a rate ("hh:mm:ss.sssssS48000"); 0 for any other form.
double admRTime(std::string_view text);

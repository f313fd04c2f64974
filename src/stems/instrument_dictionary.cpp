/*
 * Supplies the built-in instrument table and converts dictionaries to and from JSON text. Encoding
 * and decoding must agree on key names and on which fields may be absent, because what
 * encodeDictionary writes is later read back by decodeDictionary. Reading is all or nothing: a
 * decoding error in one instrument rejects the whole text.
 */
#include "stems/instrument_dictionary.h"

#include "core/json_strict.h"

#include <nlohmann/json.hpp>

namespace {

// Uses the role as the id too and "auto" as the fold preference. The values follow the order of
// TLVInstrument's fields; several are plain strings, so swapping two of them would still compile.
TLVInstrument builtIn(const char* role, const char* zone, std::vector<std::string> aliases,
                      std::optional<std::string> motion = std::nullopt) {
  return {role, role, std::move(aliases), zone, std::move(motion), "auto"};
}

}  // namespace

// C++ wants a specialisation declared before the first use that would instantiate it, so this
// stands ahead of decodeDictionary, which asks for a vector of instruments.
template <>
struct StrictValue<TLVInstrument> {
  static TLVInstrument decode(const nlohmann::json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    // The braces fill the fields by position, so this order must match the struct, not the sorted
    // order of the keys in the file. Only the motion may be missing.
    return {o.required<std::string>("id"),
            o.required<std::string>("role"),
            o.required<std::vector<std::string>>("aliases"),
            o.required<std::string>("default_zone"),
            o.optional<std::string>("default_motion"),
            o.required<std::string>("fold_pref")};
  }
};

// Builds a fresh table on each call, so a caller may change its copy freely. The aliases are in
// lower case, the form in which the store adds new ones. The store finds an instrument by role, so
// teaching "bgs" for "bgvox" extends that entry although its role is not among its aliases. A
// second entry with the same role would never be reached by that search.
TLVDictionary defaultDictionary() {
  // "bgvox" is not among its own aliases and "keys" is not the first of its
  // aliases: learned dictionaries were written from this table, so it stays.
  return {"talven.dictionary/1",
          {
              builtIn("kick", "floor-low", {"kick", "bd", "kik", "bassdrum", "drop kick"}),
              builtIn("snare", "front-center", {"snare", "sd", "clap", "claps", "snap", "rimshot"}),
              builtIn("hats", "dome-high", {"hh", "hihat", "hat", "hats", "ride", "cymbal", "crash", "open hat"}),
              builtIn("perc", "sides",
                      {"perc", "percussion", "shaker", "tamb", "tambourine", "tom", "toms", "bongo", "conga",
                       "clacker", "clock", "gong"}),
              builtIn("drums", "floor-low", {"drums", "drum", "kit", "stereo kit", "drum bus"}),
              builtIn("bass", "floor-low",
                      {"bass", "sub", "808", "contrabass", "contra bass", "rickenbacker", "pipe bass", "brass bass",
                       "main bass", "sine", "sinus"}),
              builtIn("lead", "center-core",
                      {"lead", "solo", "guitar solo", "lead synth", "distorted lead", "dist lead", "melody", "synth",
                       "saw", "serum", "avenger", "polysix", "moog", "wavestation"}),
              builtIn("keys", "front-center",
                      {"piano", "e-piano", "e piano", "keys", "organ", "keyscape", "grand", "the grandeur", "rhodes",
                       "wurli", "m1 piano"}),
              builtIn("pluck", "front-wide", {"pluck", "plucks", "arp", "stab", "chorus pluck", "main pluck"}),
              builtIn("pad", "ambience-dome",
                      {"pad", "pads", "synth pad", "bed", "drone", "apollo pad", "glassy pad", "glassy", "high sine"}),
              builtIn("strings", "front-wide",
                      {"strings", "violin", "cello", "viola", "quartet", "sus strings", "fake strings", "hzstrings",
                       "legato", "pizz"}),
              builtIn("brass", "front-center", {"brass", "horn", "horns", "trumpet", "sax", "tuba", "majestic horn"}),
              builtIn("vox", "center-core", {"vox", "lead vocal", "main vocal", "vocal", "voc"}),
              builtIn("bgvox", "front-wide", {"harmonies", "harmony", "adlibs", "adlib", "bg vocal", "choir", "backing"}),
              builtIn("fx", "dome-high",
                      {"fx", "riser", "raiser", "uplifter", "downlifter", "impact", "sweep", "whoosh", "misc fx",
                       "transition", "ear candy", "reverse"},
                      "conical"),
              builtIn("ambience", "ambience-dome", {"ambience", "ambient", "air", "atmos", "atmosphere", "space"}),
          }};
}

// Instruments and aliases keep their order, since arrays are not sorted; only the keys within an
// object are. The "fx" entry therefore starts with aliases, default_motion and default_zone, and
// "instruments" comes before "schema".
std::string encodeDictionary(const TLVDictionary& dictionary) {
  // nlohmann's object keeps its keys sorted by their bytes.
  nlohmann::json instruments = nlohmann::json::array();
  for (const TLVInstrument& instrument : dictionary.instruments) {
    // nlohmann turns a brace list into an object only when every element is a pair that starts
    // with a string; one element of another shape would make the whole list an array.
    nlohmann::json entry{{"id", instrument.id},
                         {"role", instrument.role},
                         {"aliases", instrument.aliases},
                         {"default_zone", instrument.defaultZone},
                         {"fold_pref", instrument.foldPref}};
    // Without a motion the key is left out rather than written as null, which matches its optional
    // reading in the decoder.
    if (instrument.defaultMotion) entry["default_motion"] = *instrument.defaultMotion;
    instruments.push_back(std::move(entry));
  }
  const nlohmann::json document{{"schema", dictionary.schema}, {"instruments", std::move(instruments)}};
  // Texts that are not valid UTF-8 cannot come from a name typed or read here,
  // but are replaced rather than failing the write.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Turns decoding errors into an empty result, which the store answers with the built-in table.
// Other exceptions, such as running out of memory, pass through to the caller.
std::optional<TLVDictionary> decodeDictionary(std::string_view bytes) {
  const JsonPath root("instrument_dictionary.json");
  try {
    const nlohmann::json document = parseStrictDocument(bytes, root);
    const StrictObject o(document, root);
    // The schema may be any string here: it is not compared with the built-in one, and
    // encodeDictionary writes back whatever was read.
    return TLVDictionary{o.required<std::string>("schema"), o.required<std::vector<TLVInstrument>>("instruments")};
  } catch (const TALVENDecodingError&) {
    // The reason is dropped at this point, so a caller learns only that the text did not decode.
    return std::nullopt;
  }
}

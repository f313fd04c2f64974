#pragma once
// The instrument dictionary: which words in a stem's file name name which
// instrument, with the role, zone, motion and fold preference a matched stem
// takes. Its order decides ties between equally good aliases. Plain values and
// their JSON form; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TLVInstrument {
  std::string id;                           // equals the role in built-in and learned instruments
  std::string role;                         // handed to a matched stem
  std::vector<std::string> aliases;         // lower case
  std::string defaultZone;                  // a distribution zone name
  std::optional<std::string> defaultMotion;  // a motion name
  std::string foldPref = "auto";

  bool operator==(const TLVInstrument&) const = default;
};

struct TLVDictionary {
  std::string schema;
  std::vector<TLVInstrument> instruments;

  bool operator==(const TLVDictionary&) const = default;
};

// The built-in dictionary: schema "talven.dictionary/1" and 16 instruments.
TLVDictionary defaultDictionary();

// The file form: indented by two, the keys of every object sorted, an absent
// default motion left out, a line break at the end.
std::string encodeDictionary(const TLVDictionary& dictionary);
// Every key but "default_motion" is required with its type (a null motion is
// none), other keys are ignored, the schema is taken as it stands; any fault
// rejects the whole text.
std::optional<TLVDictionary> decodeDictionary(std::string_view bytes);

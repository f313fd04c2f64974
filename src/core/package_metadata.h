#pragma once
// Catalogue metadata of a project: the fixed table of known fields and the two
// conversions between the project's key → text map and the "meta" object of
// manifest.json. Known number and list fields get typed JSON values; everything
// else stays text. Plain C++; any thread but the render thread.
#include <nlohmann/json.hpp>

#include <map>
#include <span>
#include <string>
#include <string_view>

struct TALVENMetaField {
  std::string_view key;
  std::string_view group;  // "work", "people", "class", "rights", "sort"
  std::string_view kind;   // "text", "list", "number", "year", "key"
  bool fold = false;
};

// The 33 known fields in catalogue order.
std::span<const TALVENMetaField> talvenMetaFields();
// Exact, case-sensitive lookup; nullptr for a key that is not a known field.
const TALVENMetaField* talvenMetaField(std::string_view key);

// The "meta" object for manifest.json. Each text is trimmed of white space and
// line breaks (empty results are skipped); "number" fields become whole numbers
// (skipped when the text is not one), "list" fields with two or more
// ";"-separated parts become lists of texts; unknown keys are kept only when
// they begin with "x_".
nlohmann::json metaToManifest(const std::map<std::string, std::string>& meta);

// The project's map from the manifest's "meta" value (any JSON value): texts as
// they are, lists of texts joined with "; " (empty items dropped), numbers as
// the decimal text of their whole part; anything else is skipped.
std::map<std::string, std::string> metaFromManifest(const nlohmann::json& meta);

// Trims Unicode white space (spaces, tabs, line breaks, no-break spaces, …) at both ends of a UTF-8 text.
std::string_view trimUnicodeSpace(std::string_view text);

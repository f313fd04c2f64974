#pragma once
// The reaction preset library: ready-made step sequences the reaction editor
// offers. They are read from the resource ":/react/presets.json", or, when the
// user put a file there, wholly from the override file presets.json under
// "talven" in the user's data folder (lower case, unlike the program's other
// folders there). Both files have the shape of a track's "actions": preset id
// → groups → step objects. The library runs nothing. Main thread only.
#include "project/reaction_records.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One preset; two presets with the same id are equal whatever else they hold.
struct TlvPreset {
  std::string id;    // the member name in presets.json
  std::string name;  // the text of "preset_" + id for a built-in id, else the id
  std::string icon;  // symbol name: the built-in table's, else "wand.and.stars"
  ActionSequence seq;  // never empty
  friend bool operator==(const TlvPreset& a, const TlvPreset& b) { return a.id == b.id; }
};

template <>
struct std::hash<TlvPreset> {
  size_t operator()(const TlvPreset& preset) const noexcept { return std::hash<std::string>{}(preset.id); }
};

struct TlvBuiltInPreset {
  std::string_view id;
  std::string_view icon;
};
// The 12 built-in ids with their symbols, in the order the library lists them.
extern const std::array<TlvBuiltInPreset, 12> builtInPresetTable;

// The override file's path: the first user data folder + "/talven/presets.json";
// none when the platform names no data folder.
std::optional<QString> presetOverridePath();

class TALVENPresetLibrary {
 public:
  // A library over the given resource file (the shipped one for the
  // program's library, which the composition root builds), loaded at once.
  explicit TALVENPresetLibrary(QString resource = QStringLiteral(":/react/presets.json"));

  // Reads the override file, else the resource, again and replaces the
  // presets: the built-in ids in table order, then every other id in
  // code-point order; an id with no groups is left out. The outcome shows only
  // in the log; an override that is not JSON gives no presets at all.
  void reload();
  // A copy of the first preset with the id; none when no preset has it.
  std::optional<TlvPreset> preset(std::string_view id) const;
  const std::vector<TlvPreset>& presets() const { return presets_; }
  // The override file's bytes; none when there is no such file or it cannot be read.
  std::optional<QByteArray> readOverride() const;

 private:
  QString resource_;
  std::vector<TlvPreset> presets_;
};

/*
 * Carries the DJ settings between the global values and dj.json, and manages the crate folder
 * among them. Loading checks the file as a whole before it assigns anything, then treats each key
 * on its own, so one bad entry does not cost the others. Choosing or resetting the crate changes
 * path and bookmark together, releases the old folder access and saves at once.
 */
#include "dj/dj_prefs.h"

#include "app/lang.h"
#include "core/bookmark.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/json_input.h"
#include "core/log.h"
#include "core/reveal.h"
#include "platform/atomic_file.h"
#include "player/music_library.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Serves only the warning about unknown keys. A new setting has to be added here as well as in
// loadDJPrefs and saveDJPrefs, else it loads but is logged as unknown.
constexpr const char* kKeys[] = {"auto_slot", "crate", "crate_bm", "detent_mode", "detent_speed", "load_guard"};

void complain(const std::string& what) { talvenLog(TALVENLogLevel::error, "DJ: dj.json " + what); }

// The key's value when it has the type wanted; else (said in the log when the
// key is there with another type) the default.
template <typename T>
T read(const json& file, const char* key, T fallback) {
  const auto it = file.find(key);
  if (it == file.end()) return fallback;
  // Tells only bool and string apart, so T must be one of these; the numeric speed is read
  // separately. The check comes first because get() throws on a wrong type.
  const bool fits = std::is_same_v<T, bool> ? it->is_boolean() : it->is_string();
  if (!fits) {
    complain(std::string("\"") + key + "\" hat den falschen Typ, Standardwert genommen");
    return fallback;
  }
  return it->get<T>();
}

}  // namespace

QString djPrefsFileURL() { return talvenSupportFolder() + QStringLiteral("/dj.json"); }

void loadDJPrefs() {
  QFile file(djPrefsFileURL());
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) return complain("nicht lesbar — " + file.errorString().toStdString());
  const QByteArray bytes = file.readAll();
  const std::optional<json> parsed = parseJsonInput(std::string_view(bytes.constData(), bytes.size()));
  if (!parsed) return complain("ist kein gültiges JSON, nichts geändert");
  if (!parsed->is_object()) return complain("enthält kein JSON-Objekt, nichts geändert");
  const json& in = *parsed;
  // Unknown keys are only reported. The next save drops them, since it writes a fresh object.
  for (const auto& [key, value] : in.items())
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) == std::end(kKeys))
      complain("\"" + key + "\" ist unbekannt und wird übergangen");

  djCrate = QString::fromStdString(read<std::string>(in, "crate", "library"));
  djCrateBookmark = QString::fromStdString(read<std::string>(in, "crate_bm", ""));
  djDetentMode = QString::fromStdString(read<std::string>(in, "detent_mode", "glide"));
  djLoadGuard = read<bool>(in, "load_guard", true);
  djAutoSlot = read<bool>(in, "auto_slot", true);
  // The speed keeps its value unless the file holds a number; one outside the
  // slider's range is brought into it, so the detent always returns.
  if (const auto speed = in.find("detent_speed"); speed != in.end()) {
    const bool number = speed->is_number() && std::isfinite(speed->get<double>());
    // Example: 0 in the file becomes 0.1 and 12 becomes 4.
    if (number)
      djDetentSpeed = static_cast<float>(std::clamp(speed->get<double>(), double(kDJDetentSpeedMin), double(kDJDetentSpeedMax)));
    else
      complain("\"detent_speed\" ist keine Zahl, Tempo bleibt");
  }
}

// The speed is widened to double, so 0.8 may appear in the file with extra digits; cast back to
// float on loading, it gives the same value.
void saveDJPrefs() {
  const json out = {
      {"auto_slot", djAutoSlot},
      {"crate", djCrate.toStdString()},
      {"crate_bm", djCrateBookmark.toStdString()},
      {"detent_mode", djDetentMode.toStdString()},
      {"detent_speed", static_cast<double>(djDetentSpeed)},
      {"load_guard", djLoadGuard},
  };
  const std::string text = out.dump(2);
  QString error;
  if (!writeFileAtomically(djPrefsFileURL(), QByteArray::fromStdString(text), &error))
    complain("schreiben fehlgeschlagen — " + error.toStdString());
}

std::optional<QString> djCrateFolder() {
  // An empty stored bookmark is passed on as none, not as an empty text.
  return resolveTracksFolder(djCrate, djCrateBookmark.isEmpty() ? std::nullopt : std::optional(djCrateBookmark),
                             QStringLiteral("prefs/crate"));
}

QString djCrateDisplayText() {
  if (djCrate == QStringLiteral("library")) return localized(QStringLiteral("dj_crate_library"));
  return djCrateFolder().value_or(djCrate);
}

bool chooseDJCrate() {
  TALVENFolderPanel panel;
  panel.folder = musicLibraryRoot() + QStringLiteral("/tracks");
  const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel);
  // A cancelled panel leaves crate, bookmark and file as they were.
  if (!chosen) return false;
  djCrate = *chosen;
  // If no bookmark can be made, the crate is still accepted and rests on its path alone.
  djCrateBookmark = makeBookmark(*chosen).value_or(QString());
  // The old folder's access ends, so that readers resolve the new bookmark.
  releaseScopedAccess(QStringLiteral("prefs"));
  saveDJPrefs();
  return true;
}

void resetDJCrate() {
  djCrate = QStringLiteral("library");
  djCrateBookmark.clear();
  releaseScopedAccess(QStringLiteral("prefs"));
  saveDJPrefs();
}

void revealDJCrate() {
  // Comes first so that the library's folders exist before the crate is resolved and shown.
  ensureMusicLibraryFolders();
  if (const std::optional<QString> folder = djCrateFolder()) revealInFinder(*folder);
}

/*
 * Keeps the application's settings in memory, reads and writes them as one JSON file, and passes
 * changes on to process-wide copies and hooks. A table with one row per setting drives this: the
 * constructor, save(), load() and initialValue() walk it, and the setters and load() both go
 * through change(). There the value is stored, the signal emitted, the file saved, and the row's
 * copy and notify functions run, in that order. While loading_ is set, change() skips the save.
 * Loads and changes belong on the main thread.
 */
#include "core/prefs.h"

#include "core/bookmark.h"
#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/log.h"
#include "core/settings_mirrors.h"
#include "platform/atomic_file.h"
#include "platform/thread_checks.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>

using nlohmann::json;

namespace {

constexpr qsizetype kRecentLimit = 8;

// save() picks the overload by the member's type, and the JSON type written here has to be the one
// FileReader::read() accepts for that type. A new setting type needs its own overload: a const
// char*, for instance, would convert to bool without an error.
json toJson(bool value) { return value; }
json toJson(int value) { return value; }
json toJson(double value) { return value; }
json toJson(const QString& value) { return value.toStdString(); }
json toJson(const QStringList& list) {
  json array = json::array();
  for (const QString& entry : list) array.push_back(entry.toStdString());
  return array;
}

// The stored value of a key when it has the setting's JSON type, else none.
class FileReader {
 public:
  explicit FileReader(const json& object) : object_(object) {}

  template <typename T>
  std::optional<T> read(const char* key) const {
    // A missing key and a value of the wrong type both come back as nullopt, so the caller cannot
    // tell them apart and applies one fallback to both.
    const auto it = object_.find(key);
    if (it == object_.end()) return std::nullopt;
    const json& v = *it;
    if constexpr (std::is_same_v<T, bool>) {
      if (v.is_boolean()) return v.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
      return integer(v);
    } else if constexpr (std::is_same_v<T, double>) {
      // Accepts whole numbers too, so a file with "meter_release": 1 reads as 1.0.
      if (v.is_number()) return v.get<double>();
    } else if constexpr (std::is_same_v<T, QString>) {
      if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    } else if constexpr (std::is_same_v<T, QStringList>) {
      return textList(v);
    } else {
      // A type without a branch above stops the build here instead of being read as a map.
      static_assert(std::is_same_v<T, QMap<QString, QString>>);
      return textMap(v);
    }
    return std::nullopt;
  }

 private:
  // Whole JSON numbers within the range of int; 30.0 and strings do not pass.
  static std::optional<int> integer(const json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    // The unsigned case is tested on its own because get<int64_t>() would wrap large values:
    // 18446744073709551615 would turn into -1 and pass the range test below.
    if (v.is_number_unsigned()) {
      const auto u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(u);
    } else {
      const auto i = v.get<int64_t>();
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
    }
    return std::nullopt;
  }
  static std::optional<QStringList> textList(const json& v) {
    if (!v.is_array()) return std::nullopt;
    QStringList list;
    for (const json& entry : v) {
      // One entry that is not a string rejects the whole list, so a list is never taken in part.
      // An empty array is valid and gives an empty list.
      if (!entry.is_string()) return std::nullopt;
      list << QString::fromStdString(entry.get<std::string>());
    }
    return list;
  }
  static std::optional<QMap<QString, QString>> textMap(const json& v) {
    if (!v.is_object()) return std::nullopt;
    QMap<QString, QString> map;
    for (const auto& [name, entry] : v.items()) {
      // As with lists, a single value that is not a string discards the whole map.
      if (!entry.is_string()) return std::nullopt;
      map.insert(QString::fromStdString(name), QString::fromStdString(entry.get<std::string>()));
    }
    return map;
  }

  // Borrowed, not copied: the parsed object must outlive the reader. In load() both are locals and
  // the reader is declared after the object.
  const json& object_;
};

// The process-wide copies (settings_mirrors.h) and the hooks of the settings
// that have them, in terms of the settings' current values.
void copyTheme(const TALVENPrefs& p) { selectThemeHook(p.themeID()); }
void copyLanguage(const TALVENPrefs& p) { selectLanguageHook(p.language()); }
// Relaxed order is enough for a value that is read on its own. It gives no order between two
// copies, so a reader on another thread may see one setting's new value together with another's
// old one.
void copyStreaming(const TALVENPrefs& p) { streamingOn.store(p.streamingEnabled(), std::memory_order_relaxed); }
// The texts are stored as typed (or as a settings file from elsewhere holds
// them); the numbers their readers get are bounded, so that no file can ask for
// a ring of a billion seconds, a timer that spins or a pool of no workers.
void copyRingSeconds(const TALVENPrefs& p) {
  // Text that does not parse counts as 4 seconds; "60" gives 30 and "0.1" gives 0.5. The setting
  // itself keeps the text as typed.
  const double seconds = parseSettingReal(p.streamRingSec().toStdString()).value_or(4.0);
  streamRingSeconds.store(std::clamp(seconds, 0.5, 30.0), std::memory_order_relaxed);
}
void copyVizRate(const TALVENPrefs& p) {
  // Falls back to 30 Hz; "240" gives 120 and "5" gives 15.
  const double hertz = parseSettingReal(p.vizRateHz().toStdString()).value_or(30.0);
  visualisationRateHz.store(std::clamp(hertz, 15.0, 120.0), std::memory_order_relaxed);
}
void copyMeterRelease(const TALVENPrefs& p) {
  meterReleaseSeconds.store(static_cast<float>(p.meterRelease()), std::memory_order_relaxed);
}
void copyMeterSoftAttack(const TALVENPrefs& p) {
  meterSoftAttackOn.store(p.meterSoftAttack(), std::memory_order_relaxed);
}
void copyBallSizeMain(const TALVENPrefs& p) {
  ballScaleMain.store(ballSizeScale(p.ballSizeMain().toStdString()), std::memory_order_relaxed);
}
void copyBallSizeSpace(const TALVENPrefs& p) {
  ballScaleSpace.store(ballSizeScale(p.ballSizeSpace().toStdString()), std::memory_order_relaxed);
}
void copyBallPump(const TALVENPrefs& p) { ballPumpOn.store(p.ballPump(), std::memory_order_relaxed); }
void copyLabelLimit(const TALVENPrefs& p) {
  // Negative limits become 0. There is no upper bound here, and text that does not parse gives
  // 256.
  const int64_t limit = parseSettingInteger(p.labelLimit().toStdString()).value_or(256);
  labelLimitCount.store(std::max<int64_t>(limit, 0), std::memory_order_relaxed);
}
void copyLabelSelected(const TALVENPrefs& p) { labelSelectedOn.store(p.labelSelected(), std::memory_order_relaxed); }
void copyBallColor(const TALVENPrefs& p) {
  // Both the mode row and the hex row use this function, so either change rewrites both texts.
  // During a load the mode row comes first and still copies the previous hex value; the hex row
  // then brings the pair up to date.
  ballColorModeDefault = p.ballColorMode().toStdString();
  ballColorHexDefault = p.ballColorHex().toStdString();
}
void copyMainFreeze(const TALVENPrefs& p) { mainFreezeOn.store(p.mainFreezeOnSpace(), std::memory_order_relaxed); }
// The two buffer fallbacks differ on purpose: a changed text that does not
// parse gives 2048 frames, while start-up (and playbackBufferFrames()) gives 512.
void copyBufferOnChange(const TALVENPrefs& p) {
  playbackBufferFrames.store(parseSettingUInt32(p.playbackBuffer().toStdString()).value_or(2048),
                             std::memory_order_relaxed);
}
void copyBufferAtStart(const TALVENPrefs& p) {
  playbackBufferFrames.store(p.playbackBufferFrames(), std::memory_order_relaxed);
}
void copyLufsOn(const TALVENPrefs& p) { liveLUFSOn.store(p.lufsOn(), std::memory_order_relaxed); }
void copyLufsNormalize(const TALVENPrefs& p) { lufsNormalizeOn.store(p.lufsNormalize(), std::memory_order_relaxed); }
void copyLufsTarget(const TALVENPrefs& p) {
  // Clamped to -70 to 0, so "-100" gives -70 and "3" gives 0; text that does not parse gives -14.
  const double target = parseSettingReal(p.lufsTarget().toStdString()).value_or(-14.0);
  lufsTargetLUFS.store(static_cast<float>(std::clamp(target, -70.0, 0.0)), std::memory_order_relaxed);
}
void copyReadAccel(const TALVENPrefs& p) { readAccelOn.store(p.readAccel(), std::memory_order_relaxed); }
void copyReadLanes(const TALVENPrefs& p) {
  // At least one lane and at most 64: "0" gives 1, "100" gives 64, and text that does not parse
  // gives 8.
  const int64_t lanes = parseSettingInteger(p.readLanes().toStdString()).value_or(8);
  readLaneCount.store(std::clamp<int64_t>(lanes, 1, 64), std::memory_order_relaxed);
}
void copyCorePct(const TALVENPrefs& p) {
  // "5" gives 10 and "150" gives 100, while text that does not parse gives 40.
  const int64_t percent = parseSettingInteger(p.corePct().toStdString()).value_or(40);
  corePercent.store(std::clamp<int64_t>(percent, 10, 100), std::memory_order_relaxed);
}

// What a change tells the subsystems above the core, after its copy.
void notifyPalettes(const TALVENPrefs&) {
  onProjectChanged();
  refreshSpaceBallStyleHook();
}
void notifyBallStyle(const TALVENPrefs&) { refreshSpaceBallStyleHook(); }
void notifyBallColor(const TALVENPrefs&) {
  refreshSpaceBallStyleHook();
  onProjectChanged();
}
// A loaded file sets the scale copies only; the views resize on a user's change.
void notifyBallSize(const TALVENPrefs& p) {
  if (p.loading()) return;
  applySpaceBallSizeHook();
  onBallSizeChanged();
}
void notifyVizRate(const TALVENPrefs&) { restartTimeDriverIfPlayingHook(); }
// Has no loading() test, so a successful load calls the hook even when the device is the same as
// before.
void notifyOutputDevice(const TALVENPrefs& p) { switchOutputDeviceHook(p.outputDevice()); }
void notifyLufsOn(const TALVENPrefs& p) {
  // Only switching off resets the loudness state; switching on leaves it alone. A load that leaves
  // the setting off resets it as well.
  if (!p.lufsOn()) resetLiveLoudnessHook();
}

}  // namespace

// One row per stored setting: its key in the file, its member and initial
// value, its change signal and what a load, a change and start-up do with it.
struct TALVENPrefs::Setting {
  using Member = std::variant<bool TALVENPrefs::*, int TALVENPrefs::*, double TALVENPrefs::*, QString TALVENPrefs::*,
                              QStringList TALVENPrefs::*>;
  using Value = std::variant<bool, int, double, QString, QStringList>;
  struct Rules {
    // A file without the key, or with a value of another JSON type, gives the
    // current value; initialWhenInvalid gives the initial one instead.
    bool initialWhenInvalid = false;
    // A list of another length is not taken (0: any length). A list that is
    // not taken leaves the setting untouched; every other setting is set
    // (and its handlers run) by each load.
    qsizetype listLength = 0;
    // Bounds of a whole-number setting; a value outside is stored as the nearer bound.
    std::optional<std::pair<int, int>> range = std::nullopt;
    void (*copy)(const TALVENPrefs&) = nullptr;       // on every change
    // Runs whether or not the start-up load succeeded, so these copies are filled on a first start
    // without a file too.
    void (*startCopy)(const TALVENPrefs&) = nullptr;  // once, after the start-up load
    void (*notify)(const TALVENPrefs&) = nullptr;     // on every change, after the copy
  };

  // Also the name in the saved file: after a rename, values stored under the old key are no longer
  // found.
  const char* key;
  // Identifies the row in change(), which stops at the first match. A member must therefore appear
  // in one row only.
  Member member;
  // Must hold the alternative that matches the member's type, since std::get throws otherwise. The
  // row() helper in settings() ensures this.
  Value initial;
  // Called without a null test, so every row needs a signal.
  void (TALVENPrefs::*changed)();
  Rules rules;
};

// In the order a load applies them.
const std::vector<TALVENPrefs::Setting>& TALVENPrefs::settings() {
  // Ties a member to an initial value of its own type.
  const auto row = []<typename T>(const char* key, T TALVENPrefs::*member, std::type_identity_t<T> initial,
                                  void (TALVENPrefs::*changed)(), Setting::Rules rules = {}) {
    // T is deduced from the member pointer alone, because type_identity_t keeps the initial value
    // out of deduction. A literal 1 for a double member would thus convert to 1.0 and land in the
    // double alternative of Value.
    return Setting{key, member, Setting::Value(std::move(initial)), changed, rules};
  };
  using P = TALVENPrefs;
  // Built on the first call and constant afterwards. A new row is picked up by the constructor,
  // load(), save() and initialValue() without further code; only the member, signal, getter and
  // setter have to be added by hand.
  static const std::vector<Setting> table = {
      row("theme", &P::themeID_, QStringLiteral("anthracite_gold"), &P::themeIDChanged,
          {.copy = copyTheme, .startCopy = copyTheme}),
      row("colorblind", &P::colorblindSafe_, true, &P::colorblindSafeChanged),
      row("default_fps", &P::defaultFPS_, QStringLiteral("25"), &P::defaultFPSChanged),
      row("smpte_start", &P::smpteStart_, QStringLiteral("01:00:00:00"), &P::smpteStartChanged),
      row("show_trails", &P::showTrails_, true, &P::showTrailsChanged),
      row("ruler_smpte", &P::rulerSMPTE_, false, &P::rulerSMPTEChanged),
      row("world_step_main", &P::worldStepMain_, 4, &P::worldStepMainChanged),
      row("world_step_space", &P::worldStepSpace_, 4, &P::worldStepSpaceChanged),
      row("strip_import_meta", &P::stripImportMeta_, true, &P::stripImportMetaChanged),
      // At most an hour between autosaves; below 0 is off.
      row("autosave_seconds", &P::autosaveSeconds_, 30, &P::autosaveSecondsChanged,
          {.range = std::pair{0, 3600}}),
      // A file without a valid switch turns the update check on again.
      row("update_check", &P::updateCheck_, true, &P::updateCheckChanged, {.initialWhenInvalid = true}),
      row("recent_projects", &P::recentProjects_, QStringList{}, &P::recentProjectsChanged),
      row("object_palette", &P::objectPalette_,
          QStringList{"#4A40BD", "#7D5CFF", "#C76ED6", "#5CE0E0", "#9C6BFF", "#45C7E0"}, &P::objectPaletteChanged,
          {.listLength = 6, .notify = notifyPalettes}),
      row("lane_palette", &P::lanePalette_, QStringList{"#FF5C9E", "#5CE0E0", "#7D5CFF", "#FFC759"},
          &P::lanePaletteChanged, {.listLength = 4, .notify = notifyPalettes}),
      row("length_unit", &P::lengthUnit_, QStringLiteral("m"), &P::lengthUnitChanged),
      row("language", &P::language_, QStringLiteral("system"), &P::languageChanged,
          {.copy = copyLanguage, .startCopy = copyLanguage}),
      row("terms", &P::termsAccepted_, QString(), &P::termsAcceptedChanged),
      row("streaming", &P::streamingEnabled_, false, &P::streamingEnabledChanged,
          {.copy = copyStreaming, .startCopy = copyStreaming}),
      row("stream_ring_s", &P::streamRingSec_, QStringLiteral("4"), &P::streamRingSecChanged,
          {.copy = copyRingSeconds, .startCopy = copyRingSeconds}),
      row("viz_hz", &P::vizRateHz_, QStringLiteral("30"), &P::vizRateHzChanged,
          {.copy = copyVizRate, .startCopy = copyVizRate, .notify = notifyVizRate}),
      row("meter_release", &P::meterRelease_, 0.6, &P::meterReleaseChanged,
          {.copy = copyMeterRelease, .startCopy = copyMeterRelease}),
      row("meter_soft_attack", &P::meterSoftAttack_, true, &P::meterSoftAttackChanged,
          {.copy = copyMeterSoftAttack, .startCopy = copyMeterSoftAttack}),
      row("ball_size_main", &P::ballSizeMain_, QStringLiteral("4"), &P::ballSizeMainChanged,
          {.copy = copyBallSizeMain, .startCopy = copyBallSizeMain, .notify = notifyBallSize}),
      row("ball_size_space", &P::ballSizeSpace_, QStringLiteral("5"), &P::ballSizeSpaceChanged,
          {.copy = copyBallSizeSpace, .startCopy = copyBallSizeSpace, .notify = notifyBallSize}),
      row("ball_pump", &P::ballPump_, true, &P::ballPumpChanged,
          {.copy = copyBallPump, .startCopy = copyBallPump, .notify = notifyBallStyle}),
      row("label_limit", &P::labelLimit_, QStringLiteral("256"), &P::labelLimitChanged,
          {.copy = copyLabelLimit, .startCopy = copyLabelLimit}),
      row("label_selected", &P::labelSelected_, true, &P::labelSelectedChanged,
          {.copy = copyLabelSelected, .startCopy = copyLabelSelected}),
      row("ball_color_mode", &P::ballColorMode_, QStringLiteral("palette"), &P::ballColorModeChanged,
          {.copy = copyBallColor, .startCopy = copyBallColor, .notify = notifyBallColor}),
      row("ball_color_hex", &P::ballColorHex_, QStringLiteral("7C5CFF"), &P::ballColorHexChanged,
          {.copy = copyBallColor, .startCopy = copyBallColor, .notify = notifyBallColor}),
      row("main_freeze_space", &P::mainFreezeOnSpace_, false, &P::mainFreezeOnSpaceChanged,
          {.copy = copyMainFreeze, .startCopy = copyMainFreeze}),
      row("playback_buffer", &P::playbackBuffer_, QStringLiteral("2048"), &P::playbackBufferChanged,
          {.copy = copyBufferOnChange, .startCopy = copyBufferAtStart}),
      row("output_device", &P::outputDevice_, QString(), &P::outputDeviceChanged, {.notify = notifyOutputDevice}),
      row("lufs_on", &P::lufsOn_, true, &P::lufsOnChanged,
          {.copy = copyLufsOn, .startCopy = copyLufsOn, .notify = notifyLufsOn}),
      row("lufs_normalize", &P::lufsNormalize_, false, &P::lufsNormalizeChanged, {.copy = copyLufsNormalize}),
      row("lufs_target", &P::lufsTarget_, QStringLiteral("-14"), &P::lufsTargetChanged, {.copy = copyLufsTarget}),
      row("lift_auto", &P::liftAuto_, false, &P::liftAutoChanged),
      row("read_accel", &P::readAccel_, true, &P::readAccelChanged, {.copy = copyReadAccel}),
      row("read_lanes", &P::readLanes_, QStringLiteral("8"), &P::readLanesChanged, {.copy = copyReadLanes}),
      row("core_pct", &P::corePct_, QStringLiteral("40"), &P::corePctChanged, {.copy = copyCorePct}),
      row("brand_name", &P::brandName_, QString(), &P::brandNameChanged),
      row("brand_web", &P::brandWeb_, QString(), &P::brandWebChanged),
      row("brand_mail", &P::brandMail_, QString(), &P::brandMailChanged),
      row("brand_logo", &P::brandLogo_, false, &P::brandLogoChanged),
  };
  return table;
}

// The common path of the setters and load(). It does not compare old and new values: setting the
// same value again still emits, saves and runs the handlers. A directly connected slot that sets
// the same setting back would therefore recurse without end.
template <typename T>
void TALVENPrefs::change(T TALVENPrefs::*member, const T& value) {
  TALVEN_ASSERT_MAIN_THREAD();
  // Stored before the search, so a member without a row would still change, but without signal,
  // save or handlers.
  this->*member = value;
  for (const Setting& s : settings()) {
    // Gives null for rows whose member has another type, so only pointers of the same type are
    // compared.
    const auto* own = std::get_if<T TALVENPrefs::*>(&s.member);
    if (!own || *own != member) continue;
    if constexpr (std::is_same_v<T, int>) {
      // Bounds the value before anyone is told, so listeners and the file see the bounded one: for
      // autosave_seconds, 7200 becomes 3600 and -5 becomes 0.
      if (s.rules.range) this->*member = std::clamp(value, s.rules.range->first, s.rules.range->second);
    }
    // Directly connected slots run before the copy below. They must read the new value from this
    // object, as the process-wide copy still holds the old one.
    Q_EMIT(this->*s.changed)();
    saveUnlessLoading();
    if (s.rules.copy) s.rules.copy(*this);
    if (s.rules.notify) s.rules.notify(*this);
    return;
  }
}

// Created on first use and never deleted, so references stay valid until the process ends. The
// start-up load runs handlers while this static is still being initialised; they must use the
// object passed to them, because calling shared() from there would re-enter the initialisation.
TALVENPrefs& TALVENPrefs::shared() {
  static TALVENPrefs* const instance = new TALVENPrefs();
  return *instance;
}

TALVENPrefs::TALVENPrefs() {
  for (const Setting& s : settings())
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          // Initial values have to be in place before the load, which keeps the current value of
          // most settings when the file lacks a usable one. If the load fails, they simply remain.
          this->*member = std::get<T>(s.initial);
        },
        s.member);
  load(fileURL());
  // Follows the load because some rows differ here: a playback_buffer text that does not parse is
  // copied as 2048 during the load, and this pass then replaces it with 512.
  for (const Setting& s : settings())
    if (s.rules.startCopy) s.rules.startCopy(*this);
}

// Looks up the table, not the current state, so it can serve a reset to the initial value. An
// unknown key gives an invalid QVariant.
QVariant TALVENPrefs::initialValue(const char* key) {
  for (const Setting& s : settings())
    if (qstrcmp(s.key, key) == 0) return std::visit([](const auto& value) { return QVariant::fromValue(value); }, s.initial);
  return {};
}

// A plain file path, not a URL, despite the name.
QString TALVENPrefs::fileURL() { return talvenSupportFolder() + QStringLiteral("/preferences.json"); }

// Without the flag, a load would rewrite the file once per setting, at first with a mix of old and
// new values.
void TALVENPrefs::saveUnlessLoading() {
  if (!loading_) save(fileURL());
}

// Builds the object from nothing, so keys in an existing file that are not written here are lost.
// Setting texts go out as stored, not as the bounded numbers of the process-wide copies.
bool TALVENPrefs::save(const QString& path) const {
  json file = json::object();
  for (const Setting& s : settings()) std::visit([&](auto member) { file[s.key] = toJson(this->*member); }, s.member);
  // The two stored values that are no settings of their own.
  file["last_update_check"] = lastUpdateCheck_;
  json bookmarks = json::object();
  for (auto it = recentBookmarks_.cbegin(); it != recentBookmarks_.cend(); ++it)
    bookmarks[it.key().toStdString()] = it.value().toStdString();
  file["recent_bookmarks"] = std::move(bookmarks);
  return writeFileAtomically(path, QByteArray::fromStdString(file.dump(2)));
}

// Returns false, with no setting touched, when the file cannot be opened, read or parsed as an
// object. True means only that an object was read: single unusable values fall back on their own.
// Nothing is written back, so the file keeps such values until the next save.
bool TALVENPrefs::load(const QString& path) {
  TALVEN_ASSERT_MAIN_THREAD();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // readAll() also returns what it got before an error, so the error state has to be checked to
  // avoid parsing a cut-off file.
  if (file.error() != QFileDevice::NoError) return false;
  const std::optional<json> parsed = parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!parsed) return false;

  // Clears the flag on every way out, including an exception; if it stayed set, later changes
  // would no longer be saved.
  struct LoadingScope {
    bool& flag;
    explicit LoadingScope(bool& f) : flag(f) { flag = true; }
    ~LoadingScope() { flag = false; }
  } scope(loading_);
  const FileReader in(*parsed);

  for (const Setting& s : settings())
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          const std::optional<T> stored = in.read<T>(s.key);
          if constexpr (std::is_same_v<T, QStringList>) {
            // An object_palette with five colours is skipped, and the present six stay. The recent
            // list takes any length here; the limit of eight is applied by addRecentProject().
            if (stored && (s.rules.listLength == 0 || stored->size() == s.rules.listLength)) change(member, *stored);
          } else {
            // With the text "yes" in the file, show_trails keeps its current value, whereas
            // update_check goes back to true through initialWhenInvalid.
            change(member, stored.value_or(s.rules.initialWhenInvalid ? std::get<T>(s.initial) : this->*member));
          }
        },
        s.member);
  // Unlike most settings, a missing or unusable time becomes 0 instead of keeping the current one.
  // Neither of these two values goes through change(), so no signal is emitted for them.
  lastUpdateCheck_ = in.read<double>("last_update_check").value_or(0.0);
  if (const auto bookmarks = in.read<QMap<QString, QString>>("recent_bookmarks")) recentBookmarks_ = *bookmarks;
  return true;
}

// Parses the text on each call and does not use the process-wide copy, so the two can differ:
// after a change to text that does not parse, this gives 512 and the copy holds 2048.
uint32_t TALVENPrefs::playbackBufferFrames() const {
  return parseSettingUInt32(playbackBuffer_.toStdString()).value_or(512);
}

// Puts the path first and drops its earlier entry: adding C to A, B, C gives C, A, B. With eight
// other entries the list grows to nine and loses its last one.
void TALVENPrefs::addRecentProject(const QString& path) {
  QStringList list{path};
  for (const QString& entry : std::as_const(recentProjects_))
    if (entry != path) list << entry;
  if (list.size() > kRecentLimit) list.resize(kRecentLimit);
  setRecentProjects(list);

  QString error;
  // A failed bookmark does not undo the list entry. The project stays listed, and a bookmark
  // stored for it earlier is kept; without one, openRecentProject() returns nothing for it.
  if (const auto bookmark = makeBookmark(path, &error)) {
    recentBookmarks_.insert(path, *bookmark);
  } else {
    talvenLog(TALVENLogLevel::warning, "Recent: kein Bookmark fuer " + QFileInfo(path).fileName().toStdString() +
                                           " — " + error.toStdString());
  }
  // Drops bookmarks of paths that fell off the list, so the map does not outgrow it. This needs
  // the list already updated above. erase() returns the next iterator, hence no step in the loop
  // header.
  for (auto it = recentBookmarks_.begin(); it != recentBookmarks_.end();)
    it = recentProjects_.contains(it.key()) ? std::next(it) : recentBookmarks_.erase(it);
  // setRecentProjects() has already saved, but with the bookmarks as they were before; this second
  // save stores the new ones.
  saveUnlessLoading();
}

// Turns a listed path into its present location through the bookmark; it does not read the project
// or reorder the list. A path without a bookmark and one that no longer resolves both give nullopt
// and leave activeScopedURL as it was.
std::optional<QString> TALVENPrefs::openRecentProject(const QString& path) {
  const auto bookmark = recentBookmarks_.constFind(path);
  if (bookmark == recentBookmarks_.cend()) return std::nullopt;
  const std::optional<QString> resolved = resolveBookmark(*bookmark);
  if (!resolved) return std::nullopt;
  // Access to a plain path needs no scope to start or stop; the held location
  // is still tracked so that callers see which project was opened last.
  activeScopedURL = resolved;
  return resolved;
}

void TALVENPrefs::setThemeID(const QString& value) { change<QString>(&TALVENPrefs::themeID_, value); }
void TALVENPrefs::setColorblindSafe(bool value) { change<bool>(&TALVENPrefs::colorblindSafe_, value); }
void TALVENPrefs::setDefaultFPS(const QString& value) { change<QString>(&TALVENPrefs::defaultFPS_, value); }
void TALVENPrefs::setSmpteStart(const QString& value) { change<QString>(&TALVENPrefs::smpteStart_, value); }
void TALVENPrefs::setShowTrails(bool value) { change<bool>(&TALVENPrefs::showTrails_, value); }
void TALVENPrefs::setRulerSMPTE(bool value) { change<bool>(&TALVENPrefs::rulerSMPTE_, value); }
void TALVENPrefs::setWorldStepMain(int value) { change<int>(&TALVENPrefs::worldStepMain_, value); }
void TALVENPrefs::setWorldStepSpace(int value) { change<int>(&TALVENPrefs::worldStepSpace_, value); }
void TALVENPrefs::setStripImportMeta(bool value) { change<bool>(&TALVENPrefs::stripImportMeta_, value); }
void TALVENPrefs::setAutosaveSeconds(int value) { change<int>(&TALVENPrefs::autosaveSeconds_, value); }
void TALVENPrefs::setUpdateCheck(bool value) { change<bool>(&TALVENPrefs::updateCheck_, value); }
// Replaces the list as given, without the limit and without pruning bookmarks; addRecentProject()
// does both.
void TALVENPrefs::setRecentProjects(const QStringList& value) { change<QStringList>(&TALVENPrefs::recentProjects_, value); }
// Stores a list of any length, but a load accepts exactly six colours here and four for the lane
// palette, so callers have to pass those counts for the choice to survive a restart.
void TALVENPrefs::setObjectPalette(const QStringList& value) { change<QStringList>(&TALVENPrefs::objectPalette_, value); }
void TALVENPrefs::setLanePalette(const QStringList& value) { change<QStringList>(&TALVENPrefs::lanePalette_, value); }
void TALVENPrefs::setLengthUnit(const QString& value) { change<QString>(&TALVENPrefs::lengthUnit_, value); }
void TALVENPrefs::setLanguage(const QString& value) { change<QString>(&TALVENPrefs::language_, value); }
void TALVENPrefs::setTermsAccepted(const QString& value) { change<QString>(&TALVENPrefs::termsAccepted_, value); }
void TALVENPrefs::setStreamingEnabled(bool value) { change<bool>(&TALVENPrefs::streamingEnabled_, value); }
void TALVENPrefs::setStreamRingSec(const QString& value) { change<QString>(&TALVENPrefs::streamRingSec_, value); }
void TALVENPrefs::setVizRateHz(const QString& value) { change<QString>(&TALVENPrefs::vizRateHz_, value); }
void TALVENPrefs::setMeterRelease(double value) { change<double>(&TALVENPrefs::meterRelease_, value); }
void TALVENPrefs::setMeterSoftAttack(bool value) { change<bool>(&TALVENPrefs::meterSoftAttack_, value); }
void TALVENPrefs::setBallPump(bool value) { change<bool>(&TALVENPrefs::ballPump_, value); }
void TALVENPrefs::setLabelLimit(const QString& value) { change<QString>(&TALVENPrefs::labelLimit_, value); }
void TALVENPrefs::setLabelSelected(bool value) { change<bool>(&TALVENPrefs::labelSelected_, value); }
void TALVENPrefs::setBallColorMode(const QString& value) { change<QString>(&TALVENPrefs::ballColorMode_, value); }
void TALVENPrefs::setBallColorHex(const QString& value) { change<QString>(&TALVENPrefs::ballColorHex_, value); }
void TALVENPrefs::setMainFreezeOnSpace(bool value) { change<bool>(&TALVENPrefs::mainFreezeOnSpace_, value); }
void TALVENPrefs::setPlaybackBuffer(const QString& value) { change<QString>(&TALVENPrefs::playbackBuffer_, value); }
void TALVENPrefs::setOutputDevice(const QString& value) { change<QString>(&TALVENPrefs::outputDevice_, value); }
void TALVENPrefs::setLufsOn(bool value) { change<bool>(&TALVENPrefs::lufsOn_, value); }
// Outside a load, the two ball size setters also make the views resize, through notifyBallSize().
void TALVENPrefs::setBallSizeMain(const QString& value) { change<QString>(&TALVENPrefs::ballSizeMain_, value); }
void TALVENPrefs::setBallSizeSpace(const QString& value) { change<QString>(&TALVENPrefs::ballSizeSpace_, value); }
void TALVENPrefs::setLufsNormalize(bool value) { change<bool>(&TALVENPrefs::lufsNormalize_, value); }
void TALVENPrefs::setLufsTarget(const QString& value) { change<QString>(&TALVENPrefs::lufsTarget_, value); }
void TALVENPrefs::setLiftAuto(bool value) { change<bool>(&TALVENPrefs::liftAuto_, value); }
void TALVENPrefs::setReadAccel(bool value) { change<bool>(&TALVENPrefs::readAccel_, value); }
void TALVENPrefs::setReadLanes(const QString& value) { change<QString>(&TALVENPrefs::readLanes_, value); }
// Keeps the text unbounded: "150" is stored and saved as "150", while corePercent receives 100.
void TALVENPrefs::setCorePct(const QString& value) { change<QString>(&TALVENPrefs::corePct_, value); }
// The brand settings have no handlers in the table, so other code learns of a change only through
// the signal.
void TALVENPrefs::setBrandName(const QString& value) { change<QString>(&TALVENPrefs::brandName_, value); }
void TALVENPrefs::setBrandWeb(const QString& value) { change<QString>(&TALVENPrefs::brandWeb_, value); }
void TALVENPrefs::setBrandMail(const QString& value) { change<QString>(&TALVENPrefs::brandMail_, value); }
void TALVENPrefs::setBrandLogo(bool value) { change<bool>(&TALVENPrefs::brandLogo_, value); }

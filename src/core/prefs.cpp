#include "core/prefs.h"

#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/log.h"
#include "core/settings_mirrors.h"
#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

constexpr qsizetype kRecentLimit = 8;
constexpr qsizetype kObjectPaletteSize = 6;
constexpr qsizetype kLanePaletteSize = 4;

json toJson(const QStringList& list) {
  json array = json::array();
  for (const QString& entry : list) array.push_back(entry.toStdString());
  return array;
}

// The stored value of a key when it has the setting's JSON type, else the current one.
class FileReader {
 public:
  explicit FileReader(const json& object) : object_(object) {}

  const json* find(const char* key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  QString text(const char* key, const QString& current) const {
    const json* v = find(key);
    return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : current;
  }
  bool flag(const char* key, bool current) const {
    const json* v = find(key);
    return v && v->is_boolean() ? v->get<bool>() : current;
  }
  // Whole JSON numbers within the range of int; 30.0 and strings do not pass.
  int integer(const char* key, int current) const {
    const json* v = find(key);
    if (v && v->is_number_integer()) {
      if (v->is_number_unsigned()) {
        const auto u = v->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(u);
      } else {
        const auto i = v->get<int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
      }
    }
    return current;
  }
  std::optional<double> real(const char* key) const {
    const json* v = find(key);
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
  }
  std::optional<QStringList> textList(const char* key) const {
    const json* v = find(key);
    if (!v || !v->is_array()) return std::nullopt;
    QStringList list;
    for (const json& entry : *v) {
      if (!entry.is_string()) return std::nullopt;
      list << QString::fromStdString(entry.get<std::string>());
    }
    return list;
  }
  std::optional<QMap<QString, QString>> textMap(const char* key) const {
    const json* v = find(key);
    if (!v || !v->is_object()) return std::nullopt;
    QMap<QString, QString> map;
    for (const auto& [name, entry] : v->items()) {
      if (!entry.is_string()) return std::nullopt;
      map.insert(QString::fromStdString(name), QString::fromStdString(entry.get<std::string>()));
    }
    return map;
  }

 private:
  const json& object_;
};

// Linux has no sandbox: a project's bookmark is its absolute path, made only
// for a file that exists and resolved only while it still does.
std::optional<QString> makeBookmark(const QString& path, QString* error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    *error = QStringLiteral("The file doesn’t exist.");
    return std::nullopt;
  }
  return QString::fromLatin1(info.absoluteFilePath().toUtf8().toBase64());
}

std::optional<QString> resolveBookmark(const QString& base64) {
  const auto decoded =
      QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || base64.isEmpty()) return std::nullopt;
  const QString path = QString::fromUtf8(*decoded);
  if (!QFileInfo::exists(path)) return std::nullopt;
  return path;
}

}  // namespace

TALVENPrefs& TALVENPrefs::shared() {
  static TALVENPrefs* const instance = new TALVENPrefs();
  return *instance;
}

TALVENPrefs::TALVENPrefs() {
  load(fileURL());
  applyStartupCopies();
}

QString TALVENPrefs::fileURL() { return talvenSupportFolder() + QStringLiteral("/preferences.json"); }

void TALVENPrefs::saveUnlessLoading() {
  if (!loading_) save(fileURL());
}

bool TALVENPrefs::save(const QString& path) const {
  json file = json::object();
  file["theme"] = themeID_.toStdString();
  file["colorblind"] = colorblindSafe_;
  file["default_fps"] = defaultFPS_.toStdString();
  file["smpte_start"] = smpteStart_.toStdString();
  file["show_trails"] = showTrails_;
  file["ruler_smpte"] = rulerSMPTE_;
  file["world_step_main"] = worldStepMain_;
  file["world_step_space"] = worldStepSpace_;
  file["strip_import_meta"] = stripImportMeta_;
  file["autosave_seconds"] = autosaveSeconds_;
  file["update_check"] = updateCheck_;
  file["last_update_check"] = lastUpdateCheck_;
  file["recent_projects"] = toJson(recentProjects_);
  json bookmarks = json::object();
  for (auto it = recentBookmarks_.cbegin(); it != recentBookmarks_.cend(); ++it)
    bookmarks[it.key().toStdString()] = it.value().toStdString();
  file["recent_bookmarks"] = std::move(bookmarks);
  file["object_palette"] = toJson(objectPalette_);
  file["lane_palette"] = toJson(lanePalette_);
  file["length_unit"] = lengthUnit_.toStdString();
  file["language"] = language_.toStdString();
  file["terms"] = termsAccepted_.toStdString();
  file["streaming"] = streamingEnabled_;
  file["stream_ring_s"] = streamRingSec_.toStdString();
  file["viz_hz"] = vizRateHz_.toStdString();
  file["meter_release"] = meterRelease_;
  file["meter_soft_attack"] = meterSoftAttack_;
  file["ball_pump"] = ballPump_;
  file["label_limit"] = labelLimit_.toStdString();
  file["label_selected"] = labelSelected_;
  file["ball_color_mode"] = ballColorMode_.toStdString();
  file["ball_color_hex"] = ballColorHex_.toStdString();
  file["main_freeze_space"] = mainFreezeOnSpace_;
  file["playback_buffer"] = playbackBuffer_.toStdString();
  file["output_device"] = outputDevice_.toStdString();
  file["lufs_on"] = lufsOn_;
  file["ball_size_main"] = ballSizeMain_.toStdString();
  file["ball_size_space"] = ballSizeSpace_.toStdString();
  file["lufs_normalize"] = lufsNormalize_;
  file["lufs_target"] = lufsTarget_.toStdString();
  file["lift_auto"] = liftAuto_;
  file["read_accel"] = readAccel_;
  file["read_lanes"] = readLanes_.toStdString();
  file["core_pct"] = corePct_.toStdString();
  file["brand_name"] = brandName_.toStdString();
  file["brand_web"] = brandWeb_.toStdString();
  file["brand_mail"] = brandMail_.toStdString();
  file["brand_logo"] = brandLogo_;
  return writeFileAtomically(path, QByteArray::fromStdString(file.dump(2)));
}

void TALVENPrefs::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return;
  const std::optional<json> parsed = parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!parsed) return;
  const json& document = *parsed;

  struct LoadingScope {
    bool& flag;
    explicit LoadingScope(bool& f) : flag(f) { flag = true; }
    ~LoadingScope() { flag = false; }
  } scope(loading_);
  const FileReader in(document);

  setThemeID(in.text("theme", themeID_));
  setColorblindSafe(in.flag("colorblind", colorblindSafe_));
  setDefaultFPS(in.text("default_fps", defaultFPS_));
  setSmpteStart(in.text("smpte_start", smpteStart_));
  setShowTrails(in.flag("show_trails", showTrails_));
  setRulerSMPTE(in.flag("ruler_smpte", rulerSMPTE_));
  setWorldStepMain(in.integer("world_step_main", worldStepMain_));
  setWorldStepSpace(in.integer("world_step_space", worldStepSpace_));
  setStripImportMeta(in.flag("strip_import_meta", stripImportMeta_));
  setAutosaveSeconds(in.integer("autosave_seconds", autosaveSeconds_));
  // A file without a valid switch turns the update check on again.
  setUpdateCheck(in.flag("update_check", true));
  lastUpdateCheck_ = in.real("last_update_check").value_or(0.0);
  if (const auto recent = in.textList("recent_projects")) setRecentProjects(*recent);
  if (const auto bookmarks = in.textMap("recent_bookmarks")) recentBookmarks_ = *bookmarks;
  if (const auto palette = in.textList("object_palette"); palette && palette->size() == kObjectPaletteSize)
    setObjectPalette(*palette);
  if (const auto palette = in.textList("lane_palette"); palette && palette->size() == kLanePaletteSize)
    setLanePalette(*palette);
  setLengthUnit(in.text("length_unit", lengthUnit_));
  setLanguage(in.text("language", language_));
  setTermsAccepted(in.text("terms", termsAccepted_));
  setStreamingEnabled(in.flag("streaming", streamingEnabled_));
  setStreamRingSec(in.text("stream_ring_s", streamRingSec_));
  setVizRateHz(in.text("viz_hz", vizRateHz_));
  setMeterRelease(in.real("meter_release").value_or(meterRelease_));
  setMeterSoftAttack(in.flag("meter_soft_attack", meterSoftAttack_));
  setBallSizeMain(in.text("ball_size_main", ballSizeMain_));
  setBallSizeSpace(in.text("ball_size_space", ballSizeSpace_));
  setBallPump(in.flag("ball_pump", ballPump_));
  setLabelLimit(in.text("label_limit", labelLimit_));
  setLabelSelected(in.flag("label_selected", labelSelected_));
  setBallColorMode(in.text("ball_color_mode", ballColorMode_));
  setBallColorHex(in.text("ball_color_hex", ballColorHex_));
  setMainFreezeOnSpace(in.flag("main_freeze_space", mainFreezeOnSpace_));
  setPlaybackBuffer(in.text("playback_buffer", playbackBuffer_));
  setOutputDevice(in.text("output_device", outputDevice_));
  setLufsOn(in.flag("lufs_on", lufsOn_));
  setLufsNormalize(in.flag("lufs_normalize", lufsNormalize_));
  setLufsTarget(in.text("lufs_target", lufsTarget_));
  setLiftAuto(in.flag("lift_auto", liftAuto_));
  setReadAccel(in.flag("read_accel", readAccel_));
  setReadLanes(in.text("read_lanes", readLanes_));
  setCorePct(in.text("core_pct", corePct_));
  setBrandName(in.text("brand_name", brandName_));
  setBrandWeb(in.text("brand_web", brandWeb_));
  setBrandMail(in.text("brand_mail", brandMail_));
  setBrandLogo(in.flag("brand_logo", brandLogo_));
}

void TALVENPrefs::applyStartupCopies() {
  selectLanguageHook(language_);
  selectThemeHook(themeID_);
  ::streamingOn.store(streamingEnabled_, std::memory_order_relaxed);
  ::streamRingSeconds.store(parseSettingReal(streamRingSec_.toStdString()).value_or(4.0), std::memory_order_relaxed);
  ::visualisationRateHz.store(parseSettingReal(vizRateHz_.toStdString()).value_or(30.0), std::memory_order_relaxed);
  ::meterReleaseSeconds.store(static_cast<float>(meterRelease_), std::memory_order_relaxed);
  ::meterSoftAttackOn.store(meterSoftAttack_, std::memory_order_relaxed);
  ::ballScaleMain.store(ballSizeScale(ballSizeMain_.toStdString()), std::memory_order_relaxed);
  ::ballScaleSpace.store(ballSizeScale(ballSizeSpace_.toStdString()), std::memory_order_relaxed);
  ::ballPumpOn.store(ballPump_, std::memory_order_relaxed);
  ::labelLimitCount.store(parseSettingInteger(labelLimit_.toStdString()).value_or(256), std::memory_order_relaxed);
  ::labelSelectedOn.store(labelSelected_, std::memory_order_relaxed);
  ::ballColorModeDefault = ballColorMode_.toStdString();
  ::ballColorHexDefault = ballColorHex_.toStdString();
  ::mainFreezeOn.store(mainFreezeOnSpace_, std::memory_order_relaxed);
  ::playbackBufferFrames.store(playbackBufferFrames(), std::memory_order_relaxed);
  ::liveLUFSOn.store(lufsOn_, std::memory_order_relaxed);
}

uint32_t TALVENPrefs::playbackBufferFrames() const {
  return parseSettingUInt32(playbackBuffer_.toStdString()).value_or(512);
}

void TALVENPrefs::applyPalettesChanged() {
  onProjectChanged();
  refreshSpaceBallStyleHook();
}

void TALVENPrefs::applyBallColorChanged() {
  ::ballColorModeDefault = ballColorMode_.toStdString();
  ::ballColorHexDefault = ballColorHex_.toStdString();
  refreshSpaceBallStyleHook();
  onProjectChanged();
}

void TALVENPrefs::applyBallSizeChanged() {
  if (loading_) return;
  applySpaceBallSizeHook();
  onBallSizeChanged();
}

void TALVENPrefs::addRecentProject(const QString& path) {
  QStringList list{path};
  for (const QString& entry : std::as_const(recentProjects_))
    if (entry != path) list << entry;
  if (list.size() > kRecentLimit) list.resize(kRecentLimit);
  setRecentProjects(list);

  QString error;
  if (const auto bookmark = makeBookmark(path, &error)) {
    recentBookmarks_.insert(path, *bookmark);
  } else {
    talvenLog(TALVENLogLevel::warning, "Recent: kein Bookmark fuer " + QFileInfo(path).fileName().toStdString() +
                                           " — " + error.toStdString());
  }
  for (auto it = recentBookmarks_.begin(); it != recentBookmarks_.end();)
    it = recentProjects_.contains(it.key()) ? std::next(it) : recentBookmarks_.erase(it);
  saveUnlessLoading();
}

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

void TALVENPrefs::setThemeID(const QString& value) {
  themeID_ = value;
  Q_EMIT themeIDChanged();
  saveUnlessLoading();
  selectThemeHook(themeID_);
}

void TALVENPrefs::setColorblindSafe(bool value) {
  colorblindSafe_ = value;
  Q_EMIT colorblindSafeChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setDefaultFPS(const QString& value) {
  defaultFPS_ = value;
  Q_EMIT defaultFPSChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setSmpteStart(const QString& value) {
  smpteStart_ = value;
  Q_EMIT smpteStartChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setShowTrails(bool value) {
  showTrails_ = value;
  Q_EMIT showTrailsChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setRulerSMPTE(bool value) {
  rulerSMPTE_ = value;
  Q_EMIT rulerSMPTEChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setWorldStepMain(int value) {
  worldStepMain_ = value;
  Q_EMIT worldStepMainChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setWorldStepSpace(int value) {
  worldStepSpace_ = value;
  Q_EMIT worldStepSpaceChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setStripImportMeta(bool value) {
  stripImportMeta_ = value;
  Q_EMIT stripImportMetaChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setAutosaveSeconds(int value) {
  autosaveSeconds_ = value;
  Q_EMIT autosaveSecondsChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setUpdateCheck(bool value) {
  updateCheck_ = value;
  Q_EMIT updateCheckChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setRecentProjects(const QStringList& value) {
  recentProjects_ = value;
  Q_EMIT recentProjectsChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setObjectPalette(const QStringList& value) {
  objectPalette_ = value;
  Q_EMIT objectPaletteChanged();
  saveUnlessLoading();
  applyPalettesChanged();
}

void TALVENPrefs::setLanePalette(const QStringList& value) {
  lanePalette_ = value;
  Q_EMIT lanePaletteChanged();
  saveUnlessLoading();
  applyPalettesChanged();
}

void TALVENPrefs::setLengthUnit(const QString& value) {
  lengthUnit_ = value;
  Q_EMIT lengthUnitChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setLanguage(const QString& value) {
  language_ = value;
  Q_EMIT languageChanged();
  saveUnlessLoading();
  selectLanguageHook(language_);
}

void TALVENPrefs::setTermsAccepted(const QString& value) {
  termsAccepted_ = value;
  Q_EMIT termsAcceptedChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setStreamingEnabled(bool value) {
  streamingEnabled_ = value;
  Q_EMIT streamingEnabledChanged();
  saveUnlessLoading();
  ::streamingOn.store(value, std::memory_order_relaxed);
}

void TALVENPrefs::setStreamRingSec(const QString& value) {
  streamRingSec_ = value;
  Q_EMIT streamRingSecChanged();
  saveUnlessLoading();
  ::streamRingSeconds.store(parseSettingReal(value.toStdString()).value_or(4.0), std::memory_order_relaxed);
}

void TALVENPrefs::setVizRateHz(const QString& value) {
  vizRateHz_ = value;
  Q_EMIT vizRateHzChanged();
  saveUnlessLoading();
  ::visualisationRateHz.store(parseSettingReal(value.toStdString()).value_or(30.0), std::memory_order_relaxed);
  restartTimeDriverIfPlayingHook();
}

void TALVENPrefs::setMeterRelease(double value) {
  meterRelease_ = value;
  Q_EMIT meterReleaseChanged();
  saveUnlessLoading();
  ::meterReleaseSeconds.store(static_cast<float>(value), std::memory_order_relaxed);
}

void TALVENPrefs::setMeterSoftAttack(bool value) {
  meterSoftAttack_ = value;
  Q_EMIT meterSoftAttackChanged();
  saveUnlessLoading();
  ::meterSoftAttackOn.store(value, std::memory_order_relaxed);
}

void TALVENPrefs::setBallPump(bool value) {
  ballPump_ = value;
  Q_EMIT ballPumpChanged();
  saveUnlessLoading();
  ::ballPumpOn.store(value, std::memory_order_relaxed);
  refreshSpaceBallStyleHook();
}

void TALVENPrefs::setLabelLimit(const QString& value) {
  labelLimit_ = value;
  Q_EMIT labelLimitChanged();
  saveUnlessLoading();
  ::labelLimitCount.store(parseSettingInteger(value.toStdString()).value_or(256), std::memory_order_relaxed);
}

void TALVENPrefs::setLabelSelected(bool value) {
  labelSelected_ = value;
  Q_EMIT labelSelectedChanged();
  saveUnlessLoading();
  ::labelSelectedOn.store(value, std::memory_order_relaxed);
}

void TALVENPrefs::setBallColorMode(const QString& value) {
  ballColorMode_ = value;
  Q_EMIT ballColorModeChanged();
  saveUnlessLoading();
  applyBallColorChanged();
}

void TALVENPrefs::setBallColorHex(const QString& value) {
  ballColorHex_ = value;
  Q_EMIT ballColorHexChanged();
  saveUnlessLoading();
  applyBallColorChanged();
}

void TALVENPrefs::setMainFreezeOnSpace(bool value) {
  mainFreezeOnSpace_ = value;
  Q_EMIT mainFreezeOnSpaceChanged();
  saveUnlessLoading();
  ::mainFreezeOn.store(value, std::memory_order_relaxed);
}

void TALVENPrefs::setPlaybackBuffer(const QString& value) {
  playbackBuffer_ = value;
  Q_EMIT playbackBufferChanged();
  saveUnlessLoading();
  ::playbackBufferFrames.store(parseSettingUInt32(value.toStdString()).value_or(2048), std::memory_order_relaxed);
}

void TALVENPrefs::setOutputDevice(const QString& value) {
  outputDevice_ = value;
  Q_EMIT outputDeviceChanged();
  saveUnlessLoading();
  switchOutputDeviceHook(outputDevice_);
}

void TALVENPrefs::setLufsOn(bool value) {
  lufsOn_ = value;
  Q_EMIT lufsOnChanged();
  saveUnlessLoading();
  ::liveLUFSOn.store(value, std::memory_order_relaxed);
  if (!value) resetLiveLoudnessHook();
}

void TALVENPrefs::setBallSizeMain(const QString& value) {
  ballSizeMain_ = value;
  Q_EMIT ballSizeMainChanged();
  saveUnlessLoading();
  ::ballScaleMain.store(ballSizeScale(value.toStdString()), std::memory_order_relaxed);
  applyBallSizeChanged();
}

void TALVENPrefs::setBallSizeSpace(const QString& value) {
  ballSizeSpace_ = value;
  Q_EMIT ballSizeSpaceChanged();
  saveUnlessLoading();
  ::ballScaleSpace.store(ballSizeScale(value.toStdString()), std::memory_order_relaxed);
  applyBallSizeChanged();
}

void TALVENPrefs::setLufsNormalize(bool value) {
  lufsNormalize_ = value;
  Q_EMIT lufsNormalizeChanged();
  saveUnlessLoading();
  ::lufsNormalizeOn.store(value, std::memory_order_relaxed);
}

void TALVENPrefs::setLufsTarget(const QString& value) {
  lufsTarget_ = value;
  Q_EMIT lufsTargetChanged();
  saveUnlessLoading();
  ::lufsTargetLUFS.store(static_cast<float>(parseSettingReal(value.toStdString()).value_or(-14.0)), std::memory_order_relaxed);
}

void TALVENPrefs::setLiftAuto(bool value) {
  liftAuto_ = value;
  Q_EMIT liftAutoChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setReadAccel(bool value) {
  readAccel_ = value;
  Q_EMIT readAccelChanged();
  saveUnlessLoading();
  ::readAccelOn.store(value, std::memory_order_relaxed);
}

void TALVENPrefs::setReadLanes(const QString& value) {
  readLanes_ = value;
  Q_EMIT readLanesChanged();
  saveUnlessLoading();
  ::readLaneCount.store(parseSettingInteger(value.toStdString()).value_or(8), std::memory_order_relaxed);
}

void TALVENPrefs::setCorePct(const QString& value) {
  corePct_ = value;
  Q_EMIT corePctChanged();
  saveUnlessLoading();
  ::corePercent.store(parseSettingInteger(value.toStdString()).value_or(40), std::memory_order_relaxed);
}

void TALVENPrefs::setBrandName(const QString& value) {
  brandName_ = value;
  Q_EMIT brandNameChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setBrandWeb(const QString& value) {
  brandWeb_ = value;
  Q_EMIT brandWebChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setBrandMail(const QString& value) {
  brandMail_ = value;
  Q_EMIT brandMailChanged();
  saveUnlessLoading();
}

void TALVENPrefs::setBrandLogo(bool value) {
  brandLogo_ = value;
  Q_EMIT brandLogoChanged();
  saveUnlessLoading();
}

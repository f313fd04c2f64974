#pragma once
// The application's settings: one shared, observable object of 45 stored
// settings kept in "preferences.json" in the support folder. Every change through
// a setter notifies observers, runs the setting's change handler and rewrites the
// whole file (unless a load is applying a file). The handlers also keep the
// process-wide copies of settings_mirrors.h current. Main thread only.
#include "core/slots.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

// What a settings change asks of subsystems built above the core. The program's
// start-up wiring fills each hook before the settings are first used; an empty hook
// does nothing. Main thread.
inline TALVENSlot<void(const QString& code)> selectLanguageHook;       // language lookup
inline TALVENSlot<void(const QString& themeId)> selectThemeHook;       // theme manager
inline TALVENCommandSlot refreshSpaceBallStyleHook;                     // space monitor
inline TALVENCommandSlot applySpaceBallSizeHook;                        // space monitor
inline TALVENCommandSlot restartTimeDriverIfPlayingHook;               // voice mixer
inline TALVENSlot<void(const QString& deviceName)> switchOutputDeviceHook;  // voice mixer
inline TALVENCommandSlot resetLiveLoudnessHook;                         // shared live meter

// The recent project whose file access is currently held (at most one). Main thread.
inline std::optional<QString> activeScopedURL;

class TALVENPrefs : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString themeID READ themeID WRITE setThemeID NOTIFY themeIDChanged)
  Q_PROPERTY(bool colorblindSafe READ colorblindSafe WRITE setColorblindSafe NOTIFY colorblindSafeChanged)
  Q_PROPERTY(QString defaultFPS READ defaultFPS WRITE setDefaultFPS NOTIFY defaultFPSChanged)
  Q_PROPERTY(QString smpteStart READ smpteStart WRITE setSmpteStart NOTIFY smpteStartChanged)
  Q_PROPERTY(bool showTrails READ showTrails WRITE setShowTrails NOTIFY showTrailsChanged)
  Q_PROPERTY(bool rulerSMPTE READ rulerSMPTE WRITE setRulerSMPTE NOTIFY rulerSMPTEChanged)
  Q_PROPERTY(int worldStepMain READ worldStepMain WRITE setWorldStepMain NOTIFY worldStepMainChanged)
  Q_PROPERTY(int worldStepSpace READ worldStepSpace WRITE setWorldStepSpace NOTIFY worldStepSpaceChanged)
  Q_PROPERTY(bool stripImportMeta READ stripImportMeta WRITE setStripImportMeta NOTIFY stripImportMetaChanged)
  Q_PROPERTY(int autosaveSeconds READ autosaveSeconds WRITE setAutosaveSeconds NOTIFY autosaveSecondsChanged)
  Q_PROPERTY(bool updateCheck READ updateCheck WRITE setUpdateCheck NOTIFY updateCheckChanged)
  Q_PROPERTY(QStringList recentProjects READ recentProjects WRITE setRecentProjects NOTIFY recentProjectsChanged)
  Q_PROPERTY(QStringList objectPalette READ objectPalette WRITE setObjectPalette NOTIFY objectPaletteChanged)
  Q_PROPERTY(QStringList lanePalette READ lanePalette WRITE setLanePalette NOTIFY lanePaletteChanged)
  Q_PROPERTY(QString lengthUnit READ lengthUnit WRITE setLengthUnit NOTIFY lengthUnitChanged)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(QString termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY termsAcceptedChanged)
  Q_PROPERTY(bool streamingEnabled READ streamingEnabled WRITE setStreamingEnabled NOTIFY streamingEnabledChanged)
  Q_PROPERTY(QString streamRingSec READ streamRingSec WRITE setStreamRingSec NOTIFY streamRingSecChanged)
  Q_PROPERTY(QString vizRateHz READ vizRateHz WRITE setVizRateHz NOTIFY vizRateHzChanged)
  Q_PROPERTY(double meterRelease READ meterRelease WRITE setMeterRelease NOTIFY meterReleaseChanged)
  Q_PROPERTY(bool meterSoftAttack READ meterSoftAttack WRITE setMeterSoftAttack NOTIFY meterSoftAttackChanged)
  Q_PROPERTY(bool ballPump READ ballPump WRITE setBallPump NOTIFY ballPumpChanged)
  Q_PROPERTY(QString labelLimit READ labelLimit WRITE setLabelLimit NOTIFY labelLimitChanged)
  Q_PROPERTY(bool labelSelected READ labelSelected WRITE setLabelSelected NOTIFY labelSelectedChanged)
  Q_PROPERTY(QString ballColorMode READ ballColorMode WRITE setBallColorMode NOTIFY ballColorModeChanged)
  Q_PROPERTY(QString ballColorHex READ ballColorHex WRITE setBallColorHex NOTIFY ballColorHexChanged)
  Q_PROPERTY(bool mainFreezeOnSpace READ mainFreezeOnSpace WRITE setMainFreezeOnSpace NOTIFY mainFreezeOnSpaceChanged)
  Q_PROPERTY(QString playbackBuffer READ playbackBuffer WRITE setPlaybackBuffer NOTIFY playbackBufferChanged)
  Q_PROPERTY(QString outputDevice READ outputDevice WRITE setOutputDevice NOTIFY outputDeviceChanged)
  Q_PROPERTY(bool lufsOn READ lufsOn WRITE setLufsOn NOTIFY lufsOnChanged)
  Q_PROPERTY(QString ballSizeMain READ ballSizeMain WRITE setBallSizeMain NOTIFY ballSizeMainChanged)
  Q_PROPERTY(QString ballSizeSpace READ ballSizeSpace WRITE setBallSizeSpace NOTIFY ballSizeSpaceChanged)
  Q_PROPERTY(bool lufsNormalize READ lufsNormalize WRITE setLufsNormalize NOTIFY lufsNormalizeChanged)
  Q_PROPERTY(QString lufsTarget READ lufsTarget WRITE setLufsTarget NOTIFY lufsTargetChanged)
  Q_PROPERTY(bool liftAuto READ liftAuto WRITE setLiftAuto NOTIFY liftAutoChanged)
  Q_PROPERTY(bool readAccel READ readAccel WRITE setReadAccel NOTIFY readAccelChanged)
  Q_PROPERTY(QString readLanes READ readLanes WRITE setReadLanes NOTIFY readLanesChanged)
  Q_PROPERTY(QString corePct READ corePct WRITE setCorePct NOTIFY corePctChanged)
  Q_PROPERTY(QString brandName READ brandName WRITE setBrandName NOTIFY brandNameChanged)
  Q_PROPERTY(QString brandWeb READ brandWeb WRITE setBrandWeb NOTIFY brandWebChanged)
  Q_PROPERTY(QString brandMail READ brandMail WRITE setBrandMail NOTIFY brandMailChanged)
  Q_PROPERTY(bool brandLogo READ brandLogo WRITE setBrandLogo NOTIFY brandLogoChanged)

 public:
  // The one instance of the application, created on first use (defaults, the
  // file, the start-up copies); never destroyed.
  static TALVENPrefs& shared();
  // A fresh instance set up like the shared one (tests build their own).
  TALVENPrefs();

  // The value a setting has before any file or change, by its key in the file;
  // invalid for a key no setting has.
  static QVariant initialValue(const char* key);

  // Path of "preferences.json"; creates its folder.
  static QString fileURL();
  // Applies a settings file; an unreadable, non-JSON or non-object file changes
  // nothing and gives false.
  bool load(const QString& path);
  // Writes all 45 settings to path (sorted keys, indented); false when it could not.
  bool save(const QString& path) const;
  // The output buffer setting as frames, 512 when it does not parse.
  uint32_t playbackBufferFrames() const;

  // Puts a project path first in the recent list (at most 8) with its bookmark.
  void addRecentProject(const QString& path);
  // The file of a recent project through its bookmark, or none.
  std::optional<QString> openRecentProject(const QString& path);

  bool loading() const { return loading_; }
  // Seconds since 1970 of the last update check; written without saving.
  double lastUpdateCheck() const { return lastUpdateCheck_; }
  void setLastUpdateCheck(double seconds) { lastUpdateCheck_ = seconds; }
  // Project path to base64 bookmark text.
  QMap<QString, QString> recentBookmarks() const { return recentBookmarks_; }

  QString themeID() const { return themeID_; }
  void setThemeID(const QString& value);
  bool colorblindSafe() const { return colorblindSafe_; }
  void setColorblindSafe(bool value);
  QString defaultFPS() const { return defaultFPS_; }
  void setDefaultFPS(const QString& value);
  QString smpteStart() const { return smpteStart_; }
  void setSmpteStart(const QString& value);
  bool showTrails() const { return showTrails_; }
  void setShowTrails(bool value);
  bool rulerSMPTE() const { return rulerSMPTE_; }
  void setRulerSMPTE(bool value);
  int worldStepMain() const { return worldStepMain_; }
  void setWorldStepMain(int value);
  int worldStepSpace() const { return worldStepSpace_; }
  void setWorldStepSpace(int value);
  bool stripImportMeta() const { return stripImportMeta_; }
  void setStripImportMeta(bool value);
  int autosaveSeconds() const { return autosaveSeconds_; }
  void setAutosaveSeconds(int value);
  bool updateCheck() const { return updateCheck_; }
  void setUpdateCheck(bool value);
  QStringList recentProjects() const { return recentProjects_; }
  void setRecentProjects(const QStringList& value);
  QStringList objectPalette() const { return objectPalette_; }
  void setObjectPalette(const QStringList& value);
  QStringList lanePalette() const { return lanePalette_; }
  void setLanePalette(const QStringList& value);
  QString lengthUnit() const { return lengthUnit_; }
  void setLengthUnit(const QString& value);
  QString language() const { return language_; }
  void setLanguage(const QString& value);
  QString termsAccepted() const { return termsAccepted_; }
  void setTermsAccepted(const QString& value);
  bool streamingEnabled() const { return streamingEnabled_; }
  void setStreamingEnabled(bool value);
  QString streamRingSec() const { return streamRingSec_; }
  void setStreamRingSec(const QString& value);
  QString vizRateHz() const { return vizRateHz_; }
  void setVizRateHz(const QString& value);
  double meterRelease() const { return meterRelease_; }
  void setMeterRelease(double value);
  bool meterSoftAttack() const { return meterSoftAttack_; }
  void setMeterSoftAttack(bool value);
  bool ballPump() const { return ballPump_; }
  void setBallPump(bool value);
  QString labelLimit() const { return labelLimit_; }
  void setLabelLimit(const QString& value);
  bool labelSelected() const { return labelSelected_; }
  void setLabelSelected(bool value);
  QString ballColorMode() const { return ballColorMode_; }
  void setBallColorMode(const QString& value);
  QString ballColorHex() const { return ballColorHex_; }
  void setBallColorHex(const QString& value);
  bool mainFreezeOnSpace() const { return mainFreezeOnSpace_; }
  void setMainFreezeOnSpace(bool value);
  QString playbackBuffer() const { return playbackBuffer_; }
  void setPlaybackBuffer(const QString& value);
  QString outputDevice() const { return outputDevice_; }
  void setOutputDevice(const QString& value);
  bool lufsOn() const { return lufsOn_; }
  void setLufsOn(bool value);
  QString ballSizeMain() const { return ballSizeMain_; }
  void setBallSizeMain(const QString& value);
  QString ballSizeSpace() const { return ballSizeSpace_; }
  void setBallSizeSpace(const QString& value);
  bool lufsNormalize() const { return lufsNormalize_; }
  void setLufsNormalize(bool value);
  QString lufsTarget() const { return lufsTarget_; }
  void setLufsTarget(const QString& value);
  bool liftAuto() const { return liftAuto_; }
  void setLiftAuto(bool value);
  bool readAccel() const { return readAccel_; }
  void setReadAccel(bool value);
  QString readLanes() const { return readLanes_; }
  void setReadLanes(const QString& value);
  QString corePct() const { return corePct_; }
  void setCorePct(const QString& value);
  QString brandName() const { return brandName_; }
  void setBrandName(const QString& value);
  QString brandWeb() const { return brandWeb_; }
  void setBrandWeb(const QString& value);
  QString brandMail() const { return brandMail_; }
  void setBrandMail(const QString& value);
  bool brandLogo() const { return brandLogo_; }
  void setBrandLogo(bool value);

 Q_SIGNALS:
  void themeIDChanged();
  void colorblindSafeChanged();
  void defaultFPSChanged();
  void smpteStartChanged();
  void showTrailsChanged();
  void rulerSMPTEChanged();
  void worldStepMainChanged();
  void worldStepSpaceChanged();
  void stripImportMetaChanged();
  void autosaveSecondsChanged();
  void updateCheckChanged();
  void recentProjectsChanged();
  void objectPaletteChanged();
  void lanePaletteChanged();
  void lengthUnitChanged();
  void languageChanged();
  void termsAcceptedChanged();
  void streamingEnabledChanged();
  void streamRingSecChanged();
  void vizRateHzChanged();
  void meterReleaseChanged();
  void meterSoftAttackChanged();
  void ballPumpChanged();
  void labelLimitChanged();
  void labelSelectedChanged();
  void ballColorModeChanged();
  void ballColorHexChanged();
  void mainFreezeOnSpaceChanged();
  void playbackBufferChanged();
  void outputDeviceChanged();
  void lufsOnChanged();
  void ballSizeMainChanged();
  void ballSizeSpaceChanged();
  void lufsNormalizeChanged();
  void lufsTargetChanged();
  void liftAutoChanged();
  void readAccelChanged();
  void readLanesChanged();
  void corePctChanged();
  void brandNameChanged();
  void brandWebChanged();
  void brandMailChanged();
  void brandLogoChanged();

 private:
  // The table of the stored settings (prefs.cpp): key, member, initial value,
  // signal, load rule, process-wide copy and hooks of each.
  struct Setting;
  static const std::vector<Setting>& settings();
  // Stores the value, notifies, saves unless loading, then runs the setting's
  // copy and hooks.
  template <typename T>
  void change(T TALVENPrefs::*member, const T& value);
  void saveUnlessLoading();

  bool loading_ = false;
  double lastUpdateCheck_ = 0;
  QMap<QString, QString> recentBookmarks_;
  // The settings, initialised from the table by the constructor.
  QString themeID_;
  bool colorblindSafe_{};
  QString defaultFPS_;
  QString smpteStart_;
  bool showTrails_{};
  bool rulerSMPTE_{};
  int worldStepMain_{};
  int worldStepSpace_{};
  bool stripImportMeta_{};
  int autosaveSeconds_{};
  bool updateCheck_{};
  QStringList recentProjects_;
  QStringList objectPalette_;
  QStringList lanePalette_;
  QString lengthUnit_;
  QString language_;
  QString termsAccepted_;
  bool streamingEnabled_{};
  QString streamRingSec_;
  QString vizRateHz_;
  double meterRelease_{};
  bool meterSoftAttack_{};
  bool ballPump_{};
  QString labelLimit_;
  bool labelSelected_{};
  QString ballColorMode_;
  QString ballColorHex_;
  bool mainFreezeOnSpace_{};
  QString playbackBuffer_;
  QString outputDevice_;
  bool lufsOn_{};
  QString ballSizeMain_;
  QString ballSizeSpace_;
  bool lufsNormalize_{};
  QString lufsTarget_;
  bool liftAuto_{};
  bool readAccel_{};
  QString readLanes_;
  QString corePct_;
  QString brandName_;
  QString brandWeb_;
  QString brandMail_;
  bool brandLogo_{};
};

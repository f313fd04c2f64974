#pragma once
// The settings window's content: seven tabs over the one settings model. The
// view keeps no setting of its own: every control reads its setting from the
// model and writes it through the model's setter (which saves the settings file
// unless a load is applying one), and every change of the model redraws the
// controls, texts and colours. Its colours come from the theme the settings
// choose, not from the program-wide theme, so a theme choice recolours this
// window at once. Main thread only.
#include "core/slots.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TALVENPrefs;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

class QPushButton;

// Makes the DJ tab's content, the DJ mode's own settings pane; the DJ folder
// builds on this one, so the composition root fills it. Empty: a blank tab.
inline TALVENSlot<QWidget*()> makeDJPreferencesPane;

class PreferencesView : public QWidget {
  Q_OBJECT

 public:
  // The palette entry whose colour grid is open: its index, and "obj" for the
  // object palette or anything else (in practice "lane") for the lane palette.
  struct PalPick {
    int id = 0;
    QString which;
    bool operator==(const PalPick&) const = default;
  };
  // Opens an auxiliary window by its id.
  using OpenWindow = std::function<void(const QString& id)>;

  static constexpr int kWidth = 560;
  static constexpr int kHeight = 500;

  PreferencesView(TALVENPrefs& prefs, OpenWindow openWindowAIW, QWidget* parent = nullptr);
  ~PreferencesView() override;

  // The tabs' label keys in display order.
  static const QStringList& tabKeys();
  QTabWidget* tabs() const { return tabs_; }

  // A role's colour in the theme of the settings' theme id; magenta when the theme lacks the role.
  QColor color(const QString& role) const;
  // The secondary label colour of that theme.
  QColor secondary() const;

  // Bytes of the lift cache and of the conversion caches; 0 until a refresh has finished.
  int64_t liftBytes() const { return liftBytes_; }
  int64_t convBytes() const { return convBytes_; }
  // Measures both on the thread pool; only the latest request's result is shown.
  void refreshCacheSizes();
  // What measures the cache entries of a name prefix: the player cache's own
  // measure unless replaced. Runs on a pool thread.
  using CacheMeter = std::function<int64_t(const QString& prefix)>;
  void setCacheMeter(CacheMeter meter) { cacheMeter_ = std::move(meter); }
  // The frames of one period of the output device as it really plays; the
  // buffer hint shows them. Without it, or without a device, the hint shows the setting's.
  using DevicePeriod = std::function<std::optional<uint32_t>()>;
  void setDevicePeriod(DevicePeriod period) { devicePeriod_ = std::move(period); }

  const std::optional<PalPick>& palPick() const { return palPick_; }
  // Opens the colour grid for the entry, or closes it (none).
  void setPalPick(std::optional<PalPick> pick);
  // Replaces one palette entry, stores the palette and closes the grid.
  void setPaletteEntry(const QString& hex, int index, const QString& which);
  // Stores the default palette of which ("obj", else the lane palette).
  void resetPalette(const QString& which);

  // The settings file: a save panel proposing "layout.talvenprefs", then the
  // settings written there; an open panel, then the file applied and the
  // settings saved. A file that is no settings file changes nothing and says so.
  void exportSettings();
  void importSettings();

  // The automatic lift switch: switching on asks first; cancelled, it stays off and nothing is saved.
  void setLiftAuto(bool on);
  // Clear the player's lift cache or its conversion caches, then measure again.
  void clearLiftCache();
  void clearConversionCaches();

  // An open panel for an image that becomes the logo; the flag tells whether it
  // did, and the settings are saved. Cancelled, nothing changes.
  void pickBrandLogo();
  // Removes the logo, sets the flag off and saves.
  void clearBrandLogo();

 Q_SIGNALS:
  // After the cache sizes of a refresh have been taken over.
  void cacheSizesChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private Q_SLOTS:
  void scheduleRefresh();

 private:
  // One choice of a picker: its text (looked up when lookedUp), and the value stored.
  struct Option {
    QString text;
    QVariant value;
    bool lookedUp = false;
  };

  // The shared container of tabs 1 to 5: a scrolling column of sections.
  QWidget* settingsPane(const std::function<void(QVBoxLayout&)>& sections);
  // A section: its header key and the grouped box its rows go into.
  QFormLayout* section(QVBoxLayout& pane, const QString& headerKey, QFrame** box = nullptr);
  QLabel* label(const QString& key);
  QPushButton* button(const QString& key);
  // A text in the secondary label colour.
  static QLabel* secondaryText();
  // The widget at its natural width at the leading edge of a full row.
  static QWidget* leading(QWidget* widget);
  QLabel* hint(const QString& key, bool caption = false);
  QComboBox* picker(QFormLayout& form, const QString& labelKey, std::vector<Option> options,
                    std::function<QVariant()> read, std::function<void(const QVariant&)> write);
  QCheckBox* toggle(QFormLayout& form, const QString& labelKey, std::function<bool()> read,
                    std::function<void(bool)> write);
  QLineEdit* textField(QFormLayout& form, const QString& labelKey, std::function<QString()> read,
                       std::function<void(const QString&)> write);
  // A field for a number the settings keep as C-locale text: written when an
  // edit ends with a typed number (app/typed_number_field.h), never on the way.
  QLineEdit* numberField(QFormLayout& form, const QString& labelKey, std::function<QString()> read,
                         std::function<void(const QString&)> write);
  // Makes a field edit such a number.
  void bindSettingNumber(QLineEdit& field, std::function<QString()> read, std::function<void(const QString&)> write);
  // Runs the refresher now and on every later change of the settings.
  void bind(std::function<void()> refresher);
  void refresh();

  // The tabs' contents.
  QWidget* generalTab();
  QWidget* appearanceTab();
  QWidget* defaultsTab();
  QWidget* audioTab();
  QWidget* midiTab();
  QWidget* brandTab();
  // The logo preview: the logo fitted on a rounded "base" tile, or the placeholder symbol.
  QPixmap brandLogoPicture() const;
  void saveUnlessLoading();
  QWidget* paletteRow(const QString& titleKey, const QString& which);
  QWidget* themePreview();
  void showPalettePopover();

  TALVENPrefs& prefs_;
  OpenWindow openWindowAIW_;
  QTabWidget* tabs_ = nullptr;
  int64_t liftBytes_ = 0;
  int64_t convBytes_ = 0;
  // Raised by every refresh; a measurement of an older one is dropped.
  quint64 cacheRun_ = 0;
  CacheMeter cacheMeter_;
  std::optional<PalPick> palPick_;
  QFrame* palettesSection_ = nullptr;
  QWidget* popover_ = nullptr;
  std::vector<std::function<void()>> refreshers_;
  DevicePeriod devicePeriod_;
  bool refreshPending_ = false;
  QString styleSheet_;
};

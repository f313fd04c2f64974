// The audio tab: output device and playback buffer, the live tap, loudness
// metering and normalisation, automatic lifting behind a confirmation, and
// the sizes and clearing of the player's two caches.
#include "app/lang.h"
#include "app/view_fonts.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/player_cache_size.h"
#include "core/prefs.h"
#include "mixer/output_engine.h"
#include "prefs/preferences_view.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A full-width row: a text, flexible space, then the given widgets.
QWidget* spreadRow(QLabel* text, std::initializer_list<QWidget*> trailing) {
  // The row's layout makes text and the trailing widgets children of holder, and the form that
  // takes holder as a row becomes its owner in turn, so nothing here is deleted by hand.
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(text, 0, Qt::AlignVCenter);
  row->addStretch(1);
  for (QWidget* widget : trailing) row->addWidget(widget, 0, Qt::AlignVCenter);
  return holder;
}

}  // namespace

// The key serves twice: as the object name and as the key of the localized text. The bound
// function keeps its own copy of the key, so a caller may rename the button afterwards without
// losing its text, as the cache rows below do.
QPushButton* PreferencesView::button(const QString& key) {
  auto* push = new QPushButton;
  push->setObjectName(key);
  bind([push, key] { push->setText(localized(key)); });
  return push;
}

// The property selects the QLabel[secondary="true"] rule of the style sheet that refresh() builds,
// so the colour follows the theme. The text is left to the caller.
QLabel* PreferencesView::secondaryText() {
  auto* text = new QLabel;
  text->setProperty("secondary", true);
  return text;
}

QWidget* PreferencesView::audioTab() {
  // Sizes are measured on a worker thread; the signal comes once both are stored. The refresh it
  // schedules reruns the bound functions, and those at the end of this tab put the new sizes into
  // their labels.
  connect(this, &PreferencesView::cacheSizesChanged, this, &PreferencesView::scheduleRefresh);
  return settingsPane([this](QVBoxLayout& pane) {
    QFormLayout* audio = section(pane, QStringLiteral("prefs_audio"));

    // Devices are chosen by name; the list is read as it stands, never refreshed here.
    std::vector<Option> devices{{QStringLiteral("prefs_system_default"), QString(), true}};
    // The setting holds nothing but a name, so two devices of the same name could not be told
    // apart: the first one stands for both. A device without a name equals the empty value of the
    // system default and is left out too.
    for (const TALVENOutputDevice& device : outputDeviceList) {
      const QString name = QString::fromStdString(device.name);
      const bool listed = std::any_of(devices.begin(), devices.end(),
                                      [&](const Option& option) { return option.value.toString() == name; });
      if (!listed) devices.push_back({name, name});
    }
    // A stored device that is not in the list leaves the picker without a selection, and the
    // setting keeps its name until the user picks another entry.
    picker(*audio, QStringLiteral("prefs_output_device"), std::move(devices),
           [this] { return QVariant(prefs_.outputDevice()); },
           [this](const QVariant& name) { prefs_.setOutputDevice(name.toString()); });

    std::vector<Option> buffers;
    for (const char* frames : {"256", "512", "1024", "2048"})
      buffers.push_back({QString::fromLatin1(frames), QString::fromLatin1(frames)});
    // The values are texts, as in the setting itself, so that the picker's search for the stored
    // value compares text with text.
    picker(*audio, QStringLiteral("prefs_buffer"), std::move(buffers),
           [this] { return QVariant(prefs_.playbackBuffer()); },
           [this](const QVariant& frames) { prefs_.setPlaybackBuffer(frames.toString()); });
    // Set up by hand instead of through hint(), because its text has numbers filled in and changes
    // its wording with the source of the period, which a plain lookup by key cannot do.
    auto* latency = new QLabel;
    latency->setObjectName(QStringLiteral("prefs_buffer_hint"));
    latency->setProperty("hint", true);
    latency->setWordWrap(true);
    latency->setFont(pointFont(10));
    bind([this, latency] {
      // The device's own period where it is known (a server may keep its own
      // whatever is asked), else the setting's; an unreadable setting counts
      // as 512 frames. Milliseconds at 48 kHz.
      const std::optional<uint32_t> period = devicePeriod_ ? devicePeriod_() : std::nullopt;
      const double frames = period ? double(*period) : double(prefs_.playbackBufferFrames());
      // At 48 kHz one millisecond is 48 frames: 512 frames give 10.7 ms, 2048 give 42.7 ms.
      const QString ms = QString::asprintf("%.1f", frames / 48.0);
      latency->setText(period ? talvenFormat(localized(QStringLiteral("prefs_buffer_device_hint")),
                                             {QString::number(*period), ms})
                              : talvenFormat(localized(QStringLiteral("prefs_buffer_hint")), {ms}));
    });
    audio->addRow(latency);

    QPushButton* liveTap = button(QStringLiteral("prefs_livetap_open"));
    // The window opener is optional; without one a click does nothing.
    connect(liveTap, &QPushButton::clicked, this, [this] {
      if (openWindowAIW_) openWindowAIW_(QStringLiteral("liveTap"));
    });
    audio->addRow(spreadRow(label(QStringLiteral("prefs_livetap")), {liveTap}));
    audio->addRow(hint(QStringLiteral("prefs_livetap_hint")));

    toggle(*audio, QStringLiteral("prefs_lufs"), [this] { return prefs_.lufsOn(); },
           [this](bool on) { prefs_.setLufsOn(on); });
    audio->addRow(hint(QStringLiteral("prefs_lufs_hint")));
    toggle(*audio, QStringLiteral("prefs_lufs_normalize"), [this] { return prefs_.lufsNormalize(); },
           [this](bool on) { prefs_.setLufsNormalize(on); });

    // Built here and not by numberField(), which makes a wider field in a row of its own: this one
    // shares its row with a label and a unit. bindSettingNumber() keeps a reference to the field,
    // so the field has to live as long as the view.
    auto* target = new QLineEdit;
    target->setObjectName(QStringLiteral("prefs_lufs_target"));
    target->setFixedWidth(60);
    bindSettingNumber(*target, [this] { return prefs_.lufsTarget(); },
                      [this](const QString& text) { prefs_.setLufsTarget(text); });
    QLabel* unit = secondaryText();
    // The unit reads the same in each language, so it is set once and not bound.
    unit->setText(QStringLiteral("LUFS"));
    unit->setFont(pointFont(11));
    auto* targetRow = new QWidget;
    targetRow->setObjectName(QStringLiteral("lufsTargetRow"));
    auto* targetLayout = new QHBoxLayout(targetRow);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    targetLayout->addWidget(label(QStringLiteral("prefs_lufs_target")), 0, Qt::AlignVCenter);
    targetLayout->addWidget(target, 0, Qt::AlignVCenter);
    targetLayout->addWidget(unit, 0, Qt::AlignVCenter);
    targetLayout->addStretch(1);
    audio->addRow(targetRow);
    // Label, field and unit sit in one row widget, so they appear and vanish together, without a
    // gap in the form. The row has to be added before this, as bind() runs the function at once
    // and the form must already know the row.
    bind([this, audio, targetRow] { audio->setRowVisible(targetRow, prefs_.lufsNormalize()); });

    // Goes through the view's own setLiftAuto() and not straight to the setting, so that switching
    // on can be confirmed first.
    toggle(*audio, QStringLiteral("prefs_lift_auto"), [this] { return prefs_.liftAuto(); },
           [this](bool on) { setLiftAuto(on); });
    QLabel* liftHint = hint(QStringLiteral("prefs_lift_hint"));
    // The label keeps the small font and the word wrap from hint() but trades the dim hint colour
    // for the faded primary text: the sheet picks the colour by these two properties.
    liftHint->setProperty("hint", false);
    liftHint->setProperty("secondary", true);
    audio->addRow(liftHint);
    bind([this, audio, liftHint] { audio->setRowVisible(liftHint, prefs_.liftAuto()); });

    // One entry for each cache row. The pointer to the byte count names a field of the view, not
    // its value, so each refresh reads the size as it is then.
    const struct {
      const char* title;
      const char* size;
      const char* clear;
      void (PreferencesView::*action)();
      int64_t PreferencesView::*bytes;
    } caches[] = {
        {"prefs_cache_lift", "liftCacheSize", "clearLiftCache", &PreferencesView::clearLiftCache,
         &PreferencesView::liftBytes_},
        {"prefs_cache_conv", "convCacheSize", "clearConversionCaches", &PreferencesView::clearConversionCaches,
         &PreferencesView::convBytes_},
    };
    for (const auto& cache : caches) {
      QLabel* size = secondaryText();
      size->setObjectName(QLatin1String(cache.size));
      QPushButton* clear = button(QStringLiteral("prefs_cache_clear"));
      // Both clear buttons share one text key and so start with the same object name; this gives
      // each its own. The text stays bound to the shared key.
      clear->setObjectName(QLatin1String(cache.clear));
      connect(clear, &QPushButton::clicked, this, cache.action);
      audio->addRow(spreadRow(label(QLatin1String(cache.title)), {size, clear}));
      // The member pointer is copied into the capture because the caches array is gone once this
      // function returns, while the bound function runs again on later refreshes.
      bind([this, size, clear, bytes = cache.bytes] {
        size->setText(playerCacheSizeText(this->*bytes));
        clear->setEnabled(this->*bytes != 0);
      });
    }
  });
}

// Only switching on asks; switching off is stored at once. By the time of the question the box is
// already checked but the setting is not. A refusal changes no setting, so no change signal would
// redraw the box, and refresh() is called by hand. It sets the box with its signals blocked, so
// the question does not come up again.
void PreferencesView::setLiftAuto(bool on) {
  if (on && !confirmAlert(localized(QStringLiteral("prefs_lift_warn_title")),
                          localized(QStringLiteral("prefs_lift_warn_body")),
                          localized(QStringLiteral("prefs_lift_ok")))) {
    refresh();  // the switch shows off again
    return;
  }
  prefs_.setLiftAuto(on);
}

// The prefix has to match the one refreshCacheSizes() measures for this row. The row shows the old
// size until the new measurement arrives.
void PreferencesView::clearLiftCache() {
  clearPlayerCache(QStringLiteral("lift_"));
  refreshCacheSizes();
}

void PreferencesView::clearConversionCaches() {
  // These are the prefixes that refreshCacheSizes() adds up for the conversion row; a prefix added
  // in one place belongs in the other as well, or the size shown and the files cleared drift
  // apart.
  for (const char* prefix : {"adm_", "mc_", "vid_"}) clearPlayerCache(QLatin1String(prefix));
  refreshCacheSizes();
}

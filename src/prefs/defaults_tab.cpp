// The defaults tab: what new projects, playback, streaming and the real-time
// displays start from, and the settings file's export and import.
#include "app/lang.h"
#include "core/prefs.h"
#include "prefs/preferences_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Each control is built once and given two functions, one that reads its setting on every refresh
// and one that stores what the user enters. Nothing is held back for an apply step.
QWidget* PreferencesView::defaultsTab() {
  return settingsPane([this](QVBoxLayout& pane) {
    QFormLayout* projects = section(pane, QStringLiteral("prefs_new_projects"));
    std::vector<Option> rates;
    // The rates are kept as text, like the setting, so the text shown and the value stored are the
    // same.
    for (const char* fps : {"24", "25", "30"}) rates.push_back({QString::fromLatin1(fps), QString::fromLatin1(fps)});
    picker(*projects, QStringLiteral("prefs_fps"), std::move(rates), [this] { return QVariant(prefs_.defaultFPS()); },
           [this](const QVariant& v) { prefs_.setDefaultFPS(v.toString()); });
    // A text field stores each edit as it is typed, so setSmpteStart() also receives half-typed
    // timecodes such as "01:0".
    textField(*projects, QStringLiteral("prefs_smpte"), [this] { return prefs_.smpteStart(); },
              [this](const QString& text) { prefs_.setSmpteStart(text); });
    toggle(*projects, QStringLiteral("prefs_ruler_smpte"), [this] { return prefs_.rulerSMPTE(); },
           [this](bool on) { prefs_.setRulerSMPTE(on); });
    toggle(*projects, QStringLiteral("prefs_strip_meta"), [this] { return prefs_.stripImportMeta(); },
           [this](bool on) { prefs_.setStripImportMeta(on); });
    toggle(*projects, QStringLiteral("prefs_update_check"), [this] { return prefs_.updateCheck(); },
           [this](bool on) { prefs_.setUpdateCheck(on); });
    // Here the values are whole seconds, with 0 for off, and the setter gets an int. Only the
    // first entry's text is a key to look up; the others are shown as they stand. A stored 45
    // matches no entry and leaves the picker empty.
    picker(*projects, QStringLiteral("prefs_autosave"),
           {{QStringLiteral("prefs_autosave_off"), 0, true},
            {QStringLiteral("15 s"), 15},
            {QStringLiteral("30 s"), 30},
            {QStringLiteral("1 min"), 60},
            {QStringLiteral("2 min"), 120}},
           [this] { return QVariant(prefs_.autosaveSeconds()); },
           [this](const QVariant& v) { prefs_.setAutosaveSeconds(v.toInt()); });

    QFormLayout* playback = section(pane, QStringLiteral("prefs_playback"));
    toggle(*playback, QStringLiteral("prefs_show_trails"), [this] { return prefs_.showTrails(); },
           [this](bool on) { prefs_.setShowTrails(on); });

    QFormLayout* streaming = section(pane, QStringLiteral("prefs_streaming"));
    toggle(*streaming, QStringLiteral("prefs_streaming_on"), [this] { return prefs_.streamingEnabled(); },
           [this](bool on) { prefs_.setStreamingEnabled(on); });
    // Unlike the text field above, this one passes on a number once it is committed. The setter
    // receives it as text with a decimal point, such as "2.5", whatever the language in use.
    numberField(*streaming, QStringLiteral("prefs_stream_ring"), [this] { return prefs_.streamRingSec(); },
                [this](const QString& text) { prefs_.setStreamRingSec(text); });
    streaming->addRow(hint(QStringLiteral("prefs_streaming_hint")));

    QFormLayout* viz = section(pane, QStringLiteral("prefs_viz"));
    // The unit belongs to the text shown; the stored value is the bare number.
    picker(*viz, QStringLiteral("prefs_viz_rate"),
           {{QStringLiteral("60 Hz"), QStringLiteral("60")},
            {QStringLiteral("50 Hz"), QStringLiteral("50")},
            {QStringLiteral("30 Hz"), QStringLiteral("30")}},
           [this] { return QVariant(prefs_.vizRateHz()); },
           [this](const QVariant& v) { prefs_.setVizRateHz(v.toString()); });

    QFormLayout* sharing = section(pane, QStringLiteral("prefs_sharing"));
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    // Both buttons come from one loop that pairs a text key with the method a click calls. The key
    // points to a string literal, so the copy in the bound function stays valid after the loop.
    for (const auto& [key, action] : {std::pair{"prefs_export", &PreferencesView::exportSettings},
                                      std::pair{"prefs_import", &PreferencesView::importSettings}}) {
      auto* button = new QPushButton;
      button->setObjectName(QLatin1String(key));
      bind([button, key] { button->setText(localized(QLatin1String(key))); });
      connect(button, &QPushButton::clicked, this, action);
      row->addWidget(button);
    }
    // Takes up the rest of the row, so the buttons stay at the left in their own width.
    row->addStretch(1);
    sharing->addRow(buttons);
    sharing->addRow(hint(QStringLiteral("prefs_path_hint")));
  });
}

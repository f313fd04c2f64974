// The general tab: the interface language, the package reader's and the
// worker pool's performance settings, and the system check.
#include "app/lang.h"
#include "app/languages.h"
#include "core/prefs.h"
#include "prefs/preferences_view.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* PreferencesView::generalTab() {
  return settingsPane([this](QVBoxLayout& pane) {
    QFormLayout* language = section(pane, QStringLiteral("prefs_language_section"));
    std::vector<Option> languages;
    // The name is what the user sees and the code is what is stored. Names are not marked for
    // lookup, so a language is listed under the same name whichever one is in use.
    for (const TALVENLanguage& entry : talvenLanguages)
      languages.push_back({QString::fromUtf8(entry.name), QString::fromLatin1(entry.code)});
    // The choice is stored at once. The texts of this window follow with the next refresh, when
    // each bound function looks up its key again.
    picker(*language, QStringLiteral("prefs_language"), std::move(languages),
           [this] { return QVariant(prefs_.language()); },
           [this](const QVariant& code) { prefs_.setLanguage(code.toString()); });
    language->addRow(hint(QStringLiteral("prefs_language_hint")));

    QFormLayout* performance = section(pane, QStringLiteral("prefs_performance_section"));
    toggle(*performance, QStringLiteral("prefs_read_accel"), [this] { return prefs_.readAccel(); },
           [this](bool on) { prefs_.setReadAccel(on); });
    std::vector<Option> lanes;
    for (const char* count : {"2", "4", "8", "16"}) lanes.push_back({QString::fromLatin1(count), QString::fromLatin1(count)});
    picker(*performance, QStringLiteral("prefs_read_lanes"), std::move(lanes),
           [this] { return QVariant(prefs_.readLanes()); },
           [this](const QVariant& value) { prefs_.setReadLanes(value.toString()); });
    std::vector<Option> shares;
    // The percent sign is added to the text only: "60 %" is shown, "60" is stored and compared.
    for (const char* percent : {"20", "40", "50", "60", "70", "80"})
      shares.push_back({QString::fromLatin1(percent) + QStringLiteral(" %"), QString::fromLatin1(percent)});
    picker(*performance, QStringLiteral("prefs_core_pct"), std::move(shares),
           [this] { return QVariant(prefs_.corePct()); },
           [this](const QVariant& value) { prefs_.setCorePct(value.toString()); });
    // The second argument asks for the larger caption size, 11 pt instead of 10.
    performance->addRow(hint(QStringLiteral("prefs_core_pct_hint"), true));
    auto* check = new QPushButton;
    check->setObjectName(QStringLiteral("check_open"));
    bind([check] { check->setText(localized(QStringLiteral("check_open"))); });
    // The window opener is optional; without one a click does nothing.
    connect(check, &QPushButton::clicked, this, [this] {
      if (openWindowAIW_) openWindowAIW_(QStringLiteral("systemCheck"));
    });
    // leading() puts free space after the button, so it is not stretched over the width of the
    // form.
    performance->addRow(leading(check));
  });
}

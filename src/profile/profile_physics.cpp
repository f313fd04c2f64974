// The "physics" tab: the physics mode, its four switches and the distance law,
// the monitor button; beside it the room metrics of the project's world.
#include "app/iso_slider.h"
#include "app/lang.h"
#include "core/prefs.h"
#include "profile/edit_profile_view.h"
#include "profile/profile_columns.h"
#include "profile/profile_rows.h"
#include "profile/profile_rules.h"
#include "project/edit_project.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The label of a wall row. Spelled out so the bundle check sees every key.
QString wallLabel(const std::string& key) {
  const std::pair<const char*, QString (*)()> labels[] = {
      {"wall_back", [] { return localized(QStringLiteral("wall_back")); }},
      {"wall_down", [] { return localized(QStringLiteral("wall_down")); }},
      {"wall_front", [] { return localized(QStringLiteral("wall_front")); }},
      {"wall_left", [] { return localized(QStringLiteral("wall_left")); }},
      {"wall_radial", [] { return localized(QStringLiteral("wall_radial")); }},
      {"wall_right", [] { return localized(QStringLiteral("wall_right")); }},
      {"wall_up", [] { return localized(QStringLiteral("wall_up")); }},
  };
  for (const auto& [name, label] : labels)
    if (key == name) return label();
  // A key not listed goes to the lookup unchanged, with no prefix added, since the wall keys
  // already carry theirs.
  return localized(QString::fromStdString(key));
}

// Tries the room figures, then leaves the rest to wallLabel: metric_rt60 is answered here,
// wall_left passes on and is found there, and a key in neither list ends at wallLabel's fallback.
QString metricLabel(const std::string& key) {
  const std::pair<const char*, QString (*)()> labels[] = {
      {"metric_volume", [] { return localized(QStringLiteral("metric_volume")); }},
      {"metric_surface", [] { return localized(QStringLiteral("metric_surface")); }},
      {"metric_rt60", [] { return localized(QStringLiteral("metric_rt60")); }},
      {"metric_diagonal", [] { return localized(QStringLiteral("metric_diagonal")); }},
      {"metric_delay", [] { return localized(QStringLiteral("metric_delay")); }},
  };
  for (const auto& [name, label] : labels)
    if (key == name) return label();
  return wallLabel(key);
}

// A metric: its label in white at 0.55, a space, the value at 11 pt medium monospaced.
QWidget* metricRow(const QString& label, const QString& value) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* name = new QLabel(label);
  name->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.55); font-size: 11pt;"));
  auto* shown = new QLabel(value);
  // Each row uses this same name; the caller names the row after its metric, so a value is found
  // through its row first.
  shown->setObjectName(QStringLiteral("value"));
  shown->setFont(monoFont(11, QFont::Medium));
  shown->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.9);"));
  layout->addWidget(name);
  layout->addStretch(1);
  layout->addWidget(shown);
  return row;
}

}  // namespace

// Without a world the left column is disabled as a whole: a disabled parent disables its children,
// so the switches and sliders needn't test for it. The metrics column stays enabled and shows its
// own notice.
QWidget* EditProfileView::physicsTab() {
  QWidget* physics = physicsSection();
  physics->setObjectName(QStringLiteral("physics_column"));
  bind([this, physics] { physics->setEnabled(!edit_.worldShape().empty()); });
  return twoColumns(physics, roomMetricsSection());
}

// Controls write to the project and refreshers read it back. Each switch gets its own refresher in
// addSwitch; the one at the end serves the other controls, and comes last because it captures
// widgets made along the way.
QWidget* EditProfileView::physicsSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_physics"))));
  auto* needsWorld = new QLabel(localized(QStringLiteral("phys_needs_world")));
  needsWorld->setObjectName(QStringLiteral("phys_needs_world"));
  needsWorld->setWordWrap(true);
  needsWorld->setStyleSheet(QStringLiteral("color: %1; font-size: 11pt;").arg(cssColor(profileI3)));
  layout->addWidget(needsWorld);

  auto* mode = new QComboBox;
  mode->setObjectName(QStringLiteral("phys_mode"));
  mode->setFixedWidth(160);
  mode->addItem(localized(QStringLiteral("phys_off")), QStringLiteral("off"));
  mode->addItem(localized(QStringLiteral("phys_music")), QStringLiteral("music"));
  mode->addItem(localized(QStringLiteral("phys_realistic")), QStringLiteral("realistic"));
  mode->addItem(localized(QStringLiteral("phys_custom")), QStringLiteral("custom"));
  // The item data, not the translated label, is what reaches the project. activated doesn't fire
  // for setCurrentIndex, so the refresher at the end can't write the mode back.
  connect(mode, &QComboBox::activated, this,
          [this, mode](int index) { edit_.setWorldPhysics(mode->itemData(index).toString().toStdString()); });
  layout->addWidget(labeledRow(localized(QStringLiteral("phys_mode")), mode));
  layout->addWidget(sheetDivider(4));

  // Pointers to the project's getter and setter let one helper serve all four switches. A getter
  // must be const and return bool; a setter takes one bool and returns nothing.
  struct Switch {
    const char* name;
    QString label;
    bool (EditProject::*read)() const;
    void (EditProject::*write)(bool);
  };
  const auto addSwitch = [&](const Switch& s) {
    auto* box = new QCheckBox(s.label);
    box->setObjectName(QLatin1String(s.name));
    // The handlers run after the Switch passed in is gone, so they copy the member pointers out of
    // s instead of referring to it. clicked, unlike toggled, doesn't fire for setChecked, so a
    // refresh sets the box without calling the setter.
    connect(box, &QCheckBox::clicked, this, [this, write = s.write](bool on) { (edit_.*write)(on); });
    bind([this, box, read = s.read] { box->setChecked((edit_.*read)()); });
    layout->addWidget(box);
  };
  addSwitch({"phys_doppler", localized(QStringLiteral("phys_doppler")), &EditProject::physDoppler,
             &EditProject::setPhysDoppler});
  QLabel* dopplerHint = hintText(localized(QStringLiteral("phys_doppler_hint")));
  layout->addWidget(dopplerHint);
  addSwitch({"phys_distance", localized(QStringLiteral("phys_distance")), &EditProject::physDistance,
             &EditProject::setPhysDistance});

  // Text and slider share one holder so that the refresher can hide both at once while the
  // distance switch is off.
  auto* distance = new QWidget;
  distance->setObjectName(QStringLiteral("distance_row"));
  auto* distanceLayout = new QVBoxLayout(distance);
  distanceLayout->setContentsMargins(0, 0, 0, 0);
  distanceLayout->setSpacing(3);
  QLabel* distanceText = secondaryLabel({});
  distanceText->setObjectName(QStringLiteral("phys_distance_db"));
  auto* slider = new IsoSlider(static_cast<float>(edit_.physDistanceDB()), {0.0f, 12.0f}, profileI2,
                               [this](float dB) { edit_.setPhysDistanceDB(dB); });
  slider->setObjectName(QStringLiteral("distance_db"));
  slider->setMinimumWidth(220);
  distanceLayout->addWidget(distanceText);
  distanceLayout->addWidget(slider);
  layout->addWidget(distance);

  addSwitch({"phys_delay", localized(QStringLiteral("phys_delay")), &EditProject::physDelay,
             &EditProject::setPhysDelay});
  addSwitch({"phys_reverb_auto", localized(QStringLiteral("phys_reverb_auto")), &EditProject::physReverbAuto,
             &EditProject::setPhysReverbAuto});
  auto* pending = new QLabel(localized(QStringLiteral("phys_pending")));
  pending->setWordWrap(true);
  QColor pendingColor = profileI3;
  pendingColor.setAlphaF(0.8f);
  pending->setStyleSheet(QStringLiteral("color: %1; font-size: 10pt;").arg(cssColor(pendingColor)));
  layout->addWidget(pending);
  layout->addWidget(sheetDivider(4));

  // An icon theme that lacks this name yields an empty icon, and the button shows its text alone.
  auto* monitor = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-find")),
                                  localized(QStringLiteral("phys_open_monitor")));
  monitor->setObjectName(QStringLiteral("phys_open_monitor"));
  monitor->setIconSize(QSize(11, 11));
  connect(monitor, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a sheet made without the action ignores the click.
    if (openWindow_) openWindow_(QStringLiteral("physicsMonitor"));
  });
  layout->addWidget(monitor, 0, Qt::AlignLeft);

  bind([this, needsWorld, mode, distance, distanceText, slider, monitor] {
    // An empty shape means the project has no world: the notice shows and the monitor button is
    // off.
    const bool hasWorld = !edit_.worldShape().empty();
    needsWorld->setVisible(!hasWorld);
    monitor->setEnabled(hasWorld);
    mode->setCurrentIndex(mode->findData(QString::fromStdString(edit_.worldPhysics())));
    distance->setVisible(edit_.physDistance());
    distanceText->setText(localized(QStringLiteral("phys_distance_db")) +
                          QString::asprintf("  %.1f dB", edit_.physDistanceDB()));
    slider->setValue(static_cast<float>(edit_.physDistanceDB()));
  });
  return section;
}

QWidget* EditProfileView::roomMetricsSection() {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("metrics_column"));
  QVBoxLayout* layout = sectionColumn(section, 10);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_metrics"))));
  // The rows have a holder of their own, so the refresher can empty it without touching the header
  // above.
  auto* rows = new QWidget;
  auto* rowsLayout = sectionColumn(rows, 7);
  layout->addWidget(rows);
  // The figures are computed again on every change; the rows are few.
  bind([this, rowsLayout] {
    // takeAt returns null once the layout is empty, which ends the loop. It hands the item to the
    // caller, and a layout item doesn't own its widget, so both are deleted.
    while (QLayoutItem* item = rowsLayout->takeAt(0)) {
      delete item->widget();  // labels only, never the sender of the change
      delete item;
    }
    // The values arrive as finished text for the user's length unit. A change of unit is picked up
    // as well, because refreshers also run when the settings change.
    const std::vector<MetricRow> metrics = roomMetricRows(edit_, prefs_.lengthUnit().toStdString());
    if (metrics.empty()) {
      QLabel* needed = hintText(localized(QStringLiteral("world_needed")), 11);
      needed->setObjectName(QStringLiteral("world_needed"));
      rowsLayout->addWidget(needed);
      return;
    }
    bool wallsHeading = false;
    for (const MetricRow& metric : metrics) {
      // rfind from position 0 can match only at the start, so this tests the prefix. The heading
      // goes in once: with metric_volume, wall_back, wall_left it lands ahead of wall_back, and
      // wall_left finds the flag set. Wall rows must come last and together, or a later room
      // figure would sit under the heading.
      if (metric.key.rfind("wall_", 0) == 0 && !wallsHeading) {
        wallsHeading = true;
        rowsLayout->addWidget(sheetDivider(4));
        auto* heading = new QLabel(localized(QStringLiteral("metric_walls")));
        heading->setObjectName(QStringLiteral("walls_heading"));
        heading->setStyleSheet(QStringLiteral("color: %1; font-size: 11pt; font-weight: 500;").arg(cssColor(profileI4)));
        rowsLayout->addWidget(heading);
      }
      QWidget* row = metricRow(metricLabel(metric.key), QString::fromStdString(metric.value));
      row->setObjectName(QString::fromStdString(metric.key));
      rowsLayout->addWidget(row);
    }
  });
  return section;
}

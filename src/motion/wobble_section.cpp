#include "motion/wobble_section.h"

#include "app/editable_slider_row.h"
#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "inspector/edit_inspector_view.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A flat button on a rounded fill: the system accent at 0.3 while chosen,
// faint white otherwise.
void styleToggle(QAbstractButton& button, bool chosen, const char* padding) {
  const QColor fill = chosen ? withOpacity(button.palette().color(QPalette::Highlight), 0.3)
                             : withOpacity(Qt::white, 0.06);
  button.setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
                                      " padding: %2; }")
                           .arg(fill.name(QColor::HexArgb), QLatin1String(padding)));
}

}  // namespace

LFOWobbleView::LFOWobbleView(ModRoutes routes, std::function<void(ModRoutes)> onChange, QWidget* parent)
    : QWidget(parent), routes_(std::move(routes)), onChange_(std::move(onChange)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  title_ = new QLabel(this);
  title_->setFont(monospacedFont(10));
  switch_ = new QPushButton(this);
  switch_->setObjectName(QStringLiteral("lfoSwitch"));
  switch_->setFont(monospacedFont(10));
  connect(switch_, &QAbstractButton::clicked, this, [this] { onChange_(toggledLfoRoutes(routes_)); });
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(switch_);
  column->addLayout(header);

  chips_ = new QWidget(this);
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(4);
  for (const std::string& destination : lfoDestinations) {
    auto* chip = new QPushButton(QString::fromStdString(destination).toUpper(), chips_);
    chip->setObjectName(QStringLiteral("lfoChip_") + QString::fromStdString(destination));
    chip->setFont(monospacedFont(9));
    connect(chip, &QAbstractButton::clicked, this,
            [this, destination] { onChange_(lfoRoutesWithDestination(routes_, destination)); });
    chipRow->addWidget(chip, 1);
    chipButtons_.push_back(chip);
  }
  column->addWidget(chips_);

  const TALVENModRouteDTO shown = lfoRoute(routes_).value_or(defaultLfoRoute());
  amount_ = new EditableSliderRow(localized(QStringLiteral("lfo.amount")), shown.amt, {-1.0f, 1.0f},
                                  defaultLfoRoute().amt, palette().color(QPalette::Highlight), 2,
                                  [this](float value) { onChange_(lfoRoutesWithAmount(routes_, value)); }, this);
  amount_->setObjectName(QStringLiteral("lfoAmount"));
  column->addWidget(amount_);

  keepStyled(*this, [this] { applyLook(); });
}

QAbstractButton* LFOWobbleView::destinationChip(const std::string& destination) const {
  for (size_t i = 0; i < lfoDestinations.size(); ++i)
    if (lfoDestinations[i] == destination) return chipButtons_[i];
  return nullptr;
}

void LFOWobbleView::showRoutes(ModRoutes routes) {
  routes_ = std::move(routes);
  applyLook();
}

void LFOWobbleView::applyLook() {
  const std::optional<TALVENModRouteDTO> route = lfoRoute(routes_);
  title_->setText(localized(QStringLiteral("lfo.title")));
  setTextColour(title_, withOpacity(Qt::white, 0.5));
  switch_->setText(localized(route ? QStringLiteral("lfo.on") : QStringLiteral("lfo.off")));
  styleToggle(*switch_, route.has_value(), "4px 8px");
  chips_->setVisible(route.has_value());
  amount_->setVisible(route.has_value());
  if (!route) return;
  for (size_t i = 0; i < lfoDestinations.size(); ++i)
    styleToggle(*chipButtons_[i], route->dst == lfoDestinations[i], "4px 0px");
  amount_->setValue(route->amt);
}

InspectorSectionEntry wobbleSectionEntry() {
  InspectorSectionEntry entry{QStringLiteral("wobble"), QStringLiteral("ins_sec_wobble")};
  entry.reset = [](EditInspectorView& view) { view.edit().setTrackModRoutes(view.track().id, {}); };
  entry.content = [](EditInspectorView& view) -> QWidget* {
    auto* wobble = new LFOWobbleView(view.track().modRoutes, [&view](ModRoutes routes) {
      view.edit().setTrackModRoutes(view.track().id, std::move(routes));
    });
    wobble->setObjectName(QStringLiteral("lfoWobble"));
    view.whenTrackChanges([wobble](const EditTrack& t) { wobble->showRoutes(t.modRoutes); });
    return wobble;
  };
  return entry;
}

/*
 * Builds one slider column for each entry of the control table and ties it to the model. A moved
 * slider writes its field into a copy of the model's settings and hands the copy back; the model's
 * changed signal then leads to refresh, which puts the stored values into the sliders and labels.
 * The card keeps no settings of its own. The slider and label arrays share their index with the
 * table, and the columns must all exist before refresh first runs.
 */
#include "tools/fold/fold_expert_card.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/stepped_slider.h"
#include "tools/fold/fold_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The unit "×" takes two bytes in UTF-8, so reading the table's text as Latin-1 would show two
// wrong characters.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

FoldExpertCard::FoldExpertCard(FoldModel& model, QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("base")), toolRole(QStringLiteral("line")), parent), model_(model) {
  setObjectName(QStringLiteral("expertCard"));
  auto* items = new QVBoxLayout(this);
  items->setContentsMargins(12, 12, 12, 12);
  items->setSpacing(9);
  auto* hint = new QLabel(this);
  hint->setObjectName(QStringLiteral("fo_expert_hint"));
  hint->setFont(pointFont(10));
  localizeText(*hint, QStringLiteral("fo_expert_hint"));
  items->addWidget(hint);
  // Rows count from 1 and the array from 0. The table's order sets the order within a row. Each
  // control needs a row from 1 to foldExpertRowCount: one outside would get no column, and refresh
  // would then follow a null slider.
  for (int row = 1; row <= foldExpertRowCount; ++row) {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("expertRow%1").arg(row));
    auto* controls = new QHBoxLayout(line);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(16);
    for (const FoldExpertControl& each : foldExpertControls)
      if (each.row == row) controls->addWidget(controlColumn(each, line), 0, Qt::AlignVCenter);
    controls->addStretch(1);
    items->addWidget(line);
    rows_[static_cast<size_t>(row - 1)] = line;
  }
  // Connected only after the loop, since refresh uses every row, slider and label without checking
  // for null.
  connect(&model_, &FoldModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this, hint] {
    setTextColour(hint, themeColor(QStringLiteral("textDim")));
    refresh();
  });
}

QWidget* FoldExpertCard::controlColumn(const FoldExpertControl& control, QWidget* parent) {
  // The index comes from the address, so the control must be the table's own element, never a
  // copy: the third entry, "fo_lim_low", gives 2. The slider's lambda keeps the same reference,
  // which holds because the table is static.
  const auto index = static_cast<size_t>(&control - foldExpertControls.data());
  const QString key = fromView(control.labelKey);
  auto* column = new QWidget(parent);
  auto* lines = new QVBoxLayout(column);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  lines->addWidget(toolLabel(key, column));
  auto* line = new QHBoxLayout;
  line->setSpacing(5);
  // The settings are fetched at the moment of the move, so changes made elsewhere since the card
  // was built survive. No control edits the target, so setSetup applies no profile over the new
  // value.
  auto* slider = new SteppedSlider(control.lower, control.upper, control.step, [this, &control](double value) {
    TLVFoldSetup setup = model_.setup();
    control.write(setup, value);
    model_.setSetup(setup);
  });
  slider->setObjectName(key);
  slider->setFixedWidth(120);
  line->addWidget(slider, 0, Qt::AlignVCenter);
  auto* value = new QLabel(column);
  value->setObjectName(key + QStringLiteral("_value"));
  value->setFont(monospacedFont(11));
  value->setFixedWidth(38);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(value, 0, Qt::AlignVCenter);
  auto* unit = new QLabel(fromView(control.unit), column);
  unit->setFont(pointFont(9));
  line->addWidget(unit, 0, Qt::AlignVCenter);
  lines->addLayout(line);
  keepStyled(*unit, [unit] { setTextColour(unit, themeColor(QStringLiteral("textDim"))); });
  sliders_[index] = slider;
  values_[index] = value;
  return column;
}

void FoldExpertCard::refresh() {
  const TLVFoldSetup& setup = model_.setup();
  for (int row = 1; row <= foldExpertRowCount; ++row)
    rows_[static_cast<size_t>(row - 1)]->setVisible(foldExpertRowShown(row, setup));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  // Controls in hidden rows are refreshed too, so a row that appears shows current values.
  for (size_t i = 0; i < foldExpertControls.size(); ++i) {
    // The label is formatted from the stored value, not from the slider's position: a bass setting
    // of 83 reads "83" although the slider steps from 80 to 85.
    const double stored = foldExpertControls[i].read(setup);
    sliders_[i]->showValue(stored);
    // asprintf writes in the C locale: a point, no grouping.
    values_[i]->setText(QString::asprintf(foldExpertControls[i].format, stored));
    setTextColour(values_[i], primary);
  }
}

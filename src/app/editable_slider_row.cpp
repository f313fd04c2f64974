/*
 * Puts a caption, a number field and a reset button above a slider, with one callback for what the
 * user enters in them. Typing and resetting leave value_ alone: the row only reports the wish, and
 * the owner answers through setValue, which brings value_, the slider and the field into step. An
 * owner that doesn't answer therefore leaves the row on its old value.
 */
#include "app/editable_slider_row.h"

#include "app/control_style.h"
#include "app/view_fonts.h"
#include "app/control_symbol.h"
#include "app/iso_slider.h"
#include "app/value_field.h"
#include "app/value_text.h"
#include "app/view_styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

EditableSliderRow::EditableSliderRow(const QString& label, float value, ClosedRange<float> range, float defaultValue,
                                     const QColor& tint, int decimals, std::function<void(float)> onChange,
                                     QWidget* parent)
    : QWidget(parent), value_(value), range_(range), decimals_(decimals), onChange_(std::move(onChange)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto* caption = new QLabel(label, this);
  caption->setFont(monospacedFont(10));
  QPalette captionColours = caption->palette();
  captionColours.setColor(QPalette::WindowText, whiteAt(0.5f));
  caption->setPalette(captionColours);
  field_ = new ValueField([this] { return fixedValueText(value_, decimals_); }, [this] { commit(); }, {}, this);
  field_->setFont(monospacedFont(11));
  field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field_->setFixedWidth(56);
  reset_ = new QToolButton(this);
  reset_->setAutoRaise(true);
  reset_->setFocusPolicy(Qt::NoFocus);
  reset_->setIcon(controlSymbol(QStringLiteral("arrow.counterclockwise"), 9, whiteAt(0.4f), devicePixelRatioF()));
  reset_->setIconSize(QSize(9, 9));
  localizeToolTip(*reset_, QStringLiteral("reset"));
  // The default is captured by copy and sent as given, without the clamp that typed numbers get.
  connect(reset_, &QToolButton::clicked, this, [this, defaultValue] {
    if (onChange_) onChange_(defaultValue);
  });
  row->addWidget(caption);
  row->addStretch(1);
  row->addWidget(field_);
  row->addWidget(reset_);
  column->addLayout(row);
  // onChange_ is copied, not moved, because commit and the reset button still call it.
  slider_ = new IsoSlider(value, range, tint, onChange_, Qt::Horizontal, this);
  column->addWidget(slider_);
}

void EditableSliderRow::setValue(float value) {
  // Stored before the field is told, because the field's text callback reads value_.
  value_ = value;
  slider_->setValue(value);
  field_->valueChanged();
}

void EditableSliderRow::commit() {
  // No number means no callback. In a range of 0 to 1, a typed 3 is sent as 1.
  const std::optional<float> typed = field_->commitNumber();
  if (typed && onChange_) onChange_(range_.clamp(*typed));
}

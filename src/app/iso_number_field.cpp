/*
 * Stacks a small caption over a text field and passes typed numbers on without keeping them. The
 * field's text is made on demand from value_, and value_ changes only in setValue, so a typed
 * number becomes the stored one only once the caller gives it back there.
 */
#include "app/iso_number_field.h"

#include "app/view_fonts.h"
#include "app/theme_manager.h"
#include "app/value_field.h"
#include "app/value_text.h"

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

IsoNumberField::IsoNumberField(const QString& label, float value, std::function<void(float)> onCommit, QWidget* parent)
    : QWidget(parent), value_(value), onCommit_(std::move(onCommit)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  caption_ = new QLabel(label, this);
  caption_->setFont(monospacedFont(10));
  field_ = new ValueField([this] { return fixedValueText(value_, 2); }, [this] { commit(); },
                          {.themedBox = true}, this);
  field_->setFont(monospacedFont(12));
  column->addWidget(caption_);
  column->addWidget(field_);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &IsoNumberField::applyTheme);
  applyTheme();
}

void IsoNumberField::setValue(float value) {
  value_ = value;
  // Comes after the assignment because the field's text function reads value_.
  field_->valueChanged();
}

void IsoNumberField::commit() {
  const std::optional<float> typed = field_->commitNumber();
  // When the field yields no number, the caller hears nothing.
  if (typed && onCommit_) onCommit_(*typed);
}

void IsoNumberField::applyTheme() {
  QPalette colours = caption_->palette();
  colours.setColor(QPalette::WindowText, themeColor(QStringLiteral("textDim")));
  caption_->setPalette(colours);
}

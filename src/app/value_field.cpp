#include "app/value_field.h"

#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "app/value_text.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <utility>

namespace {
constexpr int kFieldInsetX = 6, kFieldInsetY = 3;
constexpr qreal kFieldCorner = 5;
}  // namespace

ValueField::ValueField(std::function<QString()> valueText, std::function<void()> commit, Behaviour behaviour,
                       QWidget* parent)
    : QLineEdit(parent), valueText_(std::move(valueText)), commit_(std::move(commit)), behaviour_(behaviour) {
  // Number and time fields alike read what is typed through the typed-number reader.
  markTypedNumberField(*this);
  if (behaviour_.themedBox) {
    setFrame(false);
    setTextMargins(kFieldInsetX, kFieldInsetY, kFieldInsetX, kFieldInsetY);
    connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &ValueField::applyTheme);
    applyTheme();
  }
  showValue();
}

void ValueField::valueChanged() {
  if (!editing_) showValue();
}

std::optional<float> ValueField::commitNumber() {
  editing_ = false;
  // A text left as the value shows it is not read again: passing through a
  // field (or leaving it after a refused text) never rounds the value to the
  // digits it shows.
  const std::optional<float> typed =
      isModified() ? readTypedFloat(text().replace(QLatin1Char(','), QLatin1Char('.'))) : std::nullopt;
  if (!typed) showValue();
  setModified(false);
  return typed;
}

void ValueField::focusInEvent(QFocusEvent* event) {
  editing_ = true;
  showValue();
  QLineEdit::focusInEvent(event);
  update();
}

void ValueField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A context menu of the field takes the focus for a moment; the edit goes on.
  if (event->reason() != Qt::PopupFocusReason) commit_();
  update();
}

void ValueField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      commit_();
      if (behaviour_.dropFocusOnReturn) clearFocus();
      return;
    case Qt::Key_Escape:
      if (!behaviour_.restoreOnEscape) break;
      showValue();
      clearFocus();
      return;
    default: break;
  }
  QLineEdit::keyPressEvent(event);
}

void ValueField::applyTheme() {
  // A style sheet, not the palette: a style sheet anywhere above the field
  // would put the palette's colours back to the application's.
  setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
                    .arg(themeColor(QStringLiteral("textPrimary")).name(QColor::HexArgb)));
}

void ValueField::paintEvent(QPaintEvent* event) {
  if (behaviour_.themedBox) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(themeColor(QStringLiteral("surface2")));
    painter.setPen(QPen(themeColor(hasFocus() ? QStringLiteral("accent") : QStringLiteral("line")), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFieldCorner, kFieldCorner);
  }
  QLineEdit::paintEvent(event);
}

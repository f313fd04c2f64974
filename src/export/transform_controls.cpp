/*
 * Draws the transform pane's cards and labels in theme colours and keeps its number fields in step
 * with stored values. Values come in through showValue, which remembers them in shown_; typed text
 * goes out through commit, which falls back to shown_ when nothing can be read.
 */
#include "export/transform_controls.h"

#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "app/value_text.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <charconv>

TransformCard::TransformCard(QWidget* parent) : QFrame(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);
  layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  keepStyled(*this, [] {});
}

void TransformCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-wide border inside the widget: at width 100 the path runs
  // from 0.5 to 99.5 and the stroke covers 0 to 100.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 10, 10);
  painter.fillPath(shape, themeColor(QStringLiteral("surface")));
  painter.setPen(QPen(themeColor(QStringLiteral("line")), 1));
  painter.drawPath(shape);
}

QLabel* transformSectionTitle(const QString& key, QWidget* parent) {
  auto* title = new QLabel(talvenLocalized(key).toUpper(), parent);
  title->setObjectName(QStringLiteral("sectionTitle"));
  title->setFont(pointFont(11, QFont::DemiBold));
  keepStyled(*title, [title] { setTextColour(title, themeColor(QStringLiteral("accent"))); });
  return title;
}

QLabel* transformCaption(const QString& text, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  caption->setFont(pointFont(transformstyle::kCaption));
  setTextColour(caption, transformstyle::secondary());
  return caption;
}

TransformNumberField::TransformNumberField(const QString& placeholder, int width, std::function<void(double)> onCommit,
                                           QWidget* parent)
    : QLineEdit(parent), onCommit_(std::move(onCommit)) {
  markTypedNumberField(*this);
  setPlaceholderText(placeholder);
  setFixedWidth(width);
  // Return emits this even for unedited text, so onCommit_ can receive a value that is already
  // stored.
  connect(this, &QLineEdit::editingFinished, this, &TransformNumberField::commit);
}

void TransformNumberField::showValue(double value) {
  // Remembered even while the field has focus, so a failed commit returns to the newest value, not
  // the one last displayed.
  shown_ = value;
  if (!hasFocus()) setText(QLocale().toString(value, 'g', QLocale::FloatingPointShortest));
}

// Goes through the float's shortest decimal text: 0.7f widened directly would show as
// 0.699999988079071, but "0.7" parsed as a double shows as 0.7.
void TransformNumberField::showValue(float value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  double shortest = value;
  if (ec == std::errc()) std::from_chars(text, end, shortest);
  showValue(shortest);
}

// Leaves shown_ alone: the owner must call showValue after storing, or a later unreadable text
// brings back the older number.
void TransformNumberField::commit() {
  // The typed-number rule: an empty text, "nan", "inf" or "1e39" stores nothing.
  const std::optional<double> value = readTypedDouble(text(), QLocale());
  if (value && onCommit_) onCommit_(*value);
  // The stored value (or, when nothing was read, the one before) in the locale's form.
  setText(QLocale().toString(value.value_or(shown_), 'g', QLocale::FloatingPointShortest));
}

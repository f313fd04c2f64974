/*
 * Supplies fixed colours, the style sheet of a filled button and a label that fits its text to its
 * width. The label keeps the whole string in full_ and cuts it anew on a new text and on a resize.
 */
#include "export/transform_styles.h"

#include "app/colors.h"
#include "app/view_styling.h"

#include <QPushButton>

#include <QResizeEvent>

namespace transformstyle {

QColor secondary() { return withOpacity(Qt::white, 0.6); }
QColor orange() { return QColor::fromRgb(255, 149, 0); }
QColor red() { return QColor::fromRgb(255, 59, 48); }

}  // namespace transformstyle

void styleProminentButton(QPushButton& button, const QColor& tint) {
  const QColor text = contrastTextColor(tint);
  // HexArgb keeps the alpha in the colour names; the plain name() would drop it, and with it the
  // opacities of the disabled state.
  button.setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 5px 14px; }"
                                      "QPushButton:disabled { background: %3; color: %4; }")
                           .arg(tint.name(QColor::HexArgb), text.name(QColor::HexArgb),
                                withOpacity(tint, 0.35).name(QColor::HexArgb),
                                withOpacity(text, 0.5).name(QColor::HexArgb)));
}

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
  // With the width hint ignored, the layout sets the width. Otherwise a cut text would shrink the
  // hint, and so the space it is cut to.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  elide();
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// Cuts full_, not text(), so that lost characters return when the label widens.
void MiddleElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width())); }

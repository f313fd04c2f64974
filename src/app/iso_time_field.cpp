/*
 * Shows a time in seconds as text and turns typed text back into seconds, using fps_ both ways.
 * The stored time changes only through setSeconds; a commit merely offers the typed time to the
 * caller.
 */
#include "app/iso_time_field.h"

#include "app/view_fonts.h"
#include "app/value_field.h"
#include "app/value_text.h"

#include <QVBoxLayout>
#include <cmath>
#include <utility>

IsoTimeField::IsoTimeField(double seconds, double fps, double width, std::function<void(double)> onCommit,
                           QWidget* parent)
    : QWidget(parent), seconds_(seconds), fps_(fps), onCommit_(std::move(onCommit)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  field_ = new ValueField([this] { return timeText(seconds_, fps_); }, [this] { commit(); },
                          {.dropFocusOnReturn = true, .restoreOnEscape = true, .themedBox = true}, this);
  field_->setFont(monospacedFont(11));
  field_->setPlaceholderText(QStringLiteral("00:00:00"));
  const QMargins insets = field_->textMargins();
  // The width is rounded up before the insets are added, so a fractional width such as 60.2 gets
  // 61 pixels of text area.
  field_->setFixedWidth(static_cast<int>(std::ceil(width)) + insets.left() + insets.right());
  column->addWidget(field_);
}

void IsoTimeField::setSeconds(double seconds) {
  seconds_ = seconds;
  field_->valueChanged();
}

void IsoTimeField::setFps(double fps) {
  fps_ = fps;
  field_->valueChanged();
}

void IsoTimeField::commit() {
  field_->endEdit();
  const std::optional<double> typed = readTypedTime(field_->text(), fps_);
  if (!typed) {
    // Text that cannot be read as a time is replaced by the current one, and onCommit_ is not
    // called.
    field_->showValue();
    return;
  }
  if (onCommit_) onCommit_(*typed);
}

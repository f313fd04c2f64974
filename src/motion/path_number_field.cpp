#include "motion/path_number_field.h"

#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "app/value_text.h"
#include "app/view_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>

#include <charconv>
#include <optional>

namespace {

// The shortest digits that read back as the same value, written with the
// locale's decimal point and minus sign.
template <typename Number>
QString shortestText(Number value) {
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return localeNumberText(std::string_view(digits, static_cast<size_t>(end - digits)), QLocale());
}

}  // namespace

PathNumberField::PathNumberField(const QString& label, int width, Commit commit, QWidget* parent)
    : QWidget(parent),
      commit_(std::move(commit)), label_(new QLabel(label)), field_(new QLineEdit) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  row->addWidget(label_);
  row->addWidget(field_);
  label_->setVisible(!label.isEmpty());
  label_->setFont(pointFont(9));
  field_->setFont(monospacedFont(10));
  field_->setFixedWidth(width);
  field_->setPlaceholderText(QStringLiteral("0"));
  markTypedNumberField(*field_);
  connect(field_, &QLineEdit::editingFinished, this, &PathNumberField::commit);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &PathNumberField::applyTheme);
  applyTheme();
}

void PathNumberField::setValue(double value) { showValue(value, shortestText(value)); }

void PathNumberField::setValue(float value) { showValue(value, shortestText(value)); }

void PathNumberField::showValue(double value, const QString& shortest) {
  valueText_ = fittedNumberText(value, shortest, QLocale(), [this](const QString& text) {
    // The line edit's own text room: its contents without the frame, the text
    // margins and its two-pixel margin each side; one pixel for the cursor.
    QStyleOptionFrame frame;
    frame.initFrom(field_);
    frame.lineWidth = field_->hasFrame() ? field_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field_) : 0;
    const QRect room = field_->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field_)
                           .marginsRemoved(field_->textMargins());
    return QFontMetrics(field_->font()).horizontalAdvance(text) + 1 <= room.width() - 4;
  });
  // Text being typed stays until its edit ends; the end shows this value.
  if (!field_->isModified()) field_->setText(valueText_);
}

void PathNumberField::setLabel(const QString& label) {
  label_->setText(label);
  label_->setVisible(!label.isEmpty());
}

void PathNumberField::setLabelColour(const QColor& colour) {
  labelColour_ = colour;
  applyTheme();
}

void PathNumberField::commit() {
  // The text as shown may be the value rounded to fit: left untouched, it
  // changes nothing.
  if (!field_->isModified()) return;
  // Infinite, not-a-number and beyond-float texts do not read, so no node
  // takes a value the path file cannot hold.
  const std::optional<double> value = readTypedDouble(field_->text(), QLocale());
  if (!value) {
    field_->setText(valueText_);
    return;
  }
  if (commit_) commit_(*value);
  // The owner shows the stored value through setValue; a value held back by
  // its limit (a hold of -2 on a hold of 0) changes nothing there, so the
  // stored text is put back here.
  field_->setText(valueText_);
}

void PathNumberField::applyTheme() {
  QPalette dim = label_->palette();
  dim.setColor(QPalette::WindowText, labelColour_.value_or(themeColor(QStringLiteral("textDim"))));
  label_->setPalette(dim);
}

PathNumberField* pathNumberField(const QString& label, double value, PathNumberField::Commit commit,
                                 QWidget* parent) {
  auto* field = new PathNumberField(label, 50, std::move(commit), parent);
  field->setValue(value);
  return field;
}

PathNumberField* pathFloatField(const QString& label, float value, std::function<void(float)> commit,
                                QWidget* parent) {
  auto* field = new PathNumberField(
      label, 46, [commit = std::move(commit)](double typed) { commit(static_cast<float>(typed)); }, parent);
  field->setValue(value);
  return field;
}

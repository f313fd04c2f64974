/*
 * Shows a title and a line saying the view is unavailable, centred between two stretches.
 * applyTexts asks the title function again at each change of language, so the function must stay
 * callable as long as the page lives.
 */
#include "app/window_placeholder.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* placeholderLabel(int points, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(pointFont(points));
  return label;
}

}  // namespace

TALVENWindowPlaceholder::TALVENWindowPlaceholder(std::function<QString()> title, QSize size, QWidget* parent)
    : QWidget(parent), size_(size), titleOf_(std::move(title)) {
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  title_ = placeholderLabel(15, this);
  unavailable_ = placeholderLabel(12, this);
  for (QLabel* label : {title_, unavailable_}) layout->addWidget(label);
  layout->addStretch(1);
  // Set up after both labels exist, since applyTexts writes to them.
  followLanguage(*this, [this] { applyTexts(); });
}

void TALVENWindowPlaceholder::applyTexts() {
  // Asked once and used twice, so both lines name the window alike.
  const QString shown = titleOf_();
  title_->setText(shown);
  unavailable_->setText(talvenFormat(localized(QStringLiteral("placeholder_unavailable")), {shown}));
}

QString TALVENWindowPlaceholder::titleText() const { return title_->text(); }
QString TALVENWindowPlaceholder::unavailableText() const { return unavailable_->text(); }

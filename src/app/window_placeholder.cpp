#include "app/window_placeholder.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* centredLabel(int points, QWidget* parent) {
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
  title_ = centredLabel(15, this);
  unavailable_ = centredLabel(12, this);
  note_ = centredLabel(12, this);
  note_->hide();
  for (QLabel* label : {title_, unavailable_, note_}) layout->addWidget(label);
  layout->addStretch(1);
  followLanguage(*this, [this] { applyTexts(); });
}

void TALVENWindowPlaceholder::applyTexts() {
  const QString shown = titleOf_();
  title_->setText(shown);
  unavailable_->setText(talvenFormat(localized(QStringLiteral("placeholder_unavailable")), {shown}));
  note_->setText(noteOf_ ? noteOf_() : QString());
  note_->setVisible(!note_->text().isEmpty());
}

QString TALVENWindowPlaceholder::titleText() const { return title_->text(); }
QString TALVENWindowPlaceholder::unavailableText() const { return unavailable_->text(); }
QString TALVENWindowPlaceholder::note() const { return note_->text(); }

void TALVENWindowPlaceholder::setNote(std::function<QString()> note) {
  noteOf_ = std::move(note);
  applyTexts();
}
